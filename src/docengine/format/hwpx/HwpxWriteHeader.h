#pragma once

// header.xml of a written package: the faces, char shapes, tab definitions and paragraph
// shapes that the section parts refer to by id. Char shape ids are the model's char shape
// indices; paragraph shapes are collected while the sections are written, one id for each
// distinct shape.

#include "docengine/DocumentModel.h"

#include <cstdint>
#include <map>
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

std::vector<uint8_t> WriteHwpxHeader(const CDocumentModel& model, const CHwpxParaShapes& paraShapes,
                                     int sectionCount);
