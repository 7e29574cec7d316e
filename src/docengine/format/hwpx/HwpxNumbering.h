#pragma once

// The header's numberings and bullets (hh:numberings, hh:bullets) and a paragraph shape's
// heading (hh:heading), in the model's form.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxSkipped.h"
#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

struct CHwpxHeadings {
    std::vector<CNumbering> numberings;
    std::map<uint32_t, uint16_t> numberingIndex; // header id -> index in numberings
    std::vector<CBullet> bullets;
    std::map<uint32_t, uint16_t> bulletIndex;
};

Result<CHwpxHeadings> ReadHwpxHeadings(pugi::xml_node refList);

// The heading of a paraPr. An outline heading counts in the numbering that sections name as
// their outline (the word processor writes id 1 there).
CParaHeading ReadHwpxParaHeading(pugi::xml_node paraPr, const CHwpxHeadings& headings, HwpxSkippedKinds& skipped);

// The name of a number style in numFormat attributes, and the style of a name (digits for
// a name not known).
const char* HwpxNumberFormatName(NumberStyle style);
NumberStyle HwpxNumberStyleOf(std::string_view name);
