#include "app/KestrinApp.h"

#include "app/KestrinDlg.h"
#include "app/KestrinResources.h"
#include "app/LaunchBlock.h"
#include "docengine/Document.h"
#include "docengine/ShapedLineStore.h"
#include "hwp/HwpPrimitives.h"
#include "net/ServiceRequests.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/text/Text.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiBackend.h"
#include "publish/Upload.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// SIGTERM, SIGINT and SIGHUP end the program as a quit of its loops would. Called on the
// main thread before any other thread starts, so every thread inherits the blocked mask.
void QuitOnTerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread([signals, mainThread] {
        int received = 0;
        if (sigwait(&signals, &received) == 0)
            PostQuitMessageToThread(mainThread, 0);
    }).detach();
}

std::string DescribeLayout(int32_t layoutState)
{
    switch (layoutState) {
    case 1:
        return "progress";
    case 2:
        return "working";
    default:
        return "none";
    }
}

// Labels of the tree depth first, joined with "|".
std::string DescribeTree(const CTreeView* tree)
{
    std::string text;
    std::function<void(const CTreeItem*)> visit = [&](const CTreeItem* item) {
        for (; item; item = tree->GetNextSiblingItem(item)) {
            text += (text.empty() ? "" : "|") + item->GetText();
            visit(tree->GetChildItem(item));
        }
    };
    if (tree)
        visit(tree->GetRootItem());
    return text;
}

void RegisterStates(CKestrinDlg& dialog)
{
    RegisterAutomationState("layout", [&dialog] { return DescribeLayout(dialog.GetRunState().layoutState); });
    RegisterAutomationState("tree", [&dialog] { return DescribeTree(dialog.GetRunState().tree); });
    RegisterAutomationState("current-chapter", [&dialog] {
        const CChapterInfo* chapter = dialog.GetRunState().currentChapter;
        return chapter ? chapter->label : std::string();
    });
    RegisterAutomationState("backend", [] { return std::string(GetUiBackendName()); });
    RegisterAutomationState("clipboard-foreign", [&dialog] {
        return std::to_string(dialog.GetClipboardGuard().GetClipboardForeign());
    });
    // The view's text with its paragraphs joined by "|", so a script can name it on one line.
    RegisterAutomationState("view-text", [&dialog] {
        std::string text = dialog.GetViewControl().GetDocument().GetPlainText();
        for (char& c : text)
            c = c == '\n' ? '|' : c;
        return Utf8ToAnsiText(text);
    });
    RegisterAutomationState("status", [&dialog] { return dialog.GetStatusText(); });
    RegisterAutomationState("view-chapter", [&dialog] { return dialog.GetRunState().viewChapterFileName; });
    RegisterAutomationState("view-modified", [&dialog] {
        return std::to_string(dialog.GetViewControl().ModifiedFlag());
    });
    RegisterAutomationState("upload", [] { return DescribeUploadState(); });
}

// Steps of this program: what another program does to the clipboard, and the view control's
// own editing (its actions and typing), which the headless backend has no keys for.
void RegisterSteps(CKestrinDlg& dialog)
{
    RegisterAutomationStep("clipboard-foreign", 1, 1, [](const std::vector<std::string>& arguments, std::string& reason) {
        if (SetForeignClipboardText(AnsiToUtf8Text(arguments[0])))
            return true;
        reason = "only the in-process clipboard can be set by a script";
        return false;
    });
    RegisterAutomationStep("view-action", 1, 1,
                           [&dialog](const std::vector<std::string>& arguments, std::string& reason) {
                               if (dialog.GetViewControl().RunAction(arguments[0]))
                                   return true;
                               reason = "the view control did not run " + arguments[0];
                               return false;
                           });
    RegisterAutomationStep("view-type", 1, 1, [&dialog](const std::vector<std::string>& arguments, std::string&) {
        PutText(arguments[0], dialog.GetViewControl());
        return true;
    });
}

// Lines shaped in earlier runs are read back rather than shaped again (ShapedLineStore.h).
void UseShapedLinesOfEarlierRuns()
{
    const std::optional<CShapingKey> fingerprint = ShapingFingerprint();
    const std::string cache = GetUserCacheFolder();
    if (fingerprint && !cache.empty())
        UseShapedLineStore(CShapedLineStore::Open(cache + "/kestrin/shaped-lines", *fingerprint));
}

} // namespace

int CKestrinApp::Run()
{
    QuitOnTerminationSignals();
    GetUiBackend().AttachToThread();

    auto instanceLock = CInstanceLock::TryAcquire(kInstanceMutexName);
    if (!instanceLock) {
        if (instanceLock.GetError().kind == ErrorKind::Busy) {
            // Another instance runs: it comes to the front and this one ends quietly.
            RequestBringForward(kInstanceMutexName);
            return 0;
        }
        ShowMessageBox(Utf8ToAnsi("프로그램 실행에 실패하였습니다."), MessageBoxButtons::Ok, MessageBoxIcon::Warning);
        return 1;
    }

    RegisterKestrinMenus();
    // The window is made (not yet shown) first: the script's states and steps read it.
    CKestrinDlg dialog;
    RegisterStates(dialog);
    RegisterSteps(dialog);
    if (auto automation = StartAutomationFromEnvironment(); !automation) {
        std::fprintf(stderr, "kestrin: %s\n", automation.GetError().message.c_str());
        return kAutomationFailedExitCode;
    }

    // Without the listener the program still works; only a second start cannot raise it.
    auto listener = CForwardListener::Start(*instanceLock, [] {
        WriteActionLog(Utf8ToAnsi("이미 실행 중인 창을 앞으로 가져옵니다."));
        BringToForeground(GetForegroundWindow());
    });
    UseShapedLinesOfEarlierRuns();
    const int result = dialog.DoModal();
    SaveShapedLines();
    return dialog.IsQuitEnded() ? result : 0;
}
