// Equations on the line and char features on the page: an equation stands as one box of its
// set size that the caret steps over and that editing, undo and copying carry; underline,
// strikeout, scripts, width ratio and letter spacing change what the page shows.

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "docengine/equation/EquationLayout.h"

#include "TestSupport.h"

#include <cairo.h>
#include <pango/pango.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

constexpr uint32_t kEquationId = 7;

// "a", the equation, "b" in one paragraph of the default shape.
CDocument DocumentWithEquation(const std::string& script, double size = 10)
{
    CDocumentModel model = MakeEmptyDocumentModel();
    model.objects[kEquationId] = CEquation{script, size, 0x000000, 0, 0};
    model.nextObjectId = kEquationId + 1;
    model.paragraphs[0].cells = {{InlineKind::Text, 0, 'a'}, {InlineKind::Equation, 0, kEquationId}, {InlineKind::Text, 0, 'b'}};
    auto document = CDocument::CreateFromModel(std::move(model));
    EXPECT_TRUE(document) << document.GetError().message;
    return std::move(document.Value());
}

std::string TextOf(const CFrameText& text)
{
    return pango_layout_get_text(text.layout.get());
}

const CFrameText* FindText(const CPageFrame& frame, const std::string& text)
{
    auto found = std::find_if(frame.texts.begin(), frame.texts.end(), [&](const CFrameText& t) { return TextOf(t) == text; });
    return found == frame.texts.end() ? nullptr : &*found;
}

const CEquation* EquationAt(const CDocument& document, CPosition position)
{
    const CCell& cell = document.GetParagraph(position.paragraph).cells.at(position.offset);
    if (cell.kind != InlineKind::Equation)
        return nullptr;
    return std::get_if<CEquation>(document.FindObject(cell.value));
}

} // namespace

TEST(InlineEquation, StandsAsOneBoxOfItsSetSizeAndIsDrawnInIt)
{
    const std::string script = "{a+b} over c";
    CDocument document = DocumentWithEquation(script);
    const CEquationBox set = LayoutEquationScript(script, EquationCharShape(CEquation{script, 10, 0, 0, 0}));
    auto before = document.GetCaretBox({0, 1});
    auto after = document.GetCaretBox({0, 2});
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->x - before->x, set.width, 0.05) << "the caret steps over the equation's whole width";
    EXPECT_GE(before->height, set.ascent + set.descent) << "the line holds the stacked fraction";

    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    const CFrameText* line = FindText(*frame, "a\uFFFCb");
    ASSERT_NE(line, nullptr);
    // The fraction's parts and its bar lie inside the box, the numerator above the baseline
    // and the denominator below it.
    const CFrameText* numerator = FindText(*frame, "a");
    const CFrameText* denominator = FindText(*frame, "c");
    ASSERT_TRUE(numerator && denominator);
    for (const CFrameText* part : {numerator, denominator}) {
        EXPECT_GT(part->x, before->x);
        EXPECT_LT(part->x, after->x);
    }
    EXPECT_LT(numerator->baseline, line->baseline);
    EXPECT_GT(denominator->baseline, line->baseline);
    auto bar = std::find_if(frame->rules.begin(), frame->rules.end(), [&](const CFrameRule& rule) {
        return rule.y1 == rule.y2 && rule.y1 < line->baseline && rule.x1 >= before->x - 0.01 && rule.x2 <= after->x + 0.01;
    });
    EXPECT_NE(bar, frame->rules.end());

    // A point inside the box finds one of its two sides.
    const CPosition hit = document.HitTest(0, (before->x + after->x) / 2, before->top + before->height / 2);
    EXPECT_TRUE(hit == (CPosition{0, 1}) || hit == (CPosition{0, 2}));
}

TEST(InlineEquation, AScriptThatDoesNotSetShowsItsText)
{
    const std::string script = "left ( x over";
    CDocument document = DocumentWithEquation(script);
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_NE(FindText(*frame, script), nullptr);
    EXPECT_EQ(document.GetPlainText(), "a" + script + "b") << "the text of the body holds the script";
}

TEST(InlineEquation, DeletingUndoingAndCopyingCarryTheObject)
{
    CDocument document = DocumentWithEquation("sqrt 2", 14);
    ASSERT_TRUE(document.MoveCaretTo({0, 2}));
    document.BeginUndoStep(0, 0, UndoGrouping::Separate);
    ASSERT_TRUE(document.DeleteBackward());
    document.EndUndoStep();
    EXPECT_EQ(document.GetParagraph(0).cells.size(), 2u) << "one step removes the whole equation";
    EXPECT_EQ(document.GetPlainText(), "ab");

    ASSERT_TRUE(document.Undo());
    const CEquation* restored = EquationAt(document, {0, 1});
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->script, "sqrt 2");
    EXPECT_DOUBLE_EQ(restored->size, 14);

    document.Select({0, 0}, {0, 3});
    CDocument copy = document.CopySelection();
    const CEquation* copied = EquationAt(copy, {0, 1});
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->script, "sqrt 2");
    EXPECT_DOUBLE_EQ(copied->size, 14);
}

namespace {

CCharShape Shape(double size, const std::function<void(CCharShape&)>& change = {})
{
    CCharShape shape;
    shape.size = size;
    if (change)
        change(shape);
    return shape;
}

// The first frame text of a document of one line typed in the shape.
struct CTypedLine {
    CPageFrame frame;
    PangoRectangle ink{};
    PangoRectangle logical{};
};

CTypedLine TypeLine(const CCharShape& shape, const std::string& text)
{
    CDocument document;
    document.SetTypingCharShape(shape);
    document.InsertText(text);
    auto frame = document.BuildPageFrame(0);
    EXPECT_TRUE(frame);
    CTypedLine line{std::move(frame.Value())};
    EXPECT_FALSE(line.frame.texts.empty());
    const CFrameText& first = line.frame.texts.front();
    pango_layout_line_get_extents(pango_layout_get_line_readonly(first.layout.get(), first.line), &line.ink, &line.logical);
    return line;
}

// How dark the page is over a band [top, bottom) below or above the baseline in the gap
// between the two letters of "x      x", where only a char line can leave ink.
int InkInGap(const CTypedLine& line, double fromBaseline, double toBaseline)
{
    CTempFolder folder;
    std::string path = folder / "line.png";
    EXPECT_TRUE(SavePageFramePng(line.frame, path, 72));
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const CFrameText& text = line.frame.texts.front();
    const double width = line.logical.width / double(PANGO_SCALE);
    int dark = 0;
    for (int x = static_cast<int>(text.x + width * 0.35); x < static_cast<int>(text.x + width * 0.65); ++x) {
        for (int y = static_cast<int>(text.baseline + fromBaseline); y < static_cast<int>(text.baseline + toBaseline); ++y)
            dark += data[y * stride + x * 4 + 1] < 200 ? 1 : 0;
    }
    cairo_surface_destroy(image);
    return dark;
}

} // namespace

TEST(CharFeatures, CharLinesAreDrawnWhereTheyBelong)
{
    const std::string gap = "x          x";
    const CTypedLine plain = TypeLine(Shape(40), gap);
    const CTypedLine underlined = TypeLine(Shape(40, [](CCharShape& s) { s.underline = UnderlineKind::Below; }), gap);
    const CTypedLine struck = TypeLine(Shape(40, [](CCharShape& s) { s.strikeout = true; }), gap);
    EXPECT_EQ(InkInGap(plain, -30, 16), 0);
    EXPECT_GT(InkInGap(underlined, 1, 16), 0) << "an underline lies below the baseline";
    EXPECT_EQ(InkInGap(underlined, -30, -1), 0);
    EXPECT_GT(InkInGap(struck, -20, -5), 0) << "a strikeout crosses the middle of the letters";
    EXPECT_EQ(InkInGap(struck, 1, 16), 0);
}

TEST(CharFeatures, ScriptsAreSmallerAndMovedOffTheBaseline)
{
    const CTypedLine plain = TypeLine(Shape(20), "x");
    const CTypedLine raised = TypeLine(Shape(20, [](CCharShape& s) { s.script = ScriptPosition::Superscript; }), "x");
    const CTypedLine lowered = TypeLine(Shape(20, [](CCharShape& s) { s.script = ScriptPosition::Subscript; }), "x");
    auto bottom = [](const CTypedLine& line) { return (line.ink.y + line.ink.height) / double(PANGO_SCALE); };
    EXPECT_LT(raised.ink.height, plain.ink.height);
    EXPECT_LT(lowered.ink.height, plain.ink.height);
    EXPECT_LT(bottom(raised), bottom(plain) - 4) << "a superscript stands well above the baseline";
    EXPECT_GT(bottom(lowered), bottom(plain) + 1) << "a subscript hangs below it";
}

TEST(CharFeatures, WidthRatioAndLetterSpacingChangeTheAdvance)
{
    struct CCase {
        const char* text;
        double widthRatio;
        double letterSpacing;
        double change; // of the whole line, in points at 20 pt
    };
    // Spacing goes between letters, three gaps in four letters: wide letters lose a fifth of
    // 20 pt each at 80 %, narrow letters half of that; a spacing of -10 % takes 2 pt a gap.
    const CCase cases[] = {
        {"가나다라", 80, 0, -12},
        {"abcd", 80, 0, -6},
        {"가나다라", 100, -10, -6},
        {"가나다라", 120, 0, 12},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.widthRatio) + " " + std::to_string(c.letterSpacing));
        const CTypedLine natural = TypeLine(Shape(20), c.text);
        const CTypedLine changed = TypeLine(Shape(20, [&](CCharShape& s) {
                                                s.widthRatio = c.widthRatio;
                                                s.letterSpacing = c.letterSpacing;
                                            }),
                                            c.text);
        EXPECT_NEAR((changed.logical.width - natural.logical.width) / double(PANGO_SCALE), c.change, 0.5);
    }
}
