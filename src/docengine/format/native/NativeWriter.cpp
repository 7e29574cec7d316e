// Writing the XML part from a document model.

#include "docengine/format/native/NativeFormat.h"
#include "docengine/format/native/NativeNames.h"

#include "docengine/Utf8.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

// Uses std::to_chars, which ignores the locale, so the decimal point is always '.'. It picks the
// shortest text that reads back to the same double, so 12.5 becomes "12.5" and 10.0 becomes "10".
// If the conversion fails, "0" is written.
std::string FormatNumber(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

const char* AlignmentName(Alignment alignment)
{
    // Every value other than Left, Right and Center is written as "justify".
    switch (alignment) {
    case Alignment::Left: return "left";
    case Alignment::Right: return "right";
    case Alignment::Center: return "center";
    default: return "justify";
    }
}

const char* TabAlignName(TabAlign align)
{
    // Any value other than Right or Center is written as "left".
    return align == TabAlign::Right ? "right" : align == TabAlign::Center ? "center" : "left";
}

void WriteCells(pugi::xml_node parent, const std::vector<CCell>& cells)
{
    // Runs of text cells become one <t> element. Every other cell becomes an empty element with
    // its shape in "s". For example, text A and B in shape 1, then a tab in shape 1, then text C
    // in shape 2 give <t s="1">AB</t><tab s="1"/><t s="2">C</t>.
    size_t i = 0;
    while (i < cells.size()) {
        const CCell& cell = cells[i];
        if (cell.kind == InlineKind::Text) {
            std::string text;
            size_t j = i;
            // The first cell always matches itself, so j ends past i and the outer loop always
            // moves on. The run stops at the first cell of another kind or another char shape.
            while (j < cells.size() && cells[j].kind == InlineKind::Text && cells[j].charShape == cell.charShape)
                AppendUtf8(text, cells[j++].value);
            pugi::xml_node node = parent.append_child("t");
            node.append_attribute("s") = cell.charShape;
            // Each text cell holds one code point, added above as UTF-8; pugixml escapes markup
            // characters when the document is saved.
            node.append_child(pugi::node_pcdata).set_value(text.c_str());
            i = j;
            continue;
        }
        // A kind not listed below keeps this name; the default branch only drops the id.
        const char* name = "pageNumber";
        bool hasId = true;
        switch (cell.kind) {
        case InlineKind::Tab: name = "tab"; hasId = false; break;
        case InlineKind::LineBreak: name = "br"; hasId = false; break;
        case InlineKind::FieldBegin: name = "fieldBegin"; break;
        case InlineKind::FieldEnd: name = "fieldEnd"; break;
        case InlineKind::Bookmark: name = "bookmark"; break;
        case InlineKind::Picture: name = "picture"; break;
        default: hasId = false; break;
        }
        pugi::xml_node node = parent.append_child(name);
        node.append_attribute("s") = cell.charShape;
        // Only fields, bookmarks and pictures carry an id; it is the cell's value, which the
        // objects written by WriteNativeXml also use as their id.
        if (hasId)
            node.append_attribute("id") = cell.value;
        ++i;
    }
}

// The cells with every equation written as its script in the equation cell's shape: this
// format keeps no equations.
std::vector<CCell> WithEquationsAsText(const CDocumentModel& model, const std::vector<CCell>& cells)
{
    std::vector<CCell> out;
    out.reserve(cells.size());
    for (const CCell& cell : cells) {
        if (cell.kind == InlineKind::Shape)
            continue; // this format keeps no drawing objects
        if (cell.kind != InlineKind::Equation) {
            out.push_back(cell);
            continue;
        }
        // If the id names no object, or the object is not an equation, the cell is dropped with no
        // text in its place.
        if (const auto* equation = std::get_if<CEquation>(model.FindObject(cell.value))) {
            for (char32_t code : DecodeUtf8(equation->script)) {
                // Control characters below 0x20, such as line breaks in the script, are dropped.
                // Each remaining code point becomes its own text cell, so WriteCells merges it
                // with neighbouring text of the same shape.
                if (code >= 0x20)
                    out.push_back({InlineKind::Text, cell.charShape, static_cast<uint32_t>(code)});
            }
        }
    }
    return out;
}

void WriteColor(pugi::xml_node node, const char* name, uint32_t rgb)
{
    char color[8];
    // Only the low 24 bits are kept, as six uppercase hex digits: 0xFF336699 gives "336699". The
    // buffer holds those six digits and the terminator.
    std::snprintf(color, sizeof color, "%06X", rgb & 0xFFFFFF);
    node.append_attribute(name) = color;
}

const char* CharLineStyleName(CharLineStyle style)
{
    // Any style other than Dash, Dot and Double is written as "solid".
    switch (style) {
    case CharLineStyle::Dash: return "dash";
    case CharLineStyle::Dot: return "dot";
    case CharLineStyle::Double: return "double";
    default: return "solid";
    }
}

// The char features, each written only when it differs from the default, so that a shape
// without any is written as before.
void WriteCharFeatures(pugi::xml_node node, const CCharShape& shape)
{
    if (shape.underline != UnderlineKind::None) {
        // Any underline kind other than None or Above is written as "below".
        node.append_attribute("underline") = shape.underline == UnderlineKind::Above ? "above" : "below";
        node.append_attribute("underlineStyle") = CharLineStyleName(shape.underlineStyle);
        WriteColor(node, "underlineColor", shape.underlineColor);
    }
    if (shape.strikeout) {
        node.append_attribute("strikeout") = 1;
        WriteColor(node, "strikeoutColor", shape.strikeoutColor);
    }
    if (shape.script != ScriptPosition::Normal)
        node.append_attribute("script") = shape.script == ScriptPosition::Superscript ? "superscript" : "subscript";
    // 100 and 0 are the values left out, so a shape with plain width and spacing gains no
    // attributes.
    if (shape.widthRatio != 100)
        node.append_attribute("widthRatio") = FormatNumber(shape.widthRatio).c_str();
    if (shape.letterSpacing != 0)
        node.append_attribute("letterSpacing") = FormatNumber(shape.letterSpacing).c_str();
    if (shape.shadeColor)
        WriteColor(node, "shade", *shape.shadeColor);
}

void WriteParagraph(pugi::xml_node parent, const CDocumentModel& model, const CParagraph& paragraph)
{
    // Unlike the char features, every paragraph attribute is written, even when it holds a
    // default.
    pugi::xml_node node = parent.append_child("p");
    const CParaShape& shape = paragraph.shape;
    node.append_attribute("align") = AlignmentName(shape.alignment);
    // The line spacing type is written as its enum's integer value, not as a name.
    node.append_attribute("lineSpacingType") = static_cast<int>(shape.lineSpacingType);
    node.append_attribute("lineSpacing") = FormatNumber(shape.lineSpacing).c_str();
    node.append_attribute("leftIndent") = FormatNumber(shape.leftIndent).c_str();
    node.append_attribute("rightIndent") = FormatNumber(shape.rightIndent).c_str();
    node.append_attribute("firstLineIndent") = FormatNumber(shape.firstLineIndent).c_str();
    node.append_attribute("spaceBefore") = FormatNumber(shape.spaceBefore).c_str();
    node.append_attribute("spaceAfter") = FormatNumber(shape.spaceAfter).c_str();
    node.append_attribute("pageBreak") = shape.pageBreakBefore ? 1 : 0;
    node.append_attribute("endShape") = paragraph.endShape;
    // Tab stops come before the text as child elements. Any leader other than Dot is written as
    // "none".
    for (const CTabStop& stop : shape.tabStops) {
        pugi::xml_node tab = node.append_child("tabStop");
        tab.append_attribute("position") = FormatNumber(stop.position).c_str();
        tab.append_attribute("align") = TabAlignName(stop.align);
        tab.append_attribute("leader") = stop.leader == TabLeader::Dot ? "dot" : "none";
    }
    // Equations are turned into text and shapes removed first, because WriteCells has no element
    // for either.
    WriteCells(node, WithEquationsAsText(model, paragraph.cells));
}

void WriteSection(pugi::xml_node body, const CDocumentModel& model, const CSection& section, pugi::xml_node& sectionNode)
{
    // The new node is handed back through sectionNode so that the caller adds the following
    // paragraphs to it.
    sectionNode = body.append_child("section");
    const CPageGeometry& g = section.geometry;
    // The nine page measures are written in this fixed order, each through FormatNumber.
    std::pair<const char*, double> values[] = {
        {"width", g.width},           {"height", g.height},         {"marginLeft", g.marginLeft},
        {"marginRight", g.marginRight}, {"marginTop", g.marginTop}, {"marginBottom", g.marginBottom},
        {"headerHeight", g.headerHeight}, {"footerHeight", g.footerHeight}, {"columnGap", g.columnGap},
    };
    for (auto [name, value] : values)
        sectionNode.append_attribute(name) = FormatNumber(value).c_str();
    sectionNode.append_attribute("columns") = g.columnCount;
    for (const CPageArea& area : section.areas) {
        pugi::xml_node node = sectionNode.append_child("area");
        node.append_attribute("id") = area.id;
        // A kind other than Header is written as "footer", and pages other than Odd or Even as
        // "all".
        node.append_attribute("kind") = area.kind == AreaKind::Header ? "header" : "footer";
        node.append_attribute("pages") = area.pages == AreaPages::Odd ? "odd" : area.pages == AreaPages::Even ? "even" : "all";
        for (const CParagraph& paragraph : area.paragraphs)
            WriteParagraph(node, model, paragraph);
    }
}

std::string PictureExtension(const std::string& format)
{
    // Only ASCII letters and digits are kept, lowercased, at most 8 of them, so the name can hold
    // no slash or dot. "JPEG" gives "jpeg", "image/PNG" gives "imagepng", and a format with none
    // of them gives "bin".
    std::string extension;
    for (char c : format) {
        if (std::isalnum(static_cast<unsigned char>(c)) && extension.size() < 8)
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension.empty() ? "bin" : extension;
}

} // namespace

CDocumentXml WriteNativeXml(const CDocumentModel& model)
{
    CDocumentXml out;
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child(native::kRootName);
    // The root carries the format version, then the children charShapes, objects, body and
    // areaTexts in that order.
    root.append_attribute("version") = kDocumentFormatVersion;

    pugi::xml_node shapes = root.append_child("charShapes");
    for (const CCharShape& shape : model.charShapes) {
        pugi::xml_node node = shapes.append_child("charShape");
        node.append_attribute("family") = shape.fontFamily.c_str();
        node.append_attribute("size") = FormatNumber(shape.size).c_str();
        node.append_attribute("bold") = shape.bold ? 1 : 0;
        node.append_attribute("italic") = shape.italic ? 1 : 0;
        WriteColor(node, "color", shape.color);
        WriteCharFeatures(node, shape);
    }

    pugi::xml_node objects = root.append_child("objects");
    // Only fields, bookmarks and pictures are written; objects of any other type are skipped here.
    // Equations reach the output as text instead.
    for (const auto& [id, object] : model.objects) {
        if (const auto* field = std::get_if<CField>(&object)) {
            pugi::xml_node node = objects.append_child("field");
            node.append_attribute("id") = id;
            node.append_attribute("name") = field->name.c_str();
        } else if (const auto* bookmark = std::get_if<CBookmark>(&object)) {
            pugi::xml_node node = objects.append_child("bookmark");
            node.append_attribute("id") = id;
            node.append_attribute("name") = bookmark->name.c_str();
        } else if (const auto* picture = std::get_if<CPicture>(&object)) {
            // The entry name follows the object id, so id 7 with format "PNG" gives
            // "pictures/7.png"; the ids keep entry names apart.
            std::string entry = "pictures/" + std::to_string(id) + "." + PictureExtension(picture->format);
            pugi::xml_node node = objects.append_child("picture");
            node.append_attribute("id") = id;
            node.append_attribute("format") = picture->format.c_str();
            node.append_attribute("width") = FormatNumber(picture->width).c_str();
            node.append_attribute("height") = FormatNumber(picture->height).c_str();
            node.append_attribute("entry") = entry.c_str();
            // A picture without bytes still gets an entry, with an empty buffer, so every "entry"
            // attribute has data to go with it.
            out.pictures.emplace_back(entry, picture->bytes ? picture->bytes : std::make_shared<const std::vector<uint8_t>>());
        }
    }

    pugi::xml_node body = root.append_child("body");
    pugi::xml_node section;
    std::set<uint32_t> areaIds;
    for (const CParagraph& paragraph : model.paragraphs) {
        // A paragraph that starts a section opens a new one. If the first paragraph starts none, a
        // default CSection with no areas is opened so that it still has a parent. A null pugi node
        // tests false.
        if (paragraph.sectionStart || !section)
            WriteSection(body, model, paragraph.sectionStart ? *paragraph.sectionStart : CSection{}, section);
        // Only ids from sections actually written are collected; the default section adds none.
        if (paragraph.sectionStart) {
            for (const CPageArea& area : paragraph.sectionStart->areas)
                areaIds.insert(area.id);
        }
        WriteParagraph(section, model, paragraph);
    }

    // Texts of areas whose section was merged away are left behind.
    pugi::xml_node texts = root.append_child("areaTexts");
    for (const auto& [key, cells] : model.areaTexts) {
        if (!areaIds.count(key.areaId))
            continue;
        pugi::xml_node node = texts.append_child("areaText");
        // The key's area, field and page are written as attributes, and the cells follow as
        // children.
        node.append_attribute("area") = key.areaId;
        node.append_attribute("field") = key.fieldId;
        node.append_attribute("page") = key.page;
        WriteCells(node, cells);
    }

    std::ostringstream stream;
    // format_raw adds no indentation or newlines, so no whitespace enters the text of <t>
    // elements.
    xml.save(stream, "", pugi::format_raw, pugi::encoding_utf8);
    out.xml = stream.str();
    return out;
}
