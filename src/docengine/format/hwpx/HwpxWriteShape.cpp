/*
 * Turns a model shape into the word processor's drawing element inside a run, recursing through
 * groups. WriteHwpxShape makes a CShapeWriter for one top-level shape. Write picks the element
 * name, takes an id from the caller's counter and adds the fixed attributes, then branches:
 * captioned rectangles go to WriteCaptioned, groups recurse with topLevel false, pictures get an
 * hc:img reference, and the rest get outline, fill and geometry. Only the top-level element gets
 * the hp:sz, hp:pos and hp:outMargin of WriteHwpxPlacement; nested ones carry their own offset
 * within the group instead. The name-mapping helpers fall back to one fixed value for any value
 * they do not list.
 */
#include "docengine/format/hwpx/HwpxWriteShape.h"

#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <string>

namespace {

// Any reference other than paper, page or column is written as PARA.
const char* ReferenceName(ObjectReference reference)
{
    switch (reference) {
    case ObjectReference::Paper: return "PAPER";
    case ObjectReference::Page: return "PAGE";
    case ObjectReference::Column: return "COLUMN";
    default: return "PARA";
    }
}

// The same alignment names a different word on each axis: End gives RIGHT when horizontal and
// BOTTOM when not, and any value but Center and End falls back to LEFT or TOP.
const char* AlignName(ObjectAlign align, bool horizontal)
{
    switch (align) {
    case ObjectAlign::Center: return "CENTER";
    case ObjectAlign::End: return horizontal ? "RIGHT" : "BOTTOM";
    default: return horizontal ? "LEFT" : "TOP";
    }
}

const char* WrapName(ObjectWrap wrap)
{
    switch (wrap) {
    case ObjectWrap::TopAndBottom: return "TOP_AND_BOTTOM";
    case ObjectWrap::BehindText: return "BEHIND_TEXT";
    case ObjectWrap::InFrontOfText: return "IN_FRONT_OF_TEXT";
    default: return "SQUARE";
    }
}

const char* LineStyleName(ShapeLineStyle style)
{
    switch (style) {
    case ShapeLineStyle::None: return "NONE";
    case ShapeLineStyle::Dash: return "DASH";
    case ShapeLineStyle::Dot: return "DOT";
    default: return "SOLID";
    }
}

// Width and height must already be in HWP units; unlike WritePoint, nothing is converted here.
void WriteSize(pugi::xml_node parent, const char* name, int64_t width, int64_t height)
{
    pugi::xml_node size = parent.append_child(name);
    size.append_attribute("width") = static_cast<long long>(width);
    size.append_attribute("height") = static_cast<long long>(height);
}

// Each coordinate is converted from points, so a point at x 12.5 is written as x="1250".
void WritePoint(pugi::xml_node parent, const char* name, const CShapePoint& point)
{
    pugi::xml_node node = parent.append_child(name);
    node.append_attribute("x") = static_cast<long long>(PointsToHwpUnits(point.x));
    node.append_attribute("y") = static_cast<long long>(PointsToHwpUnits(point.y));
}

// Holds a reference to the caller's id counter, not a copy, so ids keep rising across every shape
// written through it and across separate WriteHwpxShape calls that share the counter.
class CShapeWriter {
public:
    CShapeWriter(const CDocumentModel& model, uint32_t& nextObjectId, CHwpxBinaryItems& binaryItems)
        : m_model(model), m_nextObjectId(nextObjectId), m_binaryItems(binaryItems)
    {
    }

    void Write(pugi::xml_node parent, const CShape& shape, bool topLevel)
    {
        pugi::xml_node node = parent.append_child(ElementName(shape));
        // A group takes its id before its children do, so ids run in pre-order; the same number is
        // written as both id and instid.
        const uint32_t id = m_nextObjectId++;
        node.append_attribute("id") = id;
        node.append_attribute("zOrder") = "0";
        node.append_attribute("numberingType") = "PICTURE";
        node.append_attribute("textWrap") = WrapName(shape.placement.wrap);
        node.append_attribute("textFlow") = "BOTH_SIDES";
        node.append_attribute("lock") = "0";
        node.append_attribute("dropcapstyle") = "None";
        node.append_attribute("href") = "";
        // Every shape below the top level is written with level 1, however deep its group nesting.
        node.append_attribute("groupLevel") = topLevel ? "0" : "1";
        node.append_attribute("instid") = id;
        const int64_t width = PointsToHwpUnits(shape.width);
        const int64_t height = PointsToHwpUnits(shape.height);
        // Captioned rectangles return early: they get no ratio, outline or geometry, and
        // WriteCaptioned decides whether they get an offset and sizes.
        if (shape.kind == ShapeKind::Rectangle && !shape.caption.empty()) {
            WriteCaptioned(node, shape, width, height, topLevel);
            return;
        }
        // Corner radius as a percentage of the shorter side: 100 by 40 with radius 10 gives 10 /
        // 40 * 100 = 25; a shorter side of zero or less gives 0 instead of dividing by it.
        if (shape.kind == ShapeKind::Rectangle)
            node.append_attribute("ratio") = static_cast<long long>(
                std::min(shape.width, shape.height) > 0
                    ? std::llround(shape.cornerRadius / std::min(shape.width, shape.height) * 100.0)
                    : 0);
        pugi::xml_node offset = node.append_child("hp:offset");
        // A top-level shape is positioned by its hp:pos, so its offset is zero; a group's child
        // keeps its own x and y.
        offset.append_attribute("x") = static_cast<long long>(topLevel ? 0 : PointsToHwpUnits(shape.x));
        offset.append_attribute("y") = static_cast<long long>(topLevel ? 0 : PointsToHwpUnits(shape.y));
        WriteSize(node, "hp:orgSz", width, height);
        WriteSize(node, "hp:curSz", width, height);
        switch (shape.kind) {
        case ShapeKind::Group:
            for (const CShape& child : shape.children)
                Write(node, child, false);
            break;
        case ShapeKind::Picture: WritePicture(node, shape); break;
        default:
            WriteOutline(node, shape);
            WriteGeometry(node, shape);
            break;
        }
        // Placement comes last, after children and geometry, and only for the outermost element.
        if (topLevel)
            WriteHwpxPlacement(node, width, height, shape.placement);
    }

private:
    static const char* ElementName(const CShape& shape)
    {
        switch (shape.kind) {
        case ShapeKind::Line: return "hp:line";
        case ShapeKind::Ellipse: return "hp:ellipse";
        case ShapeKind::Polygon: return "hp:polygon";
        case ShapeKind::Picture: return "hp:pic";
        case ShapeKind::Group: return "hp:container";
        default:
            // Rectangle and any kind not listed land here; the caption, then the absence of both
            // outline and fill, decide between plain rectangle, text art and button.
            if (shape.caption.empty())
                return "hp:rect";
            return shape.line.style == ShapeLineStyle::None && !shape.fill ? "hp:textart" : "hp:btn";
        }
    }

    void WriteOutline(pugi::xml_node node, const CShape& shape)
    {
        pugi::xml_node line = node.append_child("hp:lineShape");
        line.append_attribute("color") = HwpxColor(shape.line.color).c_str();
        line.append_attribute("width") = static_cast<long long>(PointsToHwpUnits(shape.line.width));
        line.append_attribute("style") = LineStyleName(shape.line.style);
        // No fill means no fill brush at all; the hatch colour and alpha are fixed.
        if (shape.fill) {
            pugi::xml_node brush = node.append_child("hc:fillBrush").append_child("hc:winBrush");
            brush.append_attribute("faceColor") = HwpxColor(*shape.fill).c_str();
            brush.append_attribute("hatchColor") = "#000000";
            brush.append_attribute("alpha") = "0";
        }
    }

    void WriteGeometry(pugi::xml_node node, const CShape& shape)
    {
        // A line with fewer than two points writes no end points, and points after the second are
        // ignored.
        if (shape.kind == ShapeKind::Line && shape.points.size() >= 2) {
            WritePoint(node, "hc:startPt", shape.points[0]);
            WritePoint(node, "hc:endPt", shape.points[1]);
        } else if (shape.kind == ShapeKind::Polygon) {
            // Points are written in order; for a closed path of three or more points whose last
            // differs from its first, the first is repeated, so A, B, C becomes A, B, C, A, while
            // A, B, C, A stays as it is.
            for (const CShapePoint& point : shape.points)
                WritePoint(node, "hc:pt", point);
            // A closed outline ends where it began.
            if (shape.closure == PathClosure::Closed && shape.points.size() > 2 &&
                !(shape.points.front() == shape.points.back()))
                WritePoint(node, "hc:pt", shape.points.front());
        }
    }

    void WritePicture(pugi::xml_node node, const CShape& shape)
    {
        // The shape's bytes and format are wrapped in a CPicture so the binary items can give it
        // an id; the element refers to the picture only by that id.
        CPicture picture;
        picture.bytes = shape.pictureBytes;
        picture.format = shape.pictureFormat;
        pugi::xml_node image = node.append_child("hc:img");
        image.append_attribute("binaryItemIDRef") = m_binaryItems.IdOf(picture).c_str();
        image.append_attribute("bright") = "0";
        image.append_attribute("contrast") = "0";
        image.append_attribute("effect") = "REAL_PIC";
        image.append_attribute("alpha") = "0";
    }

    // Text art (a caption alone) or a form button (a caption in a filled frame).
    void WriteCaptioned(pugi::xml_node node, const CShape& shape, int64_t width, int64_t height, bool topLevel)
    {
        // The element name chosen earlier decides both which attribute carries the caption and
        // which branch follows.
        node.append_attribute(LocalNameIs(node, "textart") ? "text" : "caption") = shape.caption.c_str();
        if (LocalNameIs(node, "textart")) {
            // The letters' colour is the fill's, their face and weight the art's own.
            const CCharShape& letters = m_model.GetCharShape(shape.captionShape);
            pugi::xml_node brush = node.append_child("hc:fillBrush").append_child("hc:winBrush");
            brush.append_attribute("faceColor") = HwpxColor(letters.color).c_str();
            brush.append_attribute("hatchColor") = "#000000";
            brush.append_attribute("alpha") = "0";
            pugi::xml_node properties = node.append_child("hp:textartPr");
            // The font name comes from the caption's char shape, and the style value depends only
            // on its bold flag.
            properties.append_attribute("fontName") = letters.fontFamily.c_str();
            properties.append_attribute("fontStyle") = letters.bold ? "진하게" : "보통";
        } else {
            // Without a fill the button's back colour is white, written as #FFFFFF; the caption's
            // char shape number goes into charPrIDRef as it is.
            node.append_attribute("backColor") = HwpxColor(shape.fill.value_or(0xFFFFFF)).c_str();
            pugi::xml_node charPr = node.append_child("hp:formCharPr");
            charPr.append_attribute("charPrIDRef") = shape.captionShape;
        }
        // A top-level captioned shape gets no offset or size elements here, since its placement
        // writes hp:sz and hp:pos.
        if (!topLevel) {
            pugi::xml_node offset = node.append_child("hp:offset");
            offset.append_attribute("x") = static_cast<long long>(PointsToHwpUnits(shape.x));
            offset.append_attribute("y") = static_cast<long long>(PointsToHwpUnits(shape.y));
            WriteSize(node, "hp:orgSz", width, height);
            WriteSize(node, "hp:curSz", width, height);
        }
        if (topLevel)
            WriteHwpxPlacement(node, width, height, shape.placement);
    }

    static bool LocalNameIs(pugi::xml_node node, const char* name)
    {
        // pugixml gives the qualified name, so the prefix is part of the comparison; an element
        // named without the hp: prefix never matches.
        return std::string(node.name()) == std::string("hp:") + name;
    }

    const CDocumentModel& m_model;
    uint32_t& m_nextObjectId;
    CHwpxBinaryItems& m_binaryItems;
};

} // namespace

void WriteHwpxPlacement(pugi::xml_node object, int64_t width, int64_t height, const CObjectPlacement& placement)
{
    // textWrap is only replaced where the element already has one; an object without it gets none
    // added.
    if (pugi::xml_attribute wrap = object.attribute("textWrap"))
        wrap = WrapName(placement.wrap);
    // Width and height arrive in HWP units and are written as absolute sizes.
    pugi::xml_node size = object.append_child("hp:sz");
    size.append_attribute("width") = static_cast<long long>(width);
    size.append_attribute("widthRelTo") = "ABSOLUTE";
    size.append_attribute("height") = static_cast<long long>(height);
    size.append_attribute("heightRelTo") = "ABSOLUTE";
    size.append_attribute("protect") = "0";
    pugi::xml_node position = object.append_child("hp:pos");
    // An in-line object is treated as a character that flows with the text and may not overlap;
    // any other flow floats, with overlap allowed.
    const bool inLine = placement.flow == ObjectFlow::InLine;
    position.append_attribute("treatAsChar") = inLine ? "1" : "0";
    position.append_attribute("affectLSpacing") = "0";
    position.append_attribute("flowWithText") = inLine ? "1" : "0";
    position.append_attribute("allowOverlap") = inLine ? "0" : "1";
    position.append_attribute("holdAnchorAndSO") = "0";
    position.append_attribute("vertRelTo") = ReferenceName(placement.verticalFrom);
    position.append_attribute("horzRelTo") = ReferenceName(placement.horizontalFrom);
    position.append_attribute("vertAlign") = AlignName(placement.verticalAlign, false);
    position.append_attribute("horzAlign") = AlignName(placement.horizontalAlign, true);
    // Unlike width and height, the offsets are still in points and are converted here.
    position.append_attribute("vertOffset") = static_cast<long long>(PointsToHwpUnits(placement.y));
    position.append_attribute("horzOffset") = static_cast<long long>(PointsToHwpUnits(placement.x));
    pugi::xml_node margin = object.append_child("hp:outMargin");
    // All four outer margins are written as zero.
    for (const char* side : {"left", "right", "top", "bottom"})
        margin.append_attribute(side) = "0";
}

void WriteHwpxShape(pugi::xml_node run, const CShape& shape, const CDocumentModel& model, uint32_t& nextObjectId,
                    CHwpxBinaryItems& binaryItems)
{
    // A temporary writer serves the one call; only the id counter, passed by reference, outlives
    // it.
    CShapeWriter(model, nextObjectId, binaryItems).Write(run, shape, true);
}
