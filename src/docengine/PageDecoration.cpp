/*
 * Draws a section's page border, its fill and its column divider lines into one page's frame.
 * AddPageDecoration adds the border first, then one divider per gap between columns. AddPageBorder
 * works out the border's rectangle, clamps it to the paper, puts the fill ahead of the fills
 * already in the frame, and hands each side to AddBorderLine with a unit vector pointing into the
 * box.
 */
#include "docengine/PageDecoration.h"

#include "docengine/DocumentLayout.h"

#include <algorithm>

namespace {

// One straight border line. A double line is drawn as two thin lines, each a third of its
// width, with a third between them, offset to the inside by `inward` (a unit vector).
void AddBorderLine(const CBorderSide& side, double x1, double y1, double x2, double y2, double inwardX,
                   double inwardY, CPageFrame& frame)
{
    if (side.style == BorderStyle::None || side.width <= 0)
        return;
    if (side.style == BorderStyle::Double) {
        // With width 3, thin is 1: the lines sit 1 either side of the given line, so their edges
        // are at ±0.5 and ±1.5, leaving a gap of 1 between them.
        const double thin = side.width / 3;
        for (double shift : {-thin, thin})
            frame.rules.push_back({x1 + inwardX * shift, y1 + inwardY * shift, x2 + inwardX * shift,
                                   y2 + inwardY * shift, thin, false, side.color});
        return;
    }
    // Dashed and dotted give the same broken rule.
    const bool broken = side.style == BorderStyle::Dashed || side.style == BorderStyle::Dotted;
    frame.rules.push_back({x1, y1, x2, y2, side.width, broken, side.color});
}

void AddPageBorder(const CPageBorder& border, const CPageGeometry& geometry, CPageFrame& frame)
{
    double left = border.offsets.left;
    double top = border.offsets.top;
    double right = geometry.width - border.offsets.right;
    double bottom = geometry.height - border.offsets.bottom;
    // Measured from the body, the offsets push the box outward from the margins instead of inward
    // from the paper's edges.
    if (border.base == PageBorderBase::Body) {
        left = geometry.marginLeft - border.offsets.left;
        top = CDocumentLayout::BodyTop(geometry) - border.offsets.top;
        right = geometry.width - geometry.marginRight + border.offsets.right;
        bottom = CDocumentLayout::BodyBottom(geometry) + border.offsets.bottom;
    }
    left = std::clamp(left, 0.0, geometry.width);
    // Right and bottom are clamped to at least left and top, so the box's width and height are
    // never negative.
    right = std::clamp(right, left, geometry.width);
    top = std::clamp(top, 0.0, geometry.height);
    bottom = std::clamp(bottom, top, geometry.height);
    if (border.fill)
        frame.fills.insert(frame.fills.begin(), CFrameFill{left, top, right - left, bottom - top, *border.fill});
    AddBorderLine(border.top, left, top, right, top, 0, 1, frame);
    AddBorderLine(border.bottom, left, bottom, right, bottom, 0, -1, frame);
    AddBorderLine(border.left, left, top, left, bottom, 1, 0, frame);
    AddBorderLine(border.right, right, top, right, bottom, -1, 0, frame);
}

} // namespace

void AddPageDecoration(const CSection& section, double contentBottom, CPageFrame& frame)
{
    const CPageGeometry& geometry = section.geometry;
    if (section.pageBorder)
        AddPageBorder(*section.pageBorder, geometry, frame);
    // A column count of zero or less counts as one column, so it draws no dividers.
    const int columns = std::clamp(geometry.columnCount, 1, 16);
    const double top = CDocumentLayout::BodyTop(geometry);
    // With no body lines, contentBottom is 0, which is at or above the body's top, so no dividers
    // are drawn.
    const double bottom = std::min(contentBottom, CDocumentLayout::BodyBottom(geometry));
    if (columns < 2 || bottom <= top)
        return;
    for (int column = 1; column < columns; ++column) {
        // The middle of the gap before the column: a column whose left edge is at 300 with a 20
        // gap gets its divider at 290.
        const double x = CDocumentLayout::ColumnLeft(geometry, column) - CDocumentLayout::ColumnGapBefore(geometry, column) / 2;
        AddBorderLine(geometry.columnLine, x, top, x, bottom, 1, 0, frame);
    }
}
