#pragma once

// Drawing objects of a section part into model shapes: lines, rectangles, ellipses, arcs,
// polygons, curves, connecting lines and groups of them, form controls, text art, OLE
// objects and videos, with their size, placement, outline and fill. Text in a shape (its
// drawText) is the section reader's: it stays as body paragraphs.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxSection.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <string_view>

// Whether the element (by local name) is one ReadHwpxShape reads.
bool IsHwpxShapeElement(std::string_view name);

// The object's placement from its hp:pos and textWrap.
Result<CObjectPlacement> ReadHwpxPlacement(pugi::xml_node object);

// The shape of a drawing object element; `captionShape` is the char shape of the run that
// holds it, for the text that form controls and text art show.
Result<CShape> ReadHwpxShape(pugi::xml_node node, CHwpxReadContext& context, uint16_t captionShape);
