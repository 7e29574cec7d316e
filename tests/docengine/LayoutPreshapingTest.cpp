// A long layout pass has a second thread shape the paragraphs ahead of it; the pages must
// be exactly those of a layout that shapes every paragraph itself.

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"

#include "LayoutDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kSentences[] = {
    "우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. ",
    "The quick brown fox jumps over the lazy dog, 1234567890. ",
    "함수 f(x) = 2x + 3 의 그래프가 점 (1, 5) 를 지날 때, ",
    "다음 글을 읽고 물음에 답하시오. ",
};

// Three sections of paragraphs of one to six sentences in three char shapes: one column, two
// columns, one column on a narrower page.
CDocument MakeLongDocument()
{
    CDocument document;
    CCharShape large;
    large.size = 13;
    large.bold = true;
    CCharShape small;
    small.size = 8.5;
    small.fontFamily = "NanumGothic";
    const CCharShape shapes[] = {CCharShape{}, large, small};
    auto addParagraphs = [&](CDocument& target, int first, int count) {
        for (int i = first; i < first + count; ++i) {
            target.MoveDocEnd();
            target.SetTypingCharShape(shapes[i % 3]);
            std::string text = std::to_string(i) + ". ";
            for (int s = 0; s <= i % 6; ++s)
                text += kSentences[(i + s) % 4];
            target.InsertText(text + "\r\n");
        }
    };
    addParagraphs(document, 0, 250);
    CDocument columns;
    CPageGeometry twoColumns;
    twoColumns.columnCount = 2;
    columns.SetPageGeometry(twoColumns);
    addParagraphs(columns, 250, 250);
    document.MoveDocEnd();
    EXPECT_TRUE(document.InsertDocument(columns, {true, false, false}));
    CDocument narrow;
    CPageGeometry narrowPage;
    narrowPage.marginLeft += 60;
    narrow.SetPageGeometry(narrowPage);
    addParagraphs(narrow, 500, 200);
    document.MoveDocEnd();
    EXPECT_TRUE(document.InsertDocument(narrow, {true, false, false}));
    return document;
}

// How many paragraphs have lines without their shaped text: the ones the second thread set.
size_t LinesShapedAhead(CDocument& document)
{
    size_t count = 0;
    for (size_t p = 0; p < document.GetParagraphCount(); ++p) {
        const auto& lines = document.Layout().GetPlacement(p).lines;
        count += lines && lines->segments.empty() ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(LayoutPreshaping, PagesAreThoseOfALayoutThatShapesEveryParagraphItself)
{
    // Drawn page by page, the layout only ever places what the page drawn needs, and shapes
    // every paragraph itself.
    CDocument byPage = MakeLongDocument();
    for (int page = 0; byPage.Layout().HasPage(page); ++page)
        ASSERT_TRUE(byPage.BuildPageFrame(page));
    EXPECT_EQ(LinesShapedAhead(byPage), 0u);
    const std::vector<std::string> expected = DescribeLayout(byPage);

    // Counting the pages lays out the whole body at once, with shaping ahead. The second
    // thread takes paragraphs only once it runs, so a busy machine may keep it out of a pass:
    // a few tries make sure it took part.
    for (int attempt = 0; attempt < 3; ++attempt) {
        CDocument whole = MakeLongDocument();
        ASSERT_GT(whole.GetPageCount(), 20);
        const size_t ahead = LinesShapedAhead(whole);
        EXPECT_EQ(DescribeLayout(whole), expected);
        if (ahead > 0)
            return;
    }
    ADD_FAILURE() << "no paragraph was shaped ahead in three passes over the whole document";
}

TEST(LayoutPreshaping, EditsAfterALongPassKeepThePages)
{
    // The lines shaped ahead carry no shaped text: an edit, the caret and the pages drawn
    // afterwards shape what they need again.
    CDocument edited = MakeLongDocument();
    edited.GetPageCount();
    ASSERT_TRUE(edited.MoveCaretTo({420, 4}));
    edited.InsertText("가나다라마바사 ");
    ASSERT_TRUE(edited.MoveCaretTo({100, 0}));
    edited.InsertText("\r\n");
    auto caretBox = edited.Layout().GetCaretBox({600, 3});
    EXPECT_TRUE(caretBox);

    CDocument scratch = MakeLongDocument();
    ASSERT_TRUE(scratch.MoveCaretTo({420, 4}));
    scratch.InsertText("가나다라마바사 ");
    ASSERT_TRUE(scratch.MoveCaretTo({100, 0}));
    scratch.InsertText("\r\n");
    EXPECT_EQ(DescribeLayout(edited), DescribeLayout(scratch));
    auto scratchBox = scratch.Layout().GetCaretBox({600, 3});
    ASSERT_TRUE(scratchBox);
    if (caretBox) {
        EXPECT_EQ(caretBox->page, scratchBox->page);
        EXPECT_DOUBLE_EQ(caretBox->x, scratchBox->x);
        EXPECT_DOUBLE_EQ(caretBox->top, scratchBox->top);
    }
}
