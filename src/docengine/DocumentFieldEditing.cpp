// The document's field and control operations at the caret: going to a field of the body
// or to one page's instance of a header or footer field, reading a field's text, typing
// into a page's instance, and listing, removing and jumping to controls.

#include "docengine/Document.h"

#include <algorithm>
#include <variant>

namespace {

// Only Text, Tab and LineBreak add characters. Field boundaries, pictures, bookmarks and page
// numbers add nothing.
void AppendCellText(std::string& text, const CCell& cell)
{
    switch (cell.kind) {
    case InlineKind::Text: AppendUtf8(text, cell.value); break;
    case InlineKind::Tab: text += '\t'; break;
    case InlineKind::LineBreak: text += '\n'; break;
    default: break;
    }
}

} // namespace

std::vector<std::string> CDocument::ListFieldNames() const
{
    return m_fields.ListFieldNames(m_model);
}

// Body fields are looked up first. On a miss, FindBodyField leaves in `base` and areaInstance
// which header or footer instance to look for. For a body field, area mode and the typing shape
// are cleared. Content select puts the anchor at the content's start and the caret at its end, and
// the caret positions are inside the boundaries. For an area field, the area caret goes to 0 or to
// the instance's end, and replaceAll makes the next typing replace the whole instance.
bool CDocument::GoToField(std::string_view name, FieldCaret where, FieldSelect select)
{
    std::string base;
    size_t areaInstance = 0;
    if (const CFieldIndex::Entry* entry = m_fields.FindBodyField(m_model, name, base, areaInstance)) {
        auto content = m_fields.FindFieldContent(m_model, entry->paragraph, entry->fieldId);
        if (!content)
            return false;
        m_areaCaret.reset();
        m_anchor.reset();
        m_typingShapeSet = false;
        if (select == FieldSelect::Content) {
            m_anchor = content->first;
            m_caret = content->second;
        } else {
            m_caret = where == FieldCaret::Start ? content->first : content->second;
        }
        return true;
    }
    AreaCaret areaCaret{};
    if (!ResolveAreaField(base, areaInstance, areaCaret))
        return false;
    std::vector<CCell>& cells = AreaInstanceCells(areaCaret);
    areaCaret.offset = where == FieldCaret::Start ? 0 : cells.size();
    areaCaret.replaceAll = select == FieldSelect::Content;
    m_anchor.reset();
    m_areaCaret = areaCaret;
    return true;
}

// Body content joins its paragraphs with "\r\n". Area text is read through AreaInstanceCells,
// which creates and stores the page's instance if it did not exist yet; this is why the method is
// not const.
std::optional<std::string> CDocument::ReadFieldText(std::string_view name)
{
    std::string base;
    size_t areaInstance = 0;
    std::string text;
    if (const CFieldIndex::Entry* entry = m_fields.FindBodyField(m_model, name, base, areaInstance)) {
        auto content = m_fields.FindFieldContent(m_model, entry->paragraph, entry->fieldId);
        if (!content)
            return std::nullopt;
        auto [from, to] = *content;
        for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
            const auto& cells = m_model.paragraphs[p].cells;
            size_t begin = p == from.paragraph ? from.offset : 0;
            size_t end = p == to.paragraph ? to.offset : cells.size();
            for (size_t i = begin; i < end; ++i)
                AppendCellText(text, cells[i]);
            if (p != to.paragraph)
                text += "\r\n";
        }
        return text;
    }
    AreaCaret areaCaret{};
    if (!ResolveAreaField(base, areaInstance, areaCaret))
        return std::nullopt;
    for (const CCell& cell : AreaInstanceCells(areaCaret))
        AppendCellText(text, cell);
    return text;
}

// Scans pages in order, the areas of each page, and the FieldBegin cells whose CField name equals
// `base`. The match count runs across pages, so a header field shown on every page counts once per
// page. The section page is the page number minus its section's first page.
bool CDocument::ResolveAreaField(std::string_view base, size_t instance, AreaCaret& out)
{
    CDocumentLayout& layout = Layout();
    int pages = layout.GetPageCount();
    for (int page = 0; page < pages; ++page) {
        for (const CPageArea* area : layout.GetAreasOfPage(page)) {
            for (const CParagraph& paragraph : area->paragraphs) {
                for (const CCell& cell : paragraph.cells) {
                    if (cell.kind != InlineKind::FieldBegin)
                        continue;
                    const auto* field = std::get_if<CField>(m_model.FindObject(cell.value));
                    if (!field || field->name != base)
                        continue;
                    // The post-decrement tests first and then decrements. With instance 1, the
                    // first match fails and sets it to 0, and the second match is taken.
                    if (instance-- == 0) {
                        out = AreaCaret{area->id, cell.value, page, page - layout.GetSectionFirstPage(page), 0, false};
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

std::vector<CCell>& CDocument::AreaInstanceCells(const AreaCaret& caret)
{
    // Instances are keyed by area, field and page within the section. An existing instance is
    // returned as stored.
    CAreaTextKey key{caret.areaId, caret.fieldId, caret.sectionPage};
    auto found = m_model.areaTexts.find(key);
    if (found != m_model.areaTexts.end())
        return found->second;
    // A page's instance starts as the text the page shows: what the area of the other
    // parity holds for it, or else the field's content in the area itself.
    std::vector<CCell> cells;
    const CPageArea* area = Layout().FindArea(caret.areaId);
    const std::vector<CCell>* shown = area ? Layout().FindAreaPageText(caret.page, *area, caret.fieldId) : nullptr;
    bool inside = false;
    if (shown) {
        cells = *shown;
    } else if (area) {
        // Copies the cells between the field's boundaries and drops object cells. A LineBreak is
        // added at each paragraph end while the field is still open, so content over several
        // paragraphs becomes one run.
        for (size_t p = 0; p < area->paragraphs.size(); ++p) {
            for (const CCell& cell : area->paragraphs[p].cells) {
                if (cell.value == caret.fieldId && cell.kind == InlineKind::FieldBegin) {
                    inside = true;
                } else if (cell.value == caret.fieldId && cell.kind == InlineKind::FieldEnd) {
                    inside = false;
                } else if (inside && !HoldsObject(cell)) {
                    cells.push_back(cell);
                }
            }
            if (inside)
                cells.push_back({InlineKind::LineBreak, 0, 0});
        }
    }
    return m_model.areaTexts.emplace(key, std::move(cells)).first->second;
}

// The shape comes from the cell at the caret, or from the last cell when the caret is at or past
// the end. Failing that it comes from the field's FieldBegin in the area, and else it is 0.
// replaceAll clears the instance once. A CR before LF is skipped so the pair gives one LineBreak.
// Unlike InsertText, NUL and other codes below 0x20 are dropped.
void CDocument::InsertTextIntoArea(std::string_view utf8)
{
    AreaCaret& caret = *m_areaCaret;
    std::vector<CCell>& cells = AreaInstanceCells(caret);
    uint16_t shape = 0;
    if (!cells.empty())
        shape = cells[std::min(caret.offset, cells.size() - 1)].charShape;
    else if (const CPageArea* area = Layout().FindArea(caret.areaId)) {
        for (const auto& paragraph : area->paragraphs) {
            for (const CCell& cell : paragraph.cells) {
                if (cell.kind == InlineKind::FieldBegin && cell.value == caret.fieldId)
                    shape = cell.charShape;
            }
        }
    }
    if (caret.replaceAll) {
        cells.clear();
        caret.offset = 0;
        caret.replaceAll = false;
    }
    std::vector<CCell> inserted;
    std::u32string codes = DecodeUtf8(utf8);
    for (size_t i = 0; i < codes.size(); ++i) {
        char32_t code = codes[i];
        if (code == U'\r' && i + 1 < codes.size() && codes[i + 1] == U'\n')
            continue;
        if (code == U'\r' || code == U'\n')
            inserted.push_back({InlineKind::LineBreak, shape, 0});
        else if (code == U'\t')
            inserted.push_back({InlineKind::Tab, shape, 0});
        else if (code >= 0x20)
            inserted.push_back({InlineKind::Text, shape, code});
    }
    // The stored offset is clamped to the instance's length before inserting.
    caret.offset = std::min(caret.offset, cells.size());
    cells.insert(cells.begin() + static_cast<ptrdiff_t>(caret.offset), inserted.begin(), inserted.end());
    caret.offset += inserted.size();
    m_modified = true;
}

// --- document controls -----------------------------------------------------------------

std::vector<CControlInfo> CDocument::ListControls() const
{
    return m_fields.ListControls(m_model);
}

std::optional<CPosition> CDocument::GetControlPosition(uint32_t id) const
{
    return m_fields.GetControlPosition(m_model, id);
}

// Finds the first object cell carrying the id. For a field, the FieldBegin and FieldEnd with that
// id are erased from this paragraph onward and the content stays; any other control loses just its
// cell. The caret moves back one if it was after the removed cell in the same paragraph, and is
// then clamped to its paragraph's length.
bool CDocument::RemoveControl(uint32_t id)
{
    for (size_t p = 0; p < m_model.paragraphs.size(); ++p) {
        CParagraph& paragraph = m_model.paragraphs[p];
        // The loop returns right after the cells change, so this index list from ObjectCellsOf is
        // not read once it is out of date.
        for (uint32_t i : m_fields.ObjectCellsOf(m_model, p)) {
            if (paragraph.cells[i].value != id)
                continue;
            if (paragraph.cells[i].kind == InlineKind::FieldBegin || paragraph.cells[i].kind == InlineKind::FieldEnd) {
                // A field goes with its boundaries only; its content stays in place.
                for (size_t q = p; q < m_model.paragraphs.size(); ++q) {
                    auto& cells = m_model.paragraphs[q].cells;
                    size_t before = cells.size();
                    std::erase_if(cells, [id](const CCell& cell) {
                        return cell.value == id && (cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd);
                    });
                    if (cells.size() != before)
                        TouchStructure(q);
                }
            } else {
                paragraph.cells.erase(paragraph.cells.begin() + i);
                TouchStructure(p);
            }
            m_model.objects.erase(id);
            if (m_caret.paragraph == p && m_caret.offset > i)
                --m_caret.offset;
            m_caret.offset = std::min(m_caret.offset, m_model.paragraphs[m_caret.paragraph].cells.size());
            m_anchor.reset();
            return true;
        }
    }
    return false;
}

// The first bookmark in document order with the name wins, and the result is MoveCaretTo's.
bool CDocument::JumpToBookmark(std::string_view name)
{
    for (const auto& control : ListControls()) {
        if (control.kind == ControlKind::Bookmark && control.name == name)
            return MoveCaretTo(control.position);
    }
    return false;
}
