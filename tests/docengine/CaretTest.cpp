// The caret on the laid-out pages: where it is drawn, which position a point falls on,
// the neighbouring lines, and the boxes of a selection.

#include "docengine/Document.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kSentence =
    "가나다라마바사아자차카타파하 우리는 교재를 만들고 학생들은 문제를 풉니다. ";

CDocument MakeWrappedParagraph(int repeats)
{
    CDocument document;
    std::string text;
    for (int i = 0; i < repeats; ++i)
        text += kSentence;
    document.InsertText(text);
    return document;
}

} // namespace

TEST(Caret, EveryPositionIsFoundAgainAtItsCaretBox)
{
    CDocument document = MakeWrappedParagraph(4);
    document.BreakParagraph();
    document.InsertText("둘째 문단\tand tab");
    ASSERT_GT(document.GetCaretStatus().line, 2);
    for (size_t p = 0; p < document.GetParagraphCount(); ++p) {
        const size_t cells = document.GetParagraph(p).cells.size();
        for (size_t offset = 0; offset <= cells; offset += 3) {
            const CPosition position{p, offset};
            auto box = document.GetCaretBox(position);
            ASSERT_TRUE(box) << p << ":" << offset;
            EXPECT_GT(box->height, 5);
            // A hair right of the caret's left edge, in the middle of its line.
            const CPosition found = document.HitTest(box->page, box->x + 0.3, box->top + box->height / 2);
            EXPECT_EQ(found, position) << p << ":" << offset;
        }
    }
}

TEST(Caret, PointsBesideTheTextGoToTheNearestLineEnds)
{
    CDocument document;
    document.InsertText("짧은 줄\n둘째 줄");
    auto first = document.GetCaretBox({0, 0});
    ASSERT_TRUE(first);
    // Left of the text, right of it, above the first line and far below the last.
    EXPECT_EQ(document.HitTest(0, 0, first->top + 2), (CPosition{0, 0}));
    EXPECT_EQ(document.HitTest(0, 590, first->top + 2), (CPosition{0, 4}));
    EXPECT_EQ(document.HitTest(0, first->x + 0.5, 0), (CPosition{0, 0}));
    EXPECT_EQ(document.HitTest(0, 590, 800), (CPosition{1, 4}));
}

TEST(Caret, UpAndDownKeepTheColumnAcrossLinesAndParagraphs)
{
    CDocument document = MakeWrappedParagraph(3);
    document.BreakParagraph();
    document.InsertText("x");
    const CPosition start{0, 5};
    auto box = document.GetCaretBox(start);
    ASSERT_TRUE(box);
    const CPosition below = document.PositionOnNextLine(start, 1, box->x);
    auto belowBox = document.GetCaretBox(below);
    ASSERT_TRUE(belowBox);
    EXPECT_EQ(below.paragraph, 0u);
    EXPECT_GT(below.offset, start.offset);
    EXPECT_GT(belowBox->top, box->top);
    EXPECT_NEAR(belowBox->x, box->x, 12);
    EXPECT_EQ(document.PositionOnNextLine(below, -1, box->x), start);
    // The first line has nothing above it; past the last line of a paragraph comes the next.
    EXPECT_EQ(document.PositionOnNextLine(start, -1, box->x), start);
    EXPECT_EQ(document.PositionOnNextLine(start, 20, box->x), (CPosition{1, 1}));
}

TEST(Caret, LineStartAndEndStayOnTheLine)
{
    CDocument document = MakeWrappedParagraph(3);
    auto lines = [&](CPosition p) { return document.GetCaretBox(p)->top; };
    const CPosition middle{0, 40};
    const CPosition start = document.LineStart(middle);
    const CPosition end = document.LineEnd(middle);
    EXPECT_LE(start.offset, middle.offset);
    EXPECT_GE(end.offset, middle.offset);
    EXPECT_EQ(lines(start), lines(middle));
    EXPECT_EQ(lines(end), lines(middle));
    // The last line ends at the paragraph's end.
    const CPosition last{0, document.GetParagraph(0).cells.size()};
    EXPECT_EQ(document.LineEnd(last), last);
}

TEST(Caret, SelectionBoxesCoverTheSelectedLinesOfAPage)
{
    CDocument document = MakeWrappedParagraph(3);
    document.BreakPage();
    document.InsertText("다음 쪽");
    ASSERT_EQ(document.GetPageCount(), 2);
    const CPosition from{0, 3};
    const CPosition to{1, 2};
    auto first = document.GetSelectionBoxes(0, from, to);
    auto second = document.GetSelectionBoxes(1, from, to);
    ASSERT_GE(first.size(), 3u); // every line of the wrapped paragraph
    EXPECT_NEAR(first.front().x, document.GetCaretBox(from)->x, 0.01);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0].x + second[0].width, document.GetCaretBox(to)->x, 0.01);
    EXPECT_TRUE(document.GetSelectionBoxes(0, to, from).empty());
    EXPECT_TRUE(document.GetSelectionBoxes(5, from, to).empty());
}
