/*
 * Turns one drawing-object element of a section part into a model CShape, recursing into groups.
 * ReadHwpxShape builds a CShapeReader whose Read first takes the shared parts: placement, drawn
 * size, line and fill. It then branches on the element's local name to fill in points, a picture,
 * a caption or children, and turns the outline when the object is rotated. Sizes and points are
 * HWP units in the file and become points through HwpUnitsToPoints or Scaled. The reader keeps the
 * scale of the object being read in m_scaleX/m_scaleY, and text art and form controls may add or
 * look up char shapes in the shared context's model.
 */
#include "docengine/format/hwpx/HwpxShape.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxColor.h"
#include "docengine/format/hwpx/HwpxUnits.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

// Caps the recursion of Read through nested containers; deeper nesting is an error rather than
// unbounded stack use.
constexpr int kMaxGroupDepth = 64;
// Upper bound on points per polygon or curve, which caps the memory one object can claim.
constexpr size_t kMaxPoints = 65536;
// Points an arc or a curve piece is drawn with.
constexpr int kArcSteps = 32;
// Samples per curve piece in SmoothThrough: an open curve of 4 points gives 3 pieces × 12 + 1 = 37
// output points.
constexpr int kCurveSteps = 12;

// A size in HWP units, before conversion to points.
struct CSize {
    int64_t width = 0;
    int64_t height = 0;
};

// Both dimensions are limited to 0..kMaxHwpLength with 0 as the default, so a Result error means
// an out-of-range or unreadable value.
Result<CSize> ReadSize(pugi::xml_node node)
{
    auto width = ReadIntegerAttribute(node, "width", 0, kMaxHwpLength, 0);
    if (!width)
        return width.GetError();
    auto height = ReadIntegerAttribute(node, "height", 0, kMaxHwpLength, 0);
    if (!height)
        return height.GetError();
    return CSize{*width, *height};
}

// Coordinates stay in HWP units here; callers convert them with Scaled or HwpUnitsToPoints. The
// attribute names are parameters because curve segments use x1/y1 and x2/y2.
Result<CShapePoint> ReadPoint(pugi::xml_node node, const char* xName = "x", const char* yName = "y")
{
    auto x = ReadIntegerAttribute(node, xName, -kMaxHwpLength, kMaxHwpLength, 0);
    if (!x)
        return x.GetError();
    auto y = ReadIntegerAttribute(node, yName, -kMaxHwpLength, kMaxHwpLength, 0);
    if (!y)
        return y.GetError();
    return CShapePoint{static_cast<double>(*x), static_cast<double>(*y)};
}

// Any value not listed, including an empty one, falls back to Paragraph.
ObjectReference ReferenceOf(std::string_view value)
{
    if (value == "PAPER")
        return ObjectReference::Paper;
    if (value == "PAGE")
        return ObjectReference::Page;
    if (value == "COLUMN")
        return ObjectReference::Column;
    return ObjectReference::Paragraph;
}

// Both axes share this mapping, so RIGHT and BOTTOM both mean the far end; unknown values give
// Start.
ObjectAlign AlignOf(std::string_view value)
{
    if (value == "CENTER")
        return ObjectAlign::Center;
    if (value == "RIGHT" || value == "BOTTOM" || value == "OUTSIDE")
        return ObjectAlign::End;
    return ObjectAlign::Start;
}

// Unlisted values, including an empty attribute, give Square.
ObjectWrap WrapOf(std::string_view value)
{
    if (value == "TOP_AND_BOTTOM")
        return ObjectWrap::TopAndBottom;
    if (value == "BEHIND_TEXT")
        return ObjectWrap::BehindText;
    if (value == "IN_FRONT_OF_TEXT")
        return ObjectWrap::InFrontOfText;
    return ObjectWrap::Square;
}

// Without a lineShape child the default CShapeLine is returned unchanged. A missing colour or
// style NONE gives no line; other unlisted styles keep the default style.
Result<CShapeLine> ReadLine(pugi::xml_node object)
{
    CShapeLine line;
    pugi::xml_node node = ChildNamed(object, "lineShape");
    if (!node)
        return line;
    auto color = ReadColorAttribute(node, "color");
    if (!color)
        return color.GetError();
    // 33 is the default when the attribute is absent; the range check rejects negative widths.
    auto width = ReadIntegerAttribute(node, "width", 0, kMaxHwpLength, 33);
    if (!width)
        return width.GetError();
    std::string_view style = node.attribute("style").value();
    if (!*color || style == "NONE")
        line.style = ShapeLineStyle::None;
    else if (style == "DASH" || style == "DASH_DOT" || style == "DASH_DOT_DOT" || style == "LONG_DASH")
        line.style = ShapeLineStyle::Dash;
    else if (style == "DOT" || style == "CIRCLE")
        line.style = ShapeLineStyle::Dot;
    line.color = color->value_or(0);
    line.width = HwpUnitsToPoints(*width);
    return line;
}

// A plain brush's face colour; a gradation as the mean of its colours.
Result<std::optional<uint32_t>> ReadFill(pugi::xml_node object)
{
    // A winBrush wins over a gradation. Without either, the gradation loop sees no children and
    // the result is an empty optional.
    pugi::xml_node brush = ChildNamed(object, "fillBrush");
    if (pugi::xml_node plain = ChildNamed(brush, "winBrush"))
        return ReadColorAttribute(plain, "faceColor");
    pugi::xml_node gradation = ChildNamed(brush, "gradation");
    uint32_t sum[3] = {0, 0, 0};
    uint32_t count = 0;
    // Each channel is averaged separately: colours 0x102030 and 0x304050 give sums 0x40, 0x60,
    // 0x80, which divided by 2 give 0x203040. Colour entries without a value are left out of the
    // count.
    for (pugi::xml_node color : gradation.children()) {
        if (LocalName(color) != "color")
            continue;
        auto value = ReadColorAttribute(color, "value");
        if (!value)
            return value.GetError();
        if (!*value)
            continue;
        sum[0] += (**value >> 16) & 0xFF;
        sum[1] += (**value >> 8) & 0xFF;
        sum[2] += **value & 0xFF;
        ++count;
    }
    if (count == 0)
        return std::optional<uint32_t>();
    return std::optional<uint32_t>(((sum[0] / count) << 16) | ((sum[1] / count) << 8) | (sum[2] / count));
}

// A Catmull-Rom curve through the points, as the word processor smooths a drawn curve.
std::vector<CShapePoint> SmoothThrough(const std::vector<CShapePoint>& points, PathClosure closure)
{
    // Fewer than 3 points cannot be smoothed and are returned as they are.
    if (points.size() < 3)
        return points;
    const size_t n = points.size();
    // Closed paths wrap indexes (n = 4, i = -1 gives ((-1 % 4) + 4) % 4 = 3); open paths repeat
    // the end points by clamping, so the first and last pieces still have four control points.
    auto at = [&](long i) {
        if (closure == PathClosure::Closed)
            return points[static_cast<size_t>((i % long(n) + long(n)) % long(n))];
        return points[static_cast<size_t>(std::clamp(i, 0L, long(n) - 1))];
    };
    std::vector<CShapePoint> out;
    // A closed path has a piece from the last point back to the first, so it has one more piece
    // than an open one.
    const long pieces = closure == PathClosure::Closed ? long(n) : long(n) - 1;
    for (long i = 0; i < pieces; ++i) {
        CShapePoint p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // t runs from 0 up to but not including 1, so each piece begins at p1 and its end is the
        // next piece's start; only the final end point is appended after the loop.
        for (int s = 0; s < kCurveSteps; ++s) {
            double t = double(s) / kCurveSteps, t2 = t * t, t3 = t2 * t;
            auto blend = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    // For a closed path this repeats the first point, giving 4 × 12 + 1 = 49 points for 4 inputs.
    out.push_back(closure == PathClosure::Closed ? points.front() : points.back());
    return out;
}

// The product of the horizontal and vertical scales of an object's scale matrices.
std::pair<double, double> RenderingScale(pugi::xml_node object)
{
    // The scales of all matrices multiply: e1 values 0.5 and 2 give x = 1. Each factor and the
    // product are clamped to 0.001..1000; a non-finite value counts as 1.
    double x = 1, y = 1;
    for (pugi::xml_node matrix : ChildNamed(object, "renderingInfo").children()) {
        if (LocalName(matrix) != "scaMatrix")
            continue;
        const double ex = matrix.attribute("e1").as_double(1.0), ey = matrix.attribute("e5").as_double(1.0);
        x *= std::isfinite(ex) ? std::clamp(std::abs(ex), 0.001, 1000.0) : 1.0;
        y *= std::isfinite(ey) ? std::clamp(std::abs(ey), 0.001, 1000.0) : 1.0;
    }
    return {std::clamp(x, 0.001, 1000.0), std::clamp(y, 0.001, 1000.0)};
}

// These names take the ReadFormControl branch and are never turned.
bool IsFormControl(std::string_view name)
{
    return name == "btn" || name == "checkBtn" || name == "radioBtn" || name == "comboBox" || name == "edit" ||
           name == "listBox" || name == "scrollBar";
}

// Reads one object and, through Read, its children. m_scaleX/m_scaleY belong to the object
// currently being read and are overwritten by each nested Read, so an object's points are all read
// in its own call before any child is visited.
class CShapeReader {
public:
    CShapeReader(CHwpxReadContext& context, uint16_t captionShape) : m_context(context), m_captionShape(captionShape) {}

    Result<CShape> Read(pugi::xml_node node, int depth)
    {
        if (depth > kMaxGroupDepth)
            return MakeXmlError(node, "drawing objects are nested too deeply");
        std::string_view name = LocalName(node);
        CShape shape;
        auto placement = ReadHwpxPlacement(node);
        if (!placement)
            return placement.GetError();
        shape.placement = *placement;
        // The drawn size: hp:sz at the top, the current size in a group (the original one
        // when the current is not given). Points count in the original size.
        auto original = ReadSize(ChildNamed(node, "orgSz"));
        auto current = ReadSize(ChildNamed(node, "curSz"));
        auto outer = ReadSize(ChildNamed(node, "sz"));
        for (auto* read : {&original, &current, &outer})
            if (!*read)
                return read->GetError();
        // A rotated object's hp:sz is the box around it turned; its own size is the current
        // (or original) one, and its outline is turned below.
        auto angle = ReadIntegerAttribute(ChildNamed(node, "rotationInfo"), "angle", -3600, 3600, 0);
        if (!angle)
            return angle.GetError();
        // An angle that is a whole multiple of 360, e.g. 360 or -720, is no turn; groups,
        // pictures, video and form controls keep their box unturned.
        const bool turned = *angle % 360 != 0 && name != "container" && name != "pic" && name != "video" &&
                            !IsFormControl(name);
        // At the top level an unturned object uses hp:sz. In a group, or when turned, the current
        // size is used, falling back to the original size when the current one has a zero side.
        CSize size = depth == 0 && outer->width > 0 && !turned ? *outer : *current;
        if (turned && (size.width == 0 || size.height == 0))
            size = *original;
        // Only when both sides are still zero is the original size scaled by the group's rendering
        // matrices, and the result is capped at kMaxHwpLength.
        if (size.width == 0 && size.height == 0) {
            // A child of a group is drawn at its original size times the scales its
            // rendering matrices give (one per group level).
            const auto [scaleX, scaleY] = depth > 0 ? RenderingScale(node) : std::pair<double, double>{1.0, 1.0};
            size = {std::min<int64_t>(std::llround(double(original->width) * scaleX), kMaxHwpLength),
                    std::min<int64_t>(std::llround(double(original->height) * scaleY), kMaxHwpLength)};
        }
        // The last fallback is hp:sz, even for a child.
        if (size.width == 0 && size.height == 0)
            size = *outer;
        shape.width = HwpUnitsToPoints(size.width);
        shape.height = HwpUnitsToPoints(size.height);
        // Ratio of drawn to original size, used by Scaled: original width 1000, drawn width 500
        // gives 0.5, so a point at x = 200 is placed at 100 units. A zero original size means no
        // scaling.
        m_scaleX = original->width > 0 ? double(size.width) / double(original->width) : 1.0;
        m_scaleY = original->height > 0 ? double(size.height) / double(original->height) : 1.0;
        // Only group children take their position from hp:offset; top-level objects are placed by
        // their placement.
        if (depth > 0) {
            auto offset = ReadPoint(ChildNamed(node, "offset"));
            if (!offset)
                return offset.GetError();
            shape.x = HwpUnitsToPoints(static_cast<int64_t>(offset->x));
            shape.y = HwpUnitsToPoints(static_cast<int64_t>(offset->y));
        }
        auto line = ReadLine(node);
        if (!line)
            return line.GetError();
        shape.line = *line;
        auto fill = ReadFill(node);
        if (!fill)
            return fill.GetError();
        shape.fill = *fill;

        if (name == "rect") {
            shape.kind = ShapeKind::Rectangle;
            auto ratio = ReadIntegerAttribute(node, "ratio", 0, 100, 0);
            if (!ratio)
                return ratio.GetError();
            // ratio is a percentage of the shorter side: 40 × 20 points at ratio 50 gives a radius
            // of 10.
            shape.cornerRadius = std::min(shape.width, shape.height) * double(*ratio) / 100.0;
        } else if (name == "ellipse") {
            shape.kind = ShapeKind::Ellipse;
        } else if (name == "line" || name == "connectLine") {
            shape.kind = ShapeKind::Line;
            for (const char* end : {"startPt", "endPt"}) {
                auto point = ReadPoint(ChildNamed(node, end));
                if (!point)
                    return point.GetError();
                shape.points.push_back(Scaled(*point));
            }
        } else if (name == "polygon") {
            if (auto read = ReadPolygon(node, shape); !read)
                return read.GetError();
        } else if (name == "curve") {
            if (auto read = ReadCurve(node, shape); !read)
                return read.GetError();
        } else if (name == "arc") {
            if (auto read = ReadArc(node, shape); !read)
                return read.GetError();
        } else if (name == "container") {
            shape.kind = ShapeKind::Group;
            for (pugi::xml_node child : node.children()) {
                // Non-element nodes and unknown elements inside a group are skipped rather than
                // failing the group.
                if (child.type() != pugi::node_element || !IsHwpxShapeElement(LocalName(child)))
                    continue;
                auto read = Read(child, depth + 1);
                if (!read)
                    return read.GetError();
                shape.children.push_back(std::move(*read));
            }
        } else if (name == "pic" || name == "video") {
            // A picture names its item on a nested img element, a video on itself under another
            // attribute.
            pugi::xml_node image = name == "pic" ? DescendantNamed(node, "img") : node;
            std::string itemId = image.attribute(name == "pic" ? "binaryItemIDRef" : "imageIDRef").value();
            if (auto read = ReadPicture(node, itemId, shape); !read)
                return read.GetError();
        } else if (name == "textart") {
            shape.kind = ShapeKind::Rectangle;
            shape.line.style = ShapeLineStyle::None;
            // The fill becomes the caption's colour in TextArtCharShape and is dropped afterwards,
            // so the box itself is neither filled nor framed.
            shape.caption = TextArtCaption(node.attribute("text").value());
            shape.captionShape = TextArtCharShape(node, shape.fill);
            shape.fill.reset();
        } else if (IsFormControl(name)) {
            if (auto read = ReadFormControl(node, shape); !read)
                return read.GetError();
        } else {
            // An OLE object and whatever else: a framed box where it stands.
            shape.kind = ShapeKind::Rectangle;
            // Restores a default line when the file gave none, so the placeholder box still shows.
            if (shape.line.style == ShapeLineStyle::None)
                shape.line = CShapeLine{};
        }
        if (turned) {
            // Turning happens after the kind branch because it may turn a rectangle or ellipse
            // into a polygon and needs the final points.
            Turn(shape, *angle);
            // A turned object's own offset moves it from its place.
            if (depth == 0) {
                auto offset = ReadPoint(ChildNamed(node, "offset"));
                if (!offset)
                    return offset.GetError();
                shape.placement.x = ClampLength(shape.placement.x + HwpUnitsToPoints(static_cast<int64_t>(offset->x)));
                shape.placement.y = ClampLength(shape.placement.y + HwpUnitsToPoints(static_cast<int64_t>(offset->y)));
            }
        }
        return shape;
    }

private:
    // Turns the outline clockwise by the angle around the middle of the box, as a polygon,
    // and makes the box the one around the turned outline.
    static void Turn(CShape& shape, int64_t degrees)
    {
        // Only a captionless rectangle becomes a polygon; a captioned one keeps its kind and,
        // having no points, is returned untouched below.
        if (shape.kind == ShapeKind::Rectangle && shape.caption.empty()) {
            shape.points = {{0, 0}, {shape.width, 0}, {shape.width, shape.height}, {0, shape.height}, {0, 0}};
            shape.kind = ShapeKind::Polygon;
            shape.closure = PathClosure::Closed;
        } else if (shape.kind == ShapeKind::Ellipse) {
            // An ellipse becomes 65 points, the last equal to the first, so the path closes.
            constexpr int kSteps = 64;
            for (int s = 0; s <= kSteps; ++s) {
                const double t = 2 * M_PI * s / kSteps;
                shape.points.push_back({shape.width / 2 * (1 + std::cos(t)), shape.height / 2 * (1 + std::sin(t))});
            }
            shape.kind = ShapeKind::Polygon;
            shape.closure = PathClosure::Closed;
        }
        // Kinds without points, such as a plain picture, keep their unturned box.
        if (shape.points.empty())
            return;
        const double radians = static_cast<double>(degrees) * M_PI / 180.0;
        const double c = std::cos(radians), s = std::sin(radians);
        const double cx = shape.width / 2, cy = shape.height / 2;
        double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
        // Example: a 100 × 50 box turned 90° around (50, 25) sends (0, 0) to (75, -25) and (100,
        // 0) to (75, 75). The corners span x 25..75 and y -25..75, so the box becomes 50 × 100.
        for (CShapePoint& point : shape.points) {
            const double dx = point.x - cx, dy = point.y - cy;
            point = {cx + dx * c - dy * s, cy + dx * s + dy * c};
            left = std::min(left, point.x);
            top = std::min(top, point.y);
            right = std::max(right, point.x);
            bottom = std::max(bottom, point.y);
        }
        // Shifts the outline so its top-left corner is the origin of the new box.
        for (CShapePoint& point : shape.points)
            point = {ClampLength(point.x - left), ClampLength(point.y - top)};
        shape.width = std::clamp(right - left, 0.0, HwpUnitsToPoints(kMaxHwpLength));
        shape.height = std::clamp(bottom - top, 0.0, HwpUnitsToPoints(kMaxHwpLength));
    }

    // A point in the drawn size, kept within what a page can hold.
    CShapePoint Scaled(CShapePoint point) const
    {
        // Converts a file point to points in the drawn size using the current object's scales,
        // then clamps it.
        return {ClampLength(point.x * m_scaleX / kHwpUnitsPerPoint), ClampLength(point.y * m_scaleY / kHwpUnitsPerPoint)};
    }

    static double ClampLength(double points)
    {
        const double limit = HwpUnitsToPoints(kMaxHwpLength);
        // NaN or infinity becomes 0; any other value is limited to ±kMaxHwpLength in points.
        return std::isfinite(points) ? std::clamp(points, -limit, limit) : 0.0;
    }

    Result<void> ReadPoints(pugi::xml_node node, const char* element, std::vector<CShapePoint>& points)
    {
        for (pugi::xml_node child : node.children()) {
            if (LocalName(child) != element)
                continue;
            // The check comes before the push, so the 65537th matching child is the one that
            // fails.
            if (points.size() == kMaxPoints)
                return MakeXmlError(child, "a drawing object has too many points");
            auto point = ReadPoint(child);
            if (!point)
                return point.GetError();
            points.push_back(Scaled(*point));
        }
        return Ok();
    }

    Result<void> ReadPolygon(pugi::xml_node node, CShape& shape)
    {
        shape.kind = ShapeKind::Polygon;
        if (auto read = ReadPoints(node, "pt", shape.points); !read)
            return read;
        // A closed polygon needs more than two points and equal first and last points; its points
        // are kept as given, end repeat included.
        shape.closure = shape.points.size() > 2 && shape.points.front() == shape.points.back() ? PathClosure::Closed
                                                                                                : PathClosure::Open;
        return Ok();
    }

    // Segments from point to point; curved ones are smoothed through their end points.
    Result<void> ReadCurve(pugi::xml_node node, CShape& shape)
    {
        shape.kind = ShapeKind::Polygon;
        std::vector<CShapePoint> points;
        bool curved = false;
        for (pugi::xml_node segment : node.children()) {
            if (LocalName(segment) != "seg")
                continue;
            // The check is made per segment, before its points are added.
            if (points.size() >= kMaxPoints)
                return MakeXmlError(segment, "a curve has too many segments");
            auto from = ReadPoint(segment, "x1", "y1");
            if (!from)
                return from.GetError();
            auto to = ReadPoint(segment, "x2", "y2");
            if (!to)
                return to.GetError();
            // Only the first segment adds its start; each later one is taken to start where the
            // previous one ended, and adds only its end.
            if (points.empty())
                points.push_back(Scaled(*from));
            points.push_back(Scaled(*to));
            // One CURVE segment is enough to smooth the whole path.
            curved = curved || std::string_view(segment.attribute("type").value()) == "CURVE";
        }
        shape.closure = points.size() > 2 && points.front() == points.back() ? PathClosure::Closed : PathClosure::Open;
        // The repeated closing point is removed because SmoothThrough wraps closed paths itself
        // and appends the first point again at the end; unsmoothed closed curves therefore stay
        // without the repeat.
        if (shape.closure == PathClosure::Closed)
            points.pop_back();
        shape.points = curved ? SmoothThrough(points, shape.closure) : points;
        // Points were already clamped by Scaled, but smoothing can overshoot them, so they are
        // clamped again.
        for (CShapePoint& point : shape.points)
            point = {ClampLength(point.x), ClampLength(point.y)};
        return Ok();
    }

    // A quarter of the ellipse through both axis ends around the centre: an open arc, a
    // pie closed through the centre, or a chord.
    Result<void> ReadArc(pugi::xml_node node, CShape& shape)
    {
        shape.kind = ShapeKind::Polygon;
        auto center = ReadPoint(ChildNamed(node, "center"));
        auto first = ReadPoint(ChildNamed(node, "ax1"));
        auto second = ReadPoint(ChildNamed(node, "ax2"));
        for (auto* read : {&center, &first, &second})
            if (!*read)
                return read->GetError();
        // All three points are scaled before the sampling, so the arc follows the drawn size.
        const CShapePoint c = Scaled(*center), a = Scaled(*first), b = Scaled(*second);
        // t goes from 0 to π/2 in 32 steps, so the 33 points run from ax1 (t = 0) to ax2 (t =
        // π/2).
        for (int s = 0; s <= kArcSteps; ++s) {
            double t = (M_PI / 2) * s / kArcSteps;
            shape.points.push_back({ClampLength(c.x + (a.x - c.x) * std::cos(t) + (b.x - c.x) * std::sin(t)),
                                    ClampLength(c.y + (a.y - c.y) * std::cos(t) + (b.y - c.y) * std::sin(t))});
        }
        std::string_view type = node.attribute("type").value();
        // A pie adds the centre and then the first point again: 35 points in all.
        if (type == "PIE")
            shape.points.push_back(c);
        if (type == "PIE" || type == "CHORD") {
            shape.points.push_back(shape.points.front());
            shape.closure = PathClosure::Closed;
        } else {
            shape.closure = PathClosure::Open;
            // Only closed arcs may be filled.
            shape.fill.reset();
        }
        return Ok();
    }

    Result<void> ReadPicture(pugi::xml_node node, const std::string& itemId, CShape& shape)
    {
        shape.kind = ShapeKind::Rectangle;
        // An empty item id skips the lookup and yields an empty entry; a failed lookup also ends
        // with no format, not an error.
        auto entry = itemId.empty() ? Result<std::string>(std::string()) : m_context.package.FindBinaryItem(itemId);
        std::string format;
        if (entry && !entry->empty()) {
            size_t dot = entry->rfind('.');
            // The extension after the last dot is lower-cased, so an entry ending in .PNG is
            // looked up as "png"; an entry without a dot gives an empty extension.
            std::string extension = dot == std::string::npos ? std::string() : entry->substr(dot + 1);
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            format = PictureFormatOfExtension(extension);
        }
        // An unknown format or a box with no area leaves the rectangle as a frame and records the
        // skipped kind; reading still succeeds.
        if (format.empty() || shape.width <= 0 || shape.height <= 0) {
            m_context.skipped.insert("picture that cannot be shown (drawn as a frame)");
            return Ok();
        }
        // The read is capped at kMaxHwpxBinaryItemSize; on failure the entry name is put in front
        // of the message.
        auto bytes = m_context.package.ReadEntry(*entry, kMaxHwpxBinaryItemSize);
        if (!bytes)
            return MakeError(bytes.GetError().kind, *entry + ": " + bytes.GetError().message);
        (void)node;
        shape.kind = ShapeKind::Picture;
        shape.pictureFormat = format;
        // The bytes are held by a shared pointer to const, so copies of the shape share one
        // buffer.
        shape.pictureBytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
        return Ok();
    }

    // A form control: a box in its background colour with its caption or text.
    Result<void> ReadFormControl(pugi::xml_node node, CShape& shape)
    {
        shape.kind = ShapeKind::Rectangle;
        auto back = ReadColorAttribute(node, "backColor");
        if (!back)
            return back.GetError();
        // An absent backColor gives an empty fill.
        shape.fill = *back;
        shape.line = CShapeLine{ShapeLineStyle::Solid, 0.5, 0x808080};
        std::string caption = node.attribute("caption").value();
        // The caption attribute wins; the text child is used only when it is empty.
        if (caption.empty())
            caption = ChildNamed(node, "text").text().get();
        shape.caption = TextArtCaption(caption);
        shape.captionShape = m_captionShape;
        pugi::xml_node charPr = ChildNamed(node, "formCharPr");
        // The caption's char shape is replaced only when the file names one that the context's
        // index maps; otherwise the caller's captionShape is kept.
        if (charPr.attribute("charPrIDRef")) {
            auto id = ReadIntegerAttribute(charPr, "charPrIDRef", 0, UINT32_MAX, 0);
            if (!id)
                return id.GetError();
            auto found = m_context.charShapeIndex.find(static_cast<uint32_t>(*id));
            if (found != m_context.charShapeIndex.end())
                shape.captionShape = found->second;
        }
        return Ok();
    }

    // Text art is drawn in its face, bold when its style says so, in the colour of its fill.
    uint16_t TextArtCharShape(pugi::xml_node node, std::optional<uint32_t> fill)
    {
        CDocumentModel& model = m_context.model;
        // Starts from the caller's caption shape, so unset properties are inherited.
        CCharShape shape = model.GetCharShape(m_captionShape);
        pugi::xml_node properties = ChildNamed(node, "textartPr");
        if (std::string face = properties.attribute("fontName").value(); !face.empty())
            shape.fontFamily = face;
        // bold is set only when fontStyle contains that marker and cleared otherwise.
        shape.bold = std::string_view(properties.attribute("fontStyle").value()).find("진하게") != std::string_view::npos;
        // With no fill the colour of the base shape is kept.
        shape.color = fill.value_or(shape.color);
        // An identical existing char shape is reused instead of appending a copy; the search is
        // linear in the table size.
        for (size_t i = 0; i < model.charShapes.size(); ++i)
            if (model.charShapes[i] == shape)
                return static_cast<uint16_t>(i);
        // The index has to fit in uint16_t; when the table is full the caller's caption shape is
        // used instead.
        if (model.charShapes.size() >= 0xFFFF)
            return m_captionShape;
        model.charShapes.push_back(shape);
        return static_cast<uint16_t>(model.charShapes.size() - 1);
    }

    // One line of text: line ends (written as the control pictures U+240D U+240A or as
    // control characters) become spaces.
    static std::string TextArtCaption(const std::string& text)
    {
        std::string caption;
        // Example: "A", U+240D, U+240A, "B" becomes "A B". U+240D is dropped, while U+240A and
        // each control character become one space each.
        for (char32_t code : DecodeUtf8(text)) {
            if (code == 0x240D)
                continue;
            AppendUtf8(caption, code == 0x240A || code < 0x20 ? U' ' : code);
        }
        return caption;
    }

    // Shared with the section reader: package, header, char shape index, model and the skipped
    // set.
    CHwpxReadContext& m_context;
    uint16_t m_captionShape;
    double m_scaleX = 1;
    double m_scaleY = 1;
};

} // namespace

// Used for container children here and by the caller to decide which elements to pass to
// ReadHwpxShape; "ole" is accepted and read as a framed box.
bool IsHwpxShapeElement(std::string_view name)
{
    return name == "rect" || name == "ellipse" || name == "arc" || name == "polygon" || name == "curve" ||
           name == "line" || name == "connectLine" || name == "container" || name == "textart" || name == "ole" ||
           name == "video" || name == "pic" || IsFormControl(name);
}

// Without a pos child the default placement is returned, including its default wrap, since
// textWrap is not read then.
Result<CObjectPlacement> ReadHwpxPlacement(pugi::xml_node object)
{
    CObjectPlacement placement;
    pugi::xml_node pos = ChildNamed(object, "pos");
    if (!pos)
        return placement;
    // Only "0" means floating; a missing or other value is taken as in line.
    placement.flow = std::string_view(pos.attribute("treatAsChar").value()) == "0" ? ObjectFlow::Floating
                                                                                   : ObjectFlow::InLine;
    placement.horizontalFrom = ReferenceOf(pos.attribute("horzRelTo").value());
    placement.verticalFrom = ReferenceOf(pos.attribute("vertRelTo").value());
    placement.horizontalAlign = AlignOf(pos.attribute("horzAlign").value());
    placement.verticalAlign = AlignOf(pos.attribute("vertAlign").value());
    // The range accepts the full unsigned value the file may hold; signedOffset then reinterprets
    // it.
    auto x = ReadIntegerAttribute(pos, "horzOffset", -kMaxHwpLength, UINT32_MAX, 0);
    if (!x)
        return x.GetError();
    auto y = ReadIntegerAttribute(pos, "vertOffset", -kMaxHwpLength, UINT32_MAX, 0);
    if (!y)
        return y.GetError();
    // Offsets are unsigned in the file; one past half the range is a negative one.
    auto signedOffset = [](int64_t value) {
        // 4294967196, which is 2^32 − 100, becomes −100; the result is limited to ±kMaxHwpLength.
        int64_t v = value > INT32_MAX ? value - (int64_t(1) << 32) : value;
        return HwpUnitsToPoints(std::clamp<int64_t>(v, -kMaxHwpLength, kMaxHwpLength));
    };
    placement.x = signedOffset(*x);
    placement.y = signedOffset(*y);
    placement.wrap = WrapOf(object.attribute("textWrap").value());
    return placement;
}

// Each call builds a new reader at depth 0, so no scale state carries over from one object to the
// next.
Result<CShape> ReadHwpxShape(pugi::xml_node node, CHwpxReadContext& context, uint16_t captionShape)
{
    return CShapeReader(context, captionShape).Read(node, 0);
}
