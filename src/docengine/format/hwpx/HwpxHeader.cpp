/*
 * Parses header.xml's refList into a CHwpxHeader keyed by the ids the sections use. ReadHwpxHeader
 * reads the Hangul font faces and the tab definitions first, because char shapes resolve fontRef
 * through the faces and paragraph shapes resolve tabPrIDRef through the tabs. Headings come before
 * paragraph shapes for the same reason, and border fills stand alone. Any bad item returns its
 * error at once and fails the whole header. Features the model cannot hold only go into the
 * per-shape skip sets.
 */
#include "docengine/format/hwpx/HwpxHeader.h"

#include "docengine/format/hwpx/HwpxColor.h"
#include "docengine/format/hwpx/HwpxUnits.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Ids are read within 0 to UINT32_MAX, so the cast to uint32_t in ReadId cannot lose bits.
constexpr int64_t kMaxId = UINT32_MAX;
constexpr int64_t kMaxCharHeight = 409600; // 4096 points
constexpr int64_t kMaxLineSpacingPercent = 1000;
// Caps each list the header reads, and the tab items of one definition, at 65535.
constexpr size_t kMaxHeaderItems = 65535;

using FaceTable = std::map<uint32_t, std::string>;
// The stops of one tab definition, with the features skipped while reading them. Those skips are
// copied into every paragraph shape that names the definition.
struct CTabDefinition {
    std::vector<CTabStop> stops;
    HwpxSkippedKinds skips;
};
using TabTable = std::map<uint32_t, CTabDefinition>;

Result<uint32_t> ReadId(pugi::xml_node node, const char* name)
{
    // A missing id is an error here instead of falling back to the default passed below.
    if (!node.attribute(name))
        return MakeXmlError(node, std::string("attribute ") + name + " is missing");
    auto id = ReadIntegerAttribute(node, name, 0, kMaxId, 0);
    if (!id)
        return id.GetError();
    return static_cast<uint32_t>(*id);
}

// The list element under refList, e.g. "charProperties", with a cap on its items.
Result<std::vector<pugi::xml_node>> ListItems(pugi::xml_node refList, std::string_view list, std::string_view item)
{
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node child : ChildNamed(refList, list).children()) {
        if (LocalName(child) != item)
            continue;
        // The check comes before the push, so the 65536th matching item is the one that fails.
        if (items.size() == kMaxHeaderItems)
            return MakeXmlError(child, "too many items in " + std::string(list));
        items.push_back(child);
    }
    return items;
}

// The faces of the Hangul script: a char shape names its face by the id within this list.
Result<FaceTable> ReadHangulFaces(pugi::xml_node refList)
{
    FaceTable faces;
    for (pugi::xml_node fontface : ChildNamed(refList, "fontfaces").children()) {
        // Only HANGUL fontfaces count. When there are several, their fonts share one table, and a
        // later equal id replaces the earlier face.
        if (LocalName(fontface) != "fontface" || std::string_view(fontface.attribute("lang").value()) != "HANGUL")
            continue;
        for (pugi::xml_node font : fontface.children()) {
            if (LocalName(font) != "font")
                continue;
            auto id = ReadId(font, "id");
            if (!id)
                return id.GetError();
            faces[*id] = font.attribute("face").value();
        }
    }
    return faces;
}

Result<CTabStop> ReadTabItem(pugi::xml_node item, HwpxSkippedKinds& skipped)
{
    CTabStop stop;
    auto position = ReadIntegerAttribute(item, "pos", 0, 2 * kMaxHwpLength, 0);
    if (!position)
        return position.GetError();
    stop.position = DoubledHwpUnitsToPoints(*position);
    std::string_view type = item.attribute("type").value();
    // Any other type, LEFT or a missing one included, leaves the align that CTabStop starts with.
    if (type == "RIGHT")
        stop.align = TabAlign::Right;
    else if (type == "CENTER")
        stop.align = TabAlign::Center;
    else if (type == "DECIMAL") {
        // Numbers end at a decimal tab much as they do at a right one.
        stop.align = TabAlign::Right;
        skipped.insert("decimal tab");
    }
    std::string_view leader = item.attribute("leader").value();
    // Every leader other than none becomes dotted. Those that were not DOT are noted by name, for
    // example "tab leader DASH".
    if (!leader.empty() && leader != "NONE") {
        stop.leader = TabLeader::Dot;
        if (leader != "DOT")
            skipped.insert("tab leader " + std::string(leader));
    }
    return stop;
}

Result<TabTable> ReadTabDefinitions(pugi::xml_node refList)
{
    TabTable table;
    auto items = ListItems(refList, "tabProperties", "tabPr");
    if (!items)
        return items.GetError();
    for (pugi::xml_node tabPr : *items) {
        auto id = ReadId(tabPr, "id");
        if (!id)
            return id.GetError();
        // operator[] reuses an existing entry, so a repeated tabPr id appends its stops to the
        // earlier definition instead of replacing it.
        CTabDefinition& definition = table[*id];
        // Newer writers wrap each item in a switch of its own.
        std::vector<pugi::xml_node> itemNodes;
        for (pugi::xml_node child : tabPr.children()) {
            if (LocalName(child) == "tabItem")
                itemNodes.push_back(child);
            else if (LocalName(child) == "switch") {
                // Only the default branch of a switch is read; its other branches add no stops.
                for (pugi::xml_node item : ChildNamed(child, "default").children()) {
                    if (LocalName(item) == "tabItem")
                        itemNodes.push_back(item);
                }
            }
        }
        // Here the cap is checked after collecting, since items come from both direct children and
        // switches.
        if (itemNodes.size() > kMaxHeaderItems)
            return MakeXmlError(tabPr, "too many tab items");
        for (pugi::xml_node item : itemNodes) {
            auto stop = ReadTabItem(item, definition.skips);
            if (!stop)
                return stop.GetError();
            definition.stops.push_back(*stop);
        }
    }
    return table;
}

Result<uint32_t> ReadColor(pugi::xml_node node, const char* name, uint32_t fallback)
{
    auto color = ReadColorAttribute(node, name);
    if (!color)
        return color.GetError();
    // An absent, empty or "none" colour yields the fallback; a malformed one stays an error.
    return color->value_or(fallback);
}

// Notes the char features that the model has no place for yet, once each.
void NoteCharFeatures(pugi::xml_node charPr, HwpxSkippedKinds& skipped)
{
    auto isSet = [&charPr](std::string_view element, const char* attribute, std::string_view none) {
        pugi::xml_node node = ChildNamed(charPr, element);
        // True only when the element exists and has a non-empty attribute other than the given
        // none value. A missing attribute counts as not set.
        return node && !node.attribute(attribute).empty() && node.attribute(attribute).value() != none;
    };
    if (isSet("outline", "type", "NONE"))
        skipped.insert("outline");
    if (isSet("shadow", "type", "NONE"))
        skipped.insert("char shadow");
}

CharLineStyle CharLineStyleOf(std::string_view shape)
{
    if (shape == "DASH" || shape == "LONG_DASH" || shape == "DASH_DOT" || shape == "DASH_DOT_DOT")
        return CharLineStyle::Dash;
    if (shape == "DOT" || shape == "CIRCLE")
        return CharLineStyle::Dot;
    if (shape == "DOUBLE_SLIM" || shape == "SLIM_THICK" || shape == "THICK_SLIM" || shape == "SLIM_THICK_SLIM" ||
        shape == "DOUBLE_WAVE")
        return CharLineStyle::Double;
    // Any other shape, an empty one included, draws as a solid line.
    return CharLineStyle::Solid;
}

// Underline, strikeout, super- and subscript, width ratio, letter spacing and shade. Ratio
// and spacing are given per script; the Hangul one stands for all.
Result<void> ReadCharFeatures(pugi::xml_node charPr, CCharShape& shape)
{
    if (pugi::xml_node underline = ChildNamed(charPr, "underline")) {
        std::string_view type = underline.attribute("type").value();
        // The colour is read before the type is checked, so a malformed colour fails the shape
        // even for a type that draws nothing. Types other than BOTTOM, TOP and CENTER leave
        // underline and strikeout as they were.
        auto color = ReadColor(underline, "color", 0);
        if (!color)
            return color.GetError();
        // A line through the middle is drawn as a strikeout.
        if (type == "BOTTOM" || type == "TOP") {
            shape.underline = type == "TOP" ? UnderlineKind::Above : UnderlineKind::Below;
            shape.underlineStyle = CharLineStyleOf(underline.attribute("shape").value());
            shape.underlineColor = *color;
        } else if (type == "CENTER") {
            shape.strikeout = true;
            shape.strikeoutColor = *color;
        }
    }
    if (pugi::xml_node strikeout = ChildNamed(charPr, "strikeout")) {
        // The word processor writes "3D" for a strikeout that is not drawn.
        std::string_view kind = strikeout.attribute("shape").value();
        if (!kind.empty() && kind != "NONE" && kind != "3D") {
            auto color = ReadColor(strikeout, "color", 0);
            if (!color)
                return color.GetError();
            // Read after the underline, so this colour replaces one taken from a CENTER underline.
            shape.strikeout = true;
            shape.strikeoutColor = *color;
        }
    }
    // When both elements are present, the superscript wins.
    if (ChildNamed(charPr, "supscript"))
        shape.script = ScriptPosition::Superscript;
    else if (ChildNamed(charPr, "subscript"))
        shape.script = ScriptPosition::Subscript;
    // The word processor offers 50 to 200 percent of width and -50 to 50 percent of spacing;
    // a ratio of 0 is the natural width.
    auto ratio = ReadIntegerAttribute(ChildNamed(charPr, "ratio"), "hangul", 0, 1000, 100);
    if (!ratio)
        return ratio.GetError();
    // Example: 0 gives 100, 5 gives 10, 700 gives 500, and 120 stays 120. Values above 1000 have
    // already failed as errors.
    shape.widthRatio = *ratio == 0 ? 100.0 : std::clamp(static_cast<double>(*ratio), 10.0, 500.0);
    auto spacing = ReadIntegerAttribute(ChildNamed(charPr, "spacing"), "hangul", -1000, 1000, 0);
    if (!spacing)
        return spacing.GetError();
    // Read within -1000 to 1000, then clamped: -300 becomes -100.
    shape.letterSpacing = std::clamp(static_cast<double>(*spacing), -100.0, 100.0);
    auto shade = ReadColorAttribute(charPr, "shadeColor");
    if (!shade)
        return shade.GetError();
    // Stays empty when shadeColor is absent, empty or "none".
    shape.shadeColor = *shade;
    return Ok();
}

Result<CCharShape> ReadCharShape(pugi::xml_node charPr, const FaceTable& faces, HwpxSkippedKinds& skipped)
{
    CCharShape shape;
    // Height is in hundredths of a point: the default 1000 gives 10 points, the cap 409600 gives
    // 4096, and 0 is rejected.
    auto height = ReadIntegerAttribute(charPr, "height", 1, kMaxCharHeight, 1000);
    if (!height)
        return height.GetError();
    shape.size = static_cast<double>(*height) / 100.0;
    auto color = ReadColor(charPr, "textColor", 0);
    if (!color)
        return color.GetError();
    shape.color = *color;
    // Only the element's presence counts; its attributes are not looked at.
    shape.bold = static_cast<bool>(ChildNamed(charPr, "bold"));
    shape.italic = static_cast<bool>(ChildNamed(charPr, "italic"));
    if (pugi::xml_node fontRef = ChildNamed(charPr, "fontRef")) {
        // Once fontRef is present, its hangul attribute is required and must name a face read from
        // the Hangul list. An empty face name keeps the shape's default family.
        auto faceId = ReadId(fontRef, "hangul");
        if (!faceId)
            return faceId.GetError();
        auto face = faces.find(*faceId);
        if (face == faces.end())
            return MakeXmlError(fontRef, "names a font that the header does not hold");
        if (!face->second.empty())
            shape.fontFamily = face->second;
    }
    if (auto features = ReadCharFeatures(charPr, shape); !features)
        return features.GetError();
    // Notes go into the set passed in, which ReadHwpxHeader keeps per char shape id.
    NoteCharFeatures(charPr, skipped);
    return shape;
}

Alignment ReadAlignment(pugi::xml_node paraPr, HwpxSkippedKinds& skipped)
{
    std::string_view horizontal = ChildNamed(paraPr, "align").attribute("horizontal").value();
    // A missing or unknown value gives Justify; only the distributed ones are noted as skipped.
    if (horizontal == "LEFT")
        return Alignment::Left;
    if (horizontal == "RIGHT")
        return Alignment::Right;
    if (horizontal == "CENTER")
        return Alignment::Center;
    if (horizontal == "DISTRIBUTE" || horizontal == "DISTRIBUTE_SPACE")
        skipped.insert("distributed alignment");
    return Alignment::Justify;
}

Result<void> ReadMargins(pugi::xml_node paraPr, CParaShape& shape)
{
    pugi::xml_node margin = ChildThroughSwitch(paraPr, "margin");
    // Without a margin element the shape keeps its defaults.
    if (!margin)
        return Ok();
    struct CSide {
        const char* element;
        // A pointer to member lets one loop fill five different fields of the shape.
        double CParaShape::*field;
        int64_t low;
    };
    // Indents may go negative, down to -2 * kMaxHwpLength; the spaces before and after a paragraph
    // may not.
    static constexpr CSide kSides[] = {
        {"intent", &CParaShape::firstLineIndent, -2 * kMaxHwpLength},
        {"left", &CParaShape::leftIndent, -2 * kMaxHwpLength},
        {"right", &CParaShape::rightIndent, -2 * kMaxHwpLength},
        {"prev", &CParaShape::spaceBefore, 0},
        {"next", &CParaShape::spaceAfter, 0},
    };
    for (const CSide& side : kSides) {
        pugi::xml_node node = ChildNamed(margin, side.element);
        // A side without its element reads the default 0 passed here.
        auto value = ReadIntegerAttribute(node, "value", side.low, 2 * kMaxHwpLength, 0);
        if (!value)
            return value.GetError();
        shape.*side.field = DoubledHwpUnitsToPoints(*value);
    }
    return Ok();
}

Result<void> ReadLineSpacing(pugi::xml_node paraPr, CParaShape& shape)
{
    pugi::xml_node spacing = ChildThroughSwitch(paraPr, "lineSpacing");
    if (!spacing)
        return Ok();
    std::string_view type = spacing.attribute("type").value();
    // A missing type counts as PERCENT, whose value is a percentage from 0 to 1000, default 160.
    // The other types carry a length instead.
    if (type.empty() || type == "PERCENT") {
        auto value = ReadIntegerAttribute(spacing, "value", 0, kMaxLineSpacingPercent, 160);
        if (!value)
            return value.GetError();
        shape.lineSpacingType = LineSpacingType::Percent;
        // Some files write 0; lines are then set at their own height rather than on top of
        // each other.
        shape.lineSpacing = *value == 0 ? 100.0 : static_cast<double>(*value);
        return Ok();
    }
    // Unlike alignment, an unknown type here fails the shape instead of falling back.
    if (type == "FIXED")
        shape.lineSpacingType = LineSpacingType::Fixed;
    else if (type == "BETWEEN_LINES")
        shape.lineSpacingType = LineSpacingType::BetweenLines;
    else if (type == "AT_LEAST")
        shape.lineSpacingType = LineSpacingType::AtLeast;
    else
        return MakeXmlError(spacing, "line spacing type " + std::string(type) + " is not known");
    auto value = ReadIntegerAttribute(spacing, "value", 0, 2 * kMaxHwpLength, 0);
    if (!value)
        return value.GetError();
    shape.lineSpacing = DoubledHwpUnitsToPoints(*value);
    return Ok();
}

void ReadBreakRules(pugi::xml_node paraPr, CParaShape& shape, HwpxSkippedKinds& skipped)
{
    pugi::xml_node rules = ChildNamed(paraPr, "breakSetting");
    // Only the exact text "1" turns a rule on. Without a breakSetting element every rule is off.
    auto isOn = [&rules](const char* name) { return std::string_view(rules.attribute(name).value()) == "1"; };
    shape.pageBreakBefore = isOn("pageBreakBefore");
    shape.keepLines = isOn("keepLines");
    shape.keepWithNext = isOn("keepWithNext");
    // Widow and orphan control is only noted; the shape gets no field set for it.
    if (isOn("widowOrphan"))
        skipped.insert("widow and orphan control");
}

Result<CParaShape> ReadParaShape(pugi::xml_node paraPr, const TabTable& tabs, const CHwpxHeadings& headings,
                                 HwpxSkippedKinds& skipped)
{
    CParaShape shape;
    shape.alignment = ReadAlignment(paraPr, skipped);
    if (auto margins = ReadMargins(paraPr, shape); !margins)
        return margins.GetError();
    if (auto spacing = ReadLineSpacing(paraPr, shape); !spacing)
        return spacing.GetError();
    ReadBreakRules(paraPr, shape, skipped);
    // The tab reference is optional, but once given it must name a tabPr read earlier.
    if (paraPr.attribute("tabPrIDRef")) {
        auto tabId = ReadId(paraPr, "tabPrIDRef");
        if (!tabId)
            return tabId.GetError();
        auto found = tabs.find(*tabId);
        if (found == tabs.end())
            return MakeXmlError(paraPr, "names a tab definition that the header does not hold");
        shape.tabStops = found->second.stops;
        // The tab definition's skips join this shape's, so they are reported only where the shape
        // is used.
        skipped.insert(found->second.skips.begin(), found->second.skips.end());
    }
    shape.heading = ReadHwpxParaHeading(paraPr, headings, skipped);
    return shape;
}

BorderStyle BorderStyleOf(std::string_view type)
{
    // An empty or unknown type also ends as Solid.
    if (type == "NONE")
        return BorderStyle::None;
    if (type == "DASH" || type == "LONG_DASH" || type == "DASH_DOT" || type == "DASH_DOT_DOT")
        return BorderStyle::Dashed;
    if (type == "DOT" || type == "CIRCLE")
        return BorderStyle::Dotted;
    if (type == "DOUBLE_SLIM" || type == "SLIM_THICK" || type == "THICK_SLIM" || type == "SLIM_THICK_SLIM")
        return BorderStyle::Double;
    return BorderStyle::Solid; // solid, waves and 3D lines draw as one line
}

// A side such as <leftBorder type="SOLID" width="0.12 mm" color="#000000"/>.
Result<CBorderSide> ReadBorderSide(pugi::xml_node node)
{
    constexpr double kPointsPerMillimetre = 72.0 / 25.4;
    CBorderSide side;
    if (!node)
        return side;
    side.style = BorderStyleOf(node.attribute("type").value());
    // strtod reads the leading number and ignores the " mm" after it. A width that is zero,
    // negative, above 50 or not a number keeps the side's default width. Example: "0.12 mm" gives
    // 0.12 × 72 / 25.4 ≈ 0.34 points.
    const double millimetres = std::strtod(node.attribute("width").value(), nullptr);
    if (millimetres > 0 && millimetres <= 50)
        side.width = millimetres * kPointsPerMillimetre;
    auto color = ReadColor(node, "color", 0);
    if (!color)
        return color.GetError();
    side.color = *color;
    return side;
}

Result<CHwpxBorderFill> ReadBorderFill(pugi::xml_node borderFill)
{
    CHwpxBorderFill fill;
    // Pointers into fill let one loop read the four sides; the first bad side returns its error.
    const std::pair<const char*, CBorderSide*> sides[] = {
        {"leftBorder", &fill.left}, {"rightBorder", &fill.right}, {"topBorder", &fill.top}, {"bottomBorder", &fill.bottom}};
    for (const auto& [element, side] : sides) {
        auto read = ReadBorderSide(ChildNamed(borderFill, element));
        if (!read)
            return read.GetError();
        *side = *read;
    }
    pugi::xml_node brush = ChildNamed(ChildNamed(borderFill, "fillBrush"), "winBrush");
    std::string_view face = brush.attribute("faceColor").value();
    // A fill is set only when winBrush has a non-empty faceColor other than "none"; otherwise fill
    // stays empty.
    if (brush && !face.empty() && face != "none") {
        auto color = ReadColor(brush, "faceColor", 0xFFFFFF);
        if (!color)
            return color.GetError();
        fill.fill = *color;
    }
    return fill;
}

} // namespace

// Gives callers outside this file the same side reader that border fills use.
Result<CBorderSide> ReadHwpxBorderSide(pugi::xml_node node)
{
    return ReadBorderSide(node);
}

Result<CHwpxHeader> ReadHwpxHeader(std::span<const uint8_t> bytes)
{
    pugi::xml_document document;
    if (auto parsed = ParseXmlPart(document, bytes, "the header"); !parsed)
        return parsed.GetError();
    pugi::xml_node refList = ChildNamed(document.document_element(), "refList");

    auto faces = ReadHangulFaces(refList);
    if (!faces)
        return faces.GetError();
    auto tabs = ReadTabDefinitions(refList);
    if (!tabs)
        return tabs.GetError();

    CHwpxHeader header;
    auto headings = ReadHwpxHeadings(refList);
    if (!headings)
        return headings.GetError();
    // Moved into the header before the paragraph shapes read them through header.headings.
    header.headings = std::move(*headings);
    auto charItems = ListItems(refList, "charProperties", "charPr");
    if (!charItems)
        return charItems.GetError();
    for (pugi::xml_node charPr : *charItems) {
        auto id = ReadId(charPr, "id");
        if (!id)
            return id.GetError();
        // operator[] creates a skip set for each id even when nothing is skipped. A repeated id
        // reuses that set, so the later shape replaces the earlier one while the skips of both
        // remain.
        auto shape = ReadCharShape(charPr, *faces, header.charShapeSkips[*id]);
        if (!shape)
            return shape.GetError();
        header.charShapes[*id] = std::move(*shape);
    }
    auto paraItems = ListItems(refList, "paraProperties", "paraPr");
    if (!paraItems)
        return paraItems.GetError();
    for (pugi::xml_node paraPr : *paraItems) {
        auto id = ReadId(paraPr, "id");
        if (!id)
            return id.GetError();
        auto shape = ReadParaShape(paraPr, *tabs, header.headings, header.paraShapeSkips[*id]);
        if (!shape)
            return shape.GetError();
        // Membership goes by the raw heading type, so a paragraph shape counts as outline even
        // when its heading could not be resolved and was left empty.
        if (std::string_view(ChildNamed(paraPr, "heading").attribute("type").value()) == "OUTLINE")
            header.outlineParaShapes.insert(*id);
        header.paraShapes[*id] = std::move(*shape);
    }
    auto borderItems = ListItems(refList, "borderFills", "borderFill");
    if (!borderItems)
        return borderItems.GetError();
    for (pugi::xml_node borderFill : *borderItems) {
        auto id = ReadId(borderFill, "id");
        if (!id)
            return id.GetError();
        auto fill = ReadBorderFill(borderFill);
        if (!fill)
            return fill.GetError();
        // A repeated border fill id keeps the last one read.
        header.borderFills[*id] = std::move(*fill);
    }
    return header;
}
