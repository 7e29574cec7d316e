/*
 * Tests paragraph numbering from writing a single number up to the laid-out page. FormatNumber and
 * ApplyNumberPattern are checked on their own, and ResolveParagraphNumbers on a model's paragraph
 * headings. CDocumentLayout is checked on the frames it builds after edits marked in
 * CLayoutChanges, and CDocument::InsertDocument on how it maps a source's numberings and bullets
 * into the target. The helpers build paragraphs of plain text cells with a heading and a fresh
 * version, in a model whose numberings and bullets the tests name by index.
 */
#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "docengine/ParagraphNumbers.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a paragraph of text cells in char shape 0. Its heading names `list` as an index into the
// model's numberings, or its bullets for a bullet heading, and `level` as a level of that
// numbering.
CParagraph Numbered(const std::u32string& text, HeadingKind kind, uint16_t list, uint8_t level)
{
    CParagraph paragraph;
    for (char32_t code : text)
        paragraph.cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(code)});
    paragraph.shape.heading = {kind, list, level};
    // A new version marks the paragraph as changed, so a layout holding lines for an older version
    // does not reuse them.
    paragraph.version = NextParagraphVersion();
    return paragraph;
}

// Numbering 0: "1." / "1.1." / "가)" from 1; numbering 1: "(^1)" from 5; bullet 0: a square.
CDocumentModel ModelWithHeadings()
{
    CDocumentModel model;
    // In a pattern, ^N stands for the count of level N, counted from 1; each entry's last field is
    // the number that level starts from.
    model.numberings.push_back(CNumbering{{{"^1.", NumberStyle::Digit, 1},
                                           {"^1.^2.", NumberStyle::Digit, 1},
                                           {"^3)", NumberStyle::HangulSyllable, 1}}});
    // Starting at 5 lets the tests tell this numbering's counts from those of numbering 0.
    model.numberings.push_back(CNumbering{{{"(^1)", NumberStyle::CircledDigit, 5}}});
    model.bullets.push_back(CBullet{0x25A0});
    return model;
}

// Turns UTF-8, as Pango hands text back, into code points so a bullet can be compared with a U""
// literal. The lead byte gives the length: one byte below 0x80, two below 0xE0, three below 0xF0,
// else four. For "■", E2 96 A0: 0xE2 & 0x0F = 2, then (2 << 6) | 0x16 = 0x96, then (0x96 << 6) |
// 0x20 = 0x25A0.
std::u32string Utf32(const std::string& utf8)
{
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // 0x3F >> (length - 1) keeps 5, 4 or 3 bits of the lead byte for two, three or four bytes;
        // each later byte adds its low 6 bits.
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += code;
        i += length;
    }
    return out;
}

} // namespace

TEST(ParagraphNumbers, NumbersAreWrittenInTheirStyles)
{
    // Past what a style can write, a number falls back to digits: 60 has no circled form and 0 no
    // Roman one. Letter styles run on to two signs, as 27 gives "AA" and 15 gives "가가".
    const struct {
        int number;
        NumberStyle style;
        std::u32string text;
    } cases[] = {
        {1, NumberStyle::Digit, U"1"},           {12, NumberStyle::Digit, U"12"},
        {4, NumberStyle::CircledDigit, U"④"},    {21, NumberStyle::CircledDigit, U"㉑"},
        {60, NumberStyle::CircledDigit, U"60"},  {14, NumberStyle::RomanUpper, U"XIV"},
        {9, NumberStyle::RomanLower, U"ix"},     {27, NumberStyle::LatinUpper, U"AA"},
        {2, NumberStyle::LatinLower, U"b"},      {3, NumberStyle::CircledLatinLower, U"ⓒ"},
        {2, NumberStyle::HangulSyllable, U"나"}, {15, NumberStyle::HangulSyllable, U"가가"},
        {2, NumberStyle::CircledHangulSyllable, U"㉯"}, {3, NumberStyle::HangulJamo, U"ㄷ"},
        {1, NumberStyle::CircledHangulJamo, U"㉠"}, {23, NumberStyle::HangulPhonetic, U"이십삼"},
        {12, NumberStyle::Ideograph, U"十二"},   {2, NumberStyle::CircledIdeograph, U"㊁"},
        {0, NumberStyle::RomanUpper, U"0"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(FormatNumber(test.number, test.style), test.text) << test.number << " " << static_cast<int>(test.style);

    // ^1 takes level 0's count, 3, in level 0's Roman style, and ^2 takes level 1's count, 2, in
    // its Latin style. ^10 reads both digits and takes the tenth count, 7, shown in digits; a ^
    // with no digit after it stays as it is.
    const CNumbering numbering{{{"^1.", NumberStyle::RomanUpper, 1}, {"^1-^2 and ^10^", NumberStyle::LatinLower, 1}}};
    EXPECT_EQ(ApplyNumberPattern(numbering, 1, {3, 2, 1, 1, 1, 1, 1, 1, 1, 7}), U"III-b and 7^");
    EXPECT_EQ(ApplyNumberPattern(numbering, 5, {1}), U"") << "a level the numbering does not have";
}

// Each numbering counts on its own; a level counts on from its start and the deeper levels
// start again after it; paragraphs without a heading leave the counts as they are.
TEST(ParagraphNumbers, NumbersCountAcrossLevelsAndLists)
{
    // Traced: list 0 gives 1., then 1.1. and 1.2. at level 1, then 가) at level 2. The plain
    // paragraph gets an empty string and leaves level 2 at 가, so the next one is 나). List 1 starts
    // at its own 5. List 0's "2." restarts levels 1 and 2, so level 2 after it is 가) again and
    // level 1 then gives 2.1. The bullet breaks no count, and list 1 goes on to (⑥).
    CDocumentModel model = ModelWithHeadings();
    const std::vector<std::pair<CParaHeading, std::u32string>> body = {
        {{HeadingKind::Number, 0, 0}, U"1."},   {{HeadingKind::Number, 0, 1}, U"1.1."},
        {{HeadingKind::Number, 0, 1}, U"1.2."}, {{HeadingKind::Number, 0, 2}, U"가)"},
        {{HeadingKind::None, 0, 0}, U""},       {{HeadingKind::Number, 0, 2}, U"나)"},
        {{HeadingKind::Number, 1, 0}, U"(⑤)"},  {{HeadingKind::Number, 0, 0}, U"2."},
        {{HeadingKind::Bullet, 0, 0}, U"■"},    {{HeadingKind::Number, 0, 2}, U"가)"},
        {{HeadingKind::Number, 0, 1}, U"2.1."}, {{HeadingKind::Number, 1, 0}, U"(⑥)"},
    };
    std::vector<std::u32string> expected;
    for (const auto& [heading, text] : body) {
        model.paragraphs.push_back(Numbered(U"x", heading.kind, heading.list, heading.level));
        expected.push_back(text);
    }
    // ResolveParagraphNumbers gives one string per paragraph, in paragraph order.
    EXPECT_EQ(ResolveParagraphNumbers(model), expected);

    model.numberings.clear();
    model.bullets.clear();
    // With nothing to count, the whole result is empty rather than a vector of empty strings.
    EXPECT_TRUE(ResolveParagraphNumbers(model).empty()) << "without numberings or bullets nothing is counted";
}

// The number stands where the first line would start, and the line's text moves on past it;
// taking a numbered paragraph away numbers the ones after it again.
TEST(ParagraphNumbers, TheLayoutDrawsNumbersAndCountsThemAgainAfterAnEdit)
{
    CDocumentModel model = ModelWithHeadings();
    // The first paragraph carries the section, and the layout takes the page geometry from it;
    // after an edit the new first paragraph must carry it again.
    auto section = std::make_shared<CSection>();
    model.paragraphs.push_back(Numbered(U"first", HeadingKind::Number, 0, 0));
    model.paragraphs.back().sectionStart = section;
    model.paragraphs.push_back(Numbered(U"second", HeadingKind::Number, 0, 0));
    model.paragraphs.push_back(Numbered(U"plain", HeadingKind::None, 0, 0));

    CLayoutChanges changes;
    CDocumentLayout layout(model, changes);
    // Builds page 0's frame and returns each drawn text with its x, in the frame's order.
    auto texts = [&]() {
        std::vector<std::pair<std::string, double>> found;
        auto frame = layout.BuildPageFrame(0);
        EXPECT_TRUE(frame);
        for (const CFrameText& text : frame->texts)
            found.emplace_back(pango_layout_get_text(text.layout.get()), text.x);
        return found;
    };
    auto drawn = texts();
    // Five texts: the three body lines and the numbers of the two numbered paragraphs; the plain
    // paragraph has no number.
    ASSERT_EQ(drawn.size(), 5u);
    const double left = section->geometry.marginLeft;
    // Body lines first, each number right after its paragraph's first line.
    EXPECT_EQ(drawn[0].first, "first");
    EXPECT_EQ(drawn[1].first, "1.");
    EXPECT_DOUBLE_EQ(drawn[1].second, left);
    // "first" starts more than 5 points right of the margin where its number stands.
    EXPECT_GT(drawn[0].second, left + 5) << "the text moves on past the number and its gap";
    EXPECT_EQ(drawn[3].first, "2.");
    EXPECT_EQ(drawn[4].first, "plain");
    // A paragraph without a heading starts at the margin.
    EXPECT_DOUBLE_EQ(drawn[4].second, left);

    // After the erase, "second" comes first. It gets the section and a new version, and the
    // paragraphs from index 0 on are marked changed, so it is counted as 1. instead of keeping its
    // old 2.
    model.paragraphs.erase(model.paragraphs.begin());
    model.paragraphs.front().sectionStart = section;
    model.paragraphs.front().version = NextParagraphVersion();
    changes.Mark(0, model.paragraphs.size());
    drawn = texts();
    // Three texts: "second", its number and "plain".
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first, "second");
    EXPECT_EQ(drawn[1].first, "1.");

    // A bullet before a paragraph whose shape changes to one: only the shape changed.
    model.paragraphs[1].shape.heading = {HeadingKind::Bullet, 0, 0};
    // The version is bumped although no text changed, so the layout places the paragraph again and
    // draws its new bullet.
    model.paragraphs[1].version = NextParagraphVersion();
    changes.Mark(1, model.paragraphs.size());
    drawn = texts();
    // There are four texts now; the bullet comes last and comes back from Pango as UTF-8, hence
    // the conversion.
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(Utf32(drawn[3].first), U"■");
}

// A document inserted into another brings its numberings, bullets and page border along: its
// paragraphs name the target's copies, which a numbering the target already has is.
TEST(ParagraphNumbers, InsertedDocumentsBringTheirNumberingsAlong)
{
    CDocumentModel targetModel = ModelWithHeadings();
    // The target keeps the square bullet and the circled numbering, which now sits at index 0.
    targetModel.numberings.erase(targetModel.numberings.begin()); // the target has only "(^1)"
    targetModel.paragraphs.push_back(Numbered(U"target", HeadingKind::Number, 0, 0));
    targetModel.paragraphs.back().sectionStart = std::make_shared<CSection>();
    auto target = CDocument::CreateFromModel(std::move(targetModel));
    ASSERT_TRUE(target);

    CDocumentModel sourceModel = ModelWithHeadings();
    auto section = std::make_shared<CSection>();
    section->pageBorder = CPageBorder{.top = {BorderStyle::Solid, 1, 0}};
    // "one" uses the source's numbering 1, the same circled numbering the target has at index 0.
    sourceModel.paragraphs.push_back(Numbered(U"one", HeadingKind::Number, 1, 0));
    sourceModel.paragraphs.back().sectionStart = section;
    sourceModel.paragraphs.push_back(Numbered(U"two", HeadingKind::Number, 0, 1));
    sourceModel.paragraphs.push_back(Numbered(U"three", HeadingKind::Bullet, 0, 0));
    auto source = CDocument::CreateFromModel(std::move(sourceModel));
    ASSERT_TRUE(source);

    target->MoveDocEnd();
    ASSERT_TRUE(target->InsertDocument(source.Value(), {true, true, true}));
    const CDocumentModel& model = target->GetModel();
    // Only the source's digit numbering is new, so it is appended as index 1. The circled one is
    // matched to the target's copy, and the equal bullet is not added a second time.
    ASSERT_EQ(model.numberings.size(), 2u);
    EXPECT_EQ(model.numberings[1], ModelWithHeadings().numberings[0]);
    ASSERT_EQ(model.bullets.size(), 1u);
    ASSERT_EQ(model.paragraphs.size(), 4u);
    // Source list 1 is now target list 0; "two" moves from list 0 to list 1 at the same level.
    EXPECT_EQ(model.paragraphs[1].shape.heading, (CParaHeading{HeadingKind::Number, 0, 0})) << "the same numbering";
    EXPECT_EQ(model.paragraphs[2].shape.heading, (CParaHeading{HeadingKind::Number, 1, 1}));
    EXPECT_EQ(model.paragraphs[3].shape.heading, (CParaHeading{HeadingKind::Bullet, 0, 0}));
    ASSERT_TRUE(model.paragraphs[1].sectionStart);
    EXPECT_EQ(model.paragraphs[1].sectionStart->pageBorder, section->pageBorder);
    // "one" goes on from the target's (⑤) to (⑥) because both are one numbering. "two" stands at
    // level 1 of a numbering whose level 0 never counted, and still reads 1.1.
    EXPECT_EQ(ResolveParagraphNumbers(model), (std::vector<std::u32string>{U"(⑤)", U"(⑥)", U"1.1.", U"■"}));
}
