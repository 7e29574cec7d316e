// Reading the XML part into a document model. Every number is checked against its range
// and every count against its cap before use.

#include "docengine/format/native/NativeFormat.h"
#include "docengine/format/native/NativeNames.h"

#include "docengine/Utf8.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace {

// Reads the root element into a CReadModel in a fixed order: char shapes, objects, body sections,
// then area texts. Shapes and objects stay in members until Read moves them into the model.
// m_cellCount counts cells across every paragraph, area and area text, so the kMaxCells cap holds
// for the whole document.
class CXmlReader {
public:
    // Only a reference is stored, so the PictureReader must outlive this reader.
    explicit CXmlReader(const PictureReader& readPicture) : m_readPicture(readPicture) {}

    Result<CReadModel> Read(const pugi::xml_node& root)
    {
        if (std::string_view(root.name()) != native::kRootName)
            return MakeError(ErrorKind::Invalid, "not a document: the XML part has another root");
        // The fallback -1 lies below the range, so an absent version comes back as -1; that and a
        // written 0 are both rejected by the < 1 test.
        auto version = Integer(root, "version", 0, INT32_MAX, -1);
        if (!version)
            return version.GetError();
        if (version.Value() < 1)
            return MakeError(ErrorKind::Invalid, "the document has no format version");
        // A newer version gives Unsupported rather than Invalid, so a caller can tell a newer file
        // from a damaged one.
        if (version.Value() > kDocumentFormatVersion)
            return MakeError(ErrorKind::Unsupported, "the document was written by a newer format version");
        // Cells keep shape indices and object ids as read; nothing in this reader checks them
        // against these tables.
        if (auto read = ReadShapes(root.child("charShapes")); !read)
            return read.GetError();
        if (auto read = ReadObjects(root.child("objects")); !read)
            return read.GetError();
        CParagraphList paragraphs;
        // Every section appends to one flat paragraph list; a section is known only by the
        // sectionStart pointer on its first paragraph.
        for (pugi::xml_node section : Elements(root.child("body"))) {
            if (std::string_view(section.name()) != "section")
                return MakeError(ErrorKind::Invalid, "unknown element in the body");
            auto made = ReadSection(section, paragraphs);
            if (!made)
                return made.GetError();
        }
        std::map<CAreaTextKey, std::vector<CCell>> areaTexts;
        for (pugi::xml_node node : Elements(root.child("areaTexts"))) {
            auto area = Integer(node, "area", 0, UINT32_MAX, -1);
            auto field = Integer(node, "field", 0, UINT32_MAX, -1);
            auto page = Integer(node, "page", 0, INT32_MAX, -1);
            // The fallback -1 marks a missing attribute, which the < 0 tests reject; a negative
            // value that is written already fails the range.
            if (!area || !field || !page || area.Value() < 0 || field.Value() < 0 || page.Value() < 0)
                return MakeError(ErrorKind::Invalid, "a page field text lacks its area, field or page");
            CAreaTextKey key{static_cast<uint32_t>(area.Value()), static_cast<uint32_t>(field.Value()),
                                           static_cast<int>(page.Value())};
            std::vector<CCell> cells;
            if (auto read = ReadCells(node, cells); !read)
                return read.GetError();
            // Each (area, field, page) key may appear once; a second text for the same key fails
            // rather than replacing the first.
            if (!areaTexts.emplace(key, std::move(cells)).second)
                return MakeError(ErrorKind::Invalid, "a page field text is given twice");
        }
        // The first version counted the pages of header and footer texts from the document's
        // first page; later ones count them from the first page of the text's section.
        CReadModel read;
        // With version 1 the page in each key is counted from the document's first page; with
        // later versions it is counted from the first page of the text's section.
        read.areaTextPages = version.Value() == 1 ? AreaTextPages::FromDocumentStart : AreaTextPages::FromSectionStart;
        read.model.charShapes = std::move(m_shapes);
        read.model.paragraphs = std::move(paragraphs);
        read.model.objects = std::move(m_objects);
        read.model.areaTexts = std::move(areaTexts);
        read.model.nextObjectId = HighestObjectId(read.model) + 1;
        return read;
    }

private:
    // Lets a range-for visit only the element children of a node, skipping text, comments and
    // processing instructions. An empty parent (e.g. a missing "objects" element) gives an empty
    // range, because its first_child is empty.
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
            // End is the empty node; next_sibling returns it after the last child, so the loop
            // stops there.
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

    // from_chars takes no leading '+' or whitespace, and isfinite turns away "inf" and "nan",
    // which it would parse. The fallback is returned without the range check, so a caller may pass
    // an out-of-range value to mark absence.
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

    // On overflow from_chars reports result_out_of_range, so a long digit string fails here rather
    // than wrapping.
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

    // A colour attribute "RRGGBB"; nothing when it is absent.
    static Result<std::optional<uint32_t>> Color(pugi::xml_node node, const char* name)
    {
        pugi::xml_attribute attribute = node.attribute(name);
        if (!attribute)
            return std::optional<uint32_t>();
        std::string_view color = attribute.value();
        uint32_t rgb = 0;
        // Parsed as base 16, so "FF8000" gives 0xFF8000; the size test demands exactly six digits,
        // and no "#" or "0x" prefix is accepted.
        auto [end, error] = std::from_chars(color.data(), color.data() + color.size(), rgb, 16);
        if (color.size() != 6 || error != std::errc() || end != color.data() + color.size())
            return MakeError(ErrorKind::Invalid, "a char shape has a bad colour");
        return std::optional<uint32_t>(rgb);
    }

    // The char features that later files write only where a shape has them.
    static Result<void> ReadCharFeatures(pugi::xml_node node, CCharShape& shape)
    {
        // Absent attributes take defaults that assign nothing. An unrecognised underlineStyle or
        // script is not an error either and leaves the shape's field as it was, while an
        // unrecognised underline fails.
        std::string_view underline = node.attribute("underline").as_string("none");
        std::string_view style = node.attribute("underlineStyle").as_string("solid");
        std::string_view script = node.attribute("script").as_string("normal");
        auto strikeout = Integer(node, "strikeout", 0, 1, 0);
        auto widthRatio = Number(node, "widthRatio", 10, 500, 100);
        auto letterSpacing = Number(node, "letterSpacing", -100, 100, 0);
        auto underlineColor = Color(node, "underlineColor");
        auto strikeoutColor = Color(node, "strikeoutColor");
        auto shade = Color(node, "shade");
        // All values are read first and then checked in two groups, so the message tells a bad
        // number from a bad colour.
        if (!strikeout || !widthRatio || !letterSpacing)
            return MakeError(ErrorKind::Invalid, "a char shape has a bad value");
        if (!underlineColor || !strikeoutColor || !shade)
            return MakeError(ErrorKind::Invalid, "a char shape has a bad colour");
        if (underline == "below" || underline == "above")
            shape.underline = underline == "above" ? UnderlineKind::Above : UnderlineKind::Below;
        else if (underline != "none")
            return MakeError(ErrorKind::Invalid, "a char shape has a bad underline");
        if (style == "dash")
            shape.underlineStyle = CharLineStyle::Dash;
        else if (style == "dot")
            shape.underlineStyle = CharLineStyle::Dot;
        else if (style == "double")
            shape.underlineStyle = CharLineStyle::Double;
        if (script == "superscript" || script == "subscript")
            shape.script = script == "superscript" ? ScriptPosition::Superscript : ScriptPosition::Subscript;
        shape.underlineColor = underlineColor->value_or(0);
        shape.strikeout = strikeout.Value() == 1;
        shape.strikeoutColor = strikeoutColor->value_or(0);
        shape.widthRatio = widthRatio.Value();
        shape.letterSpacing = letterSpacing.Value();
        // The shade keeps its optional, so an absent shade stays unset, while absent underline and
        // strikeout colours become 0.
        shape.shadeColor = *shade;
        return Ok();
    }

    Result<void> ReadShapes(pugi::xml_node shapes)
    {
        for (pugi::xml_node node : Elements(shapes)) {
            // Cells name shapes by index within 0..0xFFFE, so at most 0xFFFF shapes are kept,
            // exactly those a cell can name.
            if (m_shapes.size() >= 0xFFFF)
                return MakeError(ErrorKind::TooLarge, "too many char shapes");
            CCharShape shape;
            // A shape without a family gets "NanumMyeongjo"; names over 256 bytes are rejected.
            shape.fontFamily = node.attribute("family").as_string("NanumMyeongjo");
            if (shape.fontFamily.size() > 256)
                return MakeError(ErrorKind::Invalid, "a font family name is too long");
            auto size = Number(node, "size", 0.1, 1000, 10);
            auto bold = Integer(node, "bold", 0, 1, 0);
            auto italic = Integer(node, "italic", 0, 1, 0);
            if (!size || !bold || !italic)
                return MakeError(ErrorKind::Invalid, "a char shape has a bad value");
            auto color = Color(node, "color");
            if (!color)
                return color.GetError();
            shape.size = size.Value();
            shape.bold = bold.Value() == 1;
            shape.italic = italic.Value() == 1;
            shape.color = color->value_or(0);
            if (auto features = ReadCharFeatures(node, shape); !features)
                return features.GetError();
            m_shapes.push_back(shape);
        }
        // At least one shape is required; a file without a charShapes element also ends here,
        // through the empty range.
        if (m_shapes.empty())
            return MakeError(ErrorKind::Invalid, "the document has no char shape");
        return Ok();
    }

    Result<void> ReadObjects(pugi::xml_node objects)
    {
        std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> entries;
        for (pugi::xml_node node : Elements(objects)) {
            // Ids run from 1 to UINT32_MAX - 1. The fallback 0 marks a missing id and is rejected
            // next, and a written 0 fails the range.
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
                // The fallback -1 lies outside the range and marks a missing width or height,
                // which the < 0 tests reject.
                if (!width || !height || width.Value() < 0 || height.Value() < 0 || picture.format.size() > 32)
                    return MakeError(ErrorKind::Invalid, "a picture has no valid size or format");
                picture.width = width.Value();
                picture.height = height.Value();
                std::string entry = node.attribute("entry").as_string();
                // rfind at position 0 tests only the prefix, so the entry must start with
                // "pictures/" and be at most 256 bytes long.
                if (entry.rfind("pictures/", 0) != 0 || entry.size() > 256)
                    return MakeError(ErrorKind::Invalid, "a picture names no picture entry");
                // The map is keyed by entry name, so objects naming the same entry share one byte
                // vector and the entry is read once. The picture cap counts distinct entries, not
                // objects.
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
            // An id already taken fails, whatever the kinds of the two objects.
            if (!m_objects.emplace(static_cast<uint32_t>(id.Value()), std::move(object)).second)
                return MakeError(ErrorKind::Invalid, "two objects share an id");
        }
        return Ok();
    }

    Result<void> ReadSection(pugi::xml_node node, CParagraphList& paragraphs)
    {
        auto section = std::make_shared<CSection>();
        CPageGeometry& g = section->geometry;
        // The current value is the fallback, so an absent attribute keeps CSection's default.
        // Every value must lie in 0..14400, and width and height must then be at least 36.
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
        // true until a body paragraph is seen; areas may come before, between or after the
        // paragraphs.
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
                // pages defaults to "all" when absent, while kind has no default and must be
                // "header" or "footer".
                area.pages = pages == "odd" ? AreaPages::Odd : pages == "even" ? AreaPages::Even : AreaPages::All;
                // Every element child goes to ReadParagraph, which fails on any name but "p".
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
                // Only the section's first body paragraph holds the shared CSection; later
                // paragraphs and area paragraphs leave sectionStart as it was.
                if (first)
                    paragraph.sectionStart = section;
                first = false;
                paragraphs.push_back(std::move(paragraph));
            } else {
                return MakeError(ErrorKind::Invalid, "unknown element in a section");
            }
        }
        // A section with only areas has no paragraph to carry it, so it is rejected.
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
        // The value 0..3 is cast straight to LineSpacingType; absent gives 0.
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
            // Indents and spacing may be negative, within ±14400; an absent attribute keeps the
            // CParaShape default.
            auto value = Number(node, name, -14400, 14400, *target);
            if (!value)
                return value.GetError();
            *target = value.Value();
        }
        auto pageBreak = Integer(node, "pageBreak", 0, 1, 0);
        // endShape has the same 0..0xFFFE range as a cell's shape index.
        auto endShape = Integer(node, "endShape", 0, 0xFFFE, 0);
        if (!pageBreak || !endShape)
            return MakeError(ErrorKind::Invalid, "a paragraph has a bad value");
        shape.pageBreakBefore = pageBreak.Value() == 1;
        paragraph.endShape = static_cast<uint16_t>(endShape.Value());
        // Tab stops are read before the cells, and a failure returns the Result at once.
        if (auto tabs = ReadTabStops(node, shape); !tabs)
            return tabs;
        return ReadCells(node, paragraph.cells);
    }

    Result<void> ReadCells(pugi::xml_node node, std::vector<CCell>& cells)
    {
        for (pugi::xml_node child : Elements(node)) {
            std::string_view name = child.name();
            // A tabStop found in an area text is skipped the same way and never read.
            if (name == "tabStop") {
                // Only paragraphs carry tab stops; ReadParagraph's caller owns the shape.
                continue;
            }
            // A cell without "s" uses shape 0.
            auto shapeIndex = Integer(child, "s", 0, 0xFFFE, 0);
            if (!shapeIndex)
                return shapeIndex.GetError();
            uint16_t shape = static_cast<uint16_t>(shapeIndex.Value());
            if (name == "t") {
                std::u32string text = DecodeUtf8(child.child_value());
                // The check runs before any cell is pushed, so a text that would push the total
                // past kMaxCells adds nothing at all.
                if (m_cellCount + text.size() > native::kMaxCells)
                    return MakeError(ErrorKind::TooLarge, "the document holds too many characters");
                for (char32_t code : text) {
                    // Tabs and line breaks arrive as their own elements, so any code below 0x20
                    // inside a text fails.
                    if (code < 0x20)
                        return MakeError(ErrorKind::Invalid, "a text holds a control character");
                    cells.push_back({InlineKind::Text, shape, code});
                }
                m_cellCount += text.size();
                continue;
            }
            InlineKind kind;
            // tab, br and pageNumber carry no id, and their cell value stays 0; the other kinds
            // need an id from 1 to UINT32_MAX - 1.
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
            // The count goes up before the test, so the cell that would be number kMaxCells + 1 is
            // refused.
            if (++m_cellCount > native::kMaxCells)
                return MakeError(ErrorKind::TooLarge, "the document holds too many cells");
            cells.push_back({kind, shape, value});
        }
        return Ok();
    }

    // Tab stops are part of the paragraph's shape; ReadCells skips them.
    static Result<void> ReadTabStops(pugi::xml_node node, CParaShape& shape)
    {
        // children("tabStop") matches only elements of that exact name, in document order, up to
        // 64 per paragraph.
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
            // align defaults to "left" and leader to "none"; any other value fails.
            if ((align != "left" && align != "right" && align != "center") || (leader != "none" && leader != "dot"))
                return MakeError(ErrorKind::Invalid, "a tab stop has an unknown alignment or leader");
            stop.align = align == "right" ? TabAlign::Right : align == "center" ? TabAlign::Center : TabAlign::Left;
            stop.leader = leader == "dot" ? TabLeader::Dot : TabLeader::None;
            shape.tabStops.push_back(stop);
        }
        return Ok();
    }

    // A reference to the caller's function, used only during ReadObjects.
    const PictureReader& m_readPicture;
    std::vector<CCharShape> m_shapes;
    std::map<uint32_t, CDocumentObject> m_objects;
    // Shared across all ReadCells calls of one Read, for body paragraphs, area paragraphs and area
    // texts alike.
    size_t m_cellCount = 0;
};

} // namespace

Result<CReadModel> ParseNativeXml(std::string_view xml, const PictureReader& readPicture)
{
    // The size cap is checked before parsing, so an oversized part is refused without being
    // loaded.
    if (xml.size() > kMaxDocumentXmlSize)
        return MakeError(ErrorKind::TooLarge, "the XML part is too large");
    pugi::xml_document document;
    // pugixml never loads external entities or DTDs, so a file cannot reach outside itself.
    pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!parsed)
        return MakeError(ErrorKind::Invalid, std::string("the XML part is damaged: ") + parsed.description());
    // A document without an element gives an empty node, whose empty name then fails Read's
    // root-name check.
    pugi::xml_node root = document.document_element();
    CXmlReader reader(readPicture);
    return reader.Read(root);
}
