#pragma once

// What the chapter commands and the clipboard guard work with, without the whole main
// window: a headless top-level window that stands for it (and is a clipboard viewer through
// its guard), a view control, the window state with its status line, the run values of a
// book, and answers for the message boxes the commands open.

#include "app/ClipboardGuard.h"
#include "generate/GenerationState.h"
#include "hwp/HwpPrimitives.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/text/Text.h"
#include "platform/ui/Dialogs.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"
#include "tree/ChapterStore.h"

#include "../tree/PackedChapterText.h"
#include "TestSupport.h"

#include <deque>
#include <string>
#include <vector>

// A window whose clipboard notices go to its guard, as the main window's do.
class CGuardedWindow : public CWindow {
public:
    CClipboardGuard guard;

    explicit CGuardedWindow(const std::string& name)
    {
        Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 400, 300), WS_POPUP | WS_VISIBLE, name);
    }
    ~CGuardedWindow() override
    {
        guard.Leave();
        DestroyWindow();
    }

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        if (message == WM_DRAWCLIPBOARD) {
            guard.OnDrawClipboard();
            return 0;
        }
        if (message == WM_CHANGECBCHAIN) {
            guard.OnChangeChain(static_cast<WindowHandle>(wParam), static_cast<WindowHandle>(lParam));
            return 0;
        }
        return CWindow::WindowProc(message, wParam, lParam);
    }
};

// The status line of the window, where the commands' texts go as the main window shows them.
class CStatusLine : public IRunProgress {
public:
    explicit CStatusLine(CStaticText& text) : m_text(text) {}
    void ShowChapterSteps(int32_t) override {}
    void ShowRunChapters(int32_t) override {}
    void ShowStatus(const std::string& text) override { m_text.SetWindowText(text); }

private:
    CStaticText& m_text;
};

class CCommandTest : public CIsolatedFolderTest {
protected:
    CCommandTest() : m_headless("KESTRIN_HEADLESS", "1")
    {
        CLaunchValues& launch = m_state.run.launch;
        launch.bookCode = "AB12";
        launch.mode = "modify_velmora";
        m_state.run.bookFolder = GetBookFolder(launch.bookCode);
        m_store.run = &m_state.run;
        m_status.Create(WindowKind::StaticText, &m_window, 1004, MakeRect(0, 0, 300, 15), WS_VISIBLE, "");
        m_state.mainWindow = m_window.GetHandle();
        m_state.progress = &m_statusLine;
        m_store.viewControl = &m_view;
        m_store.workControl = &m_work;
        m_store.storedChapters = &m_state.storedChapters;
        SetMessageBoxAnswerer([this](const CMessageBoxRequest& request) -> std::optional<MessageBoxAnswer> {
            m_messages.push_back(AnsiToUtf8Text(request.text));
            m_captions.push_back(AnsiToUtf8Text(request.caption));
            if (m_answers.empty())
                return MessageBoxAnswer::Ok;
            const MessageBoxAnswer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~CCommandTest() override
    {
        SetMessageBoxAnswerer(nullptr);
        m_status.DestroyWindow();
    }

    std::string BookFolder() const { return Roaming() + "/drennick/sorvane/velmora/AB12"; }

    void PackText(const std::string& name, const std::string& utf8Text)
    {
        PackChapterText(m_state.run.bookFolder, name, utf8Text);
    }
    std::string PackedText(const std::string& name) { return ReadPackedChapterText(m_state.run.bookFolder, name); }
    static std::string Text(CHwpctrl& control) { return GetControlText(control); }

    CScopedEnvironment m_headless;
    CGuardedWindow m_window{"main"};
    CStaticText m_status;
    CStatusLine m_statusLine{m_status};
    CHwpctrl m_view;
    CHwpctrl m_work;
    CMainWindowState m_state;
    CChapterStoreTarget m_store;
    std::deque<MessageBoxAnswer> m_answers;
    std::vector<std::string> m_messages; // UTF-8
    std::vector<std::string> m_captions;
};
