/*
 * Builds modal dialogs from a template in dialog units. CreateFromTemplate fits the layout to the
 * work area and creates the hidden top-level window with one child control per item. DoModal then
 * sends WM_INITDIALOG, shows the window, runs the modal loop until EndDialog or a quit, and
 * destroys everything. DialogUnitsToPixels converts unscaled units with the fixed base units.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/DialogFit.h"
#include "platform/ui/TreeView.h"

namespace {

// Multiplies and divides with rounding half away from zero, as dialog units are rounded.
int ScaleRounded(int value, int numerator, int denominator)
{
    // Widened to long long so value times numerator cannot overflow int; with 2 units across, 2 *
    // 7 = 14 and (14 + 2) / 4 = 4, so 3.5 rounds to 4, and -2 gives -4.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

} // namespace

CRect DialogUnitsToPixels(int x, int y, int width, int height)
{
    return MakeRect(ScaleRounded(x, kDialogBaseUnitX, 4), ScaleRounded(y, kDialogBaseUnitY, 8),
                    ScaleRounded(width, kDialogBaseUnitX, 4), ScaleRounded(height, kDialogBaseUnitY, 8));
}

std::unique_ptr<CWindow> CDialog::MakeControl(const CDialogItemTemplate& item)
{
    // StaticText, TopLevel and any other kind fall back to a static text control.
    switch (item.kind) {
    case WindowKind::PushButton:
        return std::make_unique<CPushButton>();
    case WindowKind::ProgressBar:
        return std::make_unique<CProgressBar>();
    case WindowKind::TreeView:
        return std::make_unique<CTreeView>();
    case WindowKind::ControlHost:
        return std::make_unique<CControlHost>();
    case WindowKind::EditBox:
        return std::make_unique<CEdit>();
    case WindowKind::StaticText:
    case WindowKind::TopLevel:
        break;
    }
    return std::make_unique<CStaticText>();
}

bool CDialog::CreateFromTemplate()
{
    // A layout larger than the work area is scaled down to fit it, and the window stays on it.
    const CDialogFit fit = FitDialogToWorkArea(m_template.width, m_template.height, GetFrameInsets(m_template.style),
                                               GetDesktopRect(), GetWorkArea());
    const CRect rect = fit.windowRect;
    // The dialog appears once WM_INITDIALOG has set it up (DoModal shows it), never before.
    if (!Create(WindowKind::TopLevel, nullptr, m_template.resourceId, rect, m_template.style & ~WS_VISIBLE,
                m_template.caption))
        return false;
    // Controls use the fit's scale, the same as the window, so a shrunk layout keeps its
    // proportions.
    for (const CDialogItemTemplate& item : m_template.items) {
        std::unique_ptr<CWindow> control = MakeControl(item);
        control->Create(item.kind, this, item.id,
                        ScaledDialogUnitsToPixels(item.x, item.y, item.width, item.height, fit.scale), item.style,
                        item.text);
        m_controls.push_back(std::move(control));
    }
    return true;
}

int CDialog::DoModal()
{
    // Reset so the same CDialog object can run DoModal again.
    m_ended = false;
    m_endedByQuit = false;
    // -1 tells the caller that the dialog window could not be made.
    if (!CreateFromTemplate())
        return -1;
    SendMessage(GetHandle(), WM_INITDIALOG, 0, 0);
    if ((m_template.style & WS_VISIBLE) && IsCreated())
        ShowWindow(ShowCommand::Show);
    int quitCode = 0;
    // The loop stops once m_ended is set; a false return means a quit ended it, and the quit's
    // exit code becomes the result.
    if (!RunModalLoop([this] { return m_ended; }, &quitCode)) {
        m_endedByQuit = true;
        m_result = quitCode;
    }
    // Controls go before the dialog so that nothing refers to a destroyed parent.
    for (auto& control : m_controls)
        control->DestroyWindow();
    m_controls.clear();
    DestroyWindow();
    return m_result;
}

void CDialog::EndDialog(int result)
{
    // Only marks the dialog as ended; DoModal's loop sees the flag on its next check and does the
    // destroying.
    m_result = result;
    m_ended = true;
}

MessageResult CDialog::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog() ? 1 : 0;
    case WM_CLOSE:
        // Closing the window counts as Cancel.
        EndDialog(IDCANCEL);
        return 0;
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}
