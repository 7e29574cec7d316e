/*
 * Turns key presses, shortcuts, typed text, pointer presses and drags, and tool-bar commands into
 * caret moves, edits and zoom changes on the control's document. Caret moves go through MoveCaret,
 * which keeps the fixed end of a selection. Edits go through EditAtCaret, which wraps each one in
 * an undo step over the paragraphs it may touch. After every change the control is notified, so
 * the window redraws. m_column is the state the methods share: Up, Down, Page Up and Page Down set
 * and keep it, and every other move, edit or history step clears it. The zoom is stored as the
 * control's "ViewProperties" parameter set.
 */
#include "platform/hwpctrl/HwpView.h"

#include "platform/hwpctrl/Hwpctrl.h"

#include <algorithm>
#include <cmath>

namespace {

// Each zoom step multiplies or divides by 1.25 (1.0, 1.25, 1.5625 and so on), and the result is
// clamped to 0.25–4.0.
constexpr double kZoomStep = 1.25;
constexpr double kMinimumZoom = 0.25;
constexpr double kMaximumZoom = 4.0;
// Font size changes step by 1 and are clamped to 4–200.
constexpr double kMinimumFontSize = 4;
constexpr double kMaximumFontSize = 200;
constexpr double kFontSizeStep = 1;
// Page Up on the first page (Page Down on the last) goes to the first (last) line.
constexpr int kLinesToDocumentEdge = 1 << 20;

// The lists are function statics, so the returned references stay valid. An unknown tool-bar id
// gives an empty list. The labels are the Korean button texts shown to the user.
const std::vector<CToolCommand>& ToolBarCommands(std::string_view toolBar)
{
    static const std::vector<CToolCommand> menu = {
        {"Undo", "되돌리기"},
        {"Redo", "다시 실행"},
        {"SelectAll", "모두 선택"},
    };
    static const std::vector<CToolCommand> standard = {
        {"Bold", "굵게"},          {"Italic", "기울임"},        {"FontSmaller", "글자 작게"},
        {"FontLarger", "글자 크게"}, {"AlignLeft", "왼쪽 정렬"},  {"AlignCenter", "가운데 정렬"},
        {"AlignRight", "오른쪽 정렬"}, {"AlignJustify", "양쪽 정렬"},
    };
    static const std::vector<CToolCommand> draw = {
        {"ZoomOut", "축소"},
        {"ZoomFit", "폭 맞춤"},
        {"ZoomIn", "확대"},
    };
    static const std::vector<CToolCommand> none;
    if (toolBar == "TOOLBAR_MENU")
        return menu;
    if (toolBar == "TOOLBAR_STANDARD")
        return standard;
    if (toolBar == "TOOLBAR_DRAW")
        return draw;
    return none;
}

} // namespace

// Shift with a movement key extends the selection.
CHwpView::CaretMove CHwpView::ShiftMove(CKeyModifiers modifiers)
{
    return modifiers.shift ? CaretMove::Extend : CaretMove::Place;
}

// The document is fetched through the control on every call; because CHwpctrl::GetDocument goes
// through Engine(), a document waiting to be opened is opened first.
CDocument& CHwpView::Document()
{
    return m_control.GetDocument();
}

// The anchor is the selection end that is not at the caret, or the caret itself when nothing is
// selected. Example: with (0,2)–(0,8) selected and the caret at (0,8), extending to (0,10) selects
// (0,2)–(0,10). Keep leaves m_column alone, so repeated Up and Down presses return to the x where
// the vertical moves started.
void CHwpView::MoveCaret(CPosition to, CaretMove move, CaretColumn column)
{
    CDocument& document = Document();
    const auto selection = document.GetSelection();
    CPosition anchor = document.GetCaret();
    if (selection)
        anchor = selection->first == document.GetCaret() ? selection->second : selection->first;
    if (move == CaretMove::Extend)
        document.Select(anchor, to);
    else
        document.MoveCaretTo(to);
    if (column == CaretColumn::Forget)
        m_column.reset();
    m_control.NotifyDocumentChanged();
}

// A read-only control ignores the edit without touching the undo history. The undo step covers the
// caret's paragraph, or the selection's first to last paragraph. A selection forces Separate
// grouping, so replacing selected text never merges into earlier typing. WithNeighbours widens the
// range by one on each side, stopping at 0 at the start: caret in paragraph 3 gives 2–4, and
// paragraph 0 gives 0–1.
void CHwpView::EditAtCaret(UndoGrouping grouping, UndoSpan span, const std::function<void(CDocument&)>& edit)
{
    if (!m_control.IsEditable())
        return; // a read-only view takes no edits
    CDocument& document = Document();
    size_t first = document.GetCaret().paragraph;
    size_t last = first;
    if (auto selection = document.GetSelection()) {
        first = selection->first.paragraph;
        last = selection->second.paragraph;
        grouping = UndoGrouping::Separate;
    }
    if (span == UndoSpan::WithNeighbours) {
        first = first > 0 ? first - 1 : 0;
        last = last + 1;
    }
    // The edit must run between BeginUndoStep and EndUndoStep so the recorded paragraphs match
    // what it changed.
    document.BeginUndoStep(first, last, grouping);
    edit(document);
    document.EndUndoStep();
    m_column.reset();
    m_control.NotifyDocumentChanged();
}

// Returns true for every caret move, even one that ends where it started. It returns false for a
// vertical key when the caret has no layout box, for a deletion that removed nothing, and for any
// key not handled.
bool CHwpView::PressKey(ViewKey key, CKeyModifiers modifiers)
{
    CDocument& document = Document();
    const CPosition caret = document.GetCaret();
    const auto selection = document.GetSelection();
    switch (key) {
    case ViewKey::Left:
    case ViewKey::Right: {
        CPosition to = caret;
        // Without Shift, Left or Right on a selection collapses it to its start or end instead of
        // moving one cell.
        if (selection && !modifiers.shift) {
            to = key == ViewKey::Left ? selection->first : selection->second;
        } else if (key == ViewKey::Left) {
            // Left at offset 0 goes to the end of the previous paragraph, and Right at a
            // paragraph's end goes to the start of the next. At the document's first or last
            // position the caret stays put.
            if (caret.offset > 0)
                --to.offset;
            else if (caret.paragraph > 0)
                to = {caret.paragraph - 1, document.GetParagraph(caret.paragraph - 1).cells.size()};
        } else {
            if (caret.offset < document.GetParagraph(caret.paragraph).cells.size())
                ++to.offset;
            else if (caret.paragraph + 1 < document.GetParagraphCount())
                to = {caret.paragraph + 1, 0};
        }
        MoveCaret(to, ShiftMove(modifiers), CaretColumn::Forget);
        return true;
    }
    case ViewKey::Up:
    case ViewKey::Down:
    case ViewKey::PageUp:
    case ViewKey::PageDown: {
        auto box = document.GetCaretBox(caret);
        // Vertical moves need the caret's layout box; without it nothing moves.
        if (!box)
            return false;
        // Only the first of several vertical moves records x, so a pass through a short line does
        // not lose the column.
        if (!m_column)
            m_column = box->x;
        CPosition to = caret;
        if (key == ViewKey::Up || key == ViewKey::Down) {
            to = document.PositionOnNextLine(caret, key == ViewKey::Up ? -1 : 1, *m_column);
        } else {
            // A page further up or down, at the same place on the page.
            const int pages = document.GetPageCount();
            const int direction = key == ViewKey::PageUp ? -1 : 1;
            // The target page is clamped to the pages that exist. If the page cannot change (Page
            // Up on page 0, say), the caret instead moves 2^20 lines, which reaches the document's
            // first or last line. Otherwise it hits the target page at the middle of the caret's
            // line height.
            const int page = std::clamp(box->page + direction, 0, pages - 1);
            if (page == box->page)
                to = document.PositionOnNextLine(caret, direction * kLinesToDocumentEdge, *m_column);
            else
                to = document.HitTest(page, *m_column, box->top + box->height / 2);
        }
        MoveCaret(to, ShiftMove(modifiers), CaretColumn::Keep);
        return true;
    }
    case ViewKey::Home:
    case ViewKey::End: {
        CPosition to;
        // Ctrl+Home goes to (0,0). Ctrl+End goes to the last paragraph at an offset equal to its
        // cell count, just past its last cell.
        if (modifiers.control)
            to = key == ViewKey::Home ? CPosition{0, 0}
                                      : CPosition{document.GetParagraphCount() - 1,
                                                  document.GetParagraph(document.GetParagraphCount() - 1).cells.size()};
        else
            to = key == ViewKey::Home ? document.LineStart(caret) : document.LineEnd(caret);
        MoveCaret(to, ShiftMove(modifiers), CaretColumn::Forget);
        return true;
    }
    case ViewKey::Enter:
        // Shift+Enter breaks the line inside the paragraph, and Enter starts a new paragraph; each
        // is its own undo step.
        EditAtCaret(UndoGrouping::Separate, UndoSpan::Touched, [&](CDocument& doc) {
            if (modifiers.shift)
                doc.BreakLine();
            else
                doc.BreakParagraph();
        });
        return true;
    case ViewKey::Tab:
        // Tab goes through TypeText, so it joins the surrounding typing in one undo step.
        TypeText("\t");
        return true;
    case ViewKey::Backspace:
    case ViewKey::Delete: {
        bool deleted = false;
        // Backspace at a paragraph's start and Delete at its end may join two paragraphs, hence
        // the neighbours in the undo step. deleted stays false when the control is read-only.
        EditAtCaret(UndoGrouping::Separate, UndoSpan::WithNeighbours, [&](CDocument& doc) {
            deleted = key == ViewKey::Backspace ? doc.DeleteBackward() : doc.DeleteForward();
        });
        return deleted;
    }
    }
    return false;
}

// Only Shift is looked at, to turn Z into redo. Upper- and lower-case letters act the same.
bool CHwpView::PressShortcut(char key, CKeyModifiers modifiers)
{
    switch (key) {
    case 'Z':
    case 'z':
        return modifiers.shift ? Redo() : Undo();
    case 'Y':
    case 'y':
        return Redo();
    case 'A':
    case 'a':
        return RunToolCommand("SelectAll");
    case 'V':
    case 'v': {
        // The control's own paste, which the program may lock (the action is one undo step).
        m_column.reset();
        return m_control.RunUserCommand("Paste");
    }
    case '+':
    case '=':
        return RunToolCommand("ZoomIn");
    case '-':
        return RunToolCommand("ZoomOut");
    case '0':
        return RunToolCommand("ZoomFit");
    default:
        return false;
    }
}

// Empty text does nothing. Text without CR or LF uses Typing grouping, so consecutive typing can
// share one undo step; text with a line break gets a step of its own.
void CHwpView::TypeText(std::string_view utf8)
{
    if (utf8.empty())
        return;
    const bool oneLine = utf8.find_first_of("\r\n") == std::string_view::npos;
    EditAtCaret(oneLine ? UndoGrouping::Typing : UndoGrouping::Separate, UndoSpan::Touched,
                [&](CDocument& document) { document.InsertText(utf8); });
}

void CHwpView::PressPointer(int page, double x, double y, PointerSelect select)
{
    // The hit test turns the page point into a document position. Extend keeps the existing
    // anchor, as a Shift-click does.
    MoveCaret(Document().HitTest(page, x, y), select == PointerSelect::Extend ? CaretMove::Extend : CaretMove::Place,
              CaretColumn::Forget);
}

void CHwpView::DragPointer(int page, double x, double y)
{
    // A drag always extends from the anchor left by the press.
    MoveCaret(Document().HitTest(page, x, y), CaretMove::Extend, CaretColumn::Forget);
}

bool CHwpView::Undo()
{
    // A read-only control returns false without stepping the history.
    return m_control.IsEditable() && AfterHistoryStep(Document().Undo());
}

bool CHwpView::Redo()
{
    return m_control.IsEditable() && AfterHistoryStep(Document().Redo());
}

bool CHwpView::AfterHistoryStep(bool stepped)
{
    // Only a step that happened clears the column and notifies the control.
    if (stepped) {
        m_column.reset();
        m_control.NotifyDocumentChanged();
    }
    return stepped;
}

// Empty while the tool bars are hidden. Otherwise the buttons of each added bar follow in the
// order the bars were added.
std::vector<CToolCommand> CHwpView::GetToolCommands() const
{
    std::vector<CToolCommand> commands;
    if (!m_control.IsToolBarVisible())
        return commands;
    for (const std::string& toolBar : m_control.GetToolBars()) {
        const auto& bar = ToolBarCommands(toolBar);
        commands.insert(commands.end(), bar.begin(), bar.end());
    }
    return commands;
}

bool CHwpView::RunToolCommand(std::string_view command)
{
    CDocument& document = Document();
    // Each shape or alignment change is its own undo step. The lambdas return true even when a
    // read-only control ignored the edit.
    auto changeShape = [&](auto change) {
        EditAtCaret(UndoGrouping::Separate, UndoSpan::Touched, [&](CDocument& doc) { doc.ChangeCharShape(change); });
        return true;
    };
    auto align = [&](Alignment alignment) {
        EditAtCaret(UndoGrouping::Separate, UndoSpan::Touched, [&](CDocument& doc) { doc.SetAlignment(alignment); });
        return true;
    };
    if (command == "Undo")
        return Undo();
    if (command == "Redo")
        return Redo();
    if (command == "SelectAll") {
        // Select All moves only the selection, so it is neither an undo step nor blocked by
        // read-only mode. It selects up to the end of the last paragraph.
        const size_t last = document.GetParagraphCount() - 1;
        document.Select({0, 0}, {last, document.GetParagraph(last).cells.size()});
        m_control.NotifyDocumentChanged();
        return true;
    }
    // The shape of the first selected letter decides whether bold and italic go on or off.
    const CCharShape current = [&] {
        if (auto selection = document.GetSelection()) {
            const auto& cells = document.GetParagraph(selection->first.paragraph).cells;
            // When the selection starts at a paragraph's end there is no letter there, so the
            // caret's shape decides. Example: Bold with a bold first letter makes the whole
            // selection non-bold.
            if (selection->first.offset < cells.size())
                return document.GetCharShape(cells[selection->first.offset].charShape);
        }
        return document.GetCaretCharShape();
    }();
    if (command == "Bold")
        return changeShape([bold = !current.bold](CCharShape& shape) { shape.bold = bold; });
    if (command == "Italic")
        return changeShape([italic = !current.italic](CCharShape& shape) { shape.italic = italic; });
    if (command == "FontLarger" || command == "FontSmaller") {
        const double step = command == "FontLarger" ? kFontSizeStep : -kFontSizeStep;
        return changeShape([step](CCharShape& shape) {
            // A size of 200 stays 200 on FontLarger, and 4.5 becomes 4 on FontSmaller.
            shape.size = std::clamp(shape.size + step, kMinimumFontSize, kMaximumFontSize);
        });
    }
    if (command == "AlignLeft")
        return align(Alignment::Left);
    if (command == "AlignCenter")
        return align(Alignment::Center);
    if (command == "AlignRight")
        return align(Alignment::Right);
    if (command == "AlignJustify")
        return align(Alignment::Justify);
    if (command == "ZoomFit") {
        SetZoom(kZoomFitWidth);
        return true;
    }
    if (command == "ZoomIn" || command == "ZoomOut") {
        double zoom = GetZoom();
        // GetZoom reports fit-width as 0, and stepping from 0 would stay 0, so the step starts
        // from the factor the window shows, or 1.0. Example: shown at 0.8, ZoomIn gives 1.0.
        if (zoom == kZoomFitWidth)
            zoom = m_shownZoom.value_or(1.0);
        zoom = command == "ZoomIn" ? zoom * kZoomStep : zoom / kZoomStep;
        SetZoom(std::clamp(zoom, kMinimumZoom, kMaximumZoom));
        return true;
    }
    return false;
}

// Fit width is reported when there are no settings, when "ZoomType" is 2, when "ZoomRatio" is
// missing, or when it is not positive. Otherwise the percentage becomes a clamped factor: 150
// gives 1.5, and 1000 gives 4.0.
double CHwpView::GetZoom() const
{
    CHwpSetPtr settings = m_control.ViewSettings();
    if (!settings || settings->GetItemValue("ZoomType").GetInteger() == 2 || !settings->HasItem("ZoomRatio"))
        return kZoomFitWidth;
    const int32_t percent = settings->GetItemValue("ZoomRatio").GetInteger();
    if (percent <= 0)
        return kZoomFitWidth;
    return std::clamp(percent / 100.0, kMinimumZoom, kMaximumZoom);
}

void CHwpView::SetShownZoom(double factor)
{
    // Non-positive factors are ignored, so zoom steps never start from 0 or a negative value.
    if (factor > 0)
        m_shownZoom = factor;
}

void CHwpView::SetZoom(double zoom)
{
    CHwpSetPtr current = m_control.ViewSettings();
    // Starting from a copy of the current settings keeps their other items, and the control's set
    // is never changed in place. Without settings a new "ViewProperties" set is used.
    auto settings = std::make_shared<CHwpParameterSet>(current ? *current : CHwpParameterSet("ViewProperties"));
    if (zoom == kZoomFitWidth) {
        settings->PutItemValue("ZoomType", CHwpVariant(int32_t{2}));
        settings->RemoveItem("ZoomRatio");
    } else {
        settings->PutItemValue("ZoomType", CHwpVariant(int32_t{0}));
        // The factor is stored as a rounded percentage: 1.5625 becomes 156.
        settings->PutItemValue("ZoomRatio", CHwpVariant(static_cast<int32_t>(std::lround(zoom * 100))));
    }
    m_control.SetViewSettings(settings);
}

std::optional<CPageBox> CHwpView::GetCaretBox()
{
    return Document().GetCaretBox(Document().GetCaret());
}

std::vector<CPageBox> CHwpView::GetSelectionBoxes(int page)
{
    // Without a selection there are no boxes to draw.
    auto selection = Document().GetSelection();
    if (!selection)
        return {};
    return Document().GetSelectionBoxes(page, selection->first, selection->second);
}
