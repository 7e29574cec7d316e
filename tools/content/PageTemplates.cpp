/*
 * Builds the format templates a book is laid out from: one-page front matter (cover, guide
 * divider, contents, memo and unit covers), concept pages from the concept sources, and two-column
 * section pages with running headers and footers. Each builder draws its pictures first with
 * TRY_PICTURE, so a drawing failure returns before any text is written, and then writes paragraphs
 * from top to bottom through CDocBuilder. Named fields mark the places a builder fills, and the
 * text shaped next to each field decides how the filled text looks. ListFormatTemplates pairs each
 * builder with a key and two names and runs none of them itself.
 */
#include "PageTemplates.h"

#include "Artwork.h"
#include "Styles.h"

#include "docengine/DocumentLayout.h"

#include <cmath>

namespace {

// Declares nameResult and name in the caller's scope and returns the error from the enclosing
// function, so it works only in functions that return a Result, and each name can be used once per
// scope.
#define TRY_PICTURE(name, expression)                                                            \
    auto name##Result = (expression);                                                            \
    if (!name##Result)                                                                           \
        return name##Result.GetError();                                                          \
    const CPictureBytes name = *name##Result;

// A zero-width space after a field that starts its paragraph: text typed into the field
// takes its shape, and it takes no room on the line.
constexpr char kShapeCarrier[] = "\u200B";

CPageGeometry FrontPage()
{
    // A one-column page with side margins of 62, a top margin of 50 and a header height of 10. The
    // cover, divider, contents, unit pages and front memo page all use it.
    CPageGeometry page = StylePage(1);
    page.marginLeft = page.marginRight = 62;
    page.marginTop = 50;
    page.headerHeight = 10;
    return page;
}

Result<CDocBuilder> BuildCover()
{
    CDocBuilder cover;
    CPageGeometry page = FrontPage();
    cover.SetPage(page);
    const double width = StyleBodyWidth(page);
    TRY_PICTURE(tab, DrawTab(74, 20, kAccent, "KOREAN"));
    // The art's height is 0.62 of the body width, the same height that is later passed to Picture.
    TRY_PICTURE(art, DrawCoverArt(width, width * 0.62));
    TRY_PICTURE(rule, DrawRule(width, 2, kNavy));

    cover.Paragraph(StylePara(Alignment::Left, 100, 0, 0));
    cover.Picture(tab, 74, 20);
    cover.Text("  ", StyleChar(kDisplay, 13, kNavy, true));
    // The placeholder stays visible until a builder types into the field, so an unfilled cover
    // still shows what belongs there.
    cover.Field("grade_name", StyleChar(kDisplay, 13, kNavy, true), "학년");
    cover.Paragraph(StyleSpacer(22));
    cover.Paragraph(StylePara(Alignment::Left, 130, 0, 4));
    cover.Field("book_name", StyleChar(kDisplay, 30, kNavy, true), "교재 이름");
    cover.Paragraph(StylePara(Alignment::Left, 140, 0, 10));
    cover.Field("sub_title", StyleChar("NanumBarunGothic", 15, kTeal), "부제");
    cover.Paragraph(StylePara(Alignment::Left, 100, 0, 18));
    cover.Picture(rule, width, 2);
    cover.Paragraph(StylePara(Alignment::Center, 100, 0, 0));
    cover.Picture(art, width, width * 0.62);
    cover.Paragraph(StyleSpacer(40));
    cover.Paragraph(StylePara(Alignment::Left, 150, 0, 2));
    cover.Text("개념 정리 · 기출 문제 · 단원 평가 · 정답과 해설", StyleChar(kSans, 10.5, kGray));
    cover.Paragraph(StyleSpacer(44));
    cover.Paragraph(StylePara(Alignment::Right, 150, 0, 6));
    cover.Field("school_name", StyleChar(kDisplay, 17, kInk, true), "학교 이름");
    // The book code and its QR code go last; a code that does not get a QR code leaves both
    // fields empty.
    cover.Paragraph(StylePara(Alignment::Right, 120, 0, 0));
    cover.Text("교재 코드 ", StyleSmall());
    cover.Field("book_code", StyleSmall(kInk));
    cover.Text("  ", StyleSmall());
    cover.Field("book_qr_code", StyleSmall());
    return cover;
}

Result<CDocBuilder> BuildDivider()
{
    CDocBuilder divider;
    CPageGeometry page = FrontPage();
    divider.SetPage(page);
    const double width = StyleBodyWidth(page);
    TRY_PICTURE(tab, DrawTab(96, 22, kTeal, "GUIDE"));
    TRY_PICTURE(band, DrawBand(width, 5, kNavy, kAccent));

    divider.Paragraph(StylePara(Alignment::Left, 100, 0, 8));
    divider.Picture(tab, 96, 22);
    divider.Paragraph(StylePara(Alignment::Left, 130, 0, 6));
    divider.Text("이 책의 구성과 활용법", StyleChar(kDisplay, 24, kNavy, true));
    divider.Paragraph(StylePara(Alignment::Left, 100, 0, 24));
    divider.Picture(band, width, 5);

    struct Part {
        const char* name;
        const char* text;
    };
    const Part parts[] = {
        {"개념 정리", "단원마다 꼭 알아야 할 개념을 한눈에 정리했습니다. 문제를 풀기 전에 핵심 용어와 "
                      "원리를 먼저 확인하세요."},
        {"기출 문제", "전국 고등학교의 내신 기출 문항을 유형별로 골랐습니다. 문항마다 강의 번호와 "
                      "난이도가 있어 스스로 수준을 점검할 수 있습니다."},
        {"단원 평가", "단원을 마무리하며 실제 시험처럼 풀어 보는 평가 문항입니다. 제한 시간을 정해 "
                      "풀어 보면 실전 감각을 기를 수 있습니다."},
        {"정답과 해설", "모든 문항의 정답과 자세한 해설을 실었습니다. QR 코드를 찍으면 해당 문항의 "
                        "풀이 강의로 바로 연결됩니다."},
        {"메모", "단원이 끝날 때마다 틀린 문제와 새로 알게 된 점을 적어 두는 공간입니다."},
    };
    // Each part becomes a bulleted heading followed by a paragraph indented 16, so the text lines
    // up under the heading.
    for (const Part& part : parts) {
        divider.Paragraph(StylePara(Alignment::Left, 150, 10, 2));
        divider.Text("● ", StyleChar(kSans, 12, kAccent, true));
        divider.Text(part.name, StyleChar(kDisplay, 14, kNavy, true));
        divider.Paragraph(StyleIndented(16, 0, 175, 6));
        divider.Text(part.text, StyleChar(kSerif, 10.5));
    }
    divider.Paragraph(StyleSpacer(40));
    divider.Paragraph(StylePara(Alignment::Center, 160, 0, 0));
    divider.Text("배운 것을 스스로 설명할 수 있을 때, 비로소 내 것이 됩니다.", StyleChar(kSerif, 11, kTeal, false));
    return divider;
}

Result<CDocBuilder> BuildContents()
{
    CDocBuilder contents;
    CPageGeometry page = FrontPage();
    contents.SetPage(page);
    const double width = StyleBodyWidth(page);
    TRY_PICTURE(tab, DrawTab(110, 22, kNavy, "CONTENTS"));
    TRY_PICTURE(band, DrawBand(width, 5, kNavy, kAccent));

    contents.Paragraph(StylePara(Alignment::Left, 100, 0, 8));
    contents.Picture(tab, 110, 22);
    contents.Paragraph(StylePara(Alignment::Left, 130, 0, 6));
    contents.Text("차례", StyleChar(kDisplay, 28, kNavy, true));
    contents.Paragraph(StylePara(Alignment::Left, 100, 0, 22));
    contents.Picture(band, width, 5);
    // One line per section: its name, a dot leader and its page at the right edge. The
    // lines are typed at the end of the field; they take the shape of the zero-width space
    // after it, which takes no room at the right edge.
    CParaShape line = StyleWithTab(StylePara(Alignment::Left, 230, 0, 0), width, TabAlign::Right,
                                   TabLeader::Dot);
    contents.Paragraph(line);
    contents.Field("chapter_list", StyleChar("NanumBarunGothic", 12.5, kInk));
    contents.Text(kShapeCarrier, StyleChar("NanumBarunGothic", 12.5, kInk));
    return contents;
}

// Ruled writing lines, dotted leaders from margin to margin, from the end of what the page
// holds down to its bottom: as many as fit, so that the page never spills onto a second one.
void FillWithRuledLines(CDocBuilder& document, double width)
{
    // The count below divides by this height, which is also each line paragraph's spacer height,
    // so the lines fill the gap without passing the bottom.
    constexpr double kRuledLineHeight = 26;
    CDocument& page = document.Document();
    // The document must already hold a paragraph, and BuildMemoPage writes its heading first. The
    // lines begin where the layout places the end of that last paragraph.
    const size_t last = page.GetParagraphCount() - 1;
    const double top = page.Layout().GetPlacement(last).end.y;
    const double bottom = CDocumentLayout::BodyBottom(page.GetSectionOf(last).geometry);
    // Only whole lines count: a gap of 500 gives floor(500 / 26) = 19 lines. If the content
    // already reaches the bottom, the count is zero or below and no line is added.
    const int count = static_cast<int>(std::floor((bottom - top) / kRuledLineHeight));
    CParaShape ruled = StyleWithTab(StyleSpacer(kRuledLineHeight), width, TabAlign::Right, TabLeader::Dot);
    for (int i = 0; i < count; ++i) {
        document.Paragraph(ruled);
        // One tab per line draws the dotted leader from the margin to the right tab stop at the
        // full width.
        document.Tab(StyleChar(kSans, 9, kLightGray));
    }
}

Result<CDocBuilder> BuildMemoPage(bool asSection)
{
    CDocBuilder memo;
    // The section memo uses the standard one-column page and a prompt about wrong answers; the
    // front memo uses the front page's margins and a free-writing prompt.
    CPageGeometry page = asSection ? StylePage(1) : FrontPage();
    memo.SetPage(page);
    const double width = StyleBodyWidth(page);
    TRY_PICTURE(tab, DrawTab(70, 20, kTeal, "MEMO"));
    memo.Paragraph(StylePara(Alignment::Left, 100, 0, 6));
    memo.Picture(tab, 70, 20);
    memo.Text("   ", StyleChar(kSans, 10, kGray));
    memo.Text(asSection ? "틀린 문제와 새로 알게 된 점을 정리해 봅시다." : "자유롭게 적어 봅시다.",
              StyleChar(kSans, 10, kGray));
    // Runs last, after the heading, so the layout it measures includes the heading.
    FillWithRuledLines(memo, width);
    return memo;
}

// What differs between unit cover pages: the numeral drawn large, one color shared by the numeral,
// tab, band and headings, and the learning goals listed at the bottom.
struct CUnitDesign {
    const char* numeral;
    uint32_t color;
    std::vector<const char*> goals;
};

Result<CDocBuilder> BuildUnitPage(const CUnitDesign& design)
{
    CDocBuilder unit;
    CPageGeometry page = FrontPage();
    unit.SetPage(page);
    const double width = StyleBodyWidth(page);
    TRY_PICTURE(numeral, DrawNumeral(120, design.color, design.numeral));
    TRY_PICTURE(tab, DrawTab(64, 20, design.color, "UNIT"));
    TRY_PICTURE(band, DrawBand(width, 5, design.color, kAccent));
    TRY_PICTURE(rule, DrawRule(width, 0.8, kLightGray));

    // A tall spacer pushes the numeral down from the top margin.
    unit.Paragraph(StyleSpacer(60));
    unit.Paragraph(StylePara(Alignment::Left, 100, 0, 14));
    unit.Picture(numeral, 120, 120);
    unit.Paragraph(StylePara(Alignment::Left, 100, 0, 6));
    unit.Picture(tab, 64, 20);
    unit.Paragraph(StylePara(Alignment::Left, 130, 0, 10));
    unit.Field("chapter_name", StyleChar(kDisplay, 30, kInk, true), "단원 이름");
    unit.Paragraph(StylePara(Alignment::Left, 100, 0, 22));
    unit.Picture(band, width, 5);

    unit.Paragraph(StylePara(Alignment::Left, 150, 0, 4));
    unit.Text("이 단원에서 배울 내용", StyleChar(kDisplay, 13, design.color, true));
    // Each big unit is a line of the field's text; they take the shape of the text after it.
    unit.Paragraph(StyleIndented(10, 0, 190, 0));
    unit.Field("bunit_list", StyleChar("NanumBarunGothic", 13, kInk));
    unit.Text(kShapeCarrier, StyleChar("NanumBarunGothic", 13, kInk));

    unit.Paragraph(StylePara(Alignment::Left, 100, 24, 10));
    unit.Picture(rule, width, 0.8);
    unit.Paragraph(StylePara(Alignment::Left, 150, 0, 4));
    unit.Text("학습 목표", StyleChar(kDisplay, 13, design.color, true));
    for (const char* goal : design.goals) {
        // The -12 pulls the first line out, so the check mark hangs to the left of the goal's
        // text.
        unit.Paragraph(StyleIndented(10, -12, 175, 2));
        unit.Text("✓ ", StyleChar(kSans, 10.5, kAccent, true));
        unit.Text(goal, StyleChar(kSerif, 10.5));
    }
    return unit;
}

Result<CDocBuilder> BuildConceptPage(const CConceptSource& notes)
{
    CDocBuilder page;
    CPageGeometry geometry = StylePage(1);
    page.SetPage(geometry);
    const double width = StyleBodyWidth(geometry);
    TRY_PICTURE(tab, DrawTab(82, 20, kTeal, "CONCEPT"));
    TRY_PICTURE(band, DrawBand(width, 4, kTeal, kAccent));
    // The tip rule is 20 narrower than the body and centered, so the tip box stands inside the
    // margins.
    TRY_PICTURE(tipRule, DrawRule(width - 20, 0.8, kTeal));

    page.Paragraph(StylePara(Alignment::Left, 100, 0, 6));
    page.Picture(tab, 82, 20);
    page.Text("  ", StyleChar(kSans, 10, kGray));
    page.Text(notes.subtitle, StyleChar(kSans, 10, kGray));
    page.Paragraph(StylePara(Alignment::Left, 130, 0, 6));
    page.Text(notes.title, StyleChar(kDisplay, 20, kNavy, true));
    page.Paragraph(StylePara(Alignment::Left, 100, 0, 12));
    page.Picture(band, width, 4);

    // inTip records whether the previous line was a tip. A rule opens a box at the first "> " line
    // and closes it at the first line that is not one. An empty line also closes a box, so ["> a",
    // "", "> b"] gives two boxes.
    bool inTip = false;
    for (const std::string& line : notes.lines) {
        const bool tip = line.rfind("> ", 0) == 0;
        if (tip && !inTip) {
            page.Paragraph(StylePara(Alignment::Center, 100, 8, 4));
            page.Picture(tipRule, width - 20, 0.8);
        }
        if (!tip && inTip) {
            page.Paragraph(StylePara(Alignment::Center, 100, 2, 6));
            page.Picture(tipRule, width - 20, 0.8);
        }
        inTip = tip;
        // Empty lines are skipped only after the box state is updated, which is what lets them
        // close a box.
        if (line.empty())
            continue;
        // Prefixes are checked in this order, and each is cut off before the text is written: "##
        // " loses three characters, "- " and "> " lose two.
        if (line.rfind("## ", 0) == 0) {
            page.Paragraph(StylePara(Alignment::Left, 150, 12, 3));
            page.Text("■ ", StyleChar(kSans, 11, kAccent, true));
            page.Text(line.substr(3), StyleChar(kDisplay, 13, kNavy, true));
        } else if (line.rfind("- ", 0) == 0) {
            page.Paragraph(StyleIndented(14, -10, 175, 1));
            page.Text("· ", StyleChar(kSerif, 10.5, kTeal, true));
            page.MarkedText(line.substr(2), StyleChar(kSerif, 10.5), StyleChar(kSerif, 10.5, kNavy, true));
        } else if (tip) {
            page.Paragraph(StyleIndented(18, 0, 170, 1));
            page.MarkedText(line.substr(2), StyleChar(kSans, 9.5, kTeal), StyleChar(kSans, 9.5, kTeal, true));
        } else {
            page.Paragraph(StyleIndented(10, 0, 175, 3));
            page.MarkedText(line, StyleChar(kSerif, 10.5), StyleChar(kSerif, 10.5, kNavy, true));
        }
    }
    // A tip box that is still open after the last line gets its closing rule here.
    if (inTip) {
        page.Paragraph(StylePara(Alignment::Center, 100, 2, 6));
        page.Picture(tipRule, width - 20, 0.8);
    }
    return page;
}

// Exam, test and answer pages: two columns under a running header. The header holds the
// fields that a builder writes per page; the footers carry the page number on the outer
// side with the section's subtitle beside it.
Result<CDocBuilder> BuildColumnPages(const char* label, uint32_t color, bool withHeaderFields,
                                     const char* fixedTitle)
{
    CDocBuilder document;
    CPageGeometry geometry = StylePage(2);
    document.SetPage(geometry);
    const double width = StyleBodyWidth(geometry);
    TRY_PICTURE(tab, DrawTab(58, 16, color, label));
    // Both pictures are drawn with the label's color; the rule spans the full body width, across
    // both columns.
    TRY_PICTURE(rule, DrawRule(width, 1.2, color));

    CDocBuilder header;
    // A right tab stop at the full width sends what follows the tab to the right edge, which is
    // where the unit and grade fields go when there are header fields.
    header.Paragraph(StyleWithTab(StylePara(Alignment::Left, 120, 4, 3), width, TabAlign::Right, TabLeader::None));
    header.Picture(tab, 58, 16);
    header.Text("  ", StyleChar(kDisplay, 12, kNavy, true));
    if (withHeaderFields) {
        // With header fields, the section name follows the tab picture. Without them, the fixed
        // title takes its place and the footers lose their name fields too.
        header.Field("section_name", StyleChar(kDisplay, 12, kNavy, true));
        header.Tab(StyleChar(kSans, 8.5, kGray));
        header.Field("page_bunit_name", StyleChar(kSans, 8.5, kGray));
        header.Text("   ", StyleChar(kSans, 8.5, kGray));
        header.Field("page_grade_name", StyleChar(kSans, 8.5, kAccent, true));
    } else {
        header.Text(fixedTitle, StyleChar(kDisplay, 12, kNavy, true));
    }
    header.Paragraph(StylePara(Alignment::Left, 100, 0, 0));
    header.Picture(rule, width, 1.2);
    document.AddArea(AreaKind::Header, AreaPages::All, header);

    CDocBuilder oddFooter;
    // Odd footers are right-aligned with the name before the number, and even footers are
    // left-aligned with the number first. With no header fields, only the spaces and the page
    // number remain.
    oddFooter.Paragraph(StylePara(Alignment::Right, 120, 8, 0));
    if (withHeaderFields)
        oddFooter.Field("odd_section_name", StyleChar(kSans, 8, kGray));
    oddFooter.Text("   ", StyleChar(kSans, 8, kGray));
    oddFooter.PageNumber(StyleChar(kDisplay, 10, kNavy, true));
    document.AddArea(AreaKind::Footer, AreaPages::Odd, oddFooter);

    CDocBuilder evenFooter;
    evenFooter.Paragraph(StylePara(Alignment::Left, 120, 8, 0));
    evenFooter.PageNumber(StyleChar(kDisplay, 10, kNavy, true));
    evenFooter.Text("   ", StyleChar(kSans, 8, kGray));
    if (withHeaderFields)
        evenFooter.Field("even_section_name", StyleChar(kSans, 8, kGray));
    document.AddArea(AreaKind::Footer, AreaPages::Even, evenFooter);

    // The body stays one empty paragraph, one point high: the items go in from the
    // document's start.
    document.Paragraph(StyleSpacer(1));
    return document;
}

} // namespace

std::vector<CFormatTemplate> ListFormatTemplates(const CContentSources& sources)
{
    // The fixed templates keep their keys. The three unit covers share the kind "unit" and differ
    // only in the design passed to BuildUnitPage.
    std::vector<CFormatTemplate> templates = {
        {101, "cover", "표지", BuildCover},
        {102, "inside", "간지: 이 책의 구성과 활용법", BuildDivider},
        {103, "index", "차례", BuildContents},
        {104, "memo", "메모 페이지", [] { return BuildMemoPage(false); }},
        {105, "unit", "단원 표지 01 (문학)",
         [] {
             return BuildUnitPage({"01", kNavy,
                                   {"문학 작품의 갈래별 특성을 이해하고 작품을 감상할 수 있다.",
                                    "화자와 시어, 표현 방법이 주제를 드러내는 방식을 설명할 수 있다.",
                                    "고전 시가와 현대시를 비교하며 문학의 전통을 이해할 수 있다."}});
         }},
        {106, "unit", "단원 표지 02 (독서)",
         [] {
             return BuildUnitPage({"02", kTeal,
                                   {"글의 구조를 파악하며 중심 내용을 요약할 수 있다.",
                                    "논증의 타당성과 근거의 적절성을 판단할 수 있다.",
                                    "인문, 사회, 과학 분야의 글을 읽고 새로운 상황에 적용할 수 있다."}});
         }},
        {107, "unit", "단원 표지 03 (문법)",
         [] {
             return BuildUnitPage({"03", kAccent,
                                   {"음운의 체계와 음운 변동의 원리를 설명할 수 있다.",
                                    "품사와 문장 성분, 문장의 짜임을 분석할 수 있다.",
                                    "높임 표현과 시간 표현을 상황에 맞게 사용할 수 있다."}});
         }},
        {111, "s-exam", "기출 문제 (두 단, 쪽마다 머리말)",
         [] { return BuildColumnPages("EXAM", kNavy, true, ""); }},
        {112, "s-test", "단원 평가 (두 단, 쪽마다 머리말)",
         [] { return BuildColumnPages("TEST", kAccent, true, ""); }},
        {113, "s-memo", "메모 섹션", [] { return BuildMemoPage(true); }},
        {120, "answer", "정답과 해설 (두 단)",
         [] { return BuildColumnPages("ANSWER", kTeal, false, "정답과 해설"); }},
    };
    // One concept page per concept source, keyed by its source key and titled with its title; the
    // map yields them in key order.
    for (const auto& [key, notes] : sources.concepts) {
        // The lambda holds its own copy, so it does not depend on sources staying alive, and it
        // builds the page only when called.
        CConceptSource copy = notes;
        templates.push_back({key, "s-concept", "개념 정리: " + notes.title,
                             [copy] { return BuildConceptPage(copy); }});
    }
    return templates;
}
