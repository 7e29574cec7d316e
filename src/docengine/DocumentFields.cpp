/*
 * Indexes the body's fields and controls over a document model. ObjectCellsOf caches, per
 * paragraph version, which cell indexes hold objects. Update keeps the field begins in document
 * order and by name, rescanning from m_validBefore and then marking the index complete.
 * FindBodyField and ListFieldNames call Update first; FindFieldContent, ListControls and
 * GetControlPosition walk ObjectCellsOf directly. A name ending in {{n}} picks the n-th field of
 * its base name, and numbers past the body's count are handed back as a header or footer instance.
 */
#include "docengine/DocumentFields.h"

#include <charconv>
#include <unordered_set>
#include <variant>

// Uses the last "{{". The size check asks for at least one character between "{{" and "}}", and
// from_chars must consume every digit. For example, "a{{12}}" gives ("a", 12), while "a{{x}}"
// gives ("a{{x}}", 0).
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

void CFieldIndex::Clear()
{
    m_byName.clear();
    m_inOrder.clear();
    // With m_validBefore at 0, the next Update rescans every paragraph.
    m_validBefore = 0;
    m_objectCells.clear();
}

// Returns the indexes of object cells. Paragraphs with version 0 are not cached: they share one
// scratch vector, which the next such call overwrites. A cached list is reused as long as the
// paragraph keeps its version.
const std::vector<uint32_t>& CFieldIndex::ObjectCellsOf(const CDocumentModel& model, size_t paragraphIndex)
{
    const CParagraph& paragraph = model.paragraphs[paragraphIndex];
    auto collect = [&paragraph](std::vector<uint32_t>& cells) {
        cells.clear();
        for (size_t i = 0; i < paragraph.cells.size(); ++i) {
            if (HoldsObject(paragraph.cells[i]))
                cells.push_back(static_cast<uint32_t>(i));
        }
    };
    if (paragraph.version == 0) {
        collect(m_unstampedCells);
        return m_unstampedCells;
    }
    if (auto found = m_objectCells.find(paragraph.version); found != m_objectCells.end())
        return found->second;
    // Entries of paragraphs that changed since pile up; drop them now and then, seldom
    // enough that the sweep costs next to nothing per lookup.
    const size_t count = model.paragraphs.size();
    // The sweep drops entries whose version no paragraph still has. With 200 paragraphs it runs
    // above 264 entries, and with 1000 above 1250.
    if (m_objectCells.size() > count + std::max<size_t>(64, count / 4)) {
        std::unordered_set<uint64_t> current;
        current.reserve(count);
        for (const CParagraph& each : model.paragraphs)
            current.insert(each.version);
        std::erase_if(m_objectCells, [&current](const auto& entry) { return !current.count(entry.first); });
    }
    std::vector<uint32_t>& cells = m_objectCells[paragraph.version];
    collect(cells);
    return cells;
}

// Drops index entries at or after m_validBefore and rescans from there. Both lists are filled in
// paragraph order, so popping from the back removes exactly those entries. It returns early only
// when the index is complete and its last entry still names an existing paragraph.
void CFieldIndex::Update(const CDocumentModel& model)
{
    const auto& paragraphs = model.paragraphs;
    size_t from = m_validBefore;
    if (from >= paragraphs.size() && (m_inOrder.empty() || m_inOrder.back().paragraph < paragraphs.size()))
        return;
    while (!m_inOrder.empty() && m_inOrder.back().paragraph >= from) {
        auto& named = m_byName[m_inOrder.back().name];
        named.pop_back();
        if (named.empty())
            m_byName.erase(m_inOrder.back().name);
        m_inOrder.pop_back();
    }
    for (size_t p = from; p < paragraphs.size(); ++p) {
        const CParagraph& paragraph = paragraphs[p];
        for (uint32_t cellIndex : ObjectCellsOf(model, p)) {
            const CCell& cell = paragraph.cells[cellIndex];
            if (cell.kind != InlineKind::FieldBegin)
                continue;
            const auto* field = std::get_if<CField>(model.FindObject(cell.value));
            if (!field)
                continue;
            m_byName[field->name].push_back({p, cell.value, field->name});
            m_inOrder.push_back({p, cell.value, field->name});
        }
    }
    m_validBefore = SIZE_MAX;
}

// The first matching FieldBegin sets the start just after it, and the next FieldEnd gives the end.
// For example, [Begin 7, 'a', 'b', End 7] in paragraph 3 gives ({3,1}, {3,3}). Without an end it
// returns nullopt.
std::optional<std::pair<CPosition, CPosition>> CFieldIndex::FindFieldContent(const CDocumentModel& model,
                                                                            size_t paragraph, uint32_t fieldId)
{
    std::optional<CPosition> start;
    for (size_t p = paragraph; p < model.paragraphs.size(); ++p) {
        const auto& cells = model.paragraphs[p].cells;
        for (uint32_t i : ObjectCellsOf(model, p)) {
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

// Names come in document order, duplicates included; entries whose object is gone are skipped.
std::vector<std::string> CFieldIndex::ListFieldNames(const CDocumentModel& model)
{
    Update(model);
    std::vector<std::string> names;
    for (const auto& entry : m_inOrder) {
        if (const auto* field = std::get_if<CField>(model.FindObject(entry.fieldId)))
            names.push_back(field->name);
    }
    return names;
}

// For "date{{2}}" a field literally named so wins. Otherwise, with one body field named "date",
// bodyCount is 1, so areaInstance becomes 1 and the result is null.
const CFieldIndex::Entry* CFieldIndex::FindBodyField(const CDocumentModel& model, std::string_view name,
                                                     std::string& base, size_t& areaInstance)
{
    Update(model);
    auto [plain, instance] = SplitFieldName(name);
    // A field whose own name carries the number is found by that name first.
    if (plain.size() != name.size()) {
        auto literal = m_byName.find(std::string(name));
        if (literal != m_byName.end() && !literal->second.empty())
            return &literal->second.front();
    }
    base = std::move(plain);
    auto found = m_byName.find(base);
    size_t bodyCount = found == m_byName.end() ? 0 : found->second.size();
    if (instance < bodyCount)
        return &found->second[instance];
    areaInstance = instance - bodyCount;
    return nullptr;
}

// Gives one entry per object cell whose object exists, skipping FieldEnd so each field appears
// once, at its begin. Objects that are neither bookmarks nor fields are reported as pictures.
std::vector<CControlInfo> CFieldIndex::ListControls(const CDocumentModel& model)
{
    std::vector<CControlInfo> controls;
    for (size_t p = 0; p < model.paragraphs.size(); ++p) {
        const CParagraph& paragraph = model.paragraphs[p];
        for (uint32_t i : ObjectCellsOf(model, p)) {
            const CCell& cell = paragraph.cells[i];
            const CDocumentObject* object = model.FindObject(cell.value);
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

// Returns the first cell with the id that is not a FieldEnd, so a field is found at its begin.
std::optional<CPosition> CFieldIndex::GetControlPosition(const CDocumentModel& model, uint32_t id)
{
    for (size_t p = 0; p < model.paragraphs.size(); ++p) {
        const CParagraph& paragraph = model.paragraphs[p];
        for (uint32_t i : ObjectCellsOf(model, p)) {
            if (paragraph.cells[i].value == id && paragraph.cells[i].kind != InlineKind::FieldEnd)
                return CPosition{p, i};
        }
    }
    return std::nullopt;
}
