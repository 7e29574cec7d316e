#include "converter/TessalyApp.h"

#include "converter/TessalyDlg.h"
#include "platform/ui/Automation.h"
#include "platform/ui/UiBackend.h"

#include <cstdio>

namespace {

void RegisterStates(CTessalyDlg& dialog)
{
    RegisterAutomationState("mode", [&dialog] { return std::string(dialog.GetShowFlag() == 0 ? "batch" : "manual"); });
    RegisterAutomationState("shown", [&dialog] { return std::string(dialog.IsWindowVisible() ? "yes" : "no"); });
    RegisterAutomationState("window", [] {
        const CWindow* window = GetActiveTopLevel();
        return window ? window->GetWindowText() : std::string();
    });
    RegisterAutomationState("pages", [&dialog] { return std::to_string(dialog.GetControl().DocumentPageCount()); });
    RegisterAutomationState("backend", [] { return std::string(GetUiBackendName()); });
}

} // namespace

int CTessalyApp::Run()
{
    // The common controls, the framework's state and the picture library need no start-up
    // of their own on this platform; the window layer binds to this thread.
    GetUiBackend().AttachToThread();
    if (auto automation = StartAutomationFromEnvironment(); !automation) {
        std::fprintf(stderr, "tessaly: %s\n", automation.GetError().message.c_str());
        return kAutomationFailedExitCode;
    }
    CTessalyDlg dialog;
    RegisterStates(dialog);
    const int result = dialog.DoModal();
    return dialog.IsQuitEnded() ? result : 0;
}
