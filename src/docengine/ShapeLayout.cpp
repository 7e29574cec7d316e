/*
 * Works out how pictures and drawing objects sit in the text and on the page. InlineObjectBox
 * gives a cell's box in its line. FloatingPlacement and PlaceFloatingObject place a floating
 * object against one of the anchor areas. AddShapeToFrame walks a drawing object into the page
 * frame: it flattens groups, pushes pictures and shapes, and shapes captions.
 */
#include "docengine/ShapeLayout.h"

#include "docengine/TextShaper.h"

#include <algorithm>

namespace {

// Deeper group nesting is dropped silently; this bounds the recursion of AddShape on deeply nested
// input.
constexpr int kMaxGroupDepth = 64;

// Center splits the free space, then shifts by the offset; End counts the offset inward from the
// far edge; any other alignment counts from the start. For start 0, extent 500, size 100 and
// offset 20: Center 220, End 380, otherwise 20.
double PlaceOnAxis(double start, double extent, double size, ObjectAlign align, double offset)
{
    switch (align) {
    case ObjectAlign::Center: return start + (extent - size) / 2 + offset;
    case ObjectAlign::End: return start + extent - size - offset;
    default: return start + offset;
    }
}

const CAnchorArea& AreaOf(const CAnchorAreas& areas, ObjectReference reference)
{
    switch (reference) {
    case ObjectReference::Paper: return areas.paper;
    case ObjectReference::Page: return areas.page;
    case ObjectReference::Column: return areas.column;
    default: return areas.paragraph;
    }
}

void AddShape(const CDocumentModel& model, const CShape& shape, double x, double y, FrameLayer layer, int depth,
              CPageFrame& frame)
{
    if (depth > kMaxGroupDepth)
        return;
    switch (shape.kind) {
    // A group draws nothing of its own. Each child is placed relative to the group's corner and
    // keeps the group's layer, and the early return skips any caption on the group itself.
    case ShapeKind::Group:
        for (const CShape& child : shape.children)
            AddShape(model, child, x + child.x, y + child.y, layer, depth + 1, frame);
        return;
    // A picture shape still goes on to the caption below.
    case ShapeKind::Picture:
        frame.pictures.push_back({x, y, shape.width, shape.height, shape.pictureBytes, shape.pictureFormat});
        break;
    default: {
        CFrameShape drawn;
        drawn.kind = shape.kind;
        drawn.x = x;
        drawn.y = y;
        drawn.width = shape.width;
        drawn.height = shape.height;
        drawn.line = shape.line;
        drawn.fill = shape.fill;
        drawn.cornerRadius = shape.cornerRadius;
        drawn.closure = shape.closure;
        drawn.layer = layer;
        for (const CShapePoint& point : shape.points)
            drawn.points.push_back({x + point.x, y + point.y});
        frame.shapes.push_back(std::move(drawn));
        break;
    }
    }
    if (!shape.caption.empty()) {
        CCharShape captionShape = model.GetCharShape(shape.captionShape);
        CShapedRun run = ShapeTextRun(shape.caption, captionShape);
        // Text art (a caption without frame or fill) is set to fill its box.
        const bool textArt = shape.line.style == ShapeLineStyle::None && !shape.fill;
        // Text art is shaped once at its own size, then scaled by the tighter of the two ratios
        // less 5%. A 200 × 50 box and a run 100 wide and 20 high at size 10 give factor 2 and size
        // 19.
        if (textArt && run.width > 0 && run.ascent + run.descent > 0) {
            const double factor = std::min(shape.width / run.width, shape.height / (run.ascent + run.descent));
            captionShape.size = std::clamp(captionShape.size * factor * 0.95, 1.0, 4096.0);
            run = ShapeTextRun(shape.caption, captionShape);
        }
        // The run is centred across the box but never starts left of it; the baseline puts the
        // run's ascent plus descent in the vertical middle of the box.
        double left = x + std::max((shape.width - run.width) / 2, 0.0);
        double baseline = y + (shape.height - run.ascent - run.descent) / 2 + run.ascent;
        frame.texts.push_back({run.layout, 0, left, baseline});
    }
}

} // namespace

std::optional<CInlineBox> InlineObjectBox(const CDocumentModel& model, const CCell& cell)
{
    const CObjectPlacement* placement = nullptr;
    CInlineBox box;
    if (cell.kind == InlineKind::Picture) {
        const auto* picture = std::get_if<CPicture>(model.FindObject(cell.value));
        // A picture cell whose object is missing or of another kind keeps a 10 × 10 box; a missing
        // shape takes no room.
        if (!picture)
            return CInlineBox{10, 10};
        placement = &picture->placement;
        box = {picture->width, picture->height};
    } else if (cell.kind == InlineKind::Shape) {
        const auto* shape = std::get_if<CShape>(model.FindObject(cell.value));
        if (!shape)
            return CInlineBox{};
        placement = &shape->placement;
        box = {shape->width, shape->height};
    } else {
        return std::nullopt;
    }
    // For example, a top-and-bottom object placed from its paragraph at y 30 with height 100 gives
    // a line box 0 wide and 130 high.
    if (placement->flow == ObjectFlow::Floating) {
        // An object placed from its paragraph that text goes above and below makes the
        // line it is anchored in reach below it, so that the text moves down past it.
        if (placement->wrap == ObjectWrap::TopAndBottom && placement->verticalFrom == ObjectReference::Paragraph)
            return CInlineBox{0, std::max(placement->y + box.height, 0.0)};
        // Any other floating object takes no room in its line.
        return CInlineBox{};
    }
    return box;
}

const CObjectPlacement* FloatingPlacement(const CDocumentModel& model, const CCell& cell)
{
    const CObjectPlacement* placement = nullptr;
    if (cell.kind == InlineKind::Picture) {
        if (const auto* picture = std::get_if<CPicture>(model.FindObject(cell.value)))
            placement = &picture->placement;
    } else if (cell.kind == InlineKind::Shape) {
        if (const auto* shape = std::get_if<CShape>(model.FindObject(cell.value)))
            placement = &shape->placement;
    }
    // A missing object, or one that stands in the line, gives null.
    return placement && placement->flow == ObjectFlow::Floating ? placement : nullptr;
}

CFramePoint PlaceFloatingObject(const CObjectPlacement& placement, const CAnchorAreas& areas, double width,
                                double height)
{
    const CAnchorArea& horizontal = AreaOf(areas, placement.horizontalFrom);
    const CAnchorArea& vertical = AreaOf(areas, placement.verticalFrom);
    return {PlaceOnAxis(horizontal.left, horizontal.width, width, placement.horizontalAlign, placement.x),
            PlaceOnAxis(vertical.top, vertical.height, height, placement.verticalAlign, placement.y)};
}

void AddShapeToFrame(const CDocumentModel& model, const CShape& shape, double x, double y, CPageFrame& frame)
{
    // The top shape's wrap alone chooses the layer for it and for all its group's children:
    // behind-text wrap draws below the text, any other wrap above.
    const FrameLayer layer =
        shape.placement.wrap == ObjectWrap::BehindText ? FrameLayer::BehindText : FrameLayer::AboveText;
    AddShape(model, shape, x, y, layer, 0, frame);
}
