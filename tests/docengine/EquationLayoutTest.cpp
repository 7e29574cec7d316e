// Equations set as boxes: where each form puts its parts, measured on the box's pieces.

#include "docengine/equation/EquationLayout.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>

namespace {

// Only the size is set, at 10 points; the layouts below are measured against it.
CCharShape TenPoint()
{
    CCharShape shape;
    shape.size = 10;
    return shape;
}

std::string TextOf(const CEquationText& piece)
{
    return pango_layout_get_text(piece.layout.get());
}

// Finds the first piece with exactly this text; on a miss it records a failure and returns the
// first piece so the test can go on.
const CEquationText& Piece(const CEquationBox& box, const std::string& text)
{
    auto found = std::find_if(box.texts.begin(), box.texts.end(), [&](const CEquationText& t) { return TextOf(t) == text; });
    EXPECT_NE(found, box.texts.end()) << text;
    return found == box.texts.end() ? box.texts.front() : *found;
}

// Pango keeps sizes in PANGO_SCALE units; dividing gives points, comparable with the 10-point
// shape.
double SizeOf(const CEquationText& piece)
{
    return pango_font_description_get_size(pango_layout_get_font_description(piece.layout.get())) /
           static_cast<double>(PANGO_SCALE);
}

// True when a horizontal rule (y1 equal to y2) lies above y, where smaller y is higher, and spans
// fromX to toX.
bool HasRuleAbove(const CEquationBox& box, double y, double fromX, double toX)
{
    return std::any_of(box.rules.begin(), box.rules.end(), [&](const CEquationRule& rule) {
        return rule.y1 == rule.y2 && rule.y1 < y && std::min(rule.x1, rule.x2) <= fromX && std::max(rule.x1, rule.x2) >= toX;
    });
}

} // namespace

TEST(EquationLayoutTest, AFractionStacksItsPartsOverABarAsWideAsTheWiderPart)
{
    // The single-letter box gives the height of one line, against which the fraction's stacking is
    // compared.
    const CEquationBox plain = LayoutEquationScript("a", TenPoint());
    const CEquationBox box = LayoutEquationScript("{a+b} over c", TenPoint());
    const CEquationText& top = Piece(box, "a");
    const CEquationText& bottom = Piece(box, "c");
    EXPECT_LT(top.baseline, 0) << "the numerator stands above the baseline";
    EXPECT_GT(bottom.baseline, 0) << "the denominator below it";
    ASSERT_EQ(box.rules.size(), 1u);
    const CEquationRule& bar = box.rules.front();
    EXPECT_LT(bar.y1, 0) << "the bar lies on the maths axis";
    EXPECT_GT(bar.y1, top.baseline);
    // The bar reaches at least from the numerator's "a" to its "b".
    EXPECT_GE(bar.x2 - bar.x1, Piece(box, "b").x - top.x);
    EXPECT_GT(box.ascent + box.descent, 1.8 * (plain.ascent + plain.descent));
}

TEST(EquationLayoutTest, ScriptsAreSmallerAndRaisedOrLowered)
{
    const CEquationBox box = LayoutEquationScript("x_i^2", TenPoint());
    const CEquationText& base = Piece(box, "x");
    const CEquationText& sub = Piece(box, "i");
    const CEquationText& sup = Piece(box, "2");
    // The base stays on the box's baseline at 0; negative baselines are raised and positive ones
    // lowered.
    EXPECT_EQ(base.baseline, 0);
    EXPECT_LT(sup.baseline, -2);
    EXPECT_GT(sub.baseline, 1);
    EXPECT_LT(SizeOf(sup), SizeOf(base));
    EXPECT_GT(sup.x, base.x);
    // Sub- and superscript stand in one column, stacked at the same x.
    EXPECT_EQ(sup.x, sub.x);
}

TEST(EquationLayoutTest, RootsAndLimitsSitWhereTheyBelong)
{
    const CEquationBox root = LayoutEquationScript("sqrt {x+1}", TenPoint());
    const CEquationText& x = Piece(root, "x");
    const CEquationText& one = Piece(root, "1");
    // A height of -5, above the baseline, checks that the rule is the sign's top line and spans
    // "x" to "1".
    EXPECT_TRUE(HasRuleAbove(root, -5, x.x, one.x)) << "the sign's top line covers the radicand";

    const CEquationBox sum = LayoutEquationScript("sum _{k=1} ^{n} k", TenPoint());
    const CEquationText& symbol = Piece(sum, "∑");
    EXPECT_GT(SizeOf(symbol), 10);
    EXPECT_GT(Piece(sum, "k").baseline, 5) << "the lower limit under the sign";
    EXPECT_LT(Piece(sum, "n").baseline, -8) << "the upper limit over it";

    const CEquationBox integral = LayoutEquationScript("int _0 ^1 x", TenPoint());
    EXPECT_GT(Piece(integral, "1").x, Piece(integral, "∫").x) << "an integral's limits go to its right";
}

TEST(EquationLayoutTest, MatricesAndFencesGrowWithWhatTheyHold)
{
    const CEquationBox matrix = LayoutEquationScript("pmatrix{1 & 2 # 3 & 4}", TenPoint());
    EXPECT_EQ(Piece(matrix, "1").baseline, Piece(matrix, "2").baseline);
    EXPECT_LT(Piece(matrix, "1").baseline, Piece(matrix, "3").baseline);
    EXPECT_EQ(Piece(matrix, "1").x, Piece(matrix, "3").x);
    EXPECT_GT(SizeOf(Piece(matrix, "(")), 10) << "the parentheses are as tall as two rows";

    const CEquationBox small = LayoutEquationScript("left ( x right )", TenPoint());
    // A fence around one line keeps the body size of 10 points.
    EXPECT_EQ(SizeOf(Piece(small, "(")), 10);
}

TEST(EquationLayoutTest, AScriptThatIsNotWellFormedShowsAsItsText)
{
    // An unclosed group, a root missing "of", and 20000 open braces each come out as one piece
    // holding the whole script, with nonzero width.
    for (const std::string& script : {std::string("{a over b"), std::string("root 3 {x}"), std::string(20000, '{')}) {
        const CEquationBox box = LayoutEquationScript(script, TenPoint());
        ASSERT_EQ(box.texts.size(), 1u);
        EXPECT_EQ(TextOf(box.texts.front()), script);
        EXPECT_GT(box.width, 0);
    }
}
