/*
 * Adapts the view control to the page source and page editor interfaces of the control host. Page
 * counts, sizes, drawing, settling and the caret's page are asked of the control directly. Typing,
 * pointer work, caret and selection boxes, zoom and tool commands go through the view object over
 * the same control. Helpers in the unnamed namespace convert the editor's keys, modifiers and
 * boxes to the view's types and back.
 */
#include "app/DocumentPages.h"

#include "platform/hwpctrl/Hwpctrl.h"

#include <cmath>

namespace {

// Each editor key maps to the view key of the same name.
ViewKey ViewKeyOf(EditorKey key)
{
    switch (key) {
    case EditorKey::Left: return ViewKey::Left;
    case EditorKey::Right: return ViewKey::Right;
    case EditorKey::Up: return ViewKey::Up;
    case EditorKey::Down: return ViewKey::Down;
    case EditorKey::Home: return ViewKey::Home;
    case EditorKey::End: return ViewKey::End;
    case EditorKey::PageUp: return ViewKey::PageUp;
    case EditorKey::PageDown: return ViewKey::PageDown;
    case EditorKey::Enter: return ViewKey::Enter;
    case EditorKey::Backspace: return ViewKey::Backspace;
    case EditorKey::Delete: return ViewKey::Delete;
    case EditorKey::Tab: return ViewKey::Tab;
    }
    // Reached only by a value that matches no case; it acts as a Right key.
    return ViewKey::Right;
}

CEditorBox EditorBoxOf(const CPageBox& box)
{
    return CEditorBox{box.page, box.x, box.top, box.width, box.height};
}

CKeyModifiers KeyModifiersOf(CEditorModifiers modifiers)
{
    // Only Shift and Control pass to the view.
    return CKeyModifiers{modifiers.shift, modifiers.control};
}

} // namespace

// The view wraps the same control, so edits made through it show in the pages drawn from the
// control.
CDocumentPages::CDocumentPages(CHwpctrl& control) : m_control(control), m_view(control)
{
}

int CDocumentPages::GetPageCount()
{
    return m_control.ProvisionalPageCount();
}

bool CDocumentPages::SettlePages()
{
    return m_control.SettleLayout();
}

CSize CDocumentPages::GetPageSize(int page)
{
    auto size = m_control.GetProvisionalPageSize(page);
    // A page with no provisional size is drawn at 595 by 842. Other sizes round to the nearest
    // whole unit, so 595.5 becomes 596.
    if (!size)
        return CSize{595, 842};
    return CSize{static_cast<int>(std::lround(size->first)), static_cast<int>(std::lround(size->second))};
}

void CDocumentPages::DrawPage(int page, void* cairoContext)
{
    (void)m_control.DrawPage(page, static_cast<cairo_t*>(cairoContext));
}

int CDocumentPages::GetFocusPage()
{
    return m_control.GetCaretPage();
}

bool CDocumentPages::PressKey(EditorKey key, CEditorModifiers modifiers)
{
    return m_view.PressKey(ViewKeyOf(key), KeyModifiersOf(modifiers));
}

bool CDocumentPages::PressShortcut(char key, CEditorModifiers modifiers)
{
    return m_view.PressShortcut(key, KeyModifiersOf(modifiers));
}

void CDocumentPages::TypeText(const std::string& utf8)
{
    m_view.TypeText(utf8);
}

void CDocumentPages::PressPointer(int page, double x, double y, EditorPointer pointer)
{
    // Only Extend extends the selection; every other pointer places the caret.
    m_view.PressPointer(page, x, y, pointer == EditorPointer::Extend ? PointerSelect::Extend : PointerSelect::Place);
}

void CDocumentPages::DragPointer(int page, double x, double y)
{
    m_view.DragPointer(page, x, y);
}

std::optional<CEditorBox> CDocumentPages::GetCaretBox()
{
    auto caret = m_view.GetCaretBox();
    if (!caret)
        return std::nullopt;
    return EditorBoxOf(*caret);
}

std::vector<CEditorBox> CDocumentPages::GetSelectionBoxes(int page)
{
    std::vector<CEditorBox> boxes;
    for (const CPageBox& box : m_view.GetSelectionBoxes(page))
        boxes.push_back(EditorBoxOf(box));
    return boxes;
}

double CDocumentPages::GetZoom()
{
    return m_view.GetZoom();
}

void CDocumentPages::SetShownZoom(double factor)
{
    m_view.SetShownZoom(factor);
}

std::vector<CEditorTool> CDocumentPages::GetToolCommands()
{
    std::vector<CEditorTool> tools;
    // Each tool keeps only its command and label.
    for (const CToolCommand& command : m_view.GetToolCommands())
        tools.push_back({command.command, command.label});
    return tools;
}

void CDocumentPages::RunToolCommand(const std::string& command)
{
    (void)m_view.RunToolCommand(command);
}
