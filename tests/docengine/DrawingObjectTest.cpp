// Drawing objects and pictures on the page: a floating object goes to its place on the page
// and takes no room in the flow; one in the line is a box of its size that the line makes
// room for; the page picture shows their fills and outlines.

#include "docengine/Document.h"
#include "docengine/PageFrame.h"

#include <cairo.h>
#include <pango/pango.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint32_t kShapeId = 5;

CShape Rectangle(ObjectFlow flow)
{
    CShape shape;
    shape.kind = ShapeKind::Rectangle;
    shape.width = 120;
    shape.height = 60;
    shape.fill = 0xFF0000;
    shape.line = CShapeLine{ShapeLineStyle::Solid, 2, 0x0000FF};
    shape.placement.flow = flow;
    shape.placement.horizontalFrom = ObjectReference::Paper;
    shape.placement.verticalFrom = ObjectReference::Paper;
    shape.placement.x = 300;
    shape.placement.y = 500;
    return shape;
}

// "ab", the object, "cd" in the first paragraph and "next" in a second one.
CDocument DocumentWith(const CDocumentObject& object, InlineKind kind)
{
    CDocumentModel model = MakeEmptyDocumentModel();
    model.objects[kShapeId] = object;
    model.nextObjectId = kShapeId + 1;
    model.paragraphs[0].cells = {{InlineKind::Text, 0, 'a'}, {InlineKind::Text, 0, 'b'}, {kind, 0, kShapeId},
                                 {InlineKind::Text, 0, 'c'}, {InlineKind::Text, 0, 'd'}};
    CParagraph next;
    for (char c : std::string("next"))
        next.cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(c)});
    model.paragraphs.push_back(next);
    auto document = CDocument::CreateFromModel(std::move(model));
    EXPECT_TRUE(document) << document.GetError().message;
    return std::move(document.Value());
}

CDocument PlainDocument()
{
    CDocumentModel model = MakeEmptyDocumentModel();
    for (char c : std::string("abcd"))
        model.paragraphs[0].cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(c)});
    CParagraph next;
    for (char c : std::string("next"))
        next.cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(c)});
    model.paragraphs.push_back(next);
    return std::move(CDocument::CreateFromModel(std::move(model)).Value());
}

double BaselineOf(const CPageFrame& frame, const std::string& text)
{
    for (const CFrameText& t : frame.texts)
        if (pango_layout_get_text(t.layout.get()) == text)
            return t.baseline;
    ADD_FAILURE() << "no text " << text;
    return 0;
}

// The colour of the page picture at (x, y) points, drawn at 72 dots per inch.
uint32_t PixelAt(const CPageFrame& frame, double x, double y)
{
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(frame.width), static_cast<int>(frame.height));
    cairo_t* cairo = cairo_create(surface);
    DrawPageFrame(cairo, frame);
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<int>(y) * stride)[static_cast<int>(x)] & 0xFFFFFF;
    cairo_surface_destroy(surface);
    return pixel;
}

} // namespace

TEST(DrawingObject, FloatingRectangleIsDrawnAtItsOffsetAndTakesNoRoom)
{
    CDocument plain = PlainDocument();
    auto plainFrame = plain.BuildPageFrame(0);
    ASSERT_TRUE(plainFrame);

    CDocument document = DocumentWith(Rectangle(ObjectFlow::Floating), InlineKind::Shape);
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->shapes.size(), 1u);
    const CFrameShape& drawn = frame->shapes[0];
    EXPECT_EQ(drawn.kind, ShapeKind::Rectangle);
    EXPECT_DOUBLE_EQ(drawn.x, 300);
    EXPECT_DOUBLE_EQ(drawn.y, 500);
    EXPECT_DOUBLE_EQ(drawn.width, 120);
    EXPECT_DOUBLE_EQ(drawn.height, 60);
    EXPECT_DOUBLE_EQ(BaselineOf(*frame, "next"), BaselineOf(*plainFrame, "next")) << "the object takes no room";

    EXPECT_EQ(PixelAt(*frame, 360, 530), 0xFF0000u) << "filled inside";
    EXPECT_EQ(PixelAt(*frame, 300, 530), 0x0000FFu) << "outlined at its edge";
    EXPECT_EQ(PixelAt(*frame, 290, 530), 0xFFFFFFu) << "nothing outside";
}

// Text goes above and below an object that wraps so and is placed from its paragraph: the
// text of its line and what follows move down past the object; placed from the paper, it
// still takes no room.
TEST(DrawingObject, TopAndBottomObjectFromItsParagraphPushesTheTextBelowIt)
{
    CDocument plain = PlainDocument();
    auto plainFrame = plain.BuildPageFrame(0);
    CShape shape = Rectangle(ObjectFlow::Floating);
    shape.placement.wrap = ObjectWrap::TopAndBottom;
    shape.placement.verticalFrom = ObjectReference::Paragraph;
    shape.placement.y = 10;
    CDocument document = DocumentWith(shape, InlineKind::Shape);
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame && plainFrame);
    ASSERT_EQ(frame->shapes.size(), 1u);
    const double objectBottom = frame->shapes[0].y + frame->shapes[0].height;
    EXPECT_GE(frame->texts.front().baseline, objectBottom - 0.01) << "the anchor's line stands below the object";
    EXPECT_GT(BaselineOf(*frame, "next"), objectBottom);

    shape.placement.verticalFrom = ObjectReference::Paper;
    CDocument fromPaper = DocumentWith(shape, InlineKind::Shape);
    auto paperFrame = fromPaper.BuildPageFrame(0);
    ASSERT_TRUE(paperFrame);
    EXPECT_DOUBLE_EQ(BaselineOf(*paperFrame, "next"), BaselineOf(*plainFrame, "next"));
}

// The same object in the line: the first line grows to hold it, the text after it moves
// right by its width, and it stands on the baseline.
TEST(DrawingObject, ObjectInTheLineIsABoxOnTheBaseline)
{
    CDocument plain = PlainDocument();
    auto plainFrame = plain.BuildPageFrame(0);
    CDocument document = DocumentWith(Rectangle(ObjectFlow::InLine), InlineKind::Shape);
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame && plainFrame);
    ASSERT_EQ(frame->shapes.size(), 1u);
    const double firstBaseline = frame->texts.front().baseline;
    EXPECT_NEAR(frame->shapes[0].y + frame->shapes[0].height, firstBaseline, 0.01);
    const double plainPitch = BaselineOf(*plainFrame, "next") - plainFrame->texts.front().baseline;
    EXPECT_GE(BaselineOf(*frame, "next") - BaselineOf(*plainFrame, "next"), 60 - plainPitch)
        << "the line made room for it";
    auto before = document.GetCaretBox({0, 2});
    auto after = document.GetCaretBox({0, 3});
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->x - before->x, 120, 0.5);
}

// A floating picture goes to its place as a shape does; a group draws its children at their
// places inside it, relative to the paragraph it is anchored in.
TEST(DrawingObject, FloatingPicturesAndGroupsGoToTheirPlaces)
{
    CPicture picture;
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    picture.format = "png";
    picture.width = 50;
    picture.height = 40;
    picture.placement = Rectangle(ObjectFlow::Floating).placement;
    picture.placement.horizontalAlign = ObjectAlign::End; // counted from the paper's right edge
    CDocument withPicture = DocumentWith(picture, InlineKind::Picture);
    auto frame = withPicture.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->pictures.size(), 1u);
    EXPECT_NEAR(frame->pictures[0].x, frame->width - 50 - 300, 0.01);
    EXPECT_NEAR(frame->pictures[0].y, 500, 0.01);

    CShape group;
    group.kind = ShapeKind::Group;
    group.width = 200;
    group.height = 100;
    group.placement.flow = ObjectFlow::Floating; // from the paragraph, by default
    group.placement.y = 30;
    CShape line;
    line.kind = ShapeKind::Line;
    line.x = 10;
    line.y = 20;
    line.width = 100;
    line.height = 50;
    line.points = {{0, 0}, {100, 50}};
    group.children = {line};
    CDocument withGroup = DocumentWith(group, InlineKind::Shape);
    auto groupFrame = withGroup.BuildPageFrame(0);
    ASSERT_TRUE(groupFrame);
    ASSERT_EQ(groupFrame->shapes.size(), 1u);
    const CPageGeometry geometry;
    const double bodyTop = geometry.marginTop + geometry.headerHeight;
    EXPECT_NEAR(groupFrame->shapes[0].points[0].x, geometry.marginLeft + 10, 0.01);
    EXPECT_NEAR(groupFrame->shapes[0].points[0].y, bodyTop + 30 + 20, 0.01);
    EXPECT_NEAR(groupFrame->shapes[0].points[1].x, geometry.marginLeft + 110, 0.01);
}
