#pragma once

// Small helpers over pugixml for the HWPX parts: elements are matched by their local name,
// whatever prefix a writer bound to the namespace, and numbers are read with a range check
// so that an absurd value fails with the element and offset it came from.

#include "platform/Result.h"

#include <pugixml.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The element name without its namespace prefix.
std::string_view LocalName(pugi::xml_node node);
// The first child element with this local name (an empty node when there is none).
pugi::xml_node ChildNamed(pugi::xml_node node, std::string_view localName);
// The first descendant element with this local name, depth first.
pugi::xml_node DescendantNamed(pugi::xml_node node, std::string_view localName);

// Parses one XML part; `part` names it in the error.
Result<void> ParseXmlPart(pugi::xml_document& document, std::span<const uint8_t> bytes, const std::string& part);

// An integer attribute within [low, high]; `fallback` when the attribute is absent.
Result<int64_t> ReadIntegerAttribute(pugi::xml_node node, const char* name, int64_t low, int64_t high,
                                     int64_t fallback);

// An error that names the element and where it sits in its part.
Error MakeXmlError(pugi::xml_node node, const std::string& what);

// The child with this local name, looked for directly and then inside the default branch of
// an hp:switch. Newer writers put margins, line spacing and tab items in a switch whose case
// is for readers that know a newer unit namespace; the default branch is filled by every
// writer and has the same form as the plain element of older writers, so it is the one read.
pugi::xml_node ChildThroughSwitch(pugi::xml_node node, std::string_view localName);
