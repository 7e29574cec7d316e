// Shape component records: the component record itself (the object kind, its place in a
// group, its original and current size, the rendering matrices, and for drawing objects
// the outline and fill), followed by the kind's own record with the geometry in the
// object's original size.

#include "docengine/format/hwp5/Hwp5Shape.h"

#include "docengine/format/hwp5/Hwp5Color.h"
#include "docengine/format/hwp5/Hwp5SectionReader.h"
#include "docengine/format/hwp5/Hwp5Tags.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions, sizes and widths in these records are in units of which 100 make a point, so 720000
// units come out as 7200 points.
constexpr double kUnitsPerPoint = 100.0;
// The largest coordinate or side kept, in points (200 inches). Every converted value is clamped to
// plus or minus this, so a damaged record cannot produce an enormous shape.
constexpr double kMaxSide = 14400.0;
// Bounds the recursion through nested groups: a component deeper than this fails the whole shape
// instead of exhausting the stack.
constexpr int kMaxGroupDepth = 64;
// Each rendering matrix pair is skipped as 96 bytes, so this cap keeps the skip under about 98 KB
// however large the stored count is.
constexpr size_t kMaxMatrixPairs = 1024;
constexpr size_t kMaxPoints = 65536;
// A quarter arc is drawn as this many straight pieces, which gives 33 sampled points.
constexpr int kArcSteps = 32;

// The kind ids that the first word of a component record is compared against.
constexpr uint32_t kShapeLine = hwp5::MakeControlId('$', 'l', 'i', 'n');
constexpr uint32_t kShapeRectangle = hwp5::MakeControlId('$', 'r', 'e', 'c');
constexpr uint32_t kShapeEllipse = hwp5::MakeControlId('$', 'e', 'l', 'l');
constexpr uint32_t kShapeArc = hwp5::MakeControlId('$', 'a', 'r', 'c');
constexpr uint32_t kShapePolygon = hwp5::MakeControlId('$', 'p', 'o', 'l');
constexpr uint32_t kShapeCurve = hwp5::MakeControlId('$', 'c', 'u', 'r');

// Tags of the records holding each kind's own geometry. An ellipse reads no geometry record here,
// so it has no tag of its own.
constexpr uint16_t kTagLine = hwp5::kTagBegin + 62;
constexpr uint16_t kTagRectangle = hwp5::kTagBegin + 63;
constexpr uint16_t kTagArc = hwp5::kTagBegin + 65;
constexpr uint16_t kTagPolygon = hwp5::kTagBegin + 66;
constexpr uint16_t kTagCurve = hwp5::kTagBegin + 67;

// Only these six kinds carry an outline and a fill after the rendering matrices; every other kind
// returns before that data is read.
bool IsDrawingKind(uint32_t kind)
{
    return kind == kShapeLine || kind == kShapeRectangle || kind == kShapeEllipse || kind == kShapeArc ||
           kind == kShapePolygon || kind == kShapeCurve;
}

// Converts units to points and clamps the result: 2000000 units would be 20000 points and become
// 14400.
double ToPoints(double units)
{
    return std::clamp(units / kUnitsPerPoint, -kMaxSide, kMaxSide);
}

} // namespace

// Bit 0 set means the object is set like a character. Bits 3–4 pick the vertical reference and
// bits 8–9 the horizontal one; bits 5–7 and 10–12 are the alignments, and bits 21–23 the wrap. For
// example, 0x411 is inline, measured vertically from the paragraph and horizontally from the
// paper, and centred horizontally.
CObjectPlacement Hwp5Placement(uint32_t attributes, int32_t verticalOffset, int32_t horizontalOffset)
{
    CObjectPlacement placement;
    placement.flow = (attributes & 0x01) ? ObjectFlow::InLine : ObjectFlow::Floating;
    // Both tables have four entries, so any two-bit value indexes them. Vertical values 2 and 3
    // both mean the paragraph.
    static constexpr ObjectReference kVertical[] = {ObjectReference::Paper, ObjectReference::Page,
                                                    ObjectReference::Paragraph, ObjectReference::Paragraph};
    static constexpr ObjectReference kHorizontal[] = {ObjectReference::Paper, ObjectReference::Page,
                                                      ObjectReference::Column, ObjectReference::Paragraph};
    placement.verticalFrom = kVertical[(attributes >> 3) & 0x03];
    placement.horizontalFrom = kHorizontal[(attributes >> 8) & 0x03];
    // 1 centres; 2 and 4 align to the end; 0, 3 and 5–7 align to the start.
    auto align = [](uint32_t value) {
        return value == 1 ? ObjectAlign::Center : value == 2 || value == 4 ? ObjectAlign::End : ObjectAlign::Start;
    };
    placement.verticalAlign = align((attributes >> 5) & 0x07);
    placement.horizontalAlign = align((attributes >> 10) & 0x07);
    placement.y = ToPoints(verticalOffset);
    placement.x = ToPoints(horizontalOffset);
    // Only 3, 4 and 5 change the wrap; every other value, including 0–2, 6 and 7, wraps square.
    switch ((attributes >> 21) & 0x07) {
    case 3: placement.wrap = ObjectWrap::TopAndBottom; break;
    case 4: placement.wrap = ObjectWrap::BehindText; break;
    case 5: placement.wrap = ObjectWrap::InFrontOfText; break;
    default: placement.wrap = ObjectWrap::Square; break;
    }
    return placement;
}

// Returns nothing rather than an error for a picture whose data cannot be loaded, and for an arc,
// polygon or curve without its geometry record. A group is read recursively, one level deeper per
// nesting.
Result<std::optional<CShape>> CHwp5SectionReader::ReadShapeComponent(size_t component, ShapeLevel level, int depth)
{
    if (depth > kMaxGroupDepth)
        return MakeError(ErrorKind::Invalid, m_records.Describe(component) + ": drawing objects are nested too deeply");
    CHwp5Cursor cursor = CursorOf(component);
    const uint32_t kind = cursor.U32();
    if (level == ShapeLevel::TopLevel)
        cursor.U32(); // the id comes twice on an object of its own
    const int32_t groupX = cursor.I32();
    const int32_t groupY = cursor.I32();
    cursor.Skip(2 + 2); // group level, version
    const uint32_t originalWidth = cursor.U32();
    const uint32_t originalHeight = cursor.U32();
    const uint32_t currentWidth = cursor.U32();
    const uint32_t currentHeight = cursor.U32();
    cursor.Skip(4 + 2 + 4 + 4); // flips, rotation angle and centre
    const uint16_t matrixPairs = cursor.U16();
    if (matrixPairs > kMaxMatrixPairs)
        return MakeError(ErrorKind::Invalid, m_records.Describe(component) + ": too many rendering matrices");
    // Skips a fixed 48 bytes and then 96 bytes per pair; two pairs skip 240 bytes. Any read or
    // skip that failed so far is returned as an error before a shape is built.
    cursor.Skip(48 + size_t(matrixPairs) * 96);
    if (auto status = cursor.Status(); !status)
        return status.GetError();

    CShape shape;
    // The shape takes the current size; the group offsets become its position within the parent.
    shape.width = ToPoints(currentWidth);
    shape.height = ToPoints(currentHeight);
    shape.x = ToPoints(groupX);
    shape.y = ToPoints(groupY);
    // Geometry records give coordinates in the original size. The scale maps them to the current
    // size: with an original width of 2000 and a current width of 1000, x = 400 becomes 200 units,
    // which is 2 points. A zero original size keeps the scale at 1.
    const double scaleX = originalWidth > 0 ? double(currentWidth) / originalWidth : 1.0;
    const double scaleY = originalHeight > 0 ? double(currentHeight) / originalHeight : 1.0;
    auto point = [&](int32_t x, int32_t y) { return CShapePoint{ToPoints(x * scaleX), ToPoints(y * scaleY)}; };

    // Children are read as group members, so without the doubled id. A child that yields nothing
    // is dropped, but an error in any child fails the whole group.
    if (kind == hwp5::kShapeContainer) {
        shape.kind = ShapeKind::Group;
        for (size_t child : ChildrenWithTag(component, hwp5::kTagShapeComponent)) {
            auto read = ReadShapeComponent(child, ShapeLevel::InGroup, depth + 1);
            if (!read)
                return read.GetError();
            if (*read)
                shape.children.push_back(std::move(**read));
        }
        return std::optional<CShape>(std::move(shape));
    }
    // A fixed run of fields precedes the binary item number. Without a picture record, or when the
    // loader returns nothing, the shape is omitted.
    if (kind == hwp5::kShapePicture) {
        std::vector<size_t> pictures = ChildrenWithTag(component, hwp5::kTagShapePicture);
        if (pictures.empty())
            return std::optional<CShape>();
        CHwp5Cursor pictureCursor = CursorOf(pictures.front());
        pictureCursor.Skip(4 + 4 + 4 + 32 + 16 + 8 + 3);
        uint16_t binItem = pictureCursor.U16();
        if (auto status = pictureCursor.Status(); !status)
            return status.GetError();
        std::optional<CPicture> picture = m_context.loadPicture(binItem);
        if (!picture)
            return std::optional<CShape>();
        shape.kind = ShapeKind::Picture;
        shape.pictureBytes = picture->bytes;
        shape.pictureFormat = picture->format;
        return std::optional<CShape>(std::move(shape));
    }
    if (!IsDrawingKind(kind)) {
        // An OLE object shows its own picture when it holds one; it and others are a framed
        // box where they stand otherwise.
        shape.kind = ShapeKind::Rectangle;
        std::vector<size_t> oles = ChildrenWithTag(component, hwp5::kTagShapeOle);
        if (kind != hwp5::kShapeOle || oles.empty())
            return std::optional<CShape>(std::move(shape));
        CHwp5Cursor oleCursor = CursorOf(oles.front());
        oleCursor.Skip(4 + 4 + 4); // attributes, extent
        const uint16_t binItem = oleCursor.U16();
        if (auto status = oleCursor.Status(); !status)
            return status.GetError();
        if (std::optional<CPicture> picture = m_context.loadPicture(binItem)) {
            shape.kind = ShapeKind::Picture;
            shape.pictureBytes = picture->bytes;
            shape.pictureFormat = picture->format;
        }
        return std::optional<CShape>(std::move(shape));
    }

    // The outline and the fill follow the rendering matrices.
    const uint32_t lineColor = cursor.U32();
    const int32_t lineWidth = cursor.I32();
    const uint32_t lineAttributes = cursor.U32();
    cursor.U8(); // outline style
    // The fill kind is read only when four bytes remain, so a record that ends after the outline
    // has no fill. Bit 0 of the fill kind means a fill colour follows.
    const uint32_t fillKind = cursor.Remaining() >= 4 ? cursor.U32() : 0;
    if ((fillKind & 0x01) && cursor.Remaining() >= 4)
        shape.fill = ColorRefToRgb(cursor.U32());
    if (auto status = cursor.Status(); !status)
        return status.GetError();
    shape.line.color = ColorRefToRgb(lineColor);
    // The width is clamped to 0–100 points; for example, 50 units give 0.5 points.
    shape.line.width = std::clamp(lineWidth / kUnitsPerPoint, 0.0, 100.0);
    // The low six bits choose the style: 0 is none, 1 solid, 3 dotted, and every other value
    // dashed.
    switch (lineAttributes & 0x3F) {
    case 0: shape.line.style = ShapeLineStyle::None; break;
    case 1: shape.line.style = ShapeLineStyle::Solid; break;
    case 3: shape.line.style = ShapeLineStyle::Dot; break;
    default: shape.line.style = ShapeLineStyle::Dash; break;
    }

    // Only the first child with the tag is read; any later ones are ignored.
    auto recordOf = [&](uint16_t tag) -> std::optional<CHwp5Cursor> {
        std::vector<size_t> found = ChildrenWithTag(component, tag);
        if (found.empty())
            return std::nullopt;
        return CursorOf(found.front());
    };
    // Without a geometry record, a line runs from the corner to the opposite corner of its box.
    if (kind == kShapeLine) {
        shape.kind = ShapeKind::Line;
        if (auto geometry = recordOf(kTagLine)) {
            int32_t x1 = geometry->I32(), y1 = geometry->I32(), x2 = geometry->I32(), y2 = geometry->I32();
            if (auto status = geometry->Status(); !status)
                return status.GetError();
            shape.points = {point(x1, y1), point(x2, y2)};
        } else {
            shape.points = {{0, 0}, {shape.width, shape.height}};
        }
    } else if (kind == kShapeRectangle) {
        shape.kind = ShapeKind::Rectangle;
        if (auto geometry = recordOf(kTagRectangle)) {
            uint8_t ratio = geometry->U8();
            if (auto status = geometry->Status(); !status)
                return status.GetError();
            // The ratio is a percentage of the shorter side, capped at 50. On a 100 × 40 point
            // box, a ratio of 20 gives 8 points and a ratio of 80 gives 20 points.
            shape.cornerRadius = std::min(shape.width, shape.height) * std::min<int>(ratio, 50) / 100.0;
        }
    } else if (kind == kShapeEllipse) {
        shape.kind = ShapeKind::Ellipse;
    } else if (kind == kShapeArc) {
        // An arc record holds its type, then the centre and two axis end points. The points are
        // sampled as c + (a−c)·cos t + (b−c)·sin t for t from 0 to π/2, from a to b.
        shape.kind = ShapeKind::Polygon;
        auto geometry = recordOf(kTagArc);
        if (!geometry)
            return std::optional<CShape>();
        uint8_t type = geometry->U8();
        int32_t values[6];
        for (int32_t& value : values)
            value = geometry->I32();
        if (auto status = geometry->Status(); !status)
            return status.GetError();
        const CShapePoint c = point(values[0], values[1]), a = point(values[2], values[3]), b = point(values[4], values[5]);
        for (int s = 0; s <= kArcSteps; ++s) {
            double t = (M_PI / 2) * s / kArcSteps;
            shape.points.push_back({std::clamp(c.x + (a.x - c.x) * std::cos(t) + (b.x - c.x) * std::sin(t), -kMaxSide, kMaxSide),
                                    std::clamp(c.y + (a.y - c.y) * std::cos(t) + (b.y - c.y) * std::sin(t), -kMaxSide, kMaxSide)});
        }
        // Type 2 closes along the chord back to the first point. Every type other than 1 and 2
        // stays open and loses its fill.
        if (type == 1) // a pie closes through the centre
            shape.points.push_back(c);
        if (type == 1 || type == 2) {
            shape.points.push_back(shape.points.front());
            shape.closure = PathClosure::Closed;
        } else {
            shape.closure = PathClosure::Open;
            shape.fill.reset();
        }
    } else {
        // A polygon or a curve: a count and the points as x, y pairs (curves add their
        // segment kinds after them, drawn here as straight pieces).
        shape.kind = ShapeKind::Polygon;
        auto geometry = recordOf(kind == kShapePolygon ? kTagPolygon : kTagCurve);
        if (!geometry)
            return std::optional<CShape>();
        // The count takes two bytes in older files and four in newer ones: the one whose
        // points (and a curve's segment kinds) fill the record is taken.
        const size_t remaining = geometry->Remaining();
        // The probe is a copy, so trying a four-byte count does not move the cursor that reads the
        // points.
        CHwp5Cursor probe = *geometry;
        const size_t wide = probe.U32();
        // The four-byte count is taken when the bytes after the count and points number 0, 4,
        // count−1 or count+3. Three points in a 28-byte record leave 0 and qualify. With a
        // two-byte count, the probe also swallows part of the first x value, so the resulting
        // count is usually too large to fit.
        const bool fourBytes = !probe.Failed() && wide >= 1 && wide <= kMaxPoints && remaining >= 4 + wide * 8 &&
                               (remaining - 4 - wide * 8 == 0 || remaining - 4 - wide * 8 == 4 ||
                                remaining - 4 - wide * 8 == wide - 1 || remaining - 4 - wide * 8 == wide + 3);
        const size_t count = fourBytes ? geometry->U32() : geometry->U16();
        // A count beyond the cap, or more points than the remaining bytes hold at 8 bytes each, is
        // an error rather than a truncated shape.
        if (count > kMaxPoints || !geometry->Holds(count, 8))
            return MakeError(ErrorKind::Invalid, m_records.Describe(component) + ": more points than the record holds");
        for (size_t i = 0; i < count; ++i) {
            int32_t x = geometry->I32();
            int32_t y = geometry->I32();
            shape.points.push_back(point(x, y));
        }
        if (auto status = geometry->Status(); !status)
            return status.GetError();
        // A path counts as closed only when it has more than two points and its last point repeats
        // its first.
        shape.closure = shape.points.size() > 2 && shape.points.front() == shape.points.back() ? PathClosure::Closed
                                                                                                : PathClosure::Open;
    }
    return std::optional<CShape>(std::move(shape));
}
