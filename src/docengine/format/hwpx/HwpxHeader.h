#pragma once

// header.xml: the char shapes, paragraph shapes and border fills that the sections refer to
// by id, with the fonts and tab definitions they use resolved, in the model's form.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxNumbering.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

// A border fill that table cells name: the four sides of the border and the fill colour.
struct CHwpxBorderFill {
    CBorderSide left, right, top, bottom;
    std::optional<uint32_t> fill; // 0xRRGGBB, none without a fill
};

struct CHwpxHeader {
    std::map<uint32_t, CCharShape> charShapes;
    std::map<uint32_t, CParaShape> paraShapes;
    std::map<uint32_t, CHwpxBorderFill> borderFills;
    CHwpxHeadings headings; // the numberings and bullets that paragraph shapes' headings name
    // Paragraph shapes whose heading is the outline: they count in the numbering that their
    // section names as its outline.
    std::set<uint32_t> outlineParaShapes;
    // What a shape holds that the model cannot, by shape id: noted as skipped only when a
    // run or paragraph uses the shape, since headers define many shapes nothing uses.
    std::map<uint32_t, HwpxSkippedKinds> charShapeSkips;
    std::map<uint32_t, HwpxSkippedKinds> paraShapeSkips;
};

Result<CHwpxHeader> ReadHwpxHeader(std::span<const uint8_t> bytes);

// One border line as the header writes a border fill's sides (type, width in millimetres,
// colour); also the form of a column divider line. No node: no line.
Result<CBorderSide> ReadHwpxBorderSide(pugi::xml_node node);
