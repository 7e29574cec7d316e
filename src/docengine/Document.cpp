#include "docengine/Document.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <algorithm>
#include <atomic>

uint64_t NextParagraphVersion()
{
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

namespace {

CParagraph MakeEmptyParagraph()
{
    CParagraph paragraph;
    paragraph.version = NextParagraphVersion();
    return paragraph;
}

bool IsFieldBoundary(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd;
}

bool HoldsObject(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd ||
           cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture;
}

} // namespace

CDocument::CDocument()
{
    Reset();
}

CDocument::~CDocument() = default;

CDocument::CDocument(CDocument&& other) noexcept = default;

CDocument& CDocument::operator=(CDocument&& other) noexcept = default;

CDocument::LayoutHolder::LayoutHolder() = default;
CDocument::LayoutHolder::~LayoutHolder() = default;
CDocument::LayoutHolder::LayoutHolder(LayoutHolder&&) noexcept {}

CDocument::LayoutHolder& CDocument::LayoutHolder::operator=(LayoutHolder&&) noexcept
{
    layout.reset();
    return *this;
}

void CDocument::Reset()
{
    m_charShapes.assign(1, CCharShape{});
    m_paragraphs.clear();
    m_paragraphs.push_back(MakeEmptyParagraph());
    m_paragraphs[0].sectionStart = std::make_shared<CSection>();
    m_objects.clear();
    m_areaTexts.clear();
    m_nextObjectId = 1;
    m_typingShape = 0;
    m_typingShapeSet = false;
    m_caret = {};
    m_anchor.reset();
    m_areaCaret.reset();
    m_modified = false;
    m_undo.clear();
    m_redo.clear();
    m_openStep.reset();
    m_cleanDepth = 0;
    m_layoutDirtyFrom = 0;
    m_layoutUnchangedTail = 0;
    m_fieldIndexValidBefore = 0;
    m_fieldIndex.reset();
    m_layout.layout.reset();
}

const CCharShape& CDocument::GetCharShape(uint16_t index) const
{
    return index < m_charShapes.size() ? m_charShapes[index] : m_charShapes[0];
}

uint16_t CDocument::AddCharShape(const CCharShape& shape)
{
    for (size_t i = 0; i < m_charShapes.size(); ++i) {
        if (m_charShapes[i] == shape)
            return static_cast<uint16_t>(i);
    }
    // The table is indexed by 16 bits; a document that somehow needs more shapes reuses
    // the default one rather than overflowing the index.
    if (m_charShapes.size() >= 0xFFFF)
        return 0;
    m_charShapes.push_back(shape);
    return static_cast<uint16_t>(m_charShapes.size() - 1);
}

const CDocumentObject* CDocument::FindObject(uint32_t id) const
{
    auto found = m_objects.find(id);
    return found == m_objects.end() ? nullptr : &found->second;
}

const CSection& CDocument::GetSectionOf(size_t paragraph) const
{
    paragraph = std::min(paragraph, m_paragraphs.size() - 1);
    for (size_t i = paragraph + 1; i-- > 0;) {
        if (m_paragraphs[i].sectionStart)
            return *m_paragraphs[i].sectionStart;
    }
    return *m_paragraphs[0].sectionStart;
}

int CDocument::GetSectionCount() const
{
    int count = 0;
    for (const auto& paragraph : m_paragraphs)
        count += paragraph.sectionStart ? 1 : 0;
    return std::max(count, 1);
}

std::string CDocument::GetPlainText() const
{
    std::string text;
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        if (p > 0)
            text += '\n';
        for (const CCell& cell : m_paragraphs[p].cells) {
            switch (cell.kind) {
            case InlineKind::Text: AppendUtf8(text, cell.value); break;
            case InlineKind::Tab: text += '\t'; break;
            case InlineKind::LineBreak: text += '\n'; break;
            case InlineKind::Picture: AppendUtf8(text, 0xFFFC); break;
            default: break;
            }
        }
    }
    return text;
}

void CDocument::Touch(size_t paragraph)
{
    ForgetHistoryUnlessRecording();
    m_modified = true;
    if (paragraph < m_paragraphs.size())
        m_paragraphs[paragraph].version = NextParagraphVersion();
    m_layoutDirtyFrom = std::min(m_layoutDirtyFrom, paragraph);
    const size_t after = paragraph < m_paragraphs.size() ? m_paragraphs.size() - paragraph - 1 : 0;
    m_layoutUnchangedTail = std::min(m_layoutUnchangedTail, after);
}

void CDocument::TouchStructure(size_t paragraph)
{
    Touch(paragraph);
    m_fieldIndexValidBefore = std::min(m_fieldIndexValidBefore, paragraph);
}

CDocument::LayoutChanges CDocument::ConsumeLayoutChanges()
{
    LayoutChanges changes{m_layoutDirtyFrom, m_layoutUnchangedTail};
    m_layoutDirtyFrom = SIZE_MAX;
    m_layoutUnchangedTail = SIZE_MAX;
    return changes;
}

// --- caret and selection ---------------------------------------------------------------

bool CDocument::MoveCaretTo(CPosition position)
{
    if (position.paragraph >= m_paragraphs.size() ||
        position.offset > m_paragraphs[position.paragraph].cells.size())
        return false;
    m_areaCaret.reset();
    m_anchor.reset();
    m_typingShapeSet = false;
    m_caret = position;
    return true;
}

void CDocument::Select(CPosition from, CPosition to)
{
    if (!MoveCaretTo(to) || from.paragraph >= m_paragraphs.size() ||
        from.offset > m_paragraphs[from.paragraph].cells.size())
        return;
    m_anchor = from;
}

void CDocument::ClearSelection()
{
    m_anchor.reset();
}

std::optional<std::pair<CPosition, CPosition>> CDocument::GetSelection() const
{
    if (!m_anchor || *m_anchor == m_caret)
        return std::nullopt;
    return std::make_pair(std::min(*m_anchor, m_caret), std::max(*m_anchor, m_caret));
}

void CDocument::MoveDocBegin()
{
    MoveCaretTo({0, 0});
}

void CDocument::MoveDocEnd()
{
    MoveCaretTo({m_paragraphs.size() - 1, m_paragraphs.back().cells.size()});
}

void CDocument::MovePageBegin()
{
    CPosition start = Layout().GetPageStartOfCaret();
    MoveCaretTo(start);
}

// --- editing ---------------------------------------------------------------------------

uint16_t CDocument::ShapeAtCaret() const
{
    if (m_typingShapeSet)
        return m_typingShape;
    const CParagraph& paragraph = m_paragraphs[m_caret.paragraph];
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

void CDocument::SetTypingCharShape(const CCharShape& shape)
{
    m_typingShape = AddCharShape(shape);
    m_typingShapeSet = true;
}

void CDocument::InsertCells(const std::vector<CCell>& cells)
{
    if (cells.empty())
        return;
    CParagraph& paragraph = m_paragraphs[m_caret.paragraph];
    paragraph.cells.insert(paragraph.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset),
                           cells.begin(), cells.end());
    bool structural = std::any_of(cells.begin(), cells.end(), HoldsObject);
    if (paragraph.cells.size() == cells.size())
        paragraph.endShape = cells.back().charShape;
    m_caret.offset += cells.size();
    if (structural)
        TouchStructure(m_caret.paragraph);
    else
        Touch(m_caret.paragraph);
}

void CDocument::SplitParagraphAtCaret()
{
    CParagraph& current = m_paragraphs[m_caret.paragraph];
    CParagraph next = MakeEmptyParagraph();
    next.shape = current.shape;
    next.shape.pageBreakBefore = false;
    next.endShape = current.endShape;
    next.cells.assign(current.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset), current.cells.end());
    current.cells.resize(m_caret.offset);
    m_paragraphs.insert(m_paragraphs.begin() + static_cast<ptrdiff_t>(m_caret.paragraph) + 1, std::move(next));
    TouchStructure(m_caret.paragraph);
    Touch(m_caret.paragraph + 1);
    m_caret = {m_caret.paragraph + 1, 0};
}

bool CDocument::DeleteSelectionIfAny()
{
    auto selection = GetSelection();
    m_anchor.reset();
    if (!selection)
        return false;
    DeleteRange(selection->first, selection->second);
    return true;
}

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
            if (m_paragraphs[m_caret.paragraph].cells.empty())
                m_paragraphs[m_caret.paragraph].endShape = shape;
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
    if (m_paragraphs[m_caret.paragraph].cells.empty())
        m_paragraphs[m_caret.paragraph].endShape = shape;
}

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
    m_paragraphs[m_caret.paragraph].shape.pageBreakBefore = true;
}

void CDocument::InsertPageNumber()
{
    if (m_areaCaret)
        return;
    DeleteSelectionIfAny();
    InsertCells({{InlineKind::PageNumber, ShapeAtCaret(), 0}});
}

uint32_t CDocument::InsertPicture(CPicture picture)
{
    m_areaCaret.reset();
    DeleteSelectionIfAny();
    uint32_t id = NewObjectId();
    m_objects.emplace(id, std::move(picture));
    InsertCells({{InlineKind::Picture, ShapeAtCaret(), id}});
    return id;
}

uint32_t CDocument::InsertBookmark(std::string_view name)
{
    m_areaCaret.reset();
    m_anchor.reset();
    uint32_t id = NewObjectId();
    m_objects.emplace(id, CBookmark{std::string(name)});
    InsertCells({{InlineKind::Bookmark, ShapeAtCaret(), id}});
    return id;
}

uint32_t CDocument::InsertField(std::string_view name)
{
    m_areaCaret.reset();
    DeleteSelectionIfAny();
    uint32_t id = NewObjectId();
    m_objects.emplace(id, CField{std::string(name)});
    uint16_t shape = ShapeAtCaret();
    InsertCells({{InlineKind::FieldBegin, shape, id}, {InlineKind::FieldEnd, shape, id}});
    m_caret.offset -= 1;
    return id;
}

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
    CParagraph& paragraph = m_paragraphs[m_caret.paragraph];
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
    if (m_caret.paragraph + 1 >= m_paragraphs.size())
        return false;
    DeleteRange({m_caret.paragraph, paragraph.cells.size()}, {m_caret.paragraph + 1, 0});
    return true;
}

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
    const CParagraph& paragraph = m_paragraphs[m_caret.paragraph];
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
    DeleteRange({previous, m_paragraphs[previous].cells.size()}, {m_caret.paragraph, 0});
    return true;
}

void CDocument::DeleteRange(CPosition from, CPosition to)
{
    if (!(from < to))
        return;
    // Field boundaries whose partner lies outside the range stay, so fields stay whole.
    std::map<uint32_t, int> boundaries;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const auto& cells = m_paragraphs[p].cells;
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            if (IsFieldBoundary(cells[i]))
                ++boundaries[cells[i].value];
        }
    }
    std::vector<CCell> kept;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const auto& cells = m_paragraphs[p].cells;
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            const CCell& cell = cells[i];
            if (IsFieldBoundary(cell) && boundaries[cell.value] < 2) {
                kept.push_back(cell);
                continue;
            }
            if (HoldsObject(cell))
                m_objects.erase(cell.value);
        }
    }
    CParagraph& first = m_paragraphs[from.paragraph];
    std::vector<CCell> tail(m_paragraphs[to.paragraph].cells.begin() + static_cast<ptrdiff_t>(to.offset),
                            m_paragraphs[to.paragraph].cells.end());
    first.cells.resize(from.offset);
    first.cells.insert(first.cells.end(), kept.begin(), kept.end());
    first.cells.insert(first.cells.end(), tail.begin(), tail.end());
    if (to.paragraph > from.paragraph) {
        m_paragraphs.erase(m_paragraphs.begin() + static_cast<ptrdiff_t>(from.paragraph) + 1,
                           m_paragraphs.begin() + static_cast<ptrdiff_t>(to.paragraph) + 1);
    }
    m_caret = from;
    m_anchor.reset();
    TouchStructure(from.paragraph);
}

// --- shapes ----------------------------------------------------------------------------

void CDocument::SetParagraphShape(const CParaShape& shape)
{
    auto selection = GetSelection();
    size_t first = selection ? selection->first.paragraph : m_caret.paragraph;
    size_t last = selection ? selection->second.paragraph : m_caret.paragraph;
    for (size_t p = first; p <= last; ++p) {
        m_paragraphs[p].shape = shape;
        Touch(p);
    }
}

void CDocument::SetLineSpacing(LineSpacingType type, double value)
{
    CParaShape shape = GetParagraphShape();
    shape.lineSpacingType = type;
    shape.lineSpacing = value;
    auto selection = GetSelection();
    size_t first = selection ? selection->first.paragraph : m_caret.paragraph;
    size_t last = selection ? selection->second.paragraph : m_caret.paragraph;
    for (size_t p = first; p <= last; ++p) {
        m_paragraphs[p].shape.lineSpacingType = type;
        m_paragraphs[p].shape.lineSpacing = value;
        Touch(p);
    }
}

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
        auto& cells = m_paragraphs[p].cells;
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
    auto selection = GetSelection();
    size_t first = selection ? selection->first.paragraph : m_caret.paragraph;
    size_t last = selection ? selection->second.paragraph : m_caret.paragraph;
    for (size_t p = first; p <= last; ++p) {
        m_paragraphs[p].shape.alignment = alignment;
        Touch(p);
    }
}

CParaShape CDocument::GetParagraphShape() const
{
    return m_paragraphs[m_caret.paragraph].shape;
}

void CDocument::SetPageGeometry(const CPageGeometry& geometry)
{
    for (size_t i = m_caret.paragraph + 1; i-- > 0;) {
        if (m_paragraphs[i].sectionStart) {
            m_paragraphs[i].sectionStart->geometry = geometry;
            Touch(i);
            // The section's definition changed in place, under paragraphs that did not
            // change themselves: the layout must not keep any of their old placements.
            m_layoutUnchangedTail = 0;
            return;
        }
    }
}

// --- layout ----------------------------------------------------------------------------

CDocumentLayout& CDocument::Layout()
{
    if (!m_layout.layout) {
        m_layout.layout = std::make_unique<CDocumentLayout>(*this);
        m_layoutDirtyFrom = 0;
        m_layoutUnchangedTail = 0;
    }
    return *m_layout.layout;
}

int CDocument::GetPageCount()
{
    return Layout().GetPageCount();
}

CCaretStatus CDocument::GetCaretStatus()
{
    return Layout().GetCaretStatus(m_caret);
}

Result<CPageFrame> CDocument::BuildPageFrame(int pageIndex)
{
    return Layout().BuildPageFrame(pageIndex);
}

std::optional<CPageBox> CDocument::GetCaretBox(CPosition position)
{
    return Layout().GetCaretBox(position);
}

CPosition CDocument::HitTest(int page, double x, double y)
{
    return Layout().HitTest(page, x, y);
}

CPosition CDocument::PositionOnNextLine(CPosition from, int lines, double x)
{
    return Layout().PositionOnNextLine(from, lines, x);
}

CPosition CDocument::LineStart(CPosition position)
{
    return Layout().LineStart(position);
}

CPosition CDocument::LineEnd(CPosition position)
{
    return Layout().LineEnd(position);
}

std::vector<CPageBox> CDocument::GetSelectionBoxes(int page, CPosition from, CPosition to)
{
    return Layout().GetSelectionBoxes(page, from, to);
}
