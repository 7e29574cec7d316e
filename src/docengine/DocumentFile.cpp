#include "docengine/DocumentFile.h"

#include "platform/zip/ZipArchive.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

constexpr char kXmlEntry[] = "document.xml";
constexpr char kMimeEntry[] = "mimetype";
constexpr char kRootName[] = "kestrin-document";
// Every cell costs memory; a file cannot ask for more than this many in all.
constexpr size_t kMaxCells = 16u << 20;

// --- writing ---------------------------------------------------------------------------

std::string FormatNumber(double value)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "0";
}

const char* AlignmentName(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Left: return "left";
    case Alignment::Right: return "right";
    case Alignment::Center: return "center";
    default: return "justify";
    }
}

const char* TabAlignName(TabAlign align)
{
    return align == TabAlign::Right ? "right" : align == TabAlign::Center ? "center" : "left";
}

void WriteCells(pugi::xml_node parent, const std::vector<CCell>& cells)
{
    size_t i = 0;
    while (i < cells.size()) {
        const CCell& cell = cells[i];
        if (cell.kind == InlineKind::Text) {
            std::string text;
            size_t j = i;
            while (j < cells.size() && cells[j].kind == InlineKind::Text && cells[j].charShape == cell.charShape)
                AppendUtf8(text, cells[j++].value);
            pugi::xml_node node = parent.append_child("t");
            node.append_attribute("s") = cell.charShape;
            node.append_child(pugi::node_pcdata).set_value(text.c_str());
            i = j;
            continue;
        }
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
        if (hasId)
            node.append_attribute("id") = cell.value;
        ++i;
    }
}

void WriteParagraph(pugi::xml_node parent, const CParagraph& paragraph)
{
    pugi::xml_node node = parent.append_child("p");
    const CParaShape& shape = paragraph.shape;
    node.append_attribute("align") = AlignmentName(shape.alignment);
    node.append_attribute("lineSpacingType") = static_cast<int>(shape.lineSpacingType);
    node.append_attribute("lineSpacing") = FormatNumber(shape.lineSpacing).c_str();
    node.append_attribute("leftIndent") = FormatNumber(shape.leftIndent).c_str();
    node.append_attribute("rightIndent") = FormatNumber(shape.rightIndent).c_str();
    node.append_attribute("firstLineIndent") = FormatNumber(shape.firstLineIndent).c_str();
    node.append_attribute("spaceBefore") = FormatNumber(shape.spaceBefore).c_str();
    node.append_attribute("spaceAfter") = FormatNumber(shape.spaceAfter).c_str();
    node.append_attribute("pageBreak") = shape.pageBreakBefore ? 1 : 0;
    node.append_attribute("endShape") = paragraph.endShape;
    for (const CTabStop& stop : shape.tabStops) {
        pugi::xml_node tab = node.append_child("tabStop");
        tab.append_attribute("position") = FormatNumber(stop.position).c_str();
        tab.append_attribute("align") = TabAlignName(stop.align);
        tab.append_attribute("leader") = stop.leader == TabLeader::Dot ? "dot" : "none";
    }
    WriteCells(node, paragraph.cells);
}

void WriteSection(pugi::xml_node body, const CSection& section, pugi::xml_node& sectionNode)
{
    sectionNode = body.append_child("section");
    const CPageGeometry& g = section.geometry;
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
        node.append_attribute("kind") = area.kind == AreaKind::Header ? "header" : "footer";
        node.append_attribute("pages") = area.pages == AreaPages::Odd ? "odd" : area.pages == AreaPages::Even ? "even" : "all";
        for (const CParagraph& paragraph : area.paragraphs)
            WriteParagraph(node, paragraph);
    }
}

std::string PictureExtension(const std::string& format)
{
    std::string extension;
    for (char c : format) {
        if (std::isalnum(static_cast<unsigned char>(c)) && extension.size() < 8)
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension.empty() ? "bin" : extension;
}

} // namespace

CDocumentXml WriteDocumentXml(const CDocument& document)
{
    CDocumentXml out;
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child(kRootName);
    root.append_attribute("version") = kDocumentFormatVersion;

    pugi::xml_node shapes = root.append_child("charShapes");
    for (const CCharShape& shape : document.GetCharShapes()) {
        pugi::xml_node node = shapes.append_child("charShape");
        node.append_attribute("family") = shape.fontFamily.c_str();
        node.append_attribute("size") = FormatNumber(shape.size).c_str();
        node.append_attribute("bold") = shape.bold ? 1 : 0;
        node.append_attribute("italic") = shape.italic ? 1 : 0;
        char color[8];
        std::snprintf(color, sizeof color, "%06X", shape.color & 0xFFFFFF);
        node.append_attribute("color") = color;
    }

    pugi::xml_node objects = root.append_child("objects");
    for (const auto& [id, object] : document.GetObjects()) {
        if (const auto* field = std::get_if<CField>(&object)) {
            pugi::xml_node node = objects.append_child("field");
            node.append_attribute("id") = id;
            node.append_attribute("name") = field->name.c_str();
        } else if (const auto* bookmark = std::get_if<CBookmark>(&object)) {
            pugi::xml_node node = objects.append_child("bookmark");
            node.append_attribute("id") = id;
            node.append_attribute("name") = bookmark->name.c_str();
        } else if (const auto* picture = std::get_if<CPicture>(&object)) {
            std::string entry = "pictures/" + std::to_string(id) + "." + PictureExtension(picture->format);
            pugi::xml_node node = objects.append_child("picture");
            node.append_attribute("id") = id;
            node.append_attribute("format") = picture->format.c_str();
            node.append_attribute("width") = FormatNumber(picture->width).c_str();
            node.append_attribute("height") = FormatNumber(picture->height).c_str();
            node.append_attribute("entry") = entry.c_str();
            out.pictures.emplace_back(entry, picture->bytes ? picture->bytes : std::make_shared<const std::vector<uint8_t>>());
        }
    }

    pugi::xml_node body = root.append_child("body");
    pugi::xml_node section;
    std::set<uint32_t> areaIds;
    for (const CParagraph& paragraph : document.GetParagraphs()) {
        if (paragraph.sectionStart || !section)
            WriteSection(body, paragraph.sectionStart ? *paragraph.sectionStart : CSection{}, section);
        if (paragraph.sectionStart) {
            for (const CPageArea& area : paragraph.sectionStart->areas)
                areaIds.insert(area.id);
        }
        WriteParagraph(section, paragraph);
    }

    // Texts of areas whose section was merged away are left behind.
    pugi::xml_node texts = root.append_child("areaTexts");
    for (const auto& [key, cells] : document.GetAreaInstanceTexts()) {
        if (!areaIds.count(key.areaId))
            continue;
        pugi::xml_node node = texts.append_child("areaText");
        node.append_attribute("area") = key.areaId;
        node.append_attribute("field") = key.fieldId;
        node.append_attribute("page") = key.page;
        WriteCells(node, cells);
    }

    std::ostringstream stream;
    xml.save(stream, "", pugi::format_raw, pugi::encoding_utf8);
    out.xml = stream.str();
    return out;
}

// --- reading ---------------------------------------------------------------------------

namespace {

class CXmlReader {
public:
    explicit CXmlReader(const PictureReader& readPicture) : m_readPicture(readPicture) {}

    Result<CDocument> Read(const pugi::xml_node& root)
    {
        if (std::string_view(root.name()) != kRootName)
            return MakeError(ErrorKind::Invalid, "not a document: the XML part has another root");
        auto version = Integer(root, "version", 0, INT32_MAX, -1);
        if (!version)
            return version.GetError();
        if (version.Value() < 1)
            return MakeError(ErrorKind::Invalid, "the document has no format version");
        if (version.Value() > kDocumentFormatVersion)
            return MakeError(ErrorKind::Unsupported, "the document was written by a newer format version");
        if (auto read = ReadShapes(root.child("charShapes")); !read)
            return read.GetError();
        if (auto read = ReadObjects(root.child("objects")); !read)
            return read.GetError();
        std::vector<CParagraph> paragraphs;
        for (pugi::xml_node section : Elements(root.child("body"))) {
            if (std::string_view(section.name()) != "section")
                return MakeError(ErrorKind::Invalid, "unknown element in the body");
            auto made = ReadSection(section, paragraphs);
            if (!made)
                return made.GetError();
        }
        std::map<CDocument::AreaInstanceKey, std::vector<CCell>> areaTexts;
        for (pugi::xml_node node : Elements(root.child("areaTexts"))) {
            auto area = Integer(node, "area", 0, UINT32_MAX, -1);
            auto field = Integer(node, "field", 0, UINT32_MAX, -1);
            auto page = Integer(node, "page", 0, INT32_MAX, -1);
            if (!area || !field || !page || area.Value() < 0 || field.Value() < 0 || page.Value() < 0)
                return MakeError(ErrorKind::Invalid, "a page field text lacks its area, field or page");
            CDocument::AreaInstanceKey key{static_cast<uint32_t>(area.Value()), static_cast<uint32_t>(field.Value()),
                                           static_cast<int>(page.Value())};
            std::vector<CCell> cells;
            if (auto read = ReadCells(node, cells); !read)
                return read.GetError();
            if (!areaTexts.emplace(key, std::move(cells)).second)
                return MakeError(ErrorKind::Invalid, "a page field text is given twice");
        }
        // The first version counted the pages of header and footer texts from the document's
        // first page; later ones count them from the first page of the text's section.
        const auto areaTextPages = version.Value() == 1 ? CDocument::AreaTextPages::FromDocumentStart
                                                        : CDocument::AreaTextPages::FromSectionStart;
        return CDocument::CreateFromParts(std::move(m_shapes), std::move(paragraphs), std::move(m_objects),
                                          std::move(areaTexts), areaTextPages);
    }

private:
    struct ElementRange {
        pugi::xml_node parent;
        struct Iterator {
            pugi::xml_node node;
            pugi::xml_node operator*() const { return node; }
            Iterator& operator++()
            {
                node = node.next_sibling();
                while (node && node.type() != pugi::node_element)
                    node = node.next_sibling();
                return *this;
            }
            bool operator!=(const Iterator& other) const { return node != other.node; }
        };
        Iterator begin() const
        {
            pugi::xml_node node = parent.first_child();
            while (node && node.type() != pugi::node_element)
                node = node.next_sibling();
            return {node};
        }
        Iterator end() const { return {pugi::xml_node()}; }
    };
    static ElementRange Elements(pugi::xml_node parent) { return {parent}; }

    static Result<double> Number(pugi::xml_node node, const char* name, double low, double high, double fallback)
    {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return fallback;
        std::string_view text = attribute.value();
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < low || value > high)
            return MakeError(ErrorKind::Invalid, std::string("the value of ") + name + " is not a number in range");
        return value;
    }

    static Result<int64_t> Integer(pugi::xml_node node, const char* name, int64_t low, int64_t high, int64_t fallback)
    {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return fallback;
        std::string_view text = attribute.value();
        int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
            return MakeError(ErrorKind::Invalid, std::string("the value of ") + name + " is not an integer in range");
        return value;
    }

    Result<void> ReadShapes(pugi::xml_node shapes)
    {
        for (pugi::xml_node node : Elements(shapes)) {
            if (m_shapes.size() >= 0xFFFF)
                return MakeError(ErrorKind::TooLarge, "too many char shapes");
            CCharShape shape;
            shape.fontFamily = node.attribute("family").as_string("NanumMyeongjo");
            if (shape.fontFamily.size() > 256)
                return MakeError(ErrorKind::Invalid, "a font family name is too long");
            auto size = Number(node, "size", 0.1, 1000, 10);
            auto bold = Integer(node, "bold", 0, 1, 0);
            auto italic = Integer(node, "italic", 0, 1, 0);
            if (!size || !bold || !italic)
                return MakeError(ErrorKind::Invalid, "a char shape has a bad value");
            std::string_view color = node.attribute("color").as_string("000000");
            uint32_t rgb = 0;
            auto [end, error] = std::from_chars(color.data(), color.data() + color.size(), rgb, 16);
            if (color.size() != 6 || error != std::errc() || end != color.data() + color.size())
                return MakeError(ErrorKind::Invalid, "a char shape has a bad colour");
            shape.size = size.Value();
            shape.bold = bold.Value() == 1;
            shape.italic = italic.Value() == 1;
            shape.color = rgb;
            m_shapes.push_back(shape);
        }
        if (m_shapes.empty())
            return MakeError(ErrorKind::Invalid, "the document has no char shape");
        return Ok();
    }

    Result<void> ReadObjects(pugi::xml_node objects)
    {
        std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> entries;
        for (pugi::xml_node node : Elements(objects)) {
            auto id = Integer(node, "id", 1, UINT32_MAX - 1, 0);
            if (!id || id.Value() == 0)
                return MakeError(ErrorKind::Invalid, "an object has no valid id");
            std::string_view kind = node.name();
            std::string name = node.attribute("name").as_string();
            if (name.size() > 4096)
                return MakeError(ErrorKind::Invalid, "an object name is too long");
            CDocumentObject object;
            if (kind == "field") {
                object = CField{name};
            } else if (kind == "bookmark") {
                object = CBookmark{name};
            } else if (kind == "picture") {
                CPicture picture;
                picture.format = node.attribute("format").as_string();
                auto width = Number(node, "width", 0.01, 100000, -1);
                auto height = Number(node, "height", 0.01, 100000, -1);
                if (!width || !height || width.Value() < 0 || height.Value() < 0 || picture.format.size() > 32)
                    return MakeError(ErrorKind::Invalid, "a picture has no valid size or format");
                picture.width = width.Value();
                picture.height = height.Value();
                std::string entry = node.attribute("entry").as_string();
                if (entry.rfind("pictures/", 0) != 0 || entry.size() > 256)
                    return MakeError(ErrorKind::Invalid, "a picture names no picture entry");
                auto cached = entries.find(entry);
                if (cached == entries.end()) {
                    if (entries.size() >= kMaxPictureCount)
                        return MakeError(ErrorKind::TooLarge, "too many pictures");
                    auto bytes = m_readPicture(entry);
                    if (!bytes)
                        return MakeError(bytes.GetError().kind, "picture " + entry + ": " + bytes.GetError().message);
                    cached = entries.emplace(entry, std::make_shared<const std::vector<uint8_t>>(std::move(bytes.Value()))).first;
                }
                picture.bytes = cached->second;
                object = std::move(picture);
            } else {
                return MakeError(ErrorKind::Invalid, "unknown object kind");
            }
            if (!m_objects.emplace(static_cast<uint32_t>(id.Value()), std::move(object)).second)
                return MakeError(ErrorKind::Invalid, "two objects share an id");
        }
        return Ok();
    }

    Result<void> ReadSection(pugi::xml_node node, std::vector<CParagraph>& paragraphs)
    {
        auto section = std::make_shared<CSection>();
        CPageGeometry& g = section->geometry;
        std::pair<const char*, double*> values[] = {
            {"width", &g.width},           {"height", &g.height},         {"marginLeft", &g.marginLeft},
            {"marginRight", &g.marginRight}, {"marginTop", &g.marginTop}, {"marginBottom", &g.marginBottom},
            {"headerHeight", &g.headerHeight}, {"footerHeight", &g.footerHeight}, {"columnGap", &g.columnGap},
        };
        for (auto [name, target] : values) {
            auto value = Number(node, name, 0, 14400, *target);
            if (!value)
                return value.GetError();
            *target = value.Value();
        }
        if (g.width < 36 || g.height < 36)
            return MakeError(ErrorKind::Invalid, "the page is too small");
        auto columns = Integer(node, "columns", 1, 16, 1);
        if (!columns)
            return columns.GetError();
        g.columnCount = static_cast<int>(columns.Value());
        bool first = true;
        for (pugi::xml_node child : Elements(node)) {
            std::string_view name = child.name();
            if (name == "area") {
                CPageArea area;
                auto id = Integer(child, "id", 1, UINT32_MAX - 1, 0);
                if (!id || id.Value() == 0)
                    return MakeError(ErrorKind::Invalid, "a page area has no valid id");
                area.id = static_cast<uint32_t>(id.Value());
                std::string_view kind = child.attribute("kind").as_string();
                std::string_view pages = child.attribute("pages").as_string("all");
                if ((kind != "header" && kind != "footer") || (pages != "all" && pages != "odd" && pages != "even"))
                    return MakeError(ErrorKind::Invalid, "a page area has an unknown kind");
                area.kind = kind == "header" ? AreaKind::Header : AreaKind::Footer;
                area.pages = pages == "odd" ? AreaPages::Odd : pages == "even" ? AreaPages::Even : AreaPages::All;
                for (pugi::xml_node p : Elements(child)) {
                    CParagraph paragraph;
                    if (auto read = ReadParagraph(p, paragraph); !read)
                        return read.GetError();
                    area.paragraphs.push_back(std::move(paragraph));
                }
                if (area.paragraphs.empty())
                    return MakeError(ErrorKind::Invalid, "a page area has no paragraph");
                section->areas.push_back(std::move(area));
            } else if (name == "p") {
                CParagraph paragraph;
                if (auto read = ReadParagraph(child, paragraph); !read)
                    return read.GetError();
                if (first)
                    paragraph.sectionStart = section;
                first = false;
                paragraphs.push_back(std::move(paragraph));
            } else {
                return MakeError(ErrorKind::Invalid, "unknown element in a section");
            }
        }
        if (first)
            return MakeError(ErrorKind::Invalid, "a section has no paragraph");
        return Ok();
    }

    Result<void> ReadParagraph(pugi::xml_node node, CParagraph& paragraph)
    {
        if (std::string_view(node.name()) != "p")
            return MakeError(ErrorKind::Invalid, "a paragraph was expected");
        CParaShape& shape = paragraph.shape;
        std::string_view align = node.attribute("align").as_string("justify");
        if (align == "left")
            shape.alignment = Alignment::Left;
        else if (align == "right")
            shape.alignment = Alignment::Right;
        else if (align == "center")
            shape.alignment = Alignment::Center;
        else if (align != "justify")
            return MakeError(ErrorKind::Invalid, "unknown alignment");
        auto type = Integer(node, "lineSpacingType", 0, 3, 0);
        if (!type)
            return type.GetError();
        shape.lineSpacingType = static_cast<LineSpacingType>(type.Value());
        std::pair<const char*, double*> values[] = {
            {"lineSpacing", &shape.lineSpacing},         {"leftIndent", &shape.leftIndent},
            {"rightIndent", &shape.rightIndent},         {"firstLineIndent", &shape.firstLineIndent},
            {"spaceBefore", &shape.spaceBefore},         {"spaceAfter", &shape.spaceAfter},
        };
        for (auto [name, target] : values) {
            auto value = Number(node, name, -14400, 14400, *target);
            if (!value)
                return value.GetError();
            *target = value.Value();
        }
        auto pageBreak = Integer(node, "pageBreak", 0, 1, 0);
        auto endShape = Integer(node, "endShape", 0, 0xFFFE, 0);
        if (!pageBreak || !endShape)
            return MakeError(ErrorKind::Invalid, "a paragraph has a bad value");
        shape.pageBreakBefore = pageBreak.Value() == 1;
        paragraph.endShape = static_cast<uint16_t>(endShape.Value());
        if (auto tabs = ReadTabStops(node, shape); !tabs)
            return tabs;
        return ReadCells(node, paragraph.cells);
    }

    Result<void> ReadCells(pugi::xml_node node, std::vector<CCell>& cells)
    {
        for (pugi::xml_node child : Elements(node)) {
            std::string_view name = child.name();
            if (name == "tabStop") {
                // Only paragraphs carry tab stops; ReadParagraph's caller owns the shape.
                continue;
            }
            auto shapeIndex = Integer(child, "s", 0, 0xFFFE, 0);
            if (!shapeIndex)
                return shapeIndex.GetError();
            uint16_t shape = static_cast<uint16_t>(shapeIndex.Value());
            if (name == "t") {
                std::u32string text = DecodeUtf8(child.child_value());
                if (m_cellCount + text.size() > kMaxCells)
                    return MakeError(ErrorKind::TooLarge, "the document holds too many characters");
                for (char32_t code : text) {
                    if (code < 0x20)
                        return MakeError(ErrorKind::Invalid, "a text holds a control character");
                    cells.push_back({InlineKind::Text, shape, code});
                }
                m_cellCount += text.size();
                continue;
            }
            InlineKind kind;
            bool hasId = true;
            if (name == "tab") {
                kind = InlineKind::Tab;
                hasId = false;
            } else if (name == "br") {
                kind = InlineKind::LineBreak;
                hasId = false;
            } else if (name == "pageNumber") {
                kind = InlineKind::PageNumber;
                hasId = false;
            } else if (name == "fieldBegin") {
                kind = InlineKind::FieldBegin;
            } else if (name == "fieldEnd") {
                kind = InlineKind::FieldEnd;
            } else if (name == "bookmark") {
                kind = InlineKind::Bookmark;
            } else if (name == "picture") {
                kind = InlineKind::Picture;
            } else {
                return MakeError(ErrorKind::Invalid, "unknown element in a paragraph");
            }
            uint32_t value = 0;
            if (hasId) {
                auto id = Integer(child, "id", 1, UINT32_MAX - 1, 0);
                if (!id || id.Value() == 0)
                    return MakeError(ErrorKind::Invalid, "an inline object has no valid id");
                value = static_cast<uint32_t>(id.Value());
            }
            if (++m_cellCount > kMaxCells)
                return MakeError(ErrorKind::TooLarge, "the document holds too many cells");
            cells.push_back({kind, shape, value});
        }
        return Ok();
    }

    // Tab stops are part of the paragraph's shape; ReadCells skips them.
    static Result<void> ReadTabStops(pugi::xml_node node, CParaShape& shape)
    {
        for (pugi::xml_node tab : node.children("tabStop")) {
            if (shape.tabStops.size() >= 64)
                return MakeError(ErrorKind::TooLarge, "a paragraph has too many tab stops");
            CTabStop stop;
            auto position = Number(tab, "position", 0, 14400, 0);
            if (!position)
                return position.GetError();
            stop.position = position.Value();
            std::string_view align = tab.attribute("align").as_string("left");
            std::string_view leader = tab.attribute("leader").as_string("none");
            if ((align != "left" && align != "right" && align != "center") || (leader != "none" && leader != "dot"))
                return MakeError(ErrorKind::Invalid, "a tab stop has an unknown alignment or leader");
            stop.align = align == "right" ? TabAlign::Right : align == "center" ? TabAlign::Center : TabAlign::Left;
            stop.leader = leader == "dot" ? TabLeader::Dot : TabLeader::None;
            shape.tabStops.push_back(stop);
        }
        return Ok();
    }

    const PictureReader& m_readPicture;
    std::vector<CCharShape> m_shapes;
    std::map<uint32_t, CDocumentObject> m_objects;
    size_t m_cellCount = 0;
};

// A file in the temporary folder that is removed when it goes.
class CTemporaryFile {
public:
    static Result<CTemporaryFile> Create(std::span<const uint8_t> bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/kestrin-document-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            return MakeError(ErrorKind::Io, "cannot make a temporary file");
        CTemporaryFile file(pattern);
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                ::close(fd);
                return MakeError(ErrorKind::Io, "cannot write a temporary file");
            }
            written += static_cast<size_t>(n);
        }
        ::close(fd);
        return file;
    }
    CTemporaryFile(CTemporaryFile&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    ~CTemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    explicit CTemporaryFile(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

} // namespace

Result<CDocument> ParseDocumentXml(std::string_view xml, const PictureReader& readPicture)
{
    if (xml.size() > kMaxDocumentXmlSize)
        return MakeError(ErrorKind::TooLarge, "the XML part is too large");
    pugi::xml_document document;
    // pugixml never loads external entities or DTDs, so a file cannot reach outside itself.
    pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!parsed)
        return MakeError(ErrorKind::Invalid, std::string("the XML part is damaged: ") + parsed.description());
    pugi::xml_node root = document.document_element();
    CXmlReader reader(readPicture);
    return reader.Read(root);
}

Result<void> SaveDocumentFile(const CDocument& document, const std::string& path)
{
    CDocumentXml parts = WriteDocumentXml(document);
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Create); !opened)
        return opened.GetError();
    std::string_view mime = kDocumentMimeType;
    if (auto added = archive.AddData(kMimeEntry, {reinterpret_cast<const uint8_t*>(mime.data()), mime.size()}, 0); !added)
        return added.GetError();
    if (auto added = archive.AddData(kXmlEntry, {reinterpret_cast<const uint8_t*>(parts.xml.data()), parts.xml.size()});
        !added)
        return added.GetError();
    for (const auto& [entry, bytes] : parts.pictures) {
        if (auto added = archive.AddData(entry, *bytes); !added)
            return added.GetError();
    }
    return archive.Close();
}

Result<CDocument> LoadDocumentFile(const std::string& path)
{
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Open); !opened)
        return MakeError(opened.GetError().kind, "not a document file: " + opened.GetError().message);
    auto mime = archive.ReadEntry(kMimeEntry, 256);
    if (!mime || std::string_view(reinterpret_cast<const char*>(mime->data()), mime->size()) != kDocumentMimeType)
        return MakeError(ErrorKind::Invalid, "not a document file: the container holds something else");
    auto xml = archive.ReadEntry(kXmlEntry, kMaxDocumentXmlSize);
    if (!xml)
        return MakeError(xml.GetError().kind, "the XML part cannot be read: " + xml.GetError().message);
    PictureReader readPicture = [&archive](const std::string& entry) { return archive.ReadEntry(entry, kMaxPictureSize); };
    return ParseDocumentXml({reinterpret_cast<const char*>(xml->data()), xml->size()}, readPicture);
}

Result<CDocument> LoadDocumentBytes(std::span<const uint8_t> bytes)
{
    auto file = CTemporaryFile::Create(bytes);
    if (!file)
        return file.GetError();
    return LoadDocumentFile(file->Path());
}
