/*
 * Tests page layout end to end: page and column growth, caret status, line spacing, the CLineSlots
 * container, incremental against fresh layout, per-page header field instances, drawn pixels, font
 * fallback and moved documents. Most tests edit a CDocument and then query GetCaretStatus,
 * GetPageCount or Layout().GetPlacement, each of which runs layout on demand. Page frames from
 * BuildPageFrame are compared by text positions, or saved as PNG and read back as pixels. The
 * helpers supply a two-column geometry, pad a document until the caret starts a column, and reduce
 * a frame to a comparable string.
 */
#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include "TestSupport.h"

#include <cairo.h>
#include <pango/pango.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

// fontconfig keeps allocations for the font patterns it resolves and never frees them; in
// the sanitizer build they would fail this program at exit although nothing here leaks.
extern "C" const char* __lsan_default_suppressions()
{
    // The sanitizer runtime calls this hook for default suppressions. Each "leak:" line matches
    // reports whose stack passes through the named library.
    return "leak:libfontconfig.so\n";
}

namespace {

// This one paragraph is long enough to wrap inside a half-width column.
const char kKoreanSentence[] =
    "다음 글을 읽고 물음에 답하시오. 우리 조상들은 자연과 더불어 살아가는 지혜를 지니고 있었다. ";

CPageGeometry TwoColumns()
{
    // The default page with only the column count changed.
    CPageGeometry geometry;
    geometry.columnCount = 2;
    return geometry;
}

// Pads the end of the document with line breaks until the caret's line is the first of a
// column, as the item layout does; returns the number of breaks added.
int PadToColumnTop(CDocument& document, int limit)
{
    int added = 0;
    document.MoveDocEnd();
    while (document.GetCaretStatus().line != 1 && added < limit) {
        document.BreakLine();
        ++added;
    }
    return added;
}

std::string FrameSignature(const CPageFrame& frame)
{
    // std::to_string prints six decimals, so two frames match only if every text has the same x
    // and baseline to that precision, in the same order.
    std::string signature;
    for (const CFrameText& text : frame.texts)
        signature += std::to_string(text.x) + "," + std::to_string(text.baseline) + ";";
    return signature;
}

} // namespace

TEST(Layout, PageCountGrowsWhenTextOverflows)
{
    CDocument document;
    EXPECT_EQ(document.GetPageCount(), 1);
    int previous = 1;
    bool grew = false;
    // Each of the 120 paragraphs is appended at the end, and the page count must never shrink
    // between steps.
    for (int i = 0; i < 120; ++i) {
        document.MoveDocEnd();
        document.InsertText(std::string(kKoreanSentence) + "\r\n");
        int pages = document.GetPageCount();
        EXPECT_GE(pages, previous);
        grew |= pages > previous;
        previous = pages;
    }
    EXPECT_TRUE(grew);
    EXPECT_GE(previous, 3);
    // The caret at the end is on the last page.
    document.MoveDocEnd();
    // Page numbers in the caret status start at 1, so the last page number equals the page count.
    EXPECT_EQ(document.GetCaretStatus().page, previous);
}

TEST(Layout, CaretLineIsOneAtTheTopOfANewColumnAndPage)
{
    CDocument document;
    document.SetPageGeometry(TwoColumns());
    document.InsertText(kKoreanSentence);
    CCaretStatus status = document.GetCaretStatus();
    EXPECT_EQ(status.page, 1);
    EXPECT_EQ(status.column, 1);
    EXPECT_GT(status.line, 1); // the sentence wraps in a half-width column

    // Filling column 1 takes more than ten breaks, and the caret then opens column 2 on the same
    // page.
    int added = PadToColumnTop(document, 500);
    status = document.GetCaretStatus();
    EXPECT_EQ(status.line, 1);
    EXPECT_EQ(status.column, 2);
    EXPECT_EQ(status.page, 1);
    EXPECT_GT(added, 10);

    // The "x" line and its break keep the caret from sitting at the top of column 2, so padding
    // must run to the next column, which is column 1 of page 2.
    document.InsertText("x");
    document.BreakLine();
    PadToColumnTop(document, 500);
    status = document.GetCaretStatus();
    EXPECT_EQ(status.line, 1);
    EXPECT_EQ(status.column, 1);
    EXPECT_EQ(status.page, 2);
    EXPECT_EQ(document.GetPageCount(), 2);
    // An empty line made by a break at the end still counts as the caret's line.
    document.BreakLine();
    EXPECT_EQ(document.GetCaretStatus().line, 2);
}

TEST(Layout, PageBreaksAndSectionsStartPages)
{
    CDocument document;
    document.InsertText("first");
    document.BreakPage();
    document.InsertText("second");
    EXPECT_EQ(document.GetPageCount(), 2);
    CCaretStatus status = document.GetCaretStatus();
    EXPECT_EQ(status.page, 2);
    EXPECT_EQ(status.line, 1);
    // The position is the caret's offset after the six letters of "second".
    EXPECT_EQ(status.position, 6);

    CDocument chapter;
    chapter.InsertText("chapter");
    document.MoveDocEnd();
    // Inserted with all keep flags, the chapter opens a second section on a third page.
    ASSERT_TRUE(document.InsertDocument(chapter, {true, true, true}));
    EXPECT_EQ(document.GetPageCount(), 3);
    status = document.GetCaretStatus();
    EXPECT_EQ(status.sectionCount, 2);
    EXPECT_EQ(status.section, 2);
    EXPECT_EQ(status.page, 3);

    // MovePageBegin goes to the first position on the caret's page. On page 3 that is the start of
    // the chapter's paragraph, index 2.
    document.MovePageBegin();
    EXPECT_EQ(document.GetCaret(), (CPosition{2, 0}));
}

TEST(Layout, LineSpacingChangesTheLinePitch)
{
    struct Case {
        LineSpacingType type;
        double value;
        double pitch;
    } cases[] = {
        {LineSpacingType::Percent, 160, 16},
        {LineSpacingType::Percent, 60, 6},
        {LineSpacingType::Fixed, 30, 30},
        {LineSpacingType::AtLeast, 40, 40},
    };
    for (const Case& test : cases) {
        CDocument document;
        document.SetLineSpacing(test.type, test.value);
        document.InsertText("a");
        // A line break keeps one paragraph, so both lines are slots of placement 0.
        document.BreakLine();
        document.InsertText("b");
        ASSERT_EQ(document.GetPageCount(), 1);
        const auto& placement = document.Layout().GetPlacement(0);
        ASSERT_EQ(placement.slots.size(), 2u);
        EXPECT_NEAR(placement.slots[1].top - placement.slots[0].top, test.pitch, 0.01) << test.value;
    }
}

// Slots kept as a first line and a pitch give back exactly the slots that were added,
// tops summed line after line as the layout sums the line heights, and so do the ones that
// had to be listed.
TEST(Layout, LineSlotsGiveBackWhatWasAdded)
{
    struct Line {
        int column;
        double height;
    };
    const struct {
        const char* name;
        std::vector<Line> lines;
    } cases[] = {
        {"one column at one pitch", {{0, 15.96}, {0, 15.96}, {0, 15.96}, {0, 15.96}, {0, 15.96}}},
        {"into the next column", {{0, 15.96}, {0, 15.96}, {1, 15.96}, {1, 15.96}}},
        {"a taller line among them", {{0, 15.96}, {0, 22.4}, {0, 15.96}}},
        {"a taller last line", {{0, 15.96}, {0, 15.96}, {0, 22.4}}},
        {"one line", {{0, 15.96}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<CLineSlot> added;
        CLineSlots slots;
        double top = 85.04;
        int lineInColumn = 36;
        for (const Line& line : test.lines) {
            if (!added.empty() && line.column != added.back().column) {
                top = 85.04;
                lineInColumn = 0;
            }
            added.push_back({2, line.column, top, ++lineInColumn, 56.7 + line.column * 250.1, 240.3});
            // push_back takes the line height as well as the slot, and the test advances top by
            // the same height. The stored slots must reproduce the running tops exactly.
            slots.push_back(added.back(), line.height);
            top += line.height;
        }
        ASSERT_EQ(slots.size(), added.size());
        for (size_t k = 0; k < added.size(); ++k)
            EXPECT_EQ(slots[k], added[k]) << "line " << k;
        EXPECT_EQ(slots.front(), added.front());
        EXPECT_EQ(slots.back(), added.back());
        EXPECT_EQ(std::vector<CLineSlot>(slots.begin(), slots.end()), added);
        // Like std::vector, at() throws past the last slot.
        EXPECT_THROW(slots.at(added.size()), std::out_of_range);
        slots.clear();
        EXPECT_TRUE(slots.empty());
    }
    // A column's worth of lines set at once is the same as the lines added one by one.
    CLineSlots byLine;
    double top = 101.04;
    // After four 16-pt lines from 101.04, lastTop is 101.04 + 3 × 16 = 149.04. AssignColumn gets
    // the first slot, the count, the pitch and that last top.
    double lastTop = top;
    for (int k = 0; k < 4; ++k) {
        lastTop = top;
        byLine.push_back({1, 0, top, 3 + k, 56.7, 481.9}, 16.0);
        top += 16.0;
    }
    CLineSlots atOnce;
    atOnce.AssignColumn({1, 0, 101.04, 3, 56.7, 481.9}, 4, 16.0, lastTop);
    EXPECT_EQ(std::vector<CLineSlot>(atOnce.begin(), atOnce.end()), std::vector<CLineSlot>(byLine.begin(), byLine.end()));
    EXPECT_EQ(atOnce.back(), byLine.back());
}

TEST(Layout, IncrementalLayoutMatchesAFreshOne)
{
    // One document is queried after every step, the other only at the end; both must give
    // the same pages and caret positions.
    CDocument stepped;
    CDocument whole;
    stepped.SetPageGeometry(TwoColumns());
    whole.SetPageGeometry(TwoColumns());
    for (int i = 0; i < 40; ++i) {
        // Both documents receive identical edits. Inserting at the middle paragraph changes text
        // before the end on every pass.
        for (CDocument* document : {&stepped, &whole}) {
            document->MoveDocEnd();
            document->InsertText(std::to_string(i) + ". " + kKoreanSentence);
            if (i % 3 == 0)
                document->BreakLine();
            if (i % 7 == 0)
                document->InsertText("\r\n");
            document->MoveCaretTo({document->GetParagraphCount() / 2, 0});
            document->InsertText("가");
        }
        // Only this document is queried after each step, which forces layout to update from the
        // previous result rather than start fresh.
        stepped.GetCaretStatus();
    }
    ASSERT_EQ(stepped.GetPageCount(), whole.GetPageCount());
    for (int page = 0; page < whole.GetPageCount(); ++page) {
        auto a = stepped.BuildPageFrame(page);
        auto b = whole.BuildPageFrame(page);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(FrameSignature(a.Value()), FrameSignature(b.Value())) << page;
    }
    stepped.MoveDocEnd();
    whole.MoveDocEnd();
    CCaretStatus a = stepped.GetCaretStatus();
    CCaretStatus b = whole.GetCaretStatus();
    EXPECT_EQ(std::tie(a.page, a.column, a.line), std::tie(b.page, b.column, b.line));
}

TEST(Layout, HeaderFieldsHaveOneInstancePerPage)
{
    CDocument document;
    CDocument header;
    header.InsertText("머리말: ");
    header.InsertField("section_name");
    CDocument oddHeader;
    oddHeader.InsertField("odd_section_name");
    document.AddPageArea(AreaKind::Header, AreaPages::All, header);
    document.AddPageArea(AreaKind::Footer, AreaPages::Odd, oddHeader);
    document.InsertText("one");
    document.BreakPage();
    document.InsertText("two");
    document.BreakPage();
    document.InsertText("three");
    ASSERT_EQ(document.GetPageCount(), 3);

    for (int n = 0; n < 3; ++n) {
        // With three pages the header field has instances {{0}} to {{2}}, and no {{3}} exists.
        std::string name = "section_name{{" + std::to_string(n) + "}}";
        ASSERT_TRUE(document.GoToField(name, FieldCaret::Start, FieldSelect::Content)) << name;
        document.InsertText("단원 " + std::to_string(n + 1));
    }
    EXPECT_FALSE(document.GoToField("section_name{{3}}", FieldCaret::Start, FieldSelect::Content));
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(document.ReadFieldText("section_name{{" + std::to_string(n) + "}}"), "단원 " + std::to_string(n + 1));
    // The odd-page footer shows on pages 1 and 3 only.
    EXPECT_TRUE(document.GoToField("odd_section_name{{1}}", FieldCaret::Start, FieldSelect::Content));
    // The odd-page footer appears on two pages, so its instances stop at {{1}}.
    EXPECT_FALSE(document.GoToField("odd_section_name{{2}}", FieldCaret::Start, FieldSelect::Content));
    // Writing a header instance does not touch the body.
    EXPECT_EQ(document.GetPlainText(), "one\ntwo\nthree");

    // Each page's frame draws its own header text.
    auto first = document.BuildPageFrame(0);
    auto third = document.BuildPageFrame(2);
    ASSERT_TRUE(first && third);
    auto headerText = [](const CPageFrame& frame) {
        std::string all;
        for (const auto& text : frame.texts)
            all += pango_layout_get_text(text.layout.get()) + std::string("|");
        return all;
    };
    EXPECT_NE(headerText(first.Value()).find("단원 1"), std::string::npos);
    EXPECT_NE(headerText(third.Value()).find("단원 3"), std::string::npos);
    EXPECT_EQ(headerText(third.Value()).find("단원 1"), std::string::npos);
}

TEST(Layout, PageFrameDrawsTextWhereItStands)
{
    CTempFolder folder;
    CDocument document;
    CCharShape big;
    big.size = 40;
    big.bold = true;
    document.SetTypingCharShape(big);
    // Large bold squares leave solid ink just above the baseline.
    document.InsertText("■■■■");
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->texts.size(), 1u);
    std::string path = folder / "page.png";
    // At 72 dpi one point is one pixel, so the 595-point default page width becomes 595 pixels.
    ASSERT_TRUE(SavePageFramePng(frame.Value(), path, 72));

    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 595);
    unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    // Brightness is read from the second byte of each four-byte pixel. Black ink is low in every
    // channel and the white page is high.
    auto brightness = [&](int x, int y) { return data[y * stride + x * 4 + 1]; };
    // Inside the first black square, just above the baseline, and far from any text.
    int x = static_cast<int>(frame->texts[0].x + 10);
    int y = static_cast<int>(frame->texts[0].baseline - 10);
    EXPECT_LT(brightness(x, y), 64);
    // The point 300,700 lies far below the single line, on blank page.
    EXPECT_GT(brightness(300, 700), 250);
    cairo_surface_destroy(image);
}

TEST(Layout, MissingFamilyFallsBackToNanum)
{
    // Names of missing families resolve to a fallback family, and an unknown name resolves to the
    // same family as a missing gothic one.
    EXPECT_EQ(ResolveFontFamily("NanumGothic"), "NanumGothic");
    EXPECT_EQ(ResolveFontFamily("HY신명조"), "NanumMyeongjo");
    EXPECT_EQ(ResolveFontFamily("휴먼고딕"), "NanumGothic");
    EXPECT_EQ(ResolveFontFamily("No Such Sans"), "NanumGothic");

    // Korean text in a missing family is shaped without unknown glyphs.
    CDocument document;
    CCharShape shape;
    shape.fontFamily = "HY신명조";
    document.SetTypingCharShape(shape);
    document.InsertText("한글 글꼴");
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_FALSE(frame->texts.empty());
    // A zero unknown-glyph count shows the fallback family covered every Korean character.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(frame->texts[0].layout.get()), 0);
}

TEST(Layout, MovedDocumentKeepsWorking)
{
    CDocument first;
    first.InsertText(kKoreanSentence);
    int line = first.GetCaretStatus().line;
    // Both a move-constructed and a move-assigned document must go on editing and laying out.
    // After the paragraph break the caret's line is one more than before.
    CDocument second = std::move(first);
    second.InsertText("\r\n더");
    EXPECT_EQ(second.GetCaretStatus().line, line + 1);
    CDocument third;
    third = std::move(second);
    third.BreakPage();
    EXPECT_EQ(third.GetCaretStatus().page, 2);
}
