#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

CParagraph TextParagraph(const std::u32string& text, bool pageBreakBefore = false)
{
    CParagraph paragraph;
    for (char32_t code : text)
        paragraph.cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(code)});
    paragraph.shape.pageBreakBefore = pageBreakBefore;
    paragraph.version = NextParagraphVersion();
    return paragraph;
}

// A footer that shows the page number.
CPageArea PageNumberFooter(uint32_t id)
{
    CPageArea footer;
    footer.kind = AreaKind::Footer;
    footer.id = id;
    CParagraph line;
    line.cells.push_back({InlineKind::PageNumber, 0, 0});
    line.version = NextParagraphVersion();
    footer.paragraphs.push_back(line);
    return footer;
}

bool HasRule(const CPageFrame& frame, double x1, double y1, double x2, double y2)
{
    return std::any_of(frame.rules.begin(), frame.rules.end(), [&](const CFrameRule& rule) {
        return std::abs(rule.x1 - x1) < 0.01 && std::abs(rule.y1 - y1) < 0.01 && std::abs(rule.x2 - x2) < 0.01 &&
               std::abs(rule.y2 - y2) < 0.01;
    });
}

} // namespace

// Two sections: the first numbers its pages from 23 and has a page border around its body
// and two columns with a divider line; the second goes on counting and has neither.
TEST(PageDecoration, PageNumbersBordersAndColumnLinesReachThePages)
{
    CDocumentModel model;
    auto first = std::make_shared<CSection>();
    first->firstPageNumber = 23;
    first->geometry.columnCount = 2;
    first->geometry.columnLine = {BorderStyle::Solid, 0.5, 0x0000FF};
    CPageBorder border;
    border.base = PageBorderBase::Body;
    border.offsets = {10, 10, 10, 10};
    border.top = border.bottom = {BorderStyle::Solid, 1, 0xFF0000};
    border.left = border.right = {BorderStyle::Double, 1.5, 0xFF0000};
    border.fill = 0xEEEEEE;
    first->pageBorder = border;
    first->areas.push_back(PageNumberFooter(100));
    auto second = std::make_shared<CSection>();
    second->areas.push_back(PageNumberFooter(101));

    model.paragraphs.push_back(TextParagraph(U"one"));
    model.paragraphs.back().sectionStart = first;
    model.paragraphs.push_back(TextParagraph(U"two", true));
    model.paragraphs.push_back(TextParagraph(U"three"));
    model.paragraphs.back().sectionStart = second;

    CLayoutChanges changes;
    CDocumentLayout layout(model, changes);
    ASSERT_EQ(layout.GetPageCount(), 3);
    EXPECT_EQ(layout.GetPageNumber(0), 23);
    EXPECT_EQ(layout.GetPageNumber(1), 24);
    EXPECT_EQ(layout.GetPageNumber(2), 25);

    auto page = layout.BuildPageFrame(1);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->pageNumber, 24);
    const CPageGeometry& geometry = first->geometry;
    const double left = geometry.marginLeft - 10;
    const double right = geometry.width - geometry.marginRight + 10;
    const double top = CDocumentLayout::BodyTop(geometry) - 10;
    const double bottom = CDocumentLayout::BodyBottom(geometry) + 10;
    EXPECT_TRUE(HasRule(*page, left, top, right, top));
    EXPECT_TRUE(HasRule(*page, left, bottom, right, bottom));
    // A double line is two thin lines on either side of the border's place.
    EXPECT_TRUE(HasRule(*page, left - 0.5, top, left - 0.5, bottom));
    EXPECT_TRUE(HasRule(*page, left + 0.5, top, left + 0.5, bottom));
    ASSERT_FALSE(page->fills.empty());
    EXPECT_EQ(page->fills.front().color, 0xEEEEEEu);
    EXPECT_DOUBLE_EQ(page->fills.front().x, left);
    // The divider stands in the middle of the gap, from the body's top down to the text's end.
    const double divider = CDocumentLayout::ColumnLeft(geometry, 1) - geometry.columnGap / 2;
    auto line = std::find_if(page->rules.begin(), page->rules.end(),
                             [&](const CFrameRule& rule) { return std::abs(rule.x1 - divider) < 0.01; });
    ASSERT_NE(line, page->rules.end());
    EXPECT_EQ(line->color, 0x0000FFu);
    EXPECT_DOUBLE_EQ(line->y1, CDocumentLayout::BodyTop(geometry));
    EXPECT_GT(line->y2, line->y1);
    EXPECT_LT(line->y2, CDocumentLayout::BodyBottom(geometry));
    // The footer's number stands at the bottom of the footer area and shows the page's number.
    ASSERT_FALSE(page->texts.empty());
    const CFrameText& number = page->texts.back();
    EXPECT_EQ(std::string(pango_layout_get_text(number.layout.get())), "24");
    EXPECT_GT(number.baseline, geometry.height - geometry.marginBottom - geometry.footerHeight / 2);
    EXPECT_LT(number.baseline, geometry.height - geometry.marginBottom);

    auto last = layout.BuildPageFrame(2);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->rules.empty());
    EXPECT_TRUE(last->fills.empty());
    EXPECT_EQ(std::string(pango_layout_get_text(last->texts.back().layout.get())), "25");
}

// A page border measured from the paper stands at its offsets from the paper's edges.
TEST(PageDecoration, APaperBorderStandsAtItsOffsetsFromTheEdges)
{
    CDocumentModel model;
    auto section = std::make_shared<CSection>();
    CPageBorder border;
    border.offsets = {20, 30, 40, 50};
    border.top = {BorderStyle::Dashed, 1, 0};
    section->pageBorder = border;
    model.paragraphs.push_back(TextParagraph(U"x"));
    model.paragraphs.back().sectionStart = section;
    CLayoutChanges changes;
    CDocumentLayout layout(model, changes);
    auto page = layout.BuildPageFrame(0);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->rules.size(), 1u);
    EXPECT_TRUE(HasRule(*page, 20, 40, section->geometry.width - 30, 40));
    EXPECT_TRUE(page->rules[0].dotted);
    EXPECT_EQ(layout.GetPageNumber(0), 1);
}

// Columns of their own widths share the body in proportion; a column break moves on to the
// next column, and after the last column to the next page.
TEST(PageDecoration, ColumnsOfTheirOwnWidthsAndColumnBreaks)
{
    CDocumentModel model;
    auto section = std::make_shared<CSection>();
    CPageGeometry& geometry = section->geometry;
    geometry.columnCount = 3;
    geometry.columnShares = {{1, 0.5}, {2, 0.5}, {2, 0}};
    const double body = geometry.width - geometry.marginLeft - geometry.marginRight;
    model.paragraphs.push_back(TextParagraph(U"one"));
    model.paragraphs.back().sectionStart = section;
    for (const char32_t* text : {U"two", U"three", U"four"}) {
        model.paragraphs.push_back(TextParagraph(text));
        model.paragraphs.back().shape.columnBreakBefore = true;
    }
    CLayoutChanges changes;
    CDocumentLayout layout(model, changes);
    ASSERT_EQ(layout.GetPageCount(), 2);
    const double share = body / 6;
    const std::pair<int, double> expected[] = {{0, geometry.marginLeft},
                                               {0, geometry.marginLeft + 1.5 * share},
                                               {0, geometry.marginLeft + 4 * share},
                                               {1, geometry.marginLeft}};
    for (size_t p = 0; p < model.paragraphs.size(); ++p) {
        const auto& slot = layout.GetPlacement(p).slots.at(0);
        EXPECT_EQ(slot.page, expected[p].first) << p;
        EXPECT_NEAR(slot.left, expected[p].second, 1e-9) << p;
        EXPECT_EQ(slot.column, p == 3 ? 0 : static_cast<int>(p)) << p;
    }
    EXPECT_NEAR(layout.GetPlacement(1).slots[0].width, 2 * share, 1e-9);
    EXPECT_NEAR(CDocumentLayout::ColumnGapBefore(geometry, 2), share / 2, 1e-9);
}

// The first page of a section may leave out its header, footer, page number or border; the
// pages after it show them, unless a paragraph that begins on one hides them there.
TEST(PageDecoration, TheFirstPageHidesWhatTheSectionSays)
{
    CDocumentModel model;
    auto section = std::make_shared<CSection>();
    section->firstPageHiding = {.header = true, .pageNumber = true, .border = true};
    section->pageBorder = CPageBorder{.top = {BorderStyle::Solid, 1, 0}};
    CPageArea header;
    header.kind = AreaKind::Header;
    header.id = 100;
    header.paragraphs.push_back(TextParagraph(U"head"));
    section->areas.push_back(header);
    CPageArea footer = PageNumberFooter(101);
    footer.paragraphs.insert(footer.paragraphs.begin(), TextParagraph(U"foot"));
    section->areas.push_back(footer);
    model.paragraphs.push_back(TextParagraph(U"one"));
    model.paragraphs.back().sectionStart = section;
    model.paragraphs.push_back(TextParagraph(U"two", true));
    // A paragraph's page hiding applies to the page it begins on.
    model.paragraphs.push_back(TextParagraph(U"three", true));
    model.paragraphs.back().pageHiding = CFirstPageHiding{.footer = true};
    CLayoutChanges changes;
    CDocumentLayout layout(model, changes);
    auto shown = [&](int page) {
        auto frame = layout.BuildPageFrame(page);
        EXPECT_TRUE(frame);
        std::string texts;
        for (const CFrameText& text : frame->texts)
            texts += std::string(pango_layout_get_text(text.layout.get())) + "|";
        return std::make_pair(texts, frame->rules.size());
    };
    EXPECT_EQ(shown(0), std::make_pair(std::string("one|foot|"), size_t{0}));
    EXPECT_EQ(shown(1), std::make_pair(std::string("two|head|foot|2|"), size_t{1}));
    EXPECT_EQ(shown(2), std::make_pair(std::string("three|head|"), size_t{1}));
}

// A paragraph that keeps its lines together, or keeps with the next paragraph, starts in the
// next column when what it keeps together would not fit where it starts.
TEST(PageDecoration, KeepRulesMoveParagraphsOnWhole)
{
    CDocumentModel model;
    auto section = std::make_shared<CSection>();
    section->geometry.height = 300; // a body of about 130 points
    std::u32string longText;
    for (int k = 0; k < 40; ++k)
        longText += U"word ";
    auto layOut = [&](bool keepLines, bool keepWithNext) {
        model.paragraphs.clear();
        model.paragraphs.push_back(TextParagraph(U"first"));
        model.paragraphs.back().sectionStart = section;
        model.paragraphs.back().shape.lineSpacingType = LineSpacingType::Fixed;
        model.paragraphs.back().shape.lineSpacing = 110; // leaves room for about one line
        model.paragraphs.push_back(TextParagraph(keepWithNext ? U"heading" : longText));
        model.paragraphs.back().shape.keepLines = keepLines;
        model.paragraphs.back().shape.keepWithNext = keepWithNext;
        model.paragraphs.push_back(TextParagraph(longText));
        CLayoutChanges changes;
        CDocumentLayout layout(model, changes);
        return std::make_pair(layout.GetPlacement(1).slots.front().page, layout.GetPlacement(2).slots.front().page);
    };
    EXPECT_EQ(layOut(false, false).first, 0) << "without a keep rule the paragraph begins where there is room";
    EXPECT_EQ(layOut(true, false).first, 1);
    EXPECT_EQ(layOut(false, true), std::make_pair(1, 1)) << "the heading goes on with the paragraph it keeps with";
}
