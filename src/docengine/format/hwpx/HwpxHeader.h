#pragma once

// header.xml: the char shapes and paragraph shapes that the sections refer to by id, with
// the fonts and tab definitions they use resolved, in the model's form.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <cstdint>
#include <map>
#include <span>

struct CHwpxHeader {
    std::map<uint32_t, CCharShape> charShapes;
    std::map<uint32_t, CParaShape> paraShapes;
    // What a shape holds that the model cannot, by shape id: noted as skipped only when a
    // run or paragraph uses the shape, since headers define many shapes nothing uses.
    std::map<uint32_t, HwpxSkippedKinds> charShapeSkips;
    std::map<uint32_t, HwpxSkippedKinds> paraShapeSkips;
};

Result<CHwpxHeader> ReadHwpxHeader(std::span<const uint8_t> bytes);
