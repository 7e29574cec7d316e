#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <cstdio>
#include <sstream>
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
    for (const auto& [name, uri] : kNamespaces)
        root.append_attribute(name) = uri;
}

std::vector<uint8_t> HwpxPartBytes(const pugi::xml_document& document)
{
    std::ostringstream out;
    out << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)";
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string text = out.str();
    return {text.begin(), text.end()};
}

std::string HwpxColor(uint32_t color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
    return text;
}
