#pragma once

// The narrow table of operations behind the user-interface layer, with one implementation
// per backend: headless (state only, answers from the automation script) and gtk (GTK 3).
// The backend is chosen once per process: headless when KESTRIN_HEADLESS=1 or no display
// is reachable, gtk otherwise.

#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"

#include <optional>
#include <string>
#include <string_view>

class CMenu;

class CUiBackend {
public:
    virtual ~CUiBackend() = default;
    virtual std::string_view GetName() const = 0;

    // Called by the main thread before the first window: binds the backend's events to it.
    virtual void AttachToThread() = 0;

    virtual void OnCreate(CWindow& window) = 0;
    virtual void OnDestroy(CWindow& window) = 0;
    virtual void OnChange(CWindow& window, int change) = 0;

    virtual CRect GetDesktopRect() = 0;
    virtual CRect GetWorkArea() = 0;
    virtual CPoint GetCursorPos() = 0;
    virtual void SetCursorPos(CPoint point) = 0;
    virtual void SetWaitCursor(bool on) = 0;

    // Modal: these run a modal loop that keeps handling sent and posted messages.
    virtual MessageBoxAnswer RunMessageBox(CWindow* owner, const CMessageBoxRequest& request) = 0;
    virtual std::optional<std::string> RunFileDialog(CWindow* owner, const CFileDialogRequest& request) = 0;
    // The chosen command, or 0 when the menu was dismissed.
    virtual int RunPopupMenu(const CMenu& popup, CPoint screenPoint, CWindow& owner) = 0;
};

CUiBackend& GetUiBackend();
// "headless" or "gtk".
std::string_view GetUiBackendName();

std::unique_ptr<CUiBackend> MakeHeadlessBackend();
// Null when no display can be opened.
std::unique_ptr<CUiBackend> MakeGtkBackend();
