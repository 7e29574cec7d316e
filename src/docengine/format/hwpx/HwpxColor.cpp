/*
 * Turns a colour attribute into 0xRRGGBB. An absent, empty or "none" attribute gives no value; a
 * '#' followed by six or eight hex digits gives the low 24 bits; any other text is an XML error at
 * the node.
 */
#include "docengine/format/hwpx/HwpxColor.h"

#include "docengine/format/hwpx/HwpxXml.h"

#include <cstdlib>
#include <string>
#include <string_view>

Result<std::optional<uint32_t>> ReadColorAttribute(pugi::xml_node node, const char* name)
{
    std::string_view text = node.attribute(name).value();
    if (text.empty() || text == "none")
        return std::optional<uint32_t>();
    if (text[0] != '#' || (text.size() != 7 && text.size() != 9))
        return MakeXmlError(node, std::string("attribute ") + name + " is not a colour");
    char* end = nullptr;
    std::string digits(text.substr(1));
    unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    if (*end != '\0')
        return MakeXmlError(node, std::string("attribute ") + name + " is not a colour");
    // The mask drops a leading alpha byte: "#80FF0000" reads as 0x80FF0000 and yields 0xFF0000.
    return std::optional<uint32_t>(static_cast<uint32_t>(value & 0xFFFFFF));
}
