// After an edit the layout places paragraphs again only until the flow meets its earlier
// placement; whatever the edit, the pages must be the ones a layout from scratch gives.

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include "LayoutDescription.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const char kSentence[] = "우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. ";

std::string Sentences(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += kSentence;
    return text;
}

CPageGeometry TwoColumns()
{
    CPageGeometry geometry;
    geometry.columnCount = 2;
    return geometry;
}

// Paragraphs of one to four sentences, numbered from `first`.
void AddParagraphs(CDocument& document, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        document.MoveDocEnd();
        document.InsertText(std::to_string(i) + ". " + Sentences(1 + i % 4) + "\r\n");
    }
}

// Some 30 pages of numbered paragraphs in one flow.
CDocument LongFlow()
{
    CDocument book;
    AddParagraphs(book, 0, 600);
    return book;
}

// Six pages in three sections: a running header whose field has its own text on every
// page and a footer with the page number; a page break, a body line that shows its page
// number, a section in two columns and one after it that begins on a new page.
constexpr size_t kSecondSection = 42;
constexpr size_t kThirdSection = 72;

CDocument MakeBook()
{
    CDocument book;
    CDocument header;
    header.InsertText("단원: ");
    header.InsertField("section_name");
    book.AddPageArea(AreaKind::Header, AreaPages::All, header);
    CDocument footer;
    footer.InsertPageNumber();
    book.AddPageArea(AreaKind::Footer, AreaPages::All, footer);
    AddParagraphs(book, 0, 15);
    book.BreakPage();
    AddParagraphs(book, 15, 5);
    book.InsertText("이 줄은 ");
    book.InsertPageNumber();
    book.InsertText(" 쪽에 있다.\r\n");
    AddParagraphs(book, 21, 20);
    CDocument columns;
    columns.SetPageGeometry(TwoColumns());
    AddParagraphs(columns, 41, 30);
    book.MoveDocEnd();
    EXPECT_TRUE(book.InsertDocument(columns, {true, false, false}));
    CDocument last;
    AddParagraphs(last, 71, 12);
    book.MoveDocEnd();
    EXPECT_TRUE(book.InsertDocument(last, {true, false, false}));
    EXPECT_TRUE(book.GetParagraph(kSecondSection).sectionStart);
    EXPECT_TRUE(book.GetParagraph(kThirdSection).sectionStart);
    for (int n = 0; book.GoToField("section_name{{" + std::to_string(n) + "}}", FieldCaret::Start,
                                   FieldSelect::Content);
         ++n)
        book.InsertText("머리 " + std::to_string(n + 1));
    return book;
}

using Step = std::function<void(CDocument&)>;

// The layout catches up between steps, in full or only as far as a page that is drawn.
const Step kLayout = [](CDocument& document) { document.GetPageCount(); };

// What the view asks after a keystroke: the pages as far as they are known, the caret and
// the frame of the caret's page.
const Step kViewFollows = [](CDocument& document) {
    CDocumentLayout& layout = document.Layout();
    const int pages = layout.GetProvisionalPageCount();
    for (int page = 0; page < pages; ++page)
        ASSERT_TRUE(layout.GetProvisionalPageSize(page));
    const auto caret = document.GetCaretBox(document.GetCaret());
    ASSERT_TRUE(caret);
    EXPECT_EQ(layout.GetCaretPage(document.GetCaret()), caret->page);
    ASSERT_TRUE(document.BuildPageFrame(caret->page));
};

// What the view lays out while the author pauses, `pages` pages at a time.
Step Settle(int pages)
{
    return [pages](CDocument& document) { document.Layout().SettleSome(pages); };
}

Step DrawPage(int page)
{
    return [page](CDocument& document) { ASSERT_TRUE(document.BuildPageFrame(page)); };
}

Step TypeAt(CPosition at, std::string text)
{
    return [at, text](CDocument& document) {
        ASSERT_TRUE(document.MoveCaretTo(at));
        document.InsertText(text);
    };
}

Step DeleteBackwardAt(CPosition at)
{
    return [at](CDocument& document) {
        ASSERT_TRUE(document.MoveCaretTo(at));
        document.DeleteBackward();
    };
}

Step DeleteRange(CPosition from, CPosition to)
{
    return [from, to](CDocument& document) {
        document.Select(from, to);
        document.DeleteBackward();
    };
}

// Takes away text that TypeAt(at, text) put in.
Step Untype(CPosition at, const std::string& text)
{
    return DeleteRange(at, {at.paragraph, at.offset + DecodeUtf8(text).size()});
}

// An edit recorded as an undo step over the paragraphs that the view names for it.
Step Recorded(size_t first, size_t last, Step edit)
{
    return [first, last, edit](CDocument& document) {
        document.BeginUndoStep(first, last, UndoGrouping::Separate);
        edit(document);
        document.EndUndoStep();
    };
}

} // namespace

TEST(IncrementalLayout, EveryEditGivesThePagesOfALayoutFromScratch)
{
    const std::string longText = Sentences(40);
    const std::string pageOfText = Sentences(60);
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a letter near the start", {TypeAt({2, 3}, "가")}},
        {"a letter typed and deleted", {TypeAt({2, 3}, "가"), kLayout, DeleteBackwardAt({2, 4})}},
        {"a letter in the line with the page number", {TypeAt({21, 2}, "가")}},
        {"lines added near the start", {TypeAt({2, 3}, longText)}},
        {"lines added at the end of the first section", {TypeAt({41, 3}, longText)}},
        {"paragraphs joined", {DeleteBackwardAt({3, 0})}},
        {"a paragraph broken", {TypeAt({3, 5}, "\r\n")}},
        {"a paragraph broken and joined again", {TypeAt({3, 5}, "\r\n"), kLayout, DeleteBackwardAt({4, 0})}},
        {"a paragraph broken in the section of two columns", {TypeAt({50, 5}, "\r\n")}},
        {"a page break near the start",
         {[](CDocument& d) {
             ASSERT_TRUE(d.MoveCaretTo({1, 0}));
             d.BreakPage();
         }}},
        {"a page of paragraphs deleted", {DeleteRange({2, 0}, {20, 3})}},
        {"the last paragraphs deleted", {DeleteRange({82, 2}, {84, 0})}},
        {"paragraphs added in the second section", {TypeAt({50, 3}, "하나\r\n둘\r\n셋\r\n넷")}},
        {"two edits far apart", {TypeAt({2, 3}, "가"), TypeAt({78, 3}, longText)}},
        {"an edit far on, then one near the start", {TypeAt({78, 3}, longText), kLayout, TypeAt({2, 3}, "가")}},
        {"line spacing of one paragraph far on",
         {TypeAt({2, 3}, "가"), [](CDocument& d) {
              ASSERT_TRUE(d.MoveCaretTo({60, 0}));
              d.SetLineSpacing(LineSpacingType::Fixed, 30);
          }}},
        {"the second section's page definition",
         {[](CDocument& d) {
             // Shorter columns under paragraphs that themselves stay as they were.
             CPageGeometry geometry = TwoColumns();
             geometry.marginBottom = 150;
             ASSERT_TRUE(d.MoveCaretTo({kSecondSection + 3, 0}));
             d.SetPageGeometry(geometry);
         }}},
        {"a block of paragraphs pasted",
         {[](CDocument& d) {
             CDocument block;
             block.InsertText("붙인 첫 문단\r\n" + Sentences(3) + "\r\n붙인 끝");
             ASSERT_TRUE(d.MoveCaretTo({4, 2}));
             ASSERT_TRUE(d.InsertDocument(block, {}));
         }}},
        {"undo and redo of added lines",
         {Recorded(2, 2, TypeAt({2, 3}, longText)), kLayout,
          [](CDocument& d) { ASSERT_TRUE(d.Undo()); }, kLayout, [](CDocument& d) { ASSERT_TRUE(d.Redo()); },
          kLayout, [](CDocument& d) { ASSERT_TRUE(d.Undo()); }}},
        {"undo of a paragraph break",
         {Recorded(5, 5, TypeAt({5, 2}, "\r\n")), kLayout, [](CDocument& d) { ASSERT_TRUE(d.Undo()); }}},
        {"undo of a step over three paragraphs that changed only the last",
         {Recorded(2, 4, TypeAt({4, 3}, longText)), kLayout, [](CDocument& d) { ASSERT_TRUE(d.Undo()); }}},
        {"lines added while only the first page was drawn, then taken away",
         {TypeAt({2, 3}, longText), DrawPage(0), Untype({2, 3}, longText)}},
        {"lines added while only the first page was drawn, then more",
         {TypeAt({2, 3}, longText), DrawPage(0), TypeAt({30, 0}, longText), DrawPage(0), DeleteBackwardAt({10, 0})}},
        {"lines added while three pages were drawn, then a letter after them",
         {TypeAt({2, 3}, longText), DrawPage(2), TypeAt({3, 3}, "가")}},
        {"the second section pushed on while its pages were drawn, then back",
         {TypeAt({41, 3}, pageOfText), DrawPage(4), Untype({41, 3}, pageOfText)}},
        {"a paragraph broken in the view, the rest laid out a page at a time",
         {TypeAt({3, 5}, "\r\n"), kViewFollows, Settle(1), kViewFollows, Settle(1), Settle(1)}},
        {"a paragraph broken and joined again before the rest was laid out",
         {TypeAt({3, 5}, "\r\n"), kViewFollows, DeleteBackwardAt({4, 0}), kViewFollows}},
        {"lines added in the view, a page laid out, then taken away",
         {TypeAt({2, 3}, longText), kViewFollows, Settle(1), Untype({2, 3}, longText), kViewFollows}},
        {"lines added in the view, then an edit far on before the rest was laid out",
         {TypeAt({2, 3}, longText), kViewFollows, TypeAt({78, 3}, longText), kViewFollows, Settle(2)}},
        {"a page of paragraphs deleted in the view, then a paragraph broken after it",
         {DeleteRange({2, 0}, {20, 3}), kViewFollows, TypeAt({10, 2}, "\r\n"), kViewFollows, Settle(1)}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CDocument book = MakeBook();
        kLayout(book);
        for (const Step& step : test.steps)
            step(book);
        const std::vector<std::string> incremental = DescribeLayout(book);
        // The same content made into a document of its own lays itself out from scratch.
        auto fresh = CDocument::CreateFromModel(book.GetModel());
        ASSERT_TRUE(fresh) << fresh.GetError().message;
        const std::vector<std::string> scratch = DescribeLayout(*fresh);
        size_t same = 0;
        while (same < incremental.size() && same < scratch.size() && incremental[same] == scratch[same])
            ++same;
        auto lineOf = [same](const std::vector<std::string>& lines) {
            return same < lines.size() ? lines[same] : std::string("(no more lines)");
        };
        EXPECT_TRUE(same == incremental.size() && same == scratch.size())
            << "incremental:  " << lineOf(incremental) << "\nfrom scratch: " << lineOf(scratch);
    }
}

TEST(IncrementalLayout, AKeystrokePlacesOnlyItsOwnParagraphWhereverItIs)
{
    CDocument book = LongFlow();
    const int pages = book.GetPageCount();
    ASSERT_GT(pages, 20);
    CDocumentLayout& layout = book.Layout();
    // What a view asks after every keystroke.
    auto follow = [&] {
        EXPECT_EQ(book.GetPageCount(), pages);
        book.GetCaretStatus();
        ASSERT_TRUE(book.BuildPageFrame(0));
    };
    follow();
    for (size_t paragraph : {size_t{2}, size_t{300}, size_t{598}}) {
        SCOPED_TRACE(paragraph);
        const size_t before = layout.GetPlacingCount();
        ASSERT_TRUE(book.MoveCaretTo({paragraph, 3}));
        book.InsertText("가");
        follow();
        book.DeleteBackward();
        follow();
        // Each keystroke places its own paragraph again; the one after it starts where it
        // did, so it and the rest keep their places.
        EXPECT_LE(layout.GetPlacingCount() - before, 2u);
    }
}

// In the view, Enter near the start of a long flow lays out the caret's page and leaves the
// pages after it for the pause after the keystroke; counted and sized as far as known in
// between, they come out as a whole layout gives them once settled.
TEST(IncrementalLayout, AKeystrokeInTheViewLeavesTheLaterPagesForThePause)
{
    CDocument book = LongFlow();
    const int pages = book.GetPageCount();
    ASSERT_GT(pages, 25);
    CDocumentLayout& layout = book.Layout();
    const size_t before = layout.GetPlacingCount();
    ASSERT_TRUE(book.MoveCaretTo({2, 3}));
    book.InsertText("\r\n");
    kViewFollows(book);
    // The caret's paragraph and those up to the end of the next page at most.
    EXPECT_LT(layout.GetPlacingCount() - before, 60u);
    EXPECT_EQ(layout.GetProvisionalPageCount(), pages);
    int stretches = 0;
    while (!layout.SettleSome(2))
        ++stretches;
    EXPECT_GT(stretches, 5);
    const int settled = layout.GetProvisionalPageCount();
    EXPECT_EQ(book.GetPageCount(), settled);
    auto fresh = CDocument::CreateFromModel(book.GetModel());
    ASSERT_TRUE(fresh) << fresh.GetError().message;
    EXPECT_EQ(fresh->GetPageCount(), settled);
    EXPECT_EQ(DescribeLayout(book), DescribeLayout(*fresh));
}

// A moved document takes its layout along: the pages are not placed again, and the layout
// follows the edits of its new owner, through a move construction and a move assignment.
TEST(IncrementalLayout, AMovedDocumentKeepsItsLayout)
{
    CDocument book;
    AddParagraphs(book, 0, 200);
    const int pages = book.GetPageCount();
    const size_t placed = book.Layout().GetPlacingCount();

    CDocument moved(std::move(book));
    EXPECT_EQ(moved.GetPageCount(), pages);
    EXPECT_EQ(moved.Layout().GetPlacingCount(), placed);
    moved.MoveDocEnd();
    moved.BreakPage();
    EXPECT_EQ(moved.GetPageCount(), pages + 1);

    CDocument assigned;
    ASSERT_EQ(assigned.GetPageCount(), 1);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetPageCount(), pages + 1);
    ASSERT_TRUE(assigned.MoveCaretTo({assigned.GetParagraphCount() - 1, 0}));
    ASSERT_TRUE(assigned.DeleteBackward());
    EXPECT_EQ(assigned.GetPageCount(), pages);
    EXPECT_EQ(assigned.GetCaretStatus().page, pages);
}
