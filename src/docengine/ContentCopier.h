#pragma once

// Copying content from one document model into another: the piece that inserting one
// document into another, copying a selection out and making headers and footers share.

#include "docengine/DocumentModel.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The index of the shape in the model's table, added when it is not there yet. The table is
// indexed by 16 bits; a model that somehow needs more shapes reuses the default one rather
// than overflowing the index.
uint16_t FindOrAddCharShape(CDocumentModel& model, const CCharShape& shape);

// Copies paragraphs of one model into another, giving every object and page area a new id
// in the target and every char shape its index in the target's table. Source and target
// may be the same model.
class CContentCopier {
public:
    // Cells in the source's default shape (index 0) take `defaultShapeTarget` unless
    // `keepCharShape` is set.
    CContentCopier(CDocumentModel& target, const CDocumentModel& source, uint16_t defaultShapeTarget,
                   bool keepCharShape)
        : m_target(target), m_source(source), m_defaultShape(defaultShapeTarget), m_keepCharShape(keepCharShape)
    {
    }

    uint16_t MapShape(uint16_t shape)
    {
        if (shape == 0 && !m_keepCharShape)
            return m_defaultShape;
        auto found = m_shapes.find(shape);
        if (found != m_shapes.end())
            return found->second;
        uint16_t mapped = FindOrAddCharShape(m_target, m_source.GetCharShape(shape));
        m_shapes.emplace(shape, mapped);
        return mapped;
    }

    uint32_t MapObject(uint32_t id)
    {
        auto found = m_objects.find(id);
        if (found != m_objects.end())
            return found->second;
        uint32_t mapped = m_target.nextObjectId++;
        if (const CDocumentObject* object = m_source.FindObject(id))
            m_target.objects.emplace(mapped, *object);
        m_objects.emplace(id, mapped);
        return mapped;
    }

    std::vector<CCell> CopyCells(const std::vector<CCell>& cells, size_t begin, size_t end,
                                 const std::set<uint32_t>* dropBoundaries = nullptr)
    {
        std::vector<CCell> out;
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            CCell cell = cells[i];
            const bool boundary = IsFieldBoundary(cell);
            if (boundary && dropBoundaries && dropBoundaries->count(cell.value))
                continue;
            cell.charShape = MapShape(cell.charShape);
            if (HoldsObject(cell))
                cell.value = MapObject(cell.value);
            out.push_back(cell);
        }
        return out;
    }

    CParagraph CopyParagraph(const CParagraph& paragraph, bool keepSection)
    {
        CParagraph copy;
        copy.cells = CopyCells(paragraph.cells, 0, paragraph.cells.size());
        copy.shape = paragraph.shape;
        copy.endShape = MapShape(paragraph.endShape);
        copy.version = NextParagraphVersion();
        if (keepSection && paragraph.sectionStart)
            copy.sectionStart = CopySection(*paragraph.sectionStart);
        return copy;
    }

    std::shared_ptr<CSection> CopySection(const CSection& section)
    {
        auto copy = std::make_shared<CSection>();
        copy->geometry = section.geometry;
        for (const CPageArea& area : section.areas)
            copy->areas.push_back(CopyArea(area));
        return copy;
    }

    CPageArea CopyArea(const CPageArea& area)
    {
        CPageArea copy;
        copy.kind = area.kind;
        copy.pages = area.pages;
        copy.id = m_target.nextObjectId++;
        m_areas.emplace(area.id, copy.id);
        for (const CParagraph& paragraph : area.paragraphs)
            copy.paragraphs.push_back(CopyParagraph(paragraph, false));
        return copy;
    }

    // The target's id of a copied header or footer area.
    std::optional<uint32_t> MappedArea(uint32_t sourceAreaId) const
    {
        auto found = m_areas.find(sourceAreaId);
        return found == m_areas.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    }

private:
    CDocumentModel& m_target;
    const CDocumentModel& m_source;
    uint16_t m_defaultShape;
    bool m_keepCharShape;
    std::map<uint16_t, uint16_t> m_shapes;
    std::map<uint32_t, uint32_t> m_objects;
    std::map<uint32_t, uint32_t> m_areas;
};
