#pragma once

// What every part the HWPX writer makes shares: the namespaces the word processor declares
// on each root element, lengths in its units, and a part turned into bytes.

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Declares on `root` every namespace the word processor declares on its parts' roots, so
// that any element of theirs may appear anywhere under it.
void DeclareHwpxNamespaces(pugi::xml_node root);

// The part as UTF-8 bytes, with the declaration the word processor writes.
std::vector<uint8_t> HwpxPartBytes(const pugi::xml_document& document);

// Points as HWPUNIT (1/100 point), rounded.
inline int64_t PointsToHwpUnits(double points)
{
    return static_cast<int64_t>(std::llround(points * 100.0));
}

// "#RRGGBB" of a 0xRRGGBB colour.
std::string HwpxColor(uint32_t color);
