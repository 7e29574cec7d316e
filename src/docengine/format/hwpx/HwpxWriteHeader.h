#pragma once

// header.xml of a written package: the faces, char shapes, tab definitions and paragraph
// shapes that the section parts refer to by id. Char shape ids are the model's char shape
// indices; paragraph shapes are collected while the sections are written, one id for each
// distinct shape.

#include "docengine/DocumentModel.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class CHwpxParaShapes {
public:
    // The id of the paragraph shape, made when the shape is first seen. A page break before
    // the paragraph is written on the paragraph itself, so it takes no part in the shape.
    uint32_t IdOf(const CParaShape& shape);
    const std::vector<CParaShape>& Shapes() const { return m_shapes; }

private:
    std::vector<CParaShape> m_shapes;
};

// The borders and fill of one table cell.
struct CHwpxCellBorders {
    CBorderSide left, right, top, bottom;
    std::optional<uint32_t> fill;

    bool operator==(const CHwpxCellBorders&) const = default;
};

// Border fills of table cells and page borders, one id for each distinct set, after the two
// the header always holds (1: none, for pages without a border; 2: the text's own).
class CHwpxBorderFills {
public:
    uint32_t IdOf(const CTableCell& cell);
    // A page border's sides and fill share the ids of table cells.
    uint32_t IdOf(const CPageBorder& border);
    uint32_t IdOf(const CHwpxCellBorders& borders);
    static constexpr uint32_t kPlainId = 1;
    const std::vector<CHwpxCellBorders>& Sets() const { return m_sets; }
    static constexpr uint32_t kFirstCellId = 3;

private:
    std::vector<CHwpxCellBorders> m_sets;
};

// One border line as an element `name` of `parent` (type, width, colour).
void WriteHwpxBorderSide(pugi::xml_node parent, const char* name, const CBorderSide& side);

std::vector<uint8_t> WriteHwpxHeader(const CDocumentModel& model, const CHwpxParaShapes& paraShapes,
                                     const CHwpxBorderFills& borderFills, int sectionCount);
