#pragma once

// Runs the real main window in the test process on the headless backend: the launch block
// and the book description are written into the test's own folders, the window's modal loop
// runs on a thread of its own with a watchdog, and the test's scenario runs in the window's
// idle time on that same thread, where it may read and drive every control.

#include "app/KestrinDlg.h"
#include "app/KestrinResources.h"
#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageCore.h"

#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <future>
#include <vector>

struct CReceivedMessage {
    uint32_t message = 0;
    MessageParam wParam = 0;
    MessageData lParam = 0;
    std::string chapterTypeId; // of a WM_BUILD_CHAPTER record
    std::string statusAfter;   // text 1004 once the message was handled
    int runBarAfter = -1;      // bar 1001 once the message was handled
};

// The view control's place, with a record of the keys that reach it.
class CKeyRecordingHost : public CControlHost {
public:
    std::vector<MessageParam> keysDown;

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        if (message == WM_KEYDOWN)
            keysDown.push_back(wParam);
        return CControlHost::WindowProc(message, wParam, lParam);
    }
};

// The main window with a record of the run's messages.
class CRecordingDlg : public CKestrinDlg {
public:
    std::vector<CReceivedMessage> received;
    // Called once before and once after the start-up, before any message of the run is
    // handled.
    std::function<void(CRecordingDlg&)> beforeStartup;
    std::function<void(CRecordingDlg&)> afterStartup;
    std::function<void(CRecordingDlg&, const CReceivedMessage&)> onReceived;

    CWindow* Item(int id) const { return GetDlgItem(id); }

    CKeyRecordingHost* ViewHost() const { return static_cast<CKeyRecordingHost*>(Item(IDC_VIEW_CONTROL)); }

protected:
    std::unique_ptr<CWindow> MakeControl(const CDialogItemTemplate& item) override
    {
        if (item.id == IDC_VIEW_CONTROL)
            return std::make_unique<CKeyRecordingHost>();
        return CKestrinDlg::MakeControl(item);
    }

    bool OnInitDialog() override
    {
        if (beforeStartup)
            beforeStartup(*this);
        const bool result = CKestrinDlg::OnInitDialog();
        if (afterStartup)
            afterStartup(*this);
        return result;
    }

    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        const bool ofRun = message >= WM_BUILD_CHAPTER && message <= WM_SET_CHAPTER_COUNT;
        CReceivedMessage entry{message, wParam, lParam, "", "", -1};
        if (message == WM_BUILD_CHAPTER && lParam == kChapterRecordPart && wParam)
            entry.chapterTypeId = GetTextValue(*reinterpret_cast<const JsonObject*>(wParam), "chapter_type_id");
        const MessageResult result = CKestrinDlg::WindowProc(message, wParam, lParam);
        if (ofRun) {
            entry.statusAfter = Item(IDC_STATUS_TEXT)->GetWindowText();
            entry.runBarAfter = static_cast<CProgressBar*>(Item(IDC_RUN_PROGRESS))->GetPos();
            received.push_back(entry);
            if (onReceived)
                onReceived(*this, entry);
        }
        return result;
    }
};

class MainWindowTest : public CIsolatedFolderTest {
protected:
    MainWindowTest() : m_runtime("XDG_RUNTIME_DIR", m_runtimeFolder.Path()), m_headless("KESTRIN_HEADLESS", "1")
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
    }
    ~MainWindowTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    // Writes the launch block for the mode and the description into the book folder.
    void Prepare(const std::string& mode, const std::string& description, const std::string& code = "AB12")
    {
        const std::string text = "7|,|12|,|" + code + "|,|" + mode + "|,|Title|,|G|,|0|,|set";
        (void)CSharedBlock::Remove(kLaunchBlockName);
        auto block = CSharedBlock::Create(kLaunchBlockName, text.size() + 1);
        ASSERT_TRUE(block.IsOk());
        ASSERT_TRUE(block->Write(text).IsOk());
        m_block.emplace(std::move(*block));
        std::filesystem::create_directories(Roaming() + "/drennick/sorvane/velmora/" + code);
        if (!description.empty())
            WriteFile(Roaming() + "/drennick/sorvane/velmora/" + code + "/velmora.dat", description);
    }

    // Runs the window until it ends; each idle time runs the scenario's first step that is
    // not done yet (a step returns true when done). The result is DoModal's.
    int RunWindow(CRecordingDlg& dialog, std::vector<std::function<bool(CRecordingDlg&)>> scenario)
    {
        size_t next = 0;
        SetIdleHook([&] {
            while (next < scenario.size() && scenario[next](dialog))
                ++next;
        });
        auto finished = std::async(std::launch::async, [&] { return dialog.DoModal(); });
        if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the main window did not finish (scenario step " << next << ")";
            std::_Exit(1);
        }
        SetIdleHook(nullptr);
        EXPECT_EQ(next, scenario.size()) << "the window ended before the scenario did";
        return finished.get();
    }

    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    static std::function<bool(CRecordingDlg&)> WaitForWorkingLayout()
    {
        return [](CRecordingDlg& dialog) { return dialog.GetRunState().layoutState == 2; };
    }
    static std::function<bool(CRecordingDlg&)> Close()
    {
        return [](CRecordingDlg& dialog) {
            PostMessage(dialog.GetHandle(), WM_CLOSE);
            return true;
        };
    }

    CTempFolder m_runtimeFolder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    std::optional<CSharedBlock> m_block;
};
