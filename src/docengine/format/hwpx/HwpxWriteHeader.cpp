/*
 * Writes the header part of an HWPX package from the model, and returns its bytes from
 * HwpxPartBytes. WriteHwpxHeader builds the refList in a fixed order: font faces, border fills,
 * char shapes, tab definitions, numberings and bullets, paragraph shapes and one style. Every id
 * is positional. A char shape's id is its index in model.charShapes, and a paragraph shape's id is
 * its index in CHwpxParaShapes. Border fills 1 and 2 are fixed, and the sets collected by
 * CHwpxBorderFills::IdOf follow from kFirstCellId. The two collections must already hold every
 * shape and border set that a section refers to, because the header lists only what they hold when
 * it is written.
 */
#include "docengine/format/hwpx/HwpxWriteHeader.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxNumbering.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The scripts the word processor keeps a face list, ratio, spacing... for, in its order.
constexpr const char* kScripts[] = {"hangul", "latin", "hanja", "japanese", "other", "symbol", "user"};
// Same order as kScripts: one fontface is written per language, and each lists every face, so a
// face has the same id in every script.
constexpr const char* kFaceLanguages[] = {"HANGUL", "LATIN", "HANJA", "JAPANESE", "OTHER", "SYMBOL", "USER"};

// Border fill 1 draws nothing (page borders); 2 is the char shapes' and paragraphs' own.
constexpr int kPlainBorderFill = 1;
constexpr int kTextBorderFill = 2;

// Gives the same value to each of the seven script attributes. fontRef, ratio, spacing, relSz and
// offset use one value for all scripts.
void SetAllScripts(pugi::xml_node node, const std::string& value)
{
    for (const char* script : kScripts)
        node.append_attribute(script) = value.c_str();
}

// The distinct font families in order of first use. Families A, B, A give {A, B}, with ids 0 and
// 1, and no char shapes give an empty list.
std::vector<std::string> FaceNames(const CDocumentModel& model)
{
    std::vector<std::string> faces;
    for (const CCharShape& shape : model.charShapes) {
        if (std::find(faces.begin(), faces.end(), shape.fontFamily) == faces.end())
            faces.push_back(shape.fontFamily);
    }
    return faces;
}

void WriteFaces(pugi::xml_node refList, const std::vector<std::string>& faces)
{
    pugi::xml_node list = refList.append_child("hh:fontfaces");
    // The count of fontface elements, one per language: 7.
    list.append_attribute("itemCnt") = static_cast<unsigned>(std::size(kFaceLanguages));
    for (const char* language : kFaceLanguages) {
        pugi::xml_node fontface = list.append_child("hh:fontface");
        fontface.append_attribute("lang") = language;
        fontface.append_attribute("fontCnt") = static_cast<unsigned>(faces.size());
        for (size_t id = 0; id < faces.size(); ++id) {
            pugi::xml_node font = fontface.append_child("hh:font");
            font.append_attribute("id") = static_cast<unsigned>(id);
            font.append_attribute("face") = faces[id].c_str();
            font.append_attribute("type") = "TTF";
            font.append_attribute("isEmbedded") = "0";
        }
    }
}

// None, or any value without its own case, is written as NONE.
const char* BorderTypeName(BorderStyle style)
{
    switch (style) {
    case BorderStyle::Solid: return "SOLID";
    case BorderStyle::Dashed: return "DASH";
    case BorderStyle::Dotted: return "DOT";
    case BorderStyle::Double: return "DOUBLE_SLIM";
    case BorderStyle::None: break;
    }
    return "NONE";
}

// The word processor offers these line widths only; a width is written as the nearest.
std::string BorderWidthName(double points)
{
    static constexpr const char* kWidths[] = {"0.1 mm", "0.12 mm", "0.15 mm", "0.2 mm", "0.25 mm", "0.3 mm",
                                              "0.4 mm", "0.5 mm",  "0.6 mm",  "0.7 mm", "1.0 mm",  "1.5 mm",
                                              "2.0 mm", "3.0 mm",  "4.0 mm",  "5.0 mm"};
    // 1 point is 25.4/72 mm. For 1 point, about 0.353 mm, 0.4 mm lies 0.047 away and 0.3 mm lies
    // 0.053 away, so "0.4 mm" is chosen.
    const double millimetres = points * 25.4 / 72.0;
    const char* nearest = kWidths[0];
    // strtod reads the number before the space in each name. The strict less-than keeps the
    // earlier width on a tie, and a zero or negative width ends at "0.1 mm".
    for (const char* width : kWidths) {
        if (std::abs(std::strtod(width, nullptr) - millimetres) < std::abs(std::strtod(nearest, nullptr) - millimetres))
            nearest = width;
    }
    return nearest;
}

void WriteBorder(pugi::xml_node borderFill, const char* name, const CBorderSide& side)
{
    pugi::xml_node border = borderFill.append_child(name);
    border.append_attribute("type") = BorderTypeName(side.style);
    border.append_attribute("width") = BorderWidthName(side.width).c_str();
    border.append_attribute("color") = HwpxColor(side.color).c_str();
}

// Slashes, back slashes and the diagonal are always written as empty, and only the four sides and
// the fill come from the set. A set without a fill gets faceColor "none".
void WriteBorderFill(pugi::xml_node list, uint32_t id, const CHwpxCellBorders& borders)
{
    pugi::xml_node fill = list.append_child("hh:borderFill");
    fill.append_attribute("id") = id;
    fill.append_attribute("threeD") = "0";
    fill.append_attribute("shadow") = "0";
    fill.append_attribute("centerLine") = "NONE";
    fill.append_attribute("breakCellSeparateLine") = "0";
    for (const char* slash : {"hh:slash", "hh:backSlash"}) {
        pugi::xml_node node = fill.append_child(slash);
        node.append_attribute("type") = "NONE";
        node.append_attribute("Crooked") = "0";
        node.append_attribute("isCounter") = "0";
    }
    WriteBorder(fill, "hh:leftBorder", borders.left);
    WriteBorder(fill, "hh:rightBorder", borders.right);
    WriteBorder(fill, "hh:topBorder", borders.top);
    WriteBorder(fill, "hh:bottomBorder", borders.bottom);
    WriteBorder(fill, "hh:diagonal", CBorderSide{});
    pugi::xml_node brush = fill.append_child("hc:fillBrush").append_child("hc:winBrush");
    brush.append_attribute("faceColor") = borders.fill ? HwpxColor(*borders.fill).c_str() : "none";
    brush.append_attribute("hatchColor") = "#FF000000";
    brush.append_attribute("alpha") = "0";
}

void WriteBorderFills(pugi::xml_node refList, const CHwpxBorderFills& cellFills)
{
    pugi::xml_node list = refList.append_child("hh:borderFills");
    // The count covers the two fixed fills plus every collected set.
    list.append_attribute("itemCnt") = static_cast<unsigned>(2 + cellFills.Sets().size());
    // Both fixed fills are written from a default-made set; only their ids differ.
    WriteBorderFill(list, kPlainBorderFill, {});
    WriteBorderFill(list, kTextBorderFill, {});
    // Set k gets id kFirstCellId + k, the same id that CHwpxBorderFills::IdOf gave it.
    for (size_t k = 0; k < cellFills.Sets().size(); ++k)
        WriteBorderFill(list, CHwpxBorderFills::kFirstCellId + static_cast<uint32_t>(k), cellFills.Sets()[k]);
}

// Solid, or any value without its own case, is written as SOLID.
const char* CharLineShapeName(CharLineStyle style)
{
    switch (style) {
    case CharLineStyle::Dash: return "DASH";
    case CharLineStyle::Dot: return "DOT";
    case CharLineStyle::Double: return "DOUBLE_SLIM";
    case CharLineStyle::Solid: break;
    }
    return "SOLID";
}

void WriteCharShape(pugi::xml_node list, size_t id, const CCharShape& shape, const std::vector<std::string>& faces)
{
    pugi::xml_node charPr = list.append_child("hh:charPr");
    charPr.append_attribute("id") = static_cast<unsigned>(id);
    // The char shape id is its index in model.charShapes; the height comes from the size in
    // points.
    charPr.append_attribute("height") = static_cast<long long>(PointsToHwpUnits(shape.size));
    charPr.append_attribute("textColor") = HwpxColor(shape.color).c_str();
    charPr.append_attribute("shadeColor") = shape.shadeColor ? HwpxColor(*shape.shadeColor).c_str() : "none";
    charPr.append_attribute("useFontSpace") = "0";
    charPr.append_attribute("useKerning") = "0";
    charPr.append_attribute("symMark") = "NONE";
    charPr.append_attribute("borderFillIDRef") = kTextBorderFill;
    // The face's index in faces is its font id. Each fontFamily is found, because faces is built
    // from the same char shapes.
    size_t face = static_cast<size_t>(std::find(faces.begin(), faces.end(), shape.fontFamily) - faces.begin());
    SetAllScripts(charPr.append_child("hh:fontRef"), std::to_string(face));
    // Width ratio and letter spacing are rounded to whole numbers: 99.6 becomes "100".
    SetAllScripts(charPr.append_child("hh:ratio"), std::to_string(std::lround(shape.widthRatio)));
    SetAllScripts(charPr.append_child("hh:spacing"), std::to_string(std::lround(shape.letterSpacing)));
    SetAllScripts(charPr.append_child("hh:relSz"), "100");
    SetAllScripts(charPr.append_child("hh:offset"), "0");
    if (shape.italic)
        charPr.append_child("hh:italic");
    if (shape.bold)
        charPr.append_child("hh:bold");
    pugi::xml_node underline = charPr.append_child("hh:underline");
    // Only Below and Above give an underline; any other kind writes NONE, though shape and colour
    // are still written.
    underline.append_attribute("type") = shape.underline == UnderlineKind::Below   ? "BOTTOM"
                                         : shape.underline == UnderlineKind::Above ? "TOP"
                                                                                   : "NONE";
    underline.append_attribute("shape") = CharLineShapeName(shape.underlineStyle);
    underline.append_attribute("color") = HwpxColor(shape.underlineColor).c_str();
    pugi::xml_node strikeout = charPr.append_child("hh:strikeout");
    strikeout.append_attribute("shape") = shape.strikeout ? "SOLID" : "NONE";
    strikeout.append_attribute("color") = HwpxColor(shape.strikeoutColor).c_str();
    charPr.append_child("hh:outline").append_attribute("type") = "NONE";
    pugi::xml_node shadow = charPr.append_child("hh:shadow");
    shadow.append_attribute("type") = "NONE";
    shadow.append_attribute("color") = "#B2B2B2";
    shadow.append_attribute("offsetX") = "10";
    shadow.append_attribute("offsetY") = "10";
    // Superscript wins over subscript; a shape gets at most one of the two elements.
    if (shape.script == ScriptPosition::Superscript)
        charPr.append_child("hh:supscript");
    else if (shape.script == ScriptPosition::Subscript)
        charPr.append_child("hh:subscript");
}

const char* TabTypeName(TabAlign align)
{
    return align == TabAlign::Right ? "RIGHT" : align == TabAlign::Center ? "CENTER" : "LEFT";
}

// Lengths of paragraph shapes: the case branch, for readers of the newer unit namespace,
// holds HWPUNIT; the default branch, which every reader knows, the same length doubled.
enum class LengthBranch : uint8_t { Case, Default };

// The default branch gets twice the case branch's value for the same length, as both branch
// readers expect.
int64_t BranchLength(double points, LengthBranch branch)
{
    return PointsToHwpUnits(points) * (branch == LengthBranch::Default ? 2 : 1);
}

// An element written twice in an hp:switch, once per branch.
template <typename Fill>
void WriteSwitched(pugi::xml_node parent, Fill fill)
{
    // fill runs twice, for the case branch first and then the default; it must append its element
    // to the node it is handed.
    pugi::xml_node choice = parent.append_child("hp:switch");
    pugi::xml_node branch = choice.append_child("hp:case");
    branch.append_attribute("hp:required-namespace") = "http://www.hancom.co.kr/hwpml/2016/HwpUnitChar";
    fill(branch, LengthBranch::Case);
    fill(choice.append_child("hp:default"), LengthBranch::Default);
}

void WriteTabDefinitions(pugi::xml_node refList, const std::vector<std::vector<CTabStop>>& definitions)
{
    pugi::xml_node list = refList.append_child("hh:tabProperties");
    list.append_attribute("itemCnt") = static_cast<unsigned>(definitions.size());
    // A definition's id is its index in the list WriteHwpxHeader passes in. Each stop gets its own
    // hp:switch under tabPr.
    for (size_t id = 0; id < definitions.size(); ++id) {
        pugi::xml_node tabPr = list.append_child("hh:tabPr");
        tabPr.append_attribute("id") = static_cast<unsigned>(id);
        tabPr.append_attribute("autoTabLeft") = "0";
        tabPr.append_attribute("autoTabRight") = "0";
        for (const CTabStop& stop : definitions[id]) {
            WriteSwitched(tabPr, [&stop](pugi::xml_node branch, LengthBranch which) {
                pugi::xml_node item = branch.append_child("hh:tabItem");
                item.append_attribute("pos") = static_cast<long long>(BranchLength(stop.position, which));
                item.append_attribute("type") = TabTypeName(stop.align);
                item.append_attribute("leader") = stop.leader == TabLeader::Dot ? "DOT" : "NONE";
                // Only the case branch names its unit; the default branch holds the doubled
                // length.
                if (which == LengthBranch::Case)
                    item.append_attribute("unit") = "HWPUNIT";
            });
        }
    }
}

// Justify, or any value without its own case, is written as JUSTIFY.
const char* AlignmentName(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Left: return "LEFT";
    case Alignment::Right: return "RIGHT";
    case Alignment::Center: return "CENTER";
    case Alignment::Justify: break;
    }
    return "JUSTIFY";
}

// Percent, or any value without its own case, is written as PERCENT.
const char* LineSpacingName(LineSpacingType type)
{
    switch (type) {
    case LineSpacingType::Fixed: return "FIXED";
    case LineSpacingType::BetweenLines: return "BETWEEN_LINES";
    case LineSpacingType::AtLeast: return "AT_LEAST";
    case LineSpacingType::Percent: break;
    }
    return "PERCENT";
}

void WriteParaShape(pugi::xml_node list, size_t id, const CParaShape& shape, size_t tabId)
{
    pugi::xml_node paraPr = list.append_child("hh:paraPr");
    paraPr.append_attribute("id") = static_cast<unsigned>(id);
    // tabId is the index of this shape's stop list in the tab definitions, from the tabIds that
    // WriteHwpxHeader built.
    paraPr.append_attribute("tabPrIDRef") = static_cast<unsigned>(tabId);
    paraPr.append_attribute("condense") = "0";
    paraPr.append_attribute("fontLineHeight") = "0";
    paraPr.append_attribute("snapToGrid") = "0";
    paraPr.append_attribute("suppressLineNumbers") = "0";
    paraPr.append_attribute("checked") = "0";
    pugi::xml_node align = paraPr.append_child("hh:align");
    align.append_attribute("horizontal") = AlignmentName(shape.alignment);
    align.append_attribute("vertical") = "BASELINE";
    // Numberings and bullets are written with ids from 1 in the model's order.
    pugi::xml_node heading = paraPr.append_child("hh:heading");
    const CParaHeading& named = shape.heading;
    heading.append_attribute("type") = named.kind == HeadingKind::Number   ? "NUMBER"
                                       : named.kind == HeadingKind::Bullet ? "BULLET"
                                                                           : "NONE";
    // None writes idRef 0. Model list k writes k + 1, matching the ids that WriteHeadings gives,
    // and the level is written as the model holds it.
    heading.append_attribute("idRef") = named.kind == HeadingKind::None ? 0u : named.list + 1u;
    heading.append_attribute("level") = static_cast<unsigned>(named.level);
    pugi::xml_node rules = paraPr.append_child("hh:breakSetting");
    rules.append_attribute("breakLatinWord") = "KEEP_WORD";
    rules.append_attribute("breakNonLatinWord") = "KEEP_WORD";
    rules.append_attribute("widowOrphan") = "0";
    rules.append_attribute("keepWithNext") = shape.keepWithNext ? "1" : "0";
    rules.append_attribute("keepLines") = shape.keepLines ? "1" : "0";
    rules.append_attribute("pageBreakBefore") = "0";
    rules.append_attribute("lineWrap") = "BREAK";
    pugi::xml_node spacing = paraPr.append_child("hh:autoSpacing");
    spacing.append_attribute("eAsianEng") = "0";
    spacing.append_attribute("eAsianNum") = "0";
    WriteSwitched(paraPr, [&shape](pugi::xml_node branch, LengthBranch which) {
        pugi::xml_node margin = branch.append_child("hh:margin");
        // Every margin is written through BranchLength, so the default branch holds it doubled.
        const std::pair<const char*, double> sides[] = {
            {"hc:intent", shape.firstLineIndent}, {"hc:left", shape.leftIndent}, {"hc:right", shape.rightIndent},
            {"hc:prev", shape.spaceBefore},       {"hc:next", shape.spaceAfter},
        };
        for (const auto& [name, points] : sides) {
            pugi::xml_node side = margin.append_child(name);
            side.append_attribute("value") = static_cast<long long>(BranchLength(points, which));
            side.append_attribute("unit") = "HWPUNIT";
        }
        pugi::xml_node lineSpacing = branch.append_child("hh:lineSpacing");
        lineSpacing.append_attribute("type") = LineSpacingName(shape.lineSpacingType);
        // A percentage is the same in both branches, only rounded: 160.4 gives 160. Any other
        // spacing is a length and is doubled in the default branch.
        if (shape.lineSpacingType == LineSpacingType::Percent)
            lineSpacing.append_attribute("value") = static_cast<long long>(std::llround(shape.lineSpacing));
        else
            lineSpacing.append_attribute("value") = static_cast<long long>(BranchLength(shape.lineSpacing, which));
        lineSpacing.append_attribute("unit") = "HWPUNIT";
    });
    pugi::xml_node border = paraPr.append_child("hh:border");
    // Every paragraph points at fill 2, which draws no border of its own.
    border.append_attribute("borderFillIDRef") = kTextBorderFill;
    for (const char* offset : {"offsetLeft", "offsetRight", "offsetTop", "offsetBottom"})
        border.append_attribute(offset) = "0";
    border.append_attribute("connect") = "0";
    border.append_attribute("ignoreMargin") = "0";
}

// One paraHead of a numbering level or a bullet: the number set left, half its size from
// the text, in the char shape of the paragraph's text (no char shape of its own named).
pugi::xml_node WriteParaHead(pugi::xml_node parent, unsigned level, int start, NumberStyle style)
{
    pugi::xml_node head = parent.append_child("hh:paraHead");
    // Bullets pass level 0, so they get no start attribute, and their start argument is not
    // written.
    if (level > 0)
        head.append_attribute("start") = start;
    head.append_attribute("level") = level;
    head.append_attribute("align") = "LEFT";
    head.append_attribute("useInstWidth") = "1";
    head.append_attribute("autoIndent") = "1";
    head.append_attribute("widthAdjust") = "0";
    head.append_attribute("textOffsetType") = "PERCENT";
    head.append_attribute("textOffset") = "50";
    head.append_attribute("numFormat") = HwpxNumberFormatName(style);
    head.append_attribute("checkable") = "0";
    return head;
}

void WriteHeadings(pugi::xml_node refList, const CDocumentModel& model)
{
    // An empty list writes no numberings element at all, and the same holds for bullets below.
    if (!model.numberings.empty()) {
        pugi::xml_node list = refList.append_child("hh:numberings");
        list.append_attribute("itemCnt") = static_cast<unsigned>(model.numberings.size());
        for (size_t k = 0; k < model.numberings.size(); ++k) {
            pugi::xml_node numbering = list.append_child("hh:numbering");
            numbering.append_attribute("id") = static_cast<unsigned>(k + 1);
            numbering.append_attribute("start") = "0";
            const auto& levels = model.numberings[k].levels;
            // Levels are numbered from 1, and each level's pattern becomes the text of its
            // paraHead.
            for (size_t level = 0; level < levels.size(); ++level)
                WriteParaHead(numbering, static_cast<unsigned>(level + 1), levels[level].start, levels[level].style)
                    .text()
                    .set(levels[level].pattern.c_str());
        }
    }
    if (!model.bullets.empty()) {
        pugi::xml_node list = refList.append_child("hh:bullets");
        list.append_attribute("itemCnt") = static_cast<unsigned>(model.bullets.size());
        for (size_t k = 0; k < model.bullets.size(); ++k) {
            pugi::xml_node bullet = list.append_child("hh:bullet");
            bullet.append_attribute("id") = static_cast<unsigned>(k + 1);
            std::string symbol;
            // The bullet's code point becomes the char attribute as UTF-8.
            AppendUtf8(symbol, static_cast<char32_t>(model.bullets[k].symbol));
            bullet.append_attribute("char") = symbol.c_str();
            bullet.append_attribute("useImage") = "0";
            WriteParaHead(bullet, 0, 1, NumberStyle::Digit);
        }
    }
}

void WriteStyles(pugi::xml_node refList)
{
    pugi::xml_node list = refList.append_child("hh:styles");
    list.append_attribute("itemCnt") = 1;
    pugi::xml_node style = list.append_child("hh:style");
    style.append_attribute("id") = "0";
    style.append_attribute("type") = "PARA";
    style.append_attribute("name") = "바탕글";
    style.append_attribute("engName") = "Normal";
    // The one style names para shape 0 and char shape 0, the first entries of the two lists.
    style.append_attribute("paraPrIDRef") = "0";
    style.append_attribute("charPrIDRef") = "0";
    style.append_attribute("nextStyleIDRef") = "0";
    style.append_attribute("langID") = "1042";
    style.append_attribute("lockForm") = "0";
}

} // namespace

void WriteHwpxBorderSide(pugi::xml_node parent, const char* name, const CBorderSide& side)
{
    WriteBorder(parent, name, side);
}

uint32_t CHwpxBorderFills::IdOf(const CPageBorder& border)
{
    // A page border and a cell with the same sides and fill get one and the same id.
    return IdOf(CHwpxCellBorders{border.left, border.right, border.top, border.bottom, border.fill});
}

uint32_t CHwpxBorderFills::IdOf(const CTableCell& cell)
{
    return IdOf(CHwpxCellBorders{cell.left, cell.right, cell.top, cell.bottom, cell.fill});
}

uint32_t CHwpxBorderFills::IdOf(const CHwpxCellBorders& borders)
{
    // A linear search that returns the earlier set on a match. A new set is appended at the end,
    // so ids already handed out stay valid: the first distinct set gets kFirstCellId and the next
    // kFirstCellId + 1.
    auto found = std::find(m_sets.begin(), m_sets.end(), borders);
    if (found == m_sets.end())
        found = m_sets.insert(m_sets.end(), borders);
    return kFirstCellId + static_cast<uint32_t>(found - m_sets.begin());
}

uint32_t CHwpxParaShapes::IdOf(const CParaShape& shape)
{
    // The two breaks are cleared before comparing, so shapes that differ only in them share one
    // id; the written paraPr always has pageBreakBefore "0".
    CParaShape key = shape;
    key.pageBreakBefore = false;
    key.columnBreakBefore = false;
    auto found = std::find(m_shapes.begin(), m_shapes.end(), key);
    if (found != m_shapes.end())
        return static_cast<uint32_t>(found - m_shapes.begin());
    m_shapes.push_back(std::move(key));
    return static_cast<uint32_t>(m_shapes.size() - 1);
}

std::vector<uint8_t> WriteHwpxHeader(const CDocumentModel& model, const CHwpxParaShapes& paraShapes,
                                     const CHwpxBorderFills& borderFills, int sectionCount)
{
    pugi::xml_document document;
    pugi::xml_node head = document.append_child("hh:head");
    DeclareHwpxNamespaces(head);
    head.append_attribute("version") = "1.4";
    head.append_attribute("secCnt") = sectionCount;
    pugi::xml_node beginNum = head.append_child("hh:beginNum");
    // Every counter for pages, notes, pictures, tables and equations starts at 1.
    for (const char* counter : {"page", "footnote", "endnote", "pic", "tbl", "equation"})
        beginNum.append_attribute(counter) = "1";

    pugi::xml_node refList = head.append_child("hh:refList");
    // The faces are collected once and shared with WriteCharShape, so fontRef ids match the
    // fontface lists.
    std::vector<std::string> faces = FaceNames(model);
    WriteFaces(refList, faces);
    WriteBorderFills(refList, borderFills);
    pugi::xml_node charList = refList.append_child("hh:charProperties");
    charList.append_attribute("itemCnt") = static_cast<unsigned>(model.charShapes.size());
    for (size_t id = 0; id < model.charShapes.size(); ++id)
        WriteCharShape(charList, id, model.charShapes[id], faces);

    // Tab definition 0 has no stops; each distinct list of stops gets one more.
    std::vector<std::vector<CTabStop>> tabDefinitions{{}};
    std::vector<size_t> tabIds;
    // tabIds runs parallel to paraShapes.Shapes(). Shapes with stops {}, {s} and {} get tab ids 0,
    // 1 and 0.
    for (const CParaShape& shape : paraShapes.Shapes()) {
        auto found = std::find(tabDefinitions.begin(), tabDefinitions.end(), shape.tabStops);
        if (found == tabDefinitions.end())
            found = tabDefinitions.insert(tabDefinitions.end(), shape.tabStops);
        tabIds.push_back(static_cast<size_t>(found - tabDefinitions.begin()));
    }
    WriteTabDefinitions(refList, tabDefinitions);
    // The headings are written here so that numberings and bullets come after the tab properties
    // and before the paragraph properties in refList.
    WriteHeadings(refList, model);
    pugi::xml_node paraList = refList.append_child("hh:paraProperties");
    paraList.append_attribute("itemCnt") = static_cast<unsigned>(paraShapes.Shapes().size());
    for (size_t id = 0; id < paraShapes.Shapes().size(); ++id)
        WriteParaShape(paraList, id, paraShapes.Shapes()[id], tabIds[id]);
    WriteStyles(refList);

    head.append_child("hh:compatibleDocument").append_attribute("targetProgram") = "HWP201X";
    // head has just this one compatibleDocument, so child finds the node appended on the line
    // above.
    head.child("hh:compatibleDocument").append_child("hh:layoutCompatibility");
    pugi::xml_node link = head.append_child("hh:docOption").append_child("hh:linkinfo");
    link.append_attribute("path") = "";
    link.append_attribute("pageInherit") = "0";
    link.append_attribute("footnoteInherit") = "0";
    return HwpxPartBytes(document);
}
