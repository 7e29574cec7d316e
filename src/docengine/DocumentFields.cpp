// Fields: named spans of the body, and the per-page instances of fields in headers and
// footers.

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"

#include <charconv>

namespace {

bool IsObjectCell(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd ||
           cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture;
}

const std::vector<uint32_t>& ObjectCellsOf(const CParagraph& paragraph)
{
    if (paragraph.objectCellsVersion != paragraph.version || paragraph.version == 0) {
        paragraph.objectCells.clear();
        for (size_t i = 0; i < paragraph.cells.size(); ++i) {
            if (IsObjectCell(paragraph.cells[i]))
                paragraph.objectCells.push_back(static_cast<uint32_t>(i));
        }
        paragraph.objectCellsVersion = paragraph.version;
    }
    return paragraph.objectCells;
}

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

std::pair<std::string, size_t> SplitFieldName(std::string_view name)
{
    size_t open = name.rfind("{{");
    if (open == std::string_view::npos || name.size() < open + 5 || name.substr(name.size() - 2) != "}}")
        return {std::string(name), 0};
    std::string_view digits = name.substr(open + 2, name.size() - open - 4);
    size_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return {std::string(name), 0};
    return {std::string(name.substr(0, open)), number};
}

const CDocument::FieldIndex& CDocument::GetFieldIndex() const
{
    if (!m_fieldIndex) {
        m_fieldIndex = std::make_unique<FieldIndex>();
        m_fieldIndexValidBefore = 0;
    }
    FieldIndex& index = *m_fieldIndex;
    size_t from = m_fieldIndexValidBefore;
    if (from >= m_paragraphs.size() && (index.inOrder.empty() || index.inOrder.back().paragraph < m_paragraphs.size()))
        return index;
    while (!index.inOrder.empty() && index.inOrder.back().paragraph >= from) {
        auto& named = index.byName[index.inOrder.back().name];
        named.pop_back();
        if (named.empty())
            index.byName.erase(index.inOrder.back().name);
        index.inOrder.pop_back();
    }
    for (size_t p = from; p < m_paragraphs.size(); ++p) {
        const CParagraph& paragraph = m_paragraphs[p];
        for (uint32_t cellIndex : ObjectCellsOf(paragraph)) {
            const CCell& cell = paragraph.cells[cellIndex];
            if (cell.kind != InlineKind::FieldBegin)
                continue;
            const auto* field = std::get_if<CField>(FindObject(cell.value));
            if (!field)
                continue;
            index.byName[field->name].push_back({p, cell.value, field->name});
            index.inOrder.push_back({p, cell.value, field->name});
        }
    }
    m_fieldIndexValidBefore = SIZE_MAX;
    return index;
}

std::optional<std::pair<CPosition, CPosition>> CDocument::FindFieldContent(size_t paragraph,
                                                                          uint32_t fieldId) const
{
    std::optional<CPosition> start;
    for (size_t p = paragraph; p < m_paragraphs.size(); ++p) {
        const auto& cells = m_paragraphs[p].cells;
        for (uint32_t i : ObjectCellsOf(m_paragraphs[p])) {
            if (cells[i].value != fieldId)
                continue;
            if (cells[i].kind == InlineKind::FieldBegin && !start)
                start = CPosition{p, i + 1u};
            else if (cells[i].kind == InlineKind::FieldEnd && start)
                return std::make_pair(*start, CPosition{p, i});
        }
    }
    return std::nullopt;
}

std::vector<std::string> CDocument::ListFieldNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : GetFieldIndex().inOrder) {
        if (const auto* field = std::get_if<CField>(FindObject(entry.fieldId)))
            names.push_back(field->name);
    }
    return names;
}

const CDocument::FieldIndex::Entry* CDocument::FindBodyField(std::string_view name, std::string& base,
                                                             size_t& areaInstance) const
{
    const FieldIndex& index = GetFieldIndex();
    auto [plain, instance] = SplitFieldName(name);
    // A field whose own name carries the number is found by that name first.
    if (plain.size() != name.size()) {
        auto literal = index.byName.find(std::string(name));
        if (literal != index.byName.end() && !literal->second.empty())
            return &literal->second.front();
    }
    base = std::move(plain);
    auto found = index.byName.find(base);
    size_t bodyCount = found == index.byName.end() ? 0 : found->second.size();
    if (instance < bodyCount)
        return &found->second[instance];
    areaInstance = instance - bodyCount;
    return nullptr;
}

bool CDocument::GoToField(std::string_view name, FieldCaret where, FieldSelect select)
{
    std::string base;
    size_t areaInstance = 0;
    if (const FieldIndex::Entry* entry = FindBodyField(name, base, areaInstance)) {
        auto content = FindFieldContent(entry->paragraph, entry->fieldId);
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

std::optional<std::string> CDocument::ReadFieldText(std::string_view name)
{
    std::string base;
    size_t areaInstance = 0;
    std::string text;
    if (const FieldIndex::Entry* entry = FindBodyField(name, base, areaInstance)) {
        auto content = FindFieldContent(entry->paragraph, entry->fieldId);
        if (!content)
            return std::nullopt;
        auto [from, to] = *content;
        for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
            const auto& cells = m_paragraphs[p].cells;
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
                    const auto* field = std::get_if<CField>(FindObject(cell.value));
                    if (!field || field->name != base)
                        continue;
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
    AreaInstanceKey key{caret.areaId, caret.fieldId, caret.sectionPage};
    auto found = m_areaTexts.find(key);
    if (found != m_areaTexts.end())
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
        for (size_t p = 0; p < area->paragraphs.size(); ++p) {
            for (const CCell& cell : area->paragraphs[p].cells) {
                if (cell.value == caret.fieldId && cell.kind == InlineKind::FieldBegin) {
                    inside = true;
                } else if (cell.value == caret.fieldId && cell.kind == InlineKind::FieldEnd) {
                    inside = false;
                } else if (inside && !IsObjectCell(cell)) {
                    cells.push_back(cell);
                }
            }
            if (inside)
                cells.push_back({InlineKind::LineBreak, 0, 0});
        }
    }
    return m_areaTexts.emplace(key, std::move(cells)).first->second;
}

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
    caret.offset = std::min(caret.offset, cells.size());
    cells.insert(cells.begin() + static_cast<ptrdiff_t>(caret.offset), inserted.begin(), inserted.end());
    caret.offset += inserted.size();
    m_modified = true;
}

// --- document controls -----------------------------------------------------------------

std::vector<CControlInfo> CDocument::ListControls() const
{
    std::vector<CControlInfo> controls;
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        const CParagraph& paragraph = m_paragraphs[p];
        for (uint32_t i : ObjectCellsOf(paragraph)) {
            const CCell& cell = paragraph.cells[i];
            const CDocumentObject* object = FindObject(cell.value);
            if (!object || cell.kind == InlineKind::FieldEnd)
                continue;
            CControlInfo info;
            info.id = cell.value;
            info.position = {p, i};
            if (const auto* bookmark = std::get_if<CBookmark>(object)) {
                info.kind = ControlKind::Bookmark;
                info.name = bookmark->name;
            } else if (const auto* field = std::get_if<CField>(object)) {
                info.kind = ControlKind::Field;
                info.name = field->name;
            } else {
                info.kind = ControlKind::Picture;
            }
            controls.push_back(std::move(info));
        }
    }
    return controls;
}

std::optional<CPosition> CDocument::GetControlPosition(uint32_t id) const
{
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        const CParagraph& paragraph = m_paragraphs[p];
        for (uint32_t i : ObjectCellsOf(paragraph)) {
            if (paragraph.cells[i].value == id && paragraph.cells[i].kind != InlineKind::FieldEnd)
                return CPosition{p, i};
        }
    }
    return std::nullopt;
}

bool CDocument::RemoveControl(uint32_t id)
{
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        CParagraph& paragraph = m_paragraphs[p];
        for (uint32_t i : ObjectCellsOf(paragraph)) {
            if (paragraph.cells[i].value != id)
                continue;
            if (paragraph.cells[i].kind == InlineKind::FieldBegin || paragraph.cells[i].kind == InlineKind::FieldEnd) {
                // A field goes with its boundaries only; its content stays in place.
                for (size_t q = p; q < m_paragraphs.size(); ++q) {
                    auto& cells = m_paragraphs[q].cells;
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
            m_objects.erase(id);
            if (m_caret.paragraph == p && m_caret.offset > i)
                --m_caret.offset;
            m_caret.offset = std::min(m_caret.offset, m_paragraphs[m_caret.paragraph].cells.size());
            m_anchor.reset();
            return true;
        }
    }
    return false;
}

bool CDocument::JumpToBookmark(std::string_view name)
{
    for (const auto& control : ListControls()) {
        if (control.kind == ControlKind::Bookmark && control.name == name)
            return MoveCaretTo(control.position);
    }
    return false;
}
