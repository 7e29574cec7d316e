/*
 * Translates content from a source model into a target model. Char shapes, numberings and bullets
 * are found or appended in the target's tables, and objects and page areas get fresh ids from the
 * target's nextObjectId. CContentCopier caches each translation (m_shapes, m_objects, m_areas), so
 * a shape or object referred to many times maps to one target entry. CopyParagraph drives the
 * rest: cells go through CopyCells, the paragraph shape through MapParaShape, and a kept section
 * through CopySection and CopyArea, whose paragraphs go through CopyParagraph again.
 */
#include "docengine/ContentCopier.h"

// A linear search by equality; once the table holds 0xFFFF entries, an unseen shape gets index 0.
uint16_t FindOrAddCharShape(CDocumentModel& model, const CCharShape& shape)
{
    auto& charShapes = model.charShapes;
    for (size_t i = 0; i < charShapes.size(); ++i) {
        if (charShapes[i] == shape)
            return static_cast<uint16_t>(i);
    }
    if (charShapes.size() >= 0xFFFF)
        return 0;
    charShapes.push_back(shape);
    return static_cast<uint16_t>(charShapes.size() - 1);
}

uint16_t CContentCopier::MapShape(uint16_t shape)
{
    // Under DefaultShape::Adopt, index 0 becomes the chosen target shape and is never stored in
    // the cache.
    if (shape == 0 && !m_keepCharShape)
        return m_defaultShape;
    auto found = m_shapes.find(shape);
    if (found != m_shapes.end())
        return found->second;
    // First use of a source index: if source shape 7 equals target entry 2, it maps to 2, and
    // later calls for 7 take the cached 2.
    uint16_t mapped = FindOrAddCharShape(m_target, m_source.GetCharShape(shape));
    m_shapes.emplace(shape, mapped);
    return mapped;
}

namespace {

template <typename T> uint16_t FindOrAdd(std::vector<T>& list, const T& item)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == item)
            return static_cast<uint16_t>(i);
    }
    list.push_back(item);
    return static_cast<uint16_t>(list.size() - 1);
}

} // namespace

CParaShape CContentCopier::MapParaShape(const CParaShape& shape)
{
    CParaShape copy = shape;
    CParaHeading& heading = copy.heading;
    // A heading of another kind, or one whose list index is outside the source's table, is reset
    // to an empty heading rather than copied.
    if (heading.kind == HeadingKind::Number && heading.list < m_source.numberings.size())
        heading.list = FindOrAdd(m_target.numberings, m_source.numberings[heading.list]);
    else if (heading.kind == HeadingKind::Bullet && heading.list < m_source.bullets.size())
        heading.list = FindOrAdd(m_target.bullets, m_source.bullets[heading.list]);
    else
        heading = CParaHeading{};
    return copy;
}

void CContentCopier::MapCaptionShapes(CShape& shape)
{
    shape.captionShape = MapShape(shape.captionShape);
    for (CShape& child : shape.children)
        MapCaptionShapes(child);
}

uint32_t CContentCopier::MapObject(uint32_t id)
{
    auto found = m_objects.find(id);
    if (found != m_objects.end())
        return found->second;
    // The new id is taken and cached even when the source has no such object, so every reference
    // to that id maps to the same target id.
    uint32_t mapped = m_target.nextObjectId++;
    if (const CDocumentObject* object = m_source.FindObject(id)) {
        CDocumentObject copy = *object;
        // A drawing object's captions name char shapes of the target.
        if (auto* shape = std::get_if<CShape>(&copy))
            MapCaptionShapes(*shape);
        m_target.objects.emplace(mapped, std::move(copy));
    }
    m_objects.emplace(id, mapped);
    return mapped;
}

std::vector<CCell> CContentCopier::CopyCells(const std::vector<CCell>& cells, size_t begin, size_t end,
                                             const std::set<uint32_t>* dropBoundaries)
{
    std::vector<CCell> out;
    out.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        CCell cell = cells[i];
        const bool boundary = IsFieldBoundary(cell);
        // For a boundary, cell.value is the field id, so both boundaries of a listed field are
        // left out.
        if (boundary && dropBoundaries && dropBoundaries->count(cell.value))
            continue;
        cell.charShape = MapShape(cell.charShape);
        if (HoldsObject(cell))
            cell.value = MapObject(cell.value);
        out.push_back(cell);
    }
    return out;
}

CParagraph CContentCopier::CopyParagraph(const CParagraph& paragraph, SectionStart sectionStart)
{
    CParagraph copy;
    copy.cells = CopyCells(paragraph.cells, 0, paragraph.cells.size());
    copy.shape = MapParaShape(paragraph.shape);
    copy.endShape = MapShape(paragraph.endShape);
    copy.pageHiding = paragraph.pageHiding;
    // A table cell's paragraph stands in the copy of its table.
    if (paragraph.tableCell)
        copy.tableCell = CTableCellRef{MapObject(paragraph.tableCell->table), paragraph.tableCell->cell};
    // A fresh change stamp from the shared counter, never the source paragraph's.
    copy.version = NextParagraphVersion();
    if (sectionStart == SectionStart::Keep && paragraph.sectionStart)
        copy.sectionStart = CopySection(*paragraph.sectionStart);
    return copy;
}

std::shared_ptr<CSection> CContentCopier::CopySection(const CSection& section)
{
    auto copy = std::make_shared<CSection>();
    copy->geometry = section.geometry;
    copy->pageBorder = section.pageBorder;
    copy->firstPageNumber = section.firstPageNumber;
    copy->firstPageHiding = section.firstPageHiding;
    for (const CPageArea& area : section.areas)
        copy->areas.push_back(CopyArea(area));
    return copy;
}

CPageArea CContentCopier::CopyArea(const CPageArea& area)
{
    CPageArea copy;
    copy.kind = area.kind;
    copy.pages = area.pages;
    // Area ids come from the same counter as object ids; the source id is recorded for MappedArea.
    copy.id = m_target.nextObjectId++;
    m_areas.emplace(area.id, copy.id);
    for (const CParagraph& paragraph : area.paragraphs)
        copy.paragraphs.push_back(CopyParagraph(paragraph, SectionStart::Drop));
    return copy;
}

std::optional<uint32_t> CContentCopier::MappedArea(uint32_t sourceAreaId) const
{
    auto found = m_areas.find(sourceAreaId);
    return found == m_areas.end() ? std::nullopt : std::optional<uint32_t>(found->second);
}
