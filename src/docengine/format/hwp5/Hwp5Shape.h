#pragma once

// Drawing objects of HWP 5 sections: the placement bits of an object's common properties,
// and the shape component records (line, rectangle, ellipse, arc, polygon, curve, picture,
// group) read into model shapes. Private to this folder.

#include "docengine/DocumentModel.h"

#include <cstdint>

// The placement that an object's common property bits and offsets (HWPUNIT) give.
CObjectPlacement Hwp5Placement(uint32_t attributes, int32_t verticalOffset, int32_t horizontalOffset);
