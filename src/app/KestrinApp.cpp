#include "app/KestrinApp.h"

#include "app/KestrinDlg.h"
#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/ui/MainLoop.h"
#include "platform/ui/MessageBox.h"

int CKestrinApp::Run()
{
    CMainLoop loop;
    QuitLoopOnTerminationSignals(loop);

    auto instanceLock = CInstanceLock::TryAcquire(kInstanceMutexName);
    if (!instanceLock) {
        if (instanceLock.GetError().kind == ErrorKind::Busy) {
            // Another instance runs: it comes to the front and this one ends quietly.
            RequestBringForward(kInstanceMutexName);
            return 0;
        }
        ShowMessageBox("프로그램 실행에 실패하였습니다.", MessageBoxButtons::Ok, MessageBoxIcon::Warning);
        return 1;
    }

    CKestrinDlg dialog(loop);
    // Without the listener the program still works; only a second start cannot raise it.
    auto listener = CForwardListener::Start(*instanceLock, [&loop, &dialog] {
        loop.Post([&dialog] { dialog.BringForward(); });
    });
    return dialog.RunModal();
}
