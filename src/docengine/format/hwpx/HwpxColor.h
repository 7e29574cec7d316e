#pragma once

// Colours in the HWPX parts: "#RRGGBB", or "#AARRGGBB" with the alpha byte leading, and
// "none" for no colour.

#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

// The colour attribute as 0xRRGGBB; nothing when it is absent, empty or "none".
Result<std::optional<uint32_t>> ReadColorAttribute(pugi::xml_node node, const char* name);
