#pragma once

// Copying content from one document model into another: the piece that inserting one
// document into another, copying a selection out and making headers and footers share.

#include "docengine/DocumentModel.h"

#include <cstdint>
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
    // What becomes of cells in the source's default shape (index 0): they take
    // `defaultShapeTarget`, or keep the source's default shape.
    enum class DefaultShape : uint8_t { Adopt, Keep };
    CContentCopier(CDocumentModel& target, const CDocumentModel& source, uint16_t defaultShapeTarget,
                   DefaultShape defaultShape)
        : m_target(target), m_source(source), m_defaultShape(defaultShapeTarget),
          m_keepCharShape(defaultShape == DefaultShape::Keep)
    {
    }

    // The target's index of a source char shape, and the target's id of a source object
    // (copied into the target the first time it is asked for).
    uint16_t MapShape(uint16_t shape);
    uint32_t MapObject(uint32_t id);
    // A source paragraph shape whose number or bullet names the target's copy of it (the
    // same numbering or bullet when the target has it already).
    CParaShape MapParaShape(const CParaShape& shape);
    void MapCaptionShapes(CShape& shape);
    // Cells [begin, end), leaving out the boundaries of the fields in `dropBoundaries`.
    std::vector<CCell> CopyCells(const std::vector<CCell>& cells, size_t begin, size_t end,
                                 const std::set<uint32_t>* dropBoundaries = nullptr);
    // A new, stamped paragraph; with SectionStart::Keep a section it starts is copied along.
    // A paragraph of a table cell names the target's copy of the table.
    enum class SectionStart : uint8_t { Drop, Keep };
    CParagraph CopyParagraph(const CParagraph& paragraph, SectionStart sectionStart);
    std::shared_ptr<CSection> CopySection(const CSection& section);
    CPageArea CopyArea(const CPageArea& area);
    // The target's id of a copied header or footer area.
    std::optional<uint32_t> MappedArea(uint32_t sourceAreaId) const;

private:
    CDocumentModel& m_target;
    const CDocumentModel& m_source;
    uint16_t m_defaultShape;
    bool m_keepCharShape;
    std::map<uint16_t, uint16_t> m_shapes;
    std::map<uint32_t, uint32_t> m_objects;
    std::map<uint32_t, uint32_t> m_areas;
};
