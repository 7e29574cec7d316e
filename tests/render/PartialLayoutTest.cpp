// A page picture lays the document out only up to that page. These cases check that such a
// partial layout gives the same pages as a full one, also when edits come between.

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "docengine/render/DocumentRender.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

void AddItems(CDocument& document, int count)
{
    for (int i = 0; i < count; ++i) {
        document.MoveDocEnd();
        document.InsertText(std::to_string(i + 1) + ". 다음 글을 읽고 물음에 답하시오. 우리 조상들은 자연과 더불어 "
                                                     "살아가는 지혜를 지니고 있었다. 그 지혜는 오늘날에도 이어진다.");
        document.BreakParagraph();
    }
}

CDocument MakeTwoColumnDocument()
{
    CDocument document;
    CPageGeometry geometry;
    geometry.columnCount = 2;
    document.SetPageGeometry(geometry);
    AddItems(document, 160);
    return document;
}

std::string PagePicture(CDocument& document, int page, const CTempFolder& folder)
{
    const std::string path = folder / "page.bmp";
    Result<void> written = RenderPageBmp(document, page, 24, 24, path);
    EXPECT_TRUE(written) << (written ? "" : written.GetError().message);
    return ReadFile(path);
}

} // namespace

TEST(PartialLayout, PagesMatchAFullLayoutAcrossEdits)
{
    CTempFolder folder;
    // Each step edits both documents alike; `partial` is then asked for one page only,
    // `full` counts its pages first. Afterwards every page of the two must be the same.
    struct Step {
        const char* name;
        void (*edit)(CDocument&);
        int pageAsked;
    } steps[] = {
        {"first picture of a fresh document", [](CDocument&) {}, 1},
        {"text added at the end", [](CDocument& d) { AddItems(d, 30); }, 0},
        {"a page break near the start",
         [](CDocument& d) {
             d.MoveDocBegin();
             d.BreakPage();
         },
         2},
        {"paragraphs deleted at the start",
         [](CDocument& d) {
             d.MoveDocBegin();
             for (int i = 0; i < 400; ++i)
                 d.DeleteForward();
         },
         3},
        {"an edit beyond the page laid out last",
         [](CDocument& d) {
             d.MoveDocEnd();
             d.InsertText("마지막 문단에 덧붙인 글");
         },
         0},
    };
    CDocument partial = MakeTwoColumnDocument();
    CDocument full = MakeTwoColumnDocument();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit(partial);
        step.edit(full);
        int fullCount = full.GetPageCount();
        ASSERT_GT(fullCount, step.pageAsked);
        EXPECT_EQ(PagePicture(partial, step.pageAsked, folder), PagePicture(full, step.pageAsked, folder));
        ASSERT_EQ(partial.GetPageCount(), fullCount);
        for (int page = 0; page < fullCount; ++page)
            ASSERT_EQ(PagePicture(partial, page, folder), PagePicture(full, page, folder)) << "page " << page;
    }
    // A page beyond the end is still refused after a partial layout.
    CDocument fresh = MakeTwoColumnDocument();
    ASSERT_TRUE(RenderPagePng(fresh, 0, 24, folder / "first.png"));
    EXPECT_EQ(RenderPagePng(fresh, 500, 24, folder / "none.png").GetError().kind, ErrorKind::NotFound);
}

TEST(PartialLayout, APdfExportLetsGoOfEachPagesShapedTextAndPagesDrawAgainTheSame)
{
    CTempFolder folder;
    CDocument document = MakeTwoColumnDocument();
    ASSERT_GT(document.GetPageCount(), 2);
    auto before = document.BuildPageFrame(1);
    ASSERT_TRUE(before);
    std::weak_ptr<PangoLayout> drawnBefore = before->texts.front().layout;
    std::vector<std::pair<double, double>> placesBefore;
    for (const CFrameText& text : before->texts)
        placesBefore.emplace_back(text.x, text.baseline);
    before = MakeError(ErrorKind::Invalid, "dropped");

    ASSERT_TRUE(RenderDocumentPdf(document, folder / "book.pdf"));
    EXPECT_TRUE(drawnBefore.expired()) << "the export keeps no page's Pango layouts once drawn";

    auto after = document.BuildPageFrame(1);
    ASSERT_TRUE(after);
    std::vector<std::pair<double, double>> placesAfter;
    for (const CFrameText& text : after->texts)
        placesAfter.emplace_back(text.x, text.baseline);
    EXPECT_EQ(placesAfter, placesBefore);
    // The page shaped again keeps its text for the next drawing.
    std::weak_ptr<PangoLayout> drawnAgain = after->texts.front().layout;
    after = MakeError(ErrorKind::Invalid, "dropped");
    EXPECT_FALSE(drawnAgain.expired());
}
