#pragma once

// Modal dialogs made from a resource layout in dialog units. The layout's units turn into
// pixels with fixed base units of the dialog font: 7 pixels across per 4 horizontal units
// and 14 pixels down per 8 vertical units, rounded to the nearest pixel. Those are the
// average character width and the line height of a 9-point sans-serif font at 96 dots per
// inch; fixed values keep every backend and every machine on the same pixels. Only a layout
// that would not fit the work area is scaled down to fit it (DialogFit.h).

#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

inline constexpr int kDialogBaseUnitX = 7;
inline constexpr int kDialogBaseUnitY = 14;

// x, y, width, height in dialog units to a pixel rectangle.
CRect DialogUnitsToPixels(int x, int y, int width, int height);

struct CDialogItemTemplate {
    int id = 0;
    WindowKind kind = WindowKind::StaticText;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    uint32_t style = 0;
};

struct CDialogTemplate {
    int resourceId = 0;
    std::string caption;
    int width = 0, height = 0; // dialog units, of the client area
    std::string fontName;
    int fontPoints = 0;
    uint32_t style = 0;
    std::vector<CDialogItemTemplate> items;
};

class CDialog : public CWindow {
public:
    explicit CDialog(CDialogTemplate dialogTemplate) : m_template(std::move(dialogTemplate)) {}

    // Makes the window and its controls centred on the desktop, sends WM_INITDIALOG and runs
    // the dialog's modal loop until EndDialog. A quit that arrives ends the loop too and is
    // left pending for the caller; the result is then the quit's exit code.
    int DoModal();
    void EndDialog(int result);
    bool IsQuitEnded() const { return m_endedByQuit; }

protected:
    // Makes the control of one template item; a dialog overrides it for controls of its own
    // classes. The default makes the layer's class for the item's kind.
    virtual std::unique_ptr<CWindow> MakeControl(const CDialogItemTemplate& item);
    virtual bool OnInitDialog() { return true; }
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override;

private:
    bool CreateFromTemplate();

    CDialogTemplate m_template;
    std::vector<std::unique_ptr<CWindow>> m_controls;
    bool m_ended = false;
    bool m_endedByQuit = false;
    int m_result = 0;
};
