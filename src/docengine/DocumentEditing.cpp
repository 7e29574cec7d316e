// Editing at the caret: typing, breaking lines, paragraphs and pages, inserting objects,
// deleting (fields stay whole), and changing char, paragraph and page shapes.

#include "docengine/Document.h"

#include <algorithm>
#include <map>

namespace {

// The new paragraph gets its version from NextParagraphVersion; CFieldIndex::ObjectCellsOf caches
// a paragraph's object cell indexes by that version and does not cache paragraphs whose version is
// 0.
CParagraph MakeEmptyParagraph()
{
    CParagraph paragraph;
    paragraph.version = NextParagraphVersion();
    return paragraph;
}

} // namespace

// The shape for new text comes from one of four places, in this order: the typing shape if one is
// set, then the nearest Text or Tab cell before the caret, then the nearest one after it, then the
// paragraph's endShape. Objects, line breaks and field boundaries are skipped. For example, with
// cells [Text shape 3, Picture shape 5, Text shape 7] and the caret at offset 2, the backward scan
// passes the Picture and returns 3.
uint16_t CDocument::ShapeAtCaret() const
{
    if (m_typingShapeSet)
        return m_typingShape;
    const CParagraph& paragraph = m_model.paragraphs[m_caret.paragraph];
    // Counts i down from offset-1 to 0 without unsigned underflow; at offset 0 the body never
    // runs.
    for (size_t i = m_caret.offset; i-- > 0;) {
        if (paragraph.cells[i].kind == InlineKind::Text || paragraph.cells[i].kind == InlineKind::Tab)
            return paragraph.cells[i].charShape;
    }
    for (size_t i = m_caret.offset; i < paragraph.cells.size(); ++i) {
        if (paragraph.cells[i].kind == InlineKind::Text || paragraph.cells[i].kind == InlineKind::Tab)
            return paragraph.cells[i].charShape;
    }
    return paragraph.endShape;
}

// The shape is registered through AddCharShape, and its index is then used for typed text. It
// stays in use until m_typingShapeSet is cleared; in these files only GoToField clears it.
void CDocument::SetTypingCharShape(const CCharShape& shape)
{
    m_typingShape = AddCharShape(shape);
    m_typingShapeSet = true;
}

// Inserts at the caret and moves the caret past the new cells. If the cells contain an object, the
// paragraph goes through TouchStructure rather than Touch.
void CDocument::InsertCells(const std::vector<CCell>& cells)
{
    if (cells.empty())
        return;
    CParagraph& paragraph = m_model.paragraphs[m_caret.paragraph];
    paragraph.cells.insert(paragraph.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset),
                           cells.begin(), cells.end());
    bool structural = std::any_of(cells.begin(), cells.end(), HoldsObject);
    // The paragraph was empty before this insert, so its endShape follows the last new cell. An
    // emptied paragraph later falls back to that shape in ShapeAtCaret.
    if (paragraph.cells.size() == cells.size())
        paragraph.endShape = cells.back().charShape;
    m_caret.offset += cells.size();
    if (structural)
        TouchStructure(m_caret.paragraph);
    else
        Touch(m_caret.paragraph);
}

// Moves everything after the caret into a new paragraph just below and puts the caret at the start
// of that paragraph. For example, "abcd" with the caret at 2 becomes "ab" and "cd", with the caret
// at {p+1, 0}. The new paragraph copies the shape, endShape and tableCell, but not the page or
// column break, so a break before the original paragraph is not repeated.
void CDocument::SplitParagraphAtCaret()
{
    CParagraph& current = m_model.paragraphs[m_caret.paragraph];
    CParagraph next = MakeEmptyParagraph();
    next.shape = current.shape;
    next.shape.pageBreakBefore = false;
    next.shape.columnBreakBefore = false;
    next.endShape = current.endShape;
    next.tableCell = current.tableCell; // a new paragraph in a table cell stays in the cell
    // The tail must be copied before the resize on the next line discards it.
    next.cells.assign(current.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset), current.cells.end());
    current.cells.resize(m_caret.offset);
    // This insert may reallocate the vector; `current` is not used after it.
    m_model.paragraphs.insert(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(m_caret.paragraph) + 1, std::move(next));
    TouchStructure(m_caret.paragraph);
    Touch(m_caret.paragraph + 1);
    m_caret = {m_caret.paragraph + 1, 0};
}

// The anchor is cleared in every case. The result is true whenever GetSelection returned a range,
// whether or not DeleteRange found anything to remove.
bool CDocument::DeleteSelectionIfAny()
{
    auto selection = GetSelection();
    m_anchor.reset();
    if (!selection)
        return false;
    DeleteRange(selection->first, selection->second);
    return true;
}

// In area mode the text goes to the page's area instance. Otherwise the selection is replaced. The
// shape is taken once, so every character of the call gets the same shape. CR LF counts as one
// paragraph break, and a lone CR or LF is also a break. Tab becomes a Tab cell, NUL becomes
// U+FFFD, and other codes below 0x20 are dropped. For example, "ab\r\ncd" inserts a and b, splits,
// then inserts c and d, leaving the caret after d in the new paragraph.
void CDocument::InsertText(std::string_view utf8)
{
    if (m_areaCaret) {
        InsertTextIntoArea(utf8);
        return;
    }
    DeleteSelectionIfAny();
    std::u32string codes = DecodeUtf8(utf8);
    uint16_t shape = ShapeAtCaret();
    std::vector<CCell> batch;
    for (size_t i = 0; i < codes.size(); ++i) {
        char32_t code = codes[i];
        if (code == U'\r' || code == U'\n') {
            if (code == U'\r' && i + 1 < codes.size() && codes[i + 1] == U'\n')
                ++i;
            InsertCells(batch);
            batch.clear();
            // A paragraph that is still empty at the break, as when the text starts with a
            // newline, takes the typing shape as its endShape. SplitParagraphAtCaret then copies
            // that endShape into the new paragraph.
            if (m_model.paragraphs[m_caret.paragraph].cells.empty())
                m_model.paragraphs[m_caret.paragraph].endShape = shape;
            SplitParagraphAtCaret();
            continue;
        }
        if (code == U'\t')
            batch.push_back({InlineKind::Tab, shape, 0});
        else if (code >= 0x20 || code == 0)
            batch.push_back({InlineKind::Text, shape, code == 0 ? char32_t(0xFFFD) : code});
        // Other control characters carry no meaning in running text and are dropped.
    }
    InsertCells(batch);
    // Covers text that ends in a newline, which leaves the caret in an empty paragraph.
    if (m_model.paragraphs[m_caret.paragraph].cells.empty())
        m_model.paragraphs[m_caret.paragraph].endShape = shape;
}

// In area mode the "\n" becomes a LineBreak cell through InsertTextIntoArea. In the body the break
// stays inside the paragraph.
void CDocument::BreakLine()
{
    if (m_areaCaret) {
        InsertTextIntoArea("\n");
        return;
    }
    DeleteSelectionIfAny();
    InsertCells({{InlineKind::LineBreak, ShapeAtCaret(), 0}});
}

void CDocument::BreakParagraph()
{
    // Areas hold a flat run of cells, so paragraph breaks, page breaks and page numbers are
    // ignored while the area caret is active.
    if (m_areaCaret)
        return;
    DeleteSelectionIfAny();
    SplitParagraphAtCaret();
}

void CDocument::BreakPage()
{
    if (m_areaCaret)
        return;
    DeleteSelectionIfAny();
    SplitParagraphAtCaret();
    // The flag is set after the split, because the split clears pageBreakBefore on the new
    // paragraph.
    m_model.paragraphs[m_caret.paragraph].shape.pageBreakBefore = true;
}

void CDocument::InsertPageNumber()
{
    if (m_areaCaret)
        return;
    DeleteSelectionIfAny();
    InsertCells({{InlineKind::PageNumber, ShapeAtCaret(), 0}});
}

// Leaves area mode first, so the picture always goes into the body at m_caret. The cell's value
// holds the object id under which the picture is stored in m_model.objects.
uint32_t CDocument::InsertPicture(CPicture picture)
{
    m_areaCaret.reset();
    DeleteSelectionIfAny();
    uint32_t id = NewObjectId();
    m_model.objects.emplace(id, std::move(picture));
    InsertCells({{InlineKind::Picture, ShapeAtCaret(), id}});
    return id;
}

uint32_t CDocument::InsertBookmark(std::string_view name)
{
    m_areaCaret.reset();
    // Unlike pictures and fields, a bookmark only drops the anchor; the selected text stays, and
    // the bookmark goes in at the caret.
    m_anchor.reset();
    uint32_t id = NewObjectId();
    m_model.objects.emplace(id, CBookmark{std::string(name)});
    InsertCells({{InlineKind::Bookmark, ShapeAtCaret(), id}});
    return id;
}

uint32_t CDocument::InsertField(std::string_view name)
{
    m_areaCaret.reset();
    DeleteSelectionIfAny();
    uint32_t id = NewObjectId();
    m_model.objects.emplace(id, CField{std::string(name)});
    uint16_t shape = ShapeAtCaret();
    InsertCells({{InlineKind::FieldBegin, shape, id}, {InlineKind::FieldEnd, shape, id}});
    // Steps back over the FieldEnd so the caret sits between the two boundaries, ready for the
    // field's content. For example, from caret 4 the boundaries land at 4 and 5, the caret moves
    // to 6, then back to 5.
    m_caret.offset -= 1;
    return id;
}

// In area mode this removes the cell at the offset and leaves the offset where it is. In the body
// a selection is deleted first. Otherwise the next deletable cell goes: for a caret before
// [FieldBegin, 'x', FieldEnd], the offset steps past the FieldBegin and 'x' is deleted, leaving
// the caret inside the field. At the end of a paragraph the next paragraph is joined on.
bool CDocument::DeleteForward()
{
    if (m_areaCaret) {
        auto& cells = AreaInstanceCells(*m_areaCaret);
        if (m_areaCaret->offset >= cells.size())
            return false;
        cells.erase(cells.begin() + static_cast<ptrdiff_t>(m_areaCaret->offset));
        m_modified = true;
        return true;
    }
    if (DeleteSelectionIfAny())
        return true;
    CParagraph& paragraph = m_model.paragraphs[m_caret.paragraph];
    // Field boundaries are never deleted one at a time, so a field cannot lose its end.
    // Deleting steps into a field that begins at the caret, but never out of the field the
    // caret is in: at a field's end there is nothing to delete.
    size_t offset = m_caret.offset;
    while (offset < paragraph.cells.size() && paragraph.cells[offset].kind == InlineKind::FieldBegin)
        ++offset;
    if (offset < paragraph.cells.size() && paragraph.cells[offset].kind == InlineKind::FieldEnd)
        return false;
    if (offset < paragraph.cells.size()) {
        DeleteRange({m_caret.paragraph, offset}, {m_caret.paragraph, offset + 1});
        m_caret = {m_caret.paragraph, offset};
        return true;
    }
    if (m_caret.paragraph + 1 >= m_model.paragraphs.size())
        return false;
    // Paragraphs of different table cells, or in and out of a table, are not joined.
    if (paragraph.tableCell != m_model.paragraphs[m_caret.paragraph + 1].tableCell)
        return false;
    // Deleting from the end of this paragraph to the start of the next appends the next
    // paragraph's cells here and removes it. The caret stays at the old end.
    DeleteRange({m_caret.paragraph, paragraph.cells.size()}, {m_caret.paragraph + 1, 0});
    return true;
}

// Mirrors DeleteForward. In area mode the cell before the offset goes and the offset moves back
// one. In the body the caret steps left over FieldEnd cells: from just after [FieldBegin, 'x',
// FieldEnd], 'x' at 1 is deleted and DeleteRange leaves the caret at 1, inside the field. A
// FieldBegin just left of the caret blocks deletion. At a paragraph start the paragraph joins the
// previous one, and the caret lands at the previous paragraph's old end.
bool CDocument::DeleteBackward()
{
    if (m_areaCaret) {
        auto& cells = AreaInstanceCells(*m_areaCaret);
        if (m_areaCaret->offset == 0 || cells.empty())
            return false;
        cells.erase(cells.begin() + static_cast<ptrdiff_t>(--m_areaCaret->offset));
        m_modified = true;
        return true;
    }
    if (DeleteSelectionIfAny())
        return true;
    const CParagraph& paragraph = m_model.paragraphs[m_caret.paragraph];
    size_t offset = m_caret.offset;
    while (offset > 0 && paragraph.cells[offset - 1].kind == InlineKind::FieldEnd)
        --offset;
    if (offset > 0 && paragraph.cells[offset - 1].kind == InlineKind::FieldBegin)
        return false;
    if (offset > 0) {
        DeleteRange({m_caret.paragraph, offset - 1}, {m_caret.paragraph, offset});
        return true;
    }
    if (m_caret.paragraph == 0)
        return false;
    size_t previous = m_caret.paragraph - 1;
    if (paragraph.tableCell != m_model.paragraphs[previous].tableCell)
        return false;
    DeleteRange({previous, m_model.paragraphs[previous].cells.size()}, {m_caret.paragraph, 0});
    return true;
}

// Counts field boundary cells in [from, to) per field id. An id seen fewer than twice has its
// partner outside the range. For example, a range with FieldBegin 7, FieldEnd 7 and FieldEnd 9
// counts 7 twice and 9 once, so it returns {9}.
std::set<uint32_t> CDocument::FieldsCutBy(CPosition from, CPosition to) const
{
    std::map<uint32_t, int> boundaries;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const auto& cells = m_model.paragraphs[p].cells;
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            if (IsFieldBoundary(cells[i]))
                ++boundaries[cells[i].value];
        }
    }
    std::set<uint32_t> cut;
    for (auto [id, count] : boundaries) {
        if (count < 2)
            cut.insert(id);
    }
    return cut;
}

// An empty or reversed range does nothing. Cells in the range are dropped, and so are their
// objects, including fields lying wholly inside. Boundaries of cut fields are kept in their
// original order. The first paragraph is rebuilt as its head, then the kept boundaries, then the
// tail of the last paragraph. For example, deleting {0,1} to {1,1} across "ab" and "cd" leaves
// "ad".
void CDocument::DeleteRange(CPosition from, CPosition to)
{
    if (!(from < to))
        return;
    // Field boundaries whose partner lies outside the range stay, so fields stay whole.
    const std::set<uint32_t> cut = FieldsCutBy(from, to);
    std::vector<CCell> kept;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const auto& cells = m_model.paragraphs[p].cells;
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            const CCell& cell = cells[i];
            if (IsFieldBoundary(cell) && cut.count(cell.value) != 0) {
                kept.push_back(cell);
                continue;
            }
            if (HoldsObject(cell))
                m_model.objects.erase(cell.value);
        }
    }
    CParagraph& first = m_model.paragraphs[from.paragraph];
    // The tail is copied before the resize below, since from and to may be the same paragraph.
    std::vector<CCell> tail(m_model.paragraphs[to.paragraph].cells.begin() + static_cast<ptrdiff_t>(to.offset),
                            m_model.paragraphs[to.paragraph].cells.end());
    first.cells.resize(from.offset);
    first.cells.insert(first.cells.end(), kept.begin(), kept.end());
    first.cells.insert(first.cells.end(), tail.begin(), tail.end());
    // Paragraphs from+1 through `to` inclusive are removed. The joined paragraph keeps the first
    // paragraph's shape, endShape and tableCell.
    if (to.paragraph > from.paragraph) {
        m_model.paragraphs.erase(m_model.paragraphs.begin() + static_cast<ptrdiff_t>(from.paragraph) + 1,
                           m_model.paragraphs.begin() + static_cast<ptrdiff_t>(to.paragraph) + 1);
    }
    m_caret = from;
    m_anchor.reset();
    TouchStructure(from.paragraph);
}

// --- shapes ----------------------------------------------------------------------------

std::pair<size_t, size_t> CDocument::SelectedParagraphs() const
{
    // Gives an inclusive range of paragraph indexes; without a selection, both ends are the
    // caret's paragraph.
    auto selection = GetSelection();
    if (!selection)
        return {m_caret.paragraph, m_caret.paragraph};
    return {selection->first.paragraph, selection->second.paragraph};
}

void CDocument::SetParagraphShape(const CParaShape& shape)
{
    const auto [first, last] = SelectedParagraphs();
    for (size_t p = first; p <= last; ++p) {
        // The whole shape is replaced, including pageBreakBefore and columnBreakBefore.
        m_model.paragraphs[p].shape = shape;
        Touch(p);
    }
}

// Only the spacing type and value of each selected paragraph change; the rest of each paragraph's
// shape stays.
void CDocument::SetLineSpacing(LineSpacingType type, double value)
{
    CParaShape shape = GetParagraphShape();
    shape.lineSpacingType = type;
    shape.lineSpacing = value;
    const auto [first, last] = SelectedParagraphs();
    for (size_t p = first; p <= last; ++p) {
        m_model.paragraphs[p].shape.lineSpacingType = type;
        m_model.paragraphs[p].shape.lineSpacing = value;
        Touch(p);
    }
}

// Without a selection, the change only sets the typing shape, starting from the shape at the
// caret. With a selection, each distinct old shape index is changed and registered once, and every
// cell with that index gets the same new one. For example, cells with shapes 2, 2 and 5 call
// `change` twice.
void CDocument::ChangeCharShape(const std::function<void(CCharShape&)>& change)
{
    auto selection = GetSelection();
    if (!selection) {
        CCharShape shape = GetCharShape(ShapeAtCaret());
        change(shape);
        SetTypingCharShape(shape);
        return;
    }
    const auto [from, to] = *selection;
    std::map<uint16_t, uint16_t> changed; // old shape -> new shape
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        auto& cells = m_model.paragraphs[p].cells;
        const size_t begin = p == from.paragraph ? from.offset : 0;
        const size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            auto found = changed.find(cells[i].charShape);
            if (found == changed.end()) {
                CCharShape shape = GetCharShape(cells[i].charShape);
                change(shape);
                found = changed.emplace(cells[i].charShape, AddCharShape(shape)).first;
            }
            cells[i].charShape = found->second;
        }
        Touch(p);
    }
}

void CDocument::SetAlignment(Alignment alignment)
{
    const auto [first, last] = SelectedParagraphs();
    for (size_t p = first; p <= last; ++p) {
        m_model.paragraphs[p].shape.alignment = alignment;
        Touch(p);
    }
}

// Reads only the caret's paragraph, even when a selection spans several.
CParaShape CDocument::GetParagraphShape() const
{
    return m_model.paragraphs[m_caret.paragraph].shape;
}

// Walks back from the caret's paragraph, itself included, to the nearest paragraph that starts a
// section. If none is found, nothing changes.
void CDocument::SetPageGeometry(const CPageGeometry& geometry)
{
    for (size_t i = m_caret.paragraph + 1; i-- > 0;) {
        if (m_model.paragraphs[i].sectionStart) {
            m_model.paragraphs[i].sectionStart->geometry = geometry;
            Touch(i);
            // The section's definition changed in place, under paragraphs that did not
            // change themselves: the layout must not keep any of their old placements.
            m_layoutChanges.MarkWholeFlow(i);
            return;
        }
    }
}
