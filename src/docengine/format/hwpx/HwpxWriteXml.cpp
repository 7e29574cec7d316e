/*
 * Holds what every HWPX part shares: the namespace declarations put on a part's root, the
 * conversion of a finished pugixml document into bytes, and colour text. HwpxPartBytes streams the
 * document through a small writer straight into the returned vector, after a hand-written XML
 * declaration.
 */
#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <cstdio>
#include <string_view>

void DeclareHwpxNamespaces(pugi::xml_node root)
{
    static constexpr std::pair<const char*, const char*> kNamespaces[] = {
        {"xmlns:ha", "http://www.hancom.co.kr/hwpml/2011/app"},
        {"xmlns:hp", "http://www.hancom.co.kr/hwpml/2011/paragraph"},
        {"xmlns:hp10", "http://www.hancom.co.kr/hwpml/2016/paragraph"},
        {"xmlns:hs", "http://www.hancom.co.kr/hwpml/2011/section"},
        {"xmlns:hc", "http://www.hancom.co.kr/hwpml/2011/core"},
        {"xmlns:hh", "http://www.hancom.co.kr/hwpml/2011/head"},
        {"xmlns:hhs", "http://www.hancom.co.kr/hwpml/2011/history"},
        {"xmlns:hm", "http://www.hancom.co.kr/hwpml/2011/master-page"},
        {"xmlns:hpf", "http://www.hancom.co.kr/schema/2011/hpf"},
        {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
        {"xmlns:opf", "http://www.idpf.org/2007/opf/"},
        {"xmlns:ooxmlchart", "http://www.hancom.co.kr/hwpml/2016/ooxmlchart"},
        {"xmlns:hwpunitchar", "http://www.hancom.co.kr/hwpml/2016/HwpUnitChar"},
        {"xmlns:epub", "http://www.idpf.org/2007/ops"},
        {"xmlns:config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
    };
    // Attributes are appended in table order with no check for ones already present, so each root
    // is passed once.
    for (const auto& [name, uri] : kNamespaces)
        root.append_attribute(name) = uri;
}

namespace {

// Appends what pugixml writes to the part's bytes, with no stream or copy between.
class CPartWriter : public pugi::xml_writer {
public:
    explicit CPartWriter(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    void write(const void* data, size_t size) override
    {
        const auto* at = static_cast<const uint8_t*>(data);
        // Each chunk pugixml hands over goes at the end, keeping the order it was written in.
        m_bytes.insert(m_bytes.end(), at, at + size);
    }

private:
    std::vector<uint8_t>& m_bytes;
};

} // namespace

std::vector<uint8_t> HwpxPartBytes(const pugi::xml_document& document)
{
    constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)";
    std::vector<uint8_t> bytes(kDeclaration.begin(), kDeclaration.end());
    CPartWriter writer(bytes);
    // format_no_declaration stops pugixml from adding a second declaration after the one already
    // in bytes, and format_raw leaves out indentation and line breaks, so the empty indent string
    // is unused.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return bytes;
}

std::string HwpxColor(uint32_t color)
{
    char text[8];
    // Bits above the low 24 are dropped, so 0x12ABCDEF gives "#ABCDEF"; eight characters fit the
    // '#', six digits and the terminator.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}
