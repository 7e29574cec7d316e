/*
 * Looks XML elements up by their local name, parses a part and reads checked integer attributes
 * for the HWPX reader. LocalName is the basis of every lookup, so an element matches whatever
 * prefix its writer bound. ChildThroughSwitch tries ChildNamed on the node and then on the default
 * branch of each switch child. ParseXmlPart and ReadIntegerAttribute fail with a Result.
 * MakeXmlError builds the message from the element's local name and its byte offset in the part.
 */
#include "docengine/format/hwpx/HwpxXml.h"

#include <cerrno>
#include <cstdlib>

std::string_view LocalName(pugi::xml_node node)
{
    std::string_view name = node.name();
    size_t colon = name.find(':');
    // For "hp:p" the colon sits at index 2, so "p" is returned; a name without a colon comes back
    // whole.
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node ChildNamed(pugi::xml_node node, std::string_view localName)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == localName)
            return child;
    }
    return {};
}

pugi::xml_node DescendantNamed(pugi::xml_node node, std::string_view localName)
{
    return node.find_node([localName](pugi::xml_node candidate) {
        // The predicate turns away text, comment and other non-element nodes, so only elements can
        // match.
        return candidate.type() == pugi::node_element && LocalName(candidate) == localName;
    });
}

pugi::xml_node ChildThroughSwitch(pugi::xml_node node, std::string_view localName)
{
    // A direct child wins over one inside a switch, and among several switches the first whose
    // default branch holds the name is taken; ChildNamed on the empty node of a switch without a
    // default finds nothing, so that switch is passed over.
    if (pugi::xml_node direct = ChildNamed(node, localName))
        return direct;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || LocalName(child) != "switch")
            continue;
        if (pugi::xml_node found = ChildNamed(ChildNamed(child, "default"), localName))
            return found;
    }
    return {};
}

Result<void> ParseXmlPart(pugi::xml_document& document, std::span<const uint8_t> bytes, const std::string& part)
{
    // pugixml loads no external entity or DTD, so a part cannot reach outside the package.
    pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size(),
                                                         pugi::parse_default | pugi::parse_ws_pcdata,
                                                         pugi::encoding_utf8);
    // The message carries pugixml's byte offset and description, e.g. "header.xml is damaged at
    // offset 120: ...".
    if (!parsed)
        return MakeError(ErrorKind::Invalid, part + " is damaged at offset " + std::to_string(parsed.offset) + ": " +
                                                 parsed.description());
    // A buffer holding only a declaration or comments parses without error, so this check is what
    // rejects a part with no root element.
    if (!document.document_element())
        return MakeError(ErrorKind::Invalid, part + " holds no element");
    return Ok();
}

Error MakeXmlError(pugi::xml_node node, const std::string& what)
{
    return MakeError(ErrorKind::Invalid, std::string(LocalName(node)) + " at offset " +
                                             std::to_string(node.offset_debug()) + ": " + what);
}

Result<int64_t> ReadIntegerAttribute(pugi::xml_node node, const char* name, int64_t low, int64_t high,
                                     int64_t fallback)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return fallback;
    const char* text = attribute.value();
    char* end = nullptr;
    // errno is cleared first because strtoll sets it only on failure; ERANGE then means the digits
    // overflowed long long rather than a genuine extreme value.
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    // end == text means no digits were read, and a non-NUL *end rejects trailing text such as
    // "12pt"; leading whitespace and a sign are still accepted by strtoll.
    if (end == text || *end != '\0' || errno == ERANGE)
        return MakeXmlError(node, std::string("attribute ") + name + " is not a number");
    if (value < low || value > high)
        return MakeXmlError(node, std::string("attribute ") + name + " = " + text + " is out of range");
    return static_cast<int64_t>(value);
}
