#pragma once

// Drawing objects as the word processor's own elements: hp:line, hp:rect, hp:ellipse,
// hp:polygon, hp:container with hp:pic children, hp:textart for a caption alone and hp:btn
// for a framed caption, each with its size, place, outline and fill, so that reading the
// written file gives the same shapes.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxWriteRuns.h"

#include <pugixml.hpp>

#include <cstdint>

// The object's hp:sz, hp:pos and hp:outMargin for its placement, and its textWrap.
void WriteHwpxPlacement(pugi::xml_node object, int64_t width, int64_t height, const CObjectPlacement& placement);

// Appends the shape to the run; object ids come from `nextObjectId`, pictures in groups are
// added to the binary items.
void WriteHwpxShape(pugi::xml_node run, const CShape& shape, const CDocumentModel& model, uint32_t& nextObjectId,
                    CHwpxBinaryItems& binaryItems);
