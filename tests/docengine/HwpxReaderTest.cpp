/*
 * Tests the HWPX reader end to end by building packages in memory. String builders (MakeHeader,
 * MakeManifest, MakeSection, Para, PageDefinition) compose the XML parts, CPackage holds them as
 * ordered named entries, and Zip writes them through CZipArchive into the bytes that
 * ReadHwpxDocument reads. The table-driven test pairs each maker with a check on the resulting
 * CHwpxDocument. Further tests require damaged or foreign packages to fail with a message, tell
 * formats apart by content, measure text from a corpus when one exists, and check table and
 * drawing-object geometry.
 */
#include "docengine/DocumentFile.h"
#include "docengine/format/hwpx/HwpxReader.h"
#include "docengine/DocumentModelCheck.h"
#include "platform/zip/ZipArchive.h"

#include "CorpusText.h"
#include "SolidPng.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every root element built below declares these prefixes, so each part parses alone; the reader
// sees the same prefixes in the header, section and manifest.
constexpr char kNamespaces[] =
    "xmlns:hh=\"http://www.hancom.co.kr/hwpml/2011/head\" xmlns:hp=\"http://www.hancom.co.kr/hwpml/2011/paragraph\" "
    "xmlns:hs=\"http://www.hancom.co.kr/hwpml/2011/section\" xmlns:hc=\"http://www.hancom.co.kr/hwpml/2011/core\" "
    "xmlns:opf=\"http://www.idpf.org/2007/opf/\"";

// A header with two faces, char shapes 0 (plain 10 pt) and 1 (bold italic 15 pt in the second
// face), tab definition 1 and paragraph shape 0, plus the paragraph shapes a case adds.
std::string MakeHeader(const std::string& extraParaShapes = {}, const std::string& extraCharShapes = {})
{
    // Tests splice extra lists into this string by finding "<hh:fontfaces>", "<hh:paraProperties>"
    // or "</hh:refList>" and inserting before it, so each marker must occur once. Tab definition 1
    // carries a switch whose case and default differ; the tab test expects the default's 8000
    // halved to 40 and the plain 12000 item halved to 60.
    return std::string("<hh:head ") + kNamespaces +
           "><hh:refList>"
           "<hh:fontfaces><hh:fontface lang=\"HANGUL\"><hh:font id=\"0\" face=\"함초롬바탕\"/>"
           "<hh:font id=\"1\" face=\"함초롬돋움\"/></hh:fontface>"
           "<hh:fontface lang=\"LATIN\"><hh:font id=\"0\" face=\"Arial\"/></hh:fontface></hh:fontfaces>"
           "<hh:charProperties>"
           "<hh:charPr id=\"0\" height=\"1000\" textColor=\"#000000\"><hh:fontRef hangul=\"0\"/></hh:charPr>"
           "<hh:charPr id=\"1\" height=\"1500\" textColor=\"#123456\"><hh:fontRef hangul=\"1\"/><hh:bold/><hh:italic/>"
           "<hh:underline type=\"BOTTOM\" shape=\"SOLID\" color=\"#000000\"/></hh:charPr>" +
           extraCharShapes +
           "</hh:charProperties>"
           "<hh:tabProperties><hh:tabPr id=\"0\"/><hh:tabPr id=\"1\">"
           "<hp:switch><hp:case><hh:tabItem pos=\"4000\" type=\"RIGHT\" leader=\"DOT\" unit=\"HWPUNIT\"/></hp:case>"
           "<hp:default><hh:tabItem pos=\"8000\" type=\"RIGHT\" leader=\"DOT\"/></hp:default></hp:switch>"
           "<hh:tabItem pos=\"12000\" type=\"CENTER\" leader=\"NONE\"/></hh:tabPr></hh:tabProperties>"
           "<hh:paraProperties><hh:paraPr id=\"0\" tabPrIDRef=\"0\"><hh:align horizontal=\"JUSTIFY\"/>"
           "<hh:lineSpacing type=\"PERCENT\" value=\"160\"/></hh:paraPr>" +
           extraParaShapes + "</hh:paraProperties></hh:refList></hh:head>";
}

// The order of the sections vector becomes the spine order, which the sections test uses to read a
// later-named file first.
std::string MakeManifest(const std::vector<std::string>& sections, const std::string& extraItems = {})
{
    std::string items;
    std::string spine;
    // Ids are made from the position, section0, section1 and so on, and the spine refers back to
    // the same ids.
    for (size_t i = 0; i < sections.size(); ++i) {
        std::string id = "section" + std::to_string(i);
        items += "<opf:item id=\"" + id + "\" href=\"" + sections[i] + "\" media-type=\"application/xml\"/>";
        spine += "<opf:itemref idref=\"" + id + "\"/>";
    }
    // The header item leads both the manifest and the spine; extraItems (such as a picture) go
    // into the manifest only, never into the spine.
    return std::string("<opf:package ") + kNamespaces +
           "><opf:manifest><opf:item id=\"header\" href=\"Contents/header.xml\" media-type=\"application/xml\"/>" + items +
           extraItems + "</opf:manifest><opf:spine><opf:itemref idref=\"header\"/>" + spine + "</opf:spine></opf:package>";
}

// The paragraphs string is placed inside the section root unchanged, so callers pass one or more
// Para results.
std::string MakeSection(const std::string& paragraphs)
{
    return std::string("<hs:sec ") + kNamespaces + ">" + paragraphs + "</hs:sec>";
}

// One paragraph of one run.
std::string Para(const std::string& content, int paraShape = 0, int charShape = 0, const std::string& attributes = {})
{
    // Extra attributes are appended directly after the paraPrIDRef value, so they must start with
    // a space, as callers pass " columnBreak=\"1\"".
    return "<hp:p paraPrIDRef=\"" + std::to_string(paraShape) + "\"" + attributes + "><hp:run charPrIDRef=\"" +
           std::to_string(charShape) + "\">" + content + "</hp:run></hp:p>";
}

// The secPr is placed at the start of a run's content by callers, which is where the reader takes
// the section's page definition from in these tests.
std::string PageDefinition(const std::string& pageAttributes, const std::string& margins)
{
    return "<hp:secPr><hp:pagePr " + pageAttributes + "><hp:margin " + margins + "/></hp:pagePr></hp:secPr>";
}

// Sizes are in hundredths of a point: 59528 by 84188 reads as 595.28 by 841.88, margins 8504 as
// 85.04, 5668 as 56.68 and 4252 as 42.52.
const std::string kA4 = PageDefinition("landscape=\"WIDELY\" width=\"59528\" height=\"84188\"",
                                       "header=\"4252\" footer=\"4252\" gutter=\"0\" left=\"8504\" right=\"8504\" "
                                       "top=\"5668\" bottom=\"4252\"");

// Entries keep their insertion order, which is the order Zip writes them, so the mimetype set
// first stays the first entry.
struct CPackage {
    std::vector<std::pair<std::string, std::string>> entries;

    // Replacing keeps the entry at its old position, so changing the mimetype or manifest does not
    // move it later in the archive.
    void Set(const std::string& name, const std::string& content)
    {
        for (auto& entry : entries) {
            if (entry.first == name) {
                entry.second = content;
                return;
            }
        }
        // An unknown name is added at the end, after everything already set.
        entries.emplace_back(name, content);
    }
    // Removes every entry of that name; removing a name that is absent does nothing.
    void Remove(const std::string& name)
    {
        std::erase_if(entries, [&name](const auto& entry) { return entry.first == name; });
    }
};

// The mimetype is set first, before the manifest, header and the one section built from the given
// paragraphs.
CPackage MakePackage(const std::string& sectionParagraphs, const std::string& header = MakeHeader())
{
    // Callers change the returned package with Set and Remove before zipping it.
    CPackage package;
    package.Set("mimetype", "application/hwp+zip");
    package.Set("Contents/content.hpf", MakeManifest({"Contents/section0.xml"}));
    package.Set("Contents/header.xml", header);
    package.Set("Contents/section0.xml", MakeSection(sectionParagraphs));
    return package;
}

// Writes the entries to a temporary archive file and returns its bytes; the folder goes away when
// the function returns.
std::vector<uint8_t> Zip(const CPackage& package)
{
    CTempFolder folder;
    std::string path = folder / "document.hwpx";
    CZipArchive archive;
    // EXPECT rather than ASSERT: a failed step marks the test failed but the function still
    // returns whatever bytes the file holds.
    EXPECT_TRUE(archive.Open(path, ZipOpenMode::Create));
    for (const auto& [name, content] : package.entries) {
        const auto* data = reinterpret_cast<const uint8_t*>(content.data());
        // The mimetype entry is stored with level 0, uncompressed, and all others with the default
        // level.
        EXPECT_TRUE(archive.AddData(name, {data, content.size()}, name == "mimetype" ? 0 : kZipDefaultLevel));
    }
    EXPECT_TRUE(archive.Close());
    // Reading the file back before the temporary folder is removed; the string's bytes are copied
    // into the returned vector.
    std::string bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// Flattens a paragraph's cells to a string with one marker per inline kind, so checks can state a
// run's content and order as one literal.
std::u32string CellText(const std::vector<CCell>& cells)
{
    std::u32string text;
    for (const CCell& cell : cells) {
        // Text cells contribute their code point; the other listed kinds each add a fixed marker,
        // and any kind not listed (such as a shape) adds nothing.
        if (cell.kind == InlineKind::Text)
            text += static_cast<char32_t>(cell.value);
        else if (cell.kind == InlineKind::Tab)
            text += U'\t';
        else if (cell.kind == InlineKind::LineBreak)
            text += U'\n';
        else if (cell.kind == InlineKind::PageNumber)
            text += U'#';
        else if (cell.kind == InlineKind::FieldBegin)
            text += U'[';
        else if (cell.kind == InlineKind::FieldEnd)
            text += U']';
        else if (cell.kind == InlineKind::Bookmark)
            text += U'^';
        else if (cell.kind == InlineKind::Picture)
            text += U'@';
        else if (cell.kind == InlineKind::Equation)
            text += U'=';
    }
    return text;
}

// Gives the section that the first paragraph starts, where page geometry, borders and header or
// footer areas are kept.
const CSection& FirstSection(const CDocumentModel& model)
{
    // at(0) throws on a model without paragraphs, and the pointer is dereferenced without a check,
    // so the first paragraph must start a section.
    return *model.paragraphs.at(0).sectionStart;
}

// Looks for any recorded skipped kind that begins with kindStart, so a short prefix such as
// "column" matches every longer description.
bool Skipped(const CHwpxDocument& document, const std::string& kindStart)
{
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    return std::any_of(document.skipped.begin(), document.skipped.end(),
                       [&](const std::string& kind) { return kind.rfind(kindStart, 0) == 0; });
}

// One named package maker and the check run on the document read from it; the name appears in the
// trace when a check fails.
struct CReadCase {
    const char* name;
    std::function<CPackage()> make;
    std::function<void(const CHwpxDocument&)> check;
};

// Each case zips its package, reads it and runs its check; cases share no state beyond the PNG
// they capture.
TEST(HwpxReader, MapsPackagesOntoTheModel)
{
    // A 4 by 3 single-colour PNG whose bytes the picture case stores and then compares with what
    // the reader keeps.
    const std::vector<uint8_t> png = MakeSolidPng(4, 3, CSolidColour{1, 0, 0});
    const std::vector<CReadCase> cases = {
        {"page geometry with header and footer offsets",
         [] { return MakePackage(Para(kA4 + "<hp:t>본문</hp:t>")); },
         [](const CHwpxDocument& document) {
             // From kA4: width 59528 gives 595.28, left margin 8504 gives 85.04, and the header
             // and footer margins 4252 give header and footer heights of 42.52.
             const CPageGeometry& geometry = FirstSection(document.model).geometry;
             EXPECT_DOUBLE_EQ(geometry.width, 595.28);
             EXPECT_DOUBLE_EQ(geometry.height, 841.88);
             EXPECT_DOUBLE_EQ(geometry.marginLeft, 85.04);
             EXPECT_DOUBLE_EQ(geometry.marginTop, 56.68);
             EXPECT_DOUBLE_EQ(geometry.marginBottom, 42.52);
             EXPECT_DOUBLE_EQ(geometry.headerHeight, 42.52);
             EXPECT_DOUBLE_EQ(geometry.footerHeight, 42.52);
             EXPECT_EQ(document.model.GetPlainText(), "본문");
         }},
        {"landscape turns the upright size; gutter widens the left margin; columns",
         [] {
             // The secPr and column control sit inside one run before the text "x".
             return MakePackage(Para(PageDefinition("landscape=\"NARROWLY\" width=\"59528\" height=\"84188\"",
                                                    "left=\"1000\" right=\"1000\" top=\"1000\" bottom=\"1000\" "
                                                    "header=\"0\" footer=\"0\" gutter=\"500\"") +
                                     "<hp:ctrl><hp:colPr colCount=\"2\" sameSz=\"1\" sameGap=\"2268\"/></hp:ctrl><hp:t>x</hp:t>"));
         },
         [](const CHwpxDocument& document) {
             const CPageGeometry& geometry = FirstSection(document.model).geometry;
             // With landscape NARROWLY the upright 59528 by 84188 page is turned: width becomes
             // 841.88 and height 595.28.
             EXPECT_DOUBLE_EQ(geometry.width, 841.88);
             EXPECT_DOUBLE_EQ(geometry.height, 595.28);
             // Left 1000 is 10 points and gutter 500 adds 5, so the expected left margin is 15.
             EXPECT_DOUBLE_EQ(geometry.marginLeft, 15);
             EXPECT_EQ(geometry.columnCount, 2);
             // Equal columns use sameGap: 2268 hundredths gives a gap of 22.68.
             EXPECT_DOUBLE_EQ(geometry.columnGap, 22.68);
         }},
        {"page border from its border fill, first page number, column divider line",
         [] {
             // Border fills are inserted ahead of the font faces, so this also shows the reader
             // accepting that order inside refList.
             std::string header = MakeHeader();
             header.replace(header.find("<hh:fontfaces>"), 0,
                            "<hh:borderFills><hh:borderFill id=\"1\"/><hh:borderFill id=\"3\">"
                            "<hh:leftBorder type=\"DOUBLE_SLIM\" width=\"0.5 mm\" color=\"#FF0000\"/>"
                            "<hh:rightBorder type=\"SOLID\" width=\"0.1 mm\" color=\"#000000\"/>"
                            "</hh:borderFill></hh:borderFills>");
             // Two page border fills are given; the checks expect the one of type BOTH (fill 3) to
             // be used, and fill 1 on EVEN pages leaves no trace in them.
             const std::string section =
                 "<hp:secPr><hp:startNum page=\"7\"/><hp:pagePr width=\"59528\" height=\"84188\">"
                 "<hp:margin left=\"8504\" right=\"8504\" top=\"5668\" bottom=\"4252\" header=\"4252\" "
                 "footer=\"4252\"/></hp:pagePr>"
                 "<hp:pageBorderFill type=\"BOTH\" borderFillIDRef=\"3\" textBorder=\"PAPER\">"
                 "<hp:offset left=\"1417\" right=\"1417\" top=\"2834\" bottom=\"1417\"/></hp:pageBorderFill>"
                 "<hp:pageBorderFill type=\"EVEN\" borderFillIDRef=\"1\" textBorder=\"PAPER\"/></hp:secPr>"
                 "<hp:ctrl><hp:colPr colCount=\"2\" sameSz=\"1\" sameGap=\"2268\">"
                 "<hp:colLine type=\"DASH\" width=\"0.12 mm\" color=\"#0000FF\"/></hp:colPr></hp:ctrl>";
             return MakePackage(Para(section + "<hp:t>x</hp:t>"), header);
         },
         [](const CHwpxDocument& document) {
             const CSection& section = FirstSection(document.model);
             // startNum page 7 becomes the first page number of the section.
             EXPECT_EQ(section.firstPageNumber, 7);
             ASSERT_TRUE(section.pageBorder);
             const CPageBorder& border = *section.pageBorder;
             // textBorder PAPER is expected to map to the Body base.
             EXPECT_EQ(border.base, PageBorderBase::Body);
             // DOUBLE_SLIM maps to a double line; fill 3 has no top border, so the top stays None.
             EXPECT_EQ(border.left.style, BorderStyle::Double);
             EXPECT_EQ(border.left.color, 0xFF0000u);
             EXPECT_EQ(border.right.style, BorderStyle::Solid);
             EXPECT_EQ(border.top.style, BorderStyle::None);
             // Offsets 1417 and 2834 hundredths give 14.17 and 28.34.
             EXPECT_DOUBLE_EQ(border.offsets.left, 14.17);
             EXPECT_DOUBLE_EQ(border.offsets.top, 28.34);
             // The colLine inside colPr becomes the section's column divider: DASH maps to Dashed
             // and #0000FF to 0x0000FF.
             EXPECT_EQ(section.geometry.columnLine.style, BorderStyle::Dashed);
             EXPECT_EQ(section.geometry.columnLine.color, 0x0000FFu);
         }},
        {"numberings, bullets and the headings of paragraph shapes",
         [] {
             // Paragraph shapes 1 to 4 each name a heading; shape 4 names numbering 99, which the
             // header does not define, and also sets keep-with-next and keep-lines.
             std::string header = MakeHeader(
                 "<hh:paraPr id=\"1\"><hh:heading type=\"NUMBER\" idRef=\"7\" level=\"1\"/></hh:paraPr>"
                 "<hh:paraPr id=\"2\"><hh:heading type=\"BULLET\" idRef=\"2\" level=\"0\"/></hh:paraPr>"
                 "<hh:paraPr id=\"3\"><hh:heading type=\"OUTLINE\" idRef=\"0\" level=\"2\"/></hh:paraPr>"
                 "<hh:paraPr id=\"4\"><hh:heading type=\"NUMBER\" idRef=\"99\" level=\"0\"/>"
                 "<hh:breakSetting keepWithNext=\"1\" keepLines=\"1\"/></hh:paraPr>");
             // Numberings 1 and 7 and bullets 1 and 2 are inserted before paraProperties; the
             // model indexes them by position, so id 1 is index 0 and id 7 index 1.
             header.replace(header.find("<hh:paraProperties>"), 0,
                            "<hh:numberings><hh:numbering id=\"1\"><hh:paraHead level=\"1\" numFormat=\"DIGIT\">^1.</hh:paraHead>"
                            "<hh:paraHead level=\"3\" start=\"3\" numFormat=\"HANGUL_SYLLABLE\">^3)</hh:paraHead></hh:numbering>"
                            "<hh:numbering id=\"7\"><hh:paraHead level=\"2\" numFormat=\"CIRCLED_DIGIT\">^1.^2</hh:paraHead>"
                            "</hh:numbering></hh:numberings>"
                            "<hh:bullets><hh:bullet id=\"1\" char=\"-\"/><hh:bullet id=\"2\" char=\"\xEF\x81\xAE\"/></hh:bullets>");
             // A secPr that names numbering 7 as the outline counts the outline headings after it there.
             return MakePackage(Para("<hp:t>a</hp:t>", 1) + Para("<hp:t>b</hp:t>", 2) + Para("<hp:t>c</hp:t>", 3) +
                                    Para("<hp:t>d</hp:t>", 4) +
                                    Para("<hp:secPr outlineShapeIDRef=\"7\"/><hp:t>e</hp:t>", 3) + Para("<hp:t>f</hp:t>", 3),
                                header);
         },
         [](const CHwpxDocument& document) {
             // CParaHeading values below read as kind, index into the model's list, level.
             const CDocumentModel& model = document.model;
             ASSERT_EQ(model.numberings.size(), 2u);
             // Numbering 1 defines paraHead levels 1 and 3, and the model keeps three levels, with
             // level n at index n minus 1.
             ASSERT_EQ(model.numberings[0].levels.size(), 3u);
             // Level 3 keeps its format text, its HANGUL_SYLLABLE style and its start of 3.
             EXPECT_EQ(model.numberings[0].levels[2], (CNumberingLevel{"^3)", NumberStyle::HangulSyllable, 3}));
             // Numbering 7 gives level 2 at index 1; without a start attribute the start is 1.
             EXPECT_EQ(model.numberings[1].levels[1], (CNumberingLevel{"^1.^2", NumberStyle::CircledDigit, 1}));
             ASSERT_EQ(model.bullets.size(), 2u);
             EXPECT_EQ(model.bullets[0].symbol, static_cast<uint32_t>('-'));
             EXPECT_EQ(model.bullets[1].symbol, 0x25A0u) << "a symbol font's square becomes the Unicode square";
             ASSERT_EQ(model.paragraphs.size(), 6u);
             // Paragraph 5 follows the secPr naming numbering 7 as outline, so its OUTLINE heading
             // counts in index 1 at level 2.
             EXPECT_EQ(model.paragraphs[5].shape.heading, (CParaHeading{HeadingKind::Number, 1, 2}))
                 << "the outline counts in the numbering its section names";
             // Shape 1 names numbering id 7 at level 1, which is model index 1.
             EXPECT_EQ(model.paragraphs[0].shape.heading, (CParaHeading{HeadingKind::Number, 1, 1}));
             // Shape 2 names bullet id 2, the second bullet, index 1.
             EXPECT_EQ(model.paragraphs[1].shape.heading, (CParaHeading{HeadingKind::Bullet, 1, 0}));
             // Paragraph 2 comes before that secPr, so its outline heading uses index 0, which is
             // numbering id 1.
             EXPECT_EQ(model.paragraphs[2].shape.heading, (CParaHeading{HeadingKind::Number, 0, 2}))
                 << "the outline counts in numbering 1";
             // The unknown numbering 99 leaves the heading empty, yet the break settings of the
             // same shape still apply and the skip is recorded.
             EXPECT_EQ(model.paragraphs[3].shape.heading, CParaHeading{});
             EXPECT_TRUE(model.paragraphs[3].shape.keepWithNext && model.paragraphs[3].shape.keepLines);
             EXPECT_FALSE(model.paragraphs[0].shape.keepWithNext || model.paragraphs[0].shape.keepLines);
             EXPECT_TRUE(Skipped(document, "paragraph number or bullet the header does not hold"));
         }},
        {"columns of their own widths keep their shares; a column break starts the next column",
         [] {
             // Three columns of their own widths: 6552, 12234 and 12236 with gaps 873, 873 and 0;
             // the second paragraph carries columnBreak.
             return MakePackage(
                 Para(kA4 + "<hp:ctrl><hp:colPr colCount=\"3\" sameSz=\"0\"><hp:colSz width=\"6552\" gap=\"873\"/>"
                            "<hp:colSz width=\"12234\" gap=\"873\"/><hp:colSz width=\"12236\" gap=\"0\"/></hp:colPr>"
                            "</hp:ctrl><hp:t>a</hp:t>") +
                 Para("<hp:t>b</hp:t>", 0, 0, " columnBreak=\"1\""));
         },
         [](const CHwpxDocument& document) {
             const CPageGeometry& geometry = FirstSection(document.model).geometry;
             EXPECT_EQ(geometry.columnCount, 3);
             using CShare = CPageGeometry::CColumnShare;
             // Shares keep the written numbers unconverted, as proportions rather than points.
             EXPECT_EQ(geometry.columnShares, (std::vector<CShare>{{6552, 873}, {12234, 873}, {12236, 0}}));
             // With unequal columns the expected gap is the first column's 873, giving 8.73.
             EXPECT_DOUBLE_EQ(geometry.columnGap, 8.73);
             EXPECT_FALSE(document.model.paragraphs.at(0).shape.columnBreakBefore);
             // The columnBreak attribute marks only the paragraph that carries it.
             EXPECT_TRUE(document.model.paragraphs.at(1).shape.columnBreakBefore);
             EXPECT_FALSE(Skipped(document, "column"));
         }},
        {"a new page number in the section's first paragraph numbers its first page, later ones are skipped; "
         "page hiding stays with its paragraph",
         [] {
             // The first paragraph renumbers pages to 23 and hides header and page number; the
             // second tries to renumber to 5 and hides the footer.
             return MakePackage(Para(kA4 + "<hp:ctrl><hp:newNum num=\"23\" numType=\"PAGE\"/></hp:ctrl>"
                                           "<hp:ctrl><hp:pageHiding hideHeader=\"1\" hidePageNum=\"1\"/></hp:ctrl><hp:t>a</hp:t>") +
                                Para("<hp:ctrl><hp:newNum num=\"5\" numType=\"PAGE\"/></hp:ctrl>"
                                     "<hp:ctrl><hp:pageHiding hideFooter=\"1\"/></hp:ctrl><hp:t>b</hp:t>"));
         },
         [](const CHwpxDocument& document) {
             // Only the section's first paragraph sets the first page number, so 23 holds and 5 is
             // recorded as skipped.
             EXPECT_EQ(FirstSection(document.model).firstPageNumber, 23);
             // Page hiding stays with each paragraph, so the section's own first-page hiding stays
             // at its default.
             EXPECT_EQ(FirstSection(document.model).firstPageHiding, CFirstPageHiding{});
             // The first paragraph hid two things and the second one, so each expected value has
             // exactly those flags set.
             EXPECT_EQ(document.model.paragraphs.at(0).pageHiding, (CFirstPageHiding{true, false, true, false}));
             EXPECT_EQ(document.model.paragraphs.at(1).pageHiding, (CFirstPageHiding{false, true, false, false}));
             EXPECT_FALSE(FirstSection(document.model).pageBorder);
             EXPECT_TRUE(Skipped(document, "new page number inside a section"));
         }},
        {"click-here field with its name and content, other fields keep only their text",
         [] {
             // A click-here field with a name around the text, then a hyperlink field around other
             // text.
             return MakePackage(Para(
                 "<hp:t>앞 </hp:t><hp:ctrl><hp:fieldBegin id=\"77\" type=\"CLICK_HERE\" name=\"EXAM_AREA\"/></hp:ctrl>"
                 "<hp:t>안쪽</hp:t><hp:ctrl><hp:fieldEnd beginIDRef=\"77\"/></hp:ctrl>"
                 "<hp:ctrl><hp:fieldBegin id=\"78\" type=\"HYPERLINK\" name=\"\"/></hp:ctrl><hp:t>링크</hp:t>"
                 "<hp:ctrl><hp:fieldEnd beginIDRef=\"78\"/></hp:ctrl>"));
         },
         [](const CHwpxDocument& document) {
             const CParagraph& paragraph = document.model.paragraphs.at(0);
             // The click-here field brackets its content, while the hyperlink keeps only its text
             // and adds no markers.
             EXPECT_EQ(CellText(paragraph.cells), U"앞 [안쪽]링크");
             // Cells 0 and 1 are the two characters of the leading text, so cell 2 is the field's
             // begin, whose value indexes the field object.
             const auto* field = std::get_if<CField>(document.model.FindObject(paragraph.cells.at(2).value));
             ASSERT_NE(field, nullptr);
             EXPECT_EQ(field->name, "EXAM_AREA");
             EXPECT_TRUE(Skipped(document, "field HYPERLINK"));
         }},
        {"a field left open ends with its story; a field spans paragraphs",
         [] {
             // The field begins in the first paragraph and no fieldEnd follows anywhere in the
             // story.
             return MakePackage(Para("<hp:ctrl><hp:fieldBegin id=\"5\" type=\"CLICK_HERE\" name=\"A\"/></hp:ctrl><hp:t>1</hp:t>") +
                                Para("<hp:t>2</hp:t>"));
         },
         [](const CHwpxDocument& document) {
             ASSERT_EQ(document.model.paragraphs.size(), 2u);
             // The open field's begin stays in paragraph 1 and its end is placed after the text of
             // the last paragraph, so the field spans both.
             EXPECT_EQ(CellText(document.model.paragraphs[0].cells), U"[1");
             EXPECT_EQ(CellText(document.model.paragraphs[1].cells), U"2]");
         }},
        {"headers and footers for both, odd and even pages, with page numbers",
         [] {
             // Builds one header or footer control with an applyPageType and one paragraph of
             // text.
             auto area = [](const char* kind, const char* pages, const std::string& text) {
                 return std::string("<hp:ctrl><hp:") + kind + " id=\"1\" applyPageType=\"" + pages + "\"><hp:subList>" +
                        Para("<hp:t>" + text + "</hp:t>") + "</hp:subList></hp:" + kind + "></hp:ctrl>";
             };
             // Three areas are declared, followed by a page number control placed at the bottom
             // centre with "-" as side characters.
             return MakePackage(Para(kA4 + area("header", "BOTH", "머리") + area("header", "ODD", "홀") +
                                     area("footer", "EVEN", "짝") +
                                     "<hp:ctrl><hp:pageNum pos=\"BOTTOM_CENTER\" formatType=\"DIGIT\" sideChar=\"-\"/></hp:ctrl>"
                                     "<hp:t>본문</hp:t>"));
         },
         [](const CHwpxDocument& document) {
             const auto& areas = FirstSection(document.model).areas;
             // Three declared areas plus one footer made from the page number control.
             ASSERT_EQ(areas.size(), 4u);
             struct CExpected {
                 AreaKind kind;
                 AreaPages pages;
                 std::u32string text;
                 Alignment alignment;
             };
             // Declared areas keep the header's justified paragraph shape; the page number becomes
             // a centred footer on all pages, whose text is the side character, a space, the
             // number marker, a space and the side character.
             const CExpected expected[] = {{AreaKind::Header, AreaPages::All, U"머리", Alignment::Justify},
                                           {AreaKind::Header, AreaPages::Odd, U"홀", Alignment::Justify},
                                           {AreaKind::Footer, AreaPages::Even, U"짝", Alignment::Justify},
                                           {AreaKind::Footer, AreaPages::All, U"- # -", Alignment::Center}};
             // Entries are matched by position, so the declared order and the page number footer
             // coming last both matter.
             for (size_t i = 0; i < areas.size(); ++i) {
                 EXPECT_EQ(areas[i].kind, expected[i].kind) << i;
                 EXPECT_EQ(areas[i].pages, expected[i].pages) << i;
                 ASSERT_EQ(areas[i].paragraphs.size(), 1u) << i;
                 EXPECT_EQ(CellText(areas[i].paragraphs[0].cells), expected[i].text) << i;
                 EXPECT_EQ(areas[i].paragraphs[0].shape.alignment, expected[i].alignment) << i;
             }
             // Area text stays out of the body's plain text.
             EXPECT_EQ(document.model.GetPlainText(), "본문");
         }},
        {"line spacing of every kind, margins and tabs at half their written size",
         [] {
             // Every paragraph shape here uses tab definition 1 from MakeHeader.
             auto paraPr = [](int id, const std::string& inner) {
                 return "<hh:paraPr id=\"" + std::to_string(id) + "\" tabPrIDRef=\"1\">" + inner + "</hh:paraPr>";
             };
             // Shape 1 puts margins and fixed spacing in both branches of a switch; the checks
             // only match the default branch's values halved. Shapes 2 to 4 cover the other
             // spacing kinds, shape 3 also breaking the page.
             std::string shapes =
                 paraPr(1, "<hh:align horizontal=\"CENTER\"/><hp:switch><hp:case>"
                           "<hh:margin><hc:left value=\"1000\" unit=\"HWPUNIT\"/></hh:margin>"
                           "<hh:lineSpacing type=\"FIXED\" value=\"1300\"/></hp:case><hp:default>"
                           "<hh:margin><hc:intent value=\"-2000\"/><hc:left value=\"2000\"/><hc:right value=\"400\"/>"
                           "<hc:prev value=\"600\"/><hc:next value=\"800\"/></hh:margin>"
                           "<hh:lineSpacing type=\"FIXED\" value=\"2600\"/></hp:default></hp:switch>") +
                 paraPr(2, "<hh:align horizontal=\"RIGHT\"/><hh:lineSpacing type=\"BETWEEN_LINES\" value=\"400\"/>") +
                 paraPr(3, "<hh:align horizontal=\"LEFT\"/><hh:lineSpacing type=\"AT_LEAST\" value=\"3000\"/>"
                           "<hh:breakSetting pageBreakBefore=\"1\"/>") +
                 paraPr(4, "<hh:lineSpacing type=\"PERCENT\" value=\"130\"/>");
             // Paragraph 4 gets its page break from the paragraph's own pageBreak attribute, not
             // from its shape.
             return MakePackage(Para("<hp:t>1</hp:t>", 1) + Para("<hp:t>2</hp:t>", 2) + Para("<hp:t>3</hp:t>", 3) +
                                    Para("<hp:t>4</hp:t>", 4, 0, " pageBreak=\"1\""),
                                MakeHeader(shapes));
         },
         [](const CHwpxDocument& document) {
             const auto& paragraphs = document.model.paragraphs;
             ASSERT_EQ(paragraphs.size(), 4u);
             const CParaShape& first = paragraphs[0].shape;
             EXPECT_EQ(first.alignment, Alignment::Center);
             EXPECT_EQ(first.lineSpacingType, LineSpacingType::Fixed);
             // Default branch FIXED 2600: 26 points halved gives 13.
             EXPECT_DOUBLE_EQ(first.lineSpacing, 13);
             // intent -2000 gives -10 and left 2000 gives 10; neither the intent nor the right,
             // prev and next values appear in the case branch.
             EXPECT_DOUBLE_EQ(first.firstLineIndent, -10);
             EXPECT_DOUBLE_EQ(first.leftIndent, 10);
             // right 400, prev 600 and next 800 give 2, 3 and 4.
             EXPECT_DOUBLE_EQ(first.rightIndent, 2);
             EXPECT_DOUBLE_EQ(first.spaceBefore, 3);
             EXPECT_DOUBLE_EQ(first.spaceAfter, 4);
             // Halved as well: the default tab 8000 gives 40, and the item outside the switch,
             // 12000, gives 60.
             const std::vector<CTabStop> tabs = {{40, TabAlign::Right, TabLeader::Dot}, {60, TabAlign::Center, TabLeader::None}};
             EXPECT_EQ(first.tabStops, tabs);
             EXPECT_EQ(paragraphs[1].shape.lineSpacingType, LineSpacingType::BetweenLines);
             // BETWEEN_LINES 400 gives 2.
             EXPECT_DOUBLE_EQ(paragraphs[1].shape.lineSpacing, 2);
             EXPECT_EQ(paragraphs[1].shape.alignment, Alignment::Right);
             EXPECT_EQ(paragraphs[2].shape.lineSpacingType, LineSpacingType::AtLeast);
             // AT_LEAST 3000 gives 15.
             EXPECT_DOUBLE_EQ(paragraphs[2].shape.lineSpacing, 15);
             EXPECT_TRUE(paragraphs[2].shape.pageBreakBefore);
             EXPECT_EQ(paragraphs[3].shape.lineSpacingType, LineSpacingType::Percent);
             // A percentage is not a length and stays 130 unchanged.
             EXPECT_DOUBLE_EQ(paragraphs[3].shape.lineSpacing, 130);
             // The pageBreak attribute of paragraph 4 sets the same flag that shape 3's
             // breakSetting sets for paragraph 3.
             EXPECT_TRUE(paragraphs[3].shape.pageBreakBefore);
             // Paragraph 2's shape has no break, which shows the flag is not carried on to later
             // paragraphs.
             EXPECT_FALSE(paragraphs[1].shape.pageBreakBefore);
         }},
        {"char shapes: face, size, bold, italic, colour, underline",
         [] { return MakePackage(Para("<hp:t>굵게</hp:t>", 0, 1)); },
         [](const CHwpxDocument& document) {
             // The run uses char shape 1 of MakeHeader.
             const CCell& cell = document.model.paragraphs.at(0).cells.at(0);
             const CCharShape& shape = document.model.GetCharShape(cell.charShape);
             // fontRef hangul 1 selects the second face of the HANGUL list.
             EXPECT_EQ(shape.fontFamily, "함초롬돋움");
             // height 1500 in hundredths gives 15 points.
             EXPECT_DOUBLE_EQ(shape.size, 15);
             EXPECT_TRUE(shape.bold);
             EXPECT_TRUE(shape.italic);
             EXPECT_EQ(shape.color, 0x123456u);
             // Underline type BOTTOM maps to Below and shape SOLID to Solid.
             EXPECT_EQ(shape.underline, UnderlineKind::Below);
             EXPECT_EQ(shape.underlineStyle, CharLineStyle::Solid);
             EXPECT_FALSE(Skipped(document, "underline"));
         }},
        {"char features: strikeout, superscript, width ratio and spacing, shade; a plain shape has none",
         [] {
             // Char shape 2 carries every feature; the second paragraph uses the plain shape 0 for
             // comparison.
             return MakePackage(Para("<hp:t>위</hp:t>", 0, 2) + Para("<hp:t>보통</hp:t>"),
                                MakeHeader({}, "<hh:charPr id=\"2\" height=\"1000\" shadeColor=\"#FFFF00\">"
                                               "<hh:ratio hangul=\"90\" latin=\"100\"/><hh:spacing hangul=\"-5\" latin=\"0\"/>"
                                               "<hh:underline type=\"TOP\" shape=\"DOUBLE_SLIM\" color=\"#0000FF\"/>"
                                               "<hh:strikeout shape=\"SOLID\" color=\"#FF0000\"/><hh:supscript/></hh:charPr>"));
         },
         [](const CHwpxDocument& document) {
             const CCharShape& shape = document.model.GetCharShape(document.model.paragraphs.at(0).cells.at(0).charShape);
             // supscript maps to Superscript and the strikeout keeps its own colour.
             EXPECT_EQ(shape.script, ScriptPosition::Superscript);
             EXPECT_TRUE(shape.strikeout);
             EXPECT_EQ(shape.strikeoutColor, 0xFF0000u);
             // Underline type TOP maps to Above and shape DOUBLE_SLIM to Double.
             EXPECT_EQ(shape.underline, UnderlineKind::Above);
             EXPECT_EQ(shape.underlineStyle, CharLineStyle::Double);
             EXPECT_EQ(shape.underlineColor, 0x0000FFu);
             // The hangul ratio 90 and spacing -5 are what the model keeps.
             EXPECT_DOUBLE_EQ(shape.widthRatio, 90);
             EXPECT_DOUBLE_EQ(shape.letterSpacing, -5);
             // shadeColor is optional, set only when the char shape gives one.
             EXPECT_EQ(shape.shadeColor, std::optional<uint32_t>(0xFFFF00));
             const CCharShape& plain = document.model.GetCharShape(document.model.paragraphs.at(1).cells.at(0).charShape);
             // A default shape with the plain shape's font family copied in, so every other field
             // must equal its default.
             CCharShape expected;
             expected.fontFamily = plain.fontFamily;
             EXPECT_EQ(plain, expected) << "no features, as before";
         }},
        {"an equation: one object with its script, base size, colour and the size it was given",
         [] {
             // An equation between two text runs, with base unit 1200 and drawn size 3600 by 2400.
             return MakePackage(Para("<hp:t>식 </hp:t><hp:equation baseUnit=\"1200\" textColor=\"#0000FF\">"
                                     "<hp:sz width=\"3600\" height=\"2400\"/><hp:pos treatAsChar=\"1\"/>"
                                     "<hp:script>a over b</hp:script></hp:equation><hp:t>끝</hp:t>"));
         },
         [](const CHwpxDocument& document) {
             const CParagraph& paragraph = document.model.paragraphs.at(0);
             // Two characters of the first run, one equation cell and one character of the last
             // run.
             ASSERT_EQ(paragraph.cells.size(), 4u);
             const CCell& cell = paragraph.cells[2];
             ASSERT_EQ(cell.kind, InlineKind::Equation);
             const auto* equation = std::get_if<CEquation>(document.model.FindObject(cell.value));
             ASSERT_NE(equation, nullptr);
             EXPECT_EQ(equation->script, "a over b");
             // baseUnit 1200 gives 12, and size 3600 by 2400 gives 36 by 24.
             EXPECT_DOUBLE_EQ(equation->size, 12);
             EXPECT_EQ(equation->color, 0x0000FFu);
             EXPECT_DOUBLE_EQ(equation->width, 36);
             EXPECT_DOUBLE_EQ(equation->height, 24);
             // The plain text includes the equation's script in place.
             EXPECT_EQ(document.model.GetPlainText(), "식 a over b끝");
             EXPECT_FALSE(Skipped(document, "equation"));
         }},
        {"text items: tabs, line breaks, bookmarks, page numbers, special spaces",
         [] {
             // Tab, line break and non-breaking space inside one text element, then a bookmark and
             // a page number control.
             return MakePackage(Para("<hp:t>a<hp:tab/>b<hp:lineBreak/>c<hp:nbSpace/>d</hp:t>"
                                     "<hp:ctrl><hp:bookmark name=\"mark\"/></hp:ctrl>"
                                     "<hp:ctrl><hp:autoNum num=\"1\" numType=\"PAGE\"/></hp:ctrl>"));
         },
         [](const CHwpxDocument& document) {
             const CParagraph& paragraph = document.model.paragraphs.at(0);
             // nbSpace becomes U+00A0, the bookmark the caret marker and the page autoNum the hash
             // marker.
             EXPECT_EQ(CellText(paragraph.cells), U"a\tb\nc\u00A0d^#");
             // Characters and inline items occupy cells 0 to 6, so the bookmark is cell 7.
             const auto* bookmark = std::get_if<CBookmark>(document.model.FindObject(paragraph.cells.at(7).value));
             ASSERT_NE(bookmark, nullptr);
             EXPECT_EQ(bookmark->name, "mark");
         }},
        {"a picture from BinData with its size",
         [&png] {
             // The picture names binary item image1, which the manifest maps to the BinData entry
             // set below.
             CPackage package = MakePackage(
                 Para("<hp:t>그림</hp:t><hp:pic id=\"1\"><hp:sz width=\"7200\" height=\"3600\"/>"
                      "<hp:pos treatAsChar=\"1\"/><hc:img binaryItemIDRef=\"image1\"/></hp:pic>"));
             package.Set("Contents/content.hpf",
                         MakeManifest({"Contents/section0.xml"},
                                      "<opf:item id=\"image1\" href=\"BinData/image1.png\" media-type=\"image/png\"/>"));
             package.Set("BinData/image1.png", std::string(png.begin(), png.end()));
             // The manifest is replaced in place, keeping its position ahead of the header and
             // section.
             return package;
         },
         [&png](const CHwpxDocument& document) {
             // The two characters of the leading text take cells 0 and 1, so the picture is cell
             // 2.
             const CCell& cell = document.model.paragraphs.at(0).cells.at(2);
             ASSERT_EQ(cell.kind, InlineKind::Picture);
             const auto* picture = std::get_if<CPicture>(document.model.FindObject(cell.value));
             ASSERT_NE(picture, nullptr);
             // The picture keeps the stored PNG bytes unchanged and its format comes from the
             // item.
             EXPECT_EQ(*picture->bytes, png);
             EXPECT_EQ(picture->format, "png");
             // Size 7200 by 3600 gives 72 by 36.
             EXPECT_DOUBLE_EQ(picture->width, 72);
             EXPECT_DOUBLE_EQ(picture->height, 36);
         }},
        {"table cells, text boxes and equations keep their text in reading order",
         [] {
             // Builds one table cell holding one paragraph of text.
             auto cell = [](const std::string& text) {
                 return "<hp:tc><hp:subList>" + Para("<hp:t>" + text + "</hp:t>") + "</hp:subList></hp:tc>";
             };
             // A table between two text runs of one paragraph with a page break, then a rectangle
             // holding text, then an equation on its own.
             return MakePackage(Para(kA4 + "<hp:t>앞</hp:t><hp:tbl><hp:tr>" + cell("1") + cell("2") + "</hp:tr><hp:tr>" +
                                         cell("3") + "</hp:tr></hp:tbl><hp:t>뒤</hp:t>",
                                     0, 0, " pageBreak=\"1\"") +
                                Para("<hp:rect><hp:drawText><hp:subList>" + Para("<hp:t>상자</hp:t>") +
                                     "</hp:subList></hp:drawText></hp:rect>") +
                                Para("<hp:equation><hp:script>a over b</hp:script></hp:equation>"));
         },
         [](const CHwpxDocument& document) {
             // Each table cell and the text after the table become their own paragraphs, followed
             // by the box text and the equation script.
             EXPECT_EQ(document.model.GetPlainText(), "앞\n1\n2\n3\n뒤\n상자\na over b");
             EXPECT_TRUE(document.model.paragraphs.at(0).sectionStart);
             EXPECT_TRUE(document.model.paragraphs.at(0).shape.pageBreakBefore);
             // The page break stays with the table's first paragraph and does not pass to the text
             // after the table.
             EXPECT_FALSE(document.model.paragraphs.at(4).shape.pageBreakBefore);
             EXPECT_FALSE(Skipped(document, "table"));
             EXPECT_FALSE(Skipped(document, "equation"));
             // The cells' paragraphs stand in one table, in the cells' reading order.
             const auto& paragraphs = document.model.paragraphs;
             // Paragraphs 1 to 3 are the three cells; the text before and after the table is not
             // in a cell.
             ASSERT_TRUE(paragraphs.at(1).tableCell && paragraphs.at(3).tableCell);
             EXPECT_FALSE(paragraphs.at(0).tableCell || paragraphs.at(4).tableCell);
             // Cells are numbered in reading order across rows, so the third cell, in the second
             // row, is number 2.
             EXPECT_EQ(paragraphs.at(3).tableCell->cell, 2u);
             EXPECT_EQ(paragraphs.at(1).tableCell->table, paragraphs.at(3).tableCell->table);
         }},
        {"sections in spine order, each keeping the page of the one before when it has none",
         [] {
             // Section 1 has no page definition of its own.
             CPackage package = MakePackage(Para(kA4 + "<hp:t>하나</hp:t>"));
             package.Set("Contents/section1.xml", MakeSection(Para("<hp:t>둘</hp:t>")));
             package.Set("Contents/content.hpf", MakeManifest({"Contents/section1.xml", "Contents/section0.xml"}));
             return package;
         },
         [](const CHwpxDocument& document) {
             // The manifest lists section1 first, so its text leads even though section0 was added
             // first.
             EXPECT_EQ(document.model.GetPlainText(), "둘\n하나");
             EXPECT_EQ(document.model.GetSectionCount(), 2);
         }},
        {"without a manifest the sections are found by their names",
         [] {
             // With the manifest gone, sections are taken by their file names, so section0 comes
             // before section1.
             CPackage package = MakePackage(Para("<hp:t>하나</hp:t>"));
             package.Set("Contents/section1.xml", MakeSection(Para("<hp:t>둘</hp:t>")));
             package.Remove("Contents/content.hpf");
             return package;
         },
         [](const CHwpxDocument& document) { EXPECT_EQ(document.model.GetPlainText(), "하나\n둘"); }},
    };
    // Each case is zipped and read afresh, and a failed read reports the reader's error message.
    for (const CReadCase& readCase : cases) {
        SCOPED_TRACE(readCase.name);
        // The case's maker returns a package, which Zip turns into bytes.
        auto document = ReadHwpxDocument(Zip(readCase.make()));
        ASSERT_TRUE(document) << document.GetError().message;
        readCase.check(*document);
    }
}

// Every case must fail to read and give a non-empty message.
TEST(HwpxReader, DamagedForeignAndAbsurdPackagesFailCleanly)
{
    // Each helper returns a maker that captures its text by value, so the maker can run after the
    // helper's argument is gone.
    auto withSection = [](const std::string& paragraphs) { return [paragraphs] { return Zip(MakePackage(paragraphs)); }; };
    auto withHeader = [](const std::string& header) { return [header] { return Zip(MakePackage(Para("<hp:t>x</hp:t>"), header)); }; };
    // A paragraph wrapped in a table cell a hundred times over, one level per loop.
    std::string deepTable = Para("<hp:t>x</hp:t>");
    // Each pass puts the previous string inside one more table cell within a new paragraph.
    for (int i = 0; i < 100; ++i)
        deepTable = Para("<hp:tbl><hp:tr><hp:tc><hp:subList>" + deepTable + "</hp:subList></hp:tc></hp:tr></hp:tbl>");
    struct CBadCase {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
    };
    // Cases cover the ZIP layer, the mimetype, missing parts, broken XML, ids that refer to
    // nothing, and values that are out of range or not numbers.
    const std::vector<CBadCase> cases = {
        {"no bytes", [] { return std::vector<uint8_t>{}; }},
        {"not a ZIP", [] { return std::vector<uint8_t>(4096, 'x'); }},
        {"no mimetype",
         [] {
             CPackage package = MakePackage(Para("<hp:t>x</hp:t>"));
             package.Remove("mimetype");
             return Zip(package);
         }},
        {"another mimetype",
         [] {
             CPackage package = MakePackage(Para("<hp:t>x</hp:t>"));
             package.Set("mimetype", "application/x-kestrin-document");
             return Zip(package);
         }},
        {"the manifest names a missing section",
         [] {
             CPackage package = MakePackage(Para("<hp:t>x</hp:t>"));
             package.Set("Contents/content.hpf", MakeManifest({"Contents/section0.xml", "Contents/section1.xml"}));
             return Zip(package);
         }},
        {"no section at all",
         [] {
             CPackage package = MakePackage(Para("<hp:t>x</hp:t>"));
             package.Remove("Contents/section0.xml");
             package.Remove("Contents/content.hpf");
             return Zip(package);
         }},
        {"no header",
         [] {
             CPackage package = MakePackage(Para("<hp:t>x</hp:t>"));
             package.Remove("Contents/header.xml");
             return Zip(package);
         }},
        {"broken section XML", withSection("<hp:p><hp:run><hp:t>x</hp:run>")},
        {"broken header XML", withHeader("<hh:head><hh:refList>")},
        {"a char shape id that points nowhere", withSection(Para("<hp:t>x</hp:t>", 0, 9))},
        {"a paragraph shape id that points nowhere", withSection(Para("<hp:t>x</hp:t>", 9))},
        {"a picture that names no binary item",
         withSection(Para("<hp:pic><hp:sz width=\"100\" height=\"100\"/><hc:img binaryItemIDRef=\"image9\"/></hp:pic>"))},
        {"a face id that points nowhere",
         withHeader(MakeHeader({}, "<hh:charPr id=\"2\" height=\"1000\"><hh:fontRef hangul=\"7\"/></hh:charPr>"))},
        {"a tab definition that points nowhere", withHeader(MakeHeader("<hh:paraPr id=\"1\" tabPrIDRef=\"5\"/>"))},
        {"an absurd page width",
         withSection(Para(PageDefinition("width=\"99999999999\" height=\"84188\"", "left=\"0\"")))},
        {"a page width that is not a number", withSection(Para(PageDefinition("width=\"wide\" height=\"84188\"", "left=\"0\"")))},
        {"margins wider than the page",
         withSection(Para(PageDefinition("width=\"59528\" height=\"84188\"", "left=\"40000\" right=\"40000\"")))},
        {"a zero char height", withHeader(MakeHeader({}, "<hh:charPr id=\"2\" height=\"0\"/>"))},
        {"an absurd line spacing", withHeader(MakeHeader("<hh:paraPr id=\"1\"><hh:lineSpacing type=\"PERCENT\" value=\"99999\"/></hh:paraPr>"))},
        {"an unknown line spacing kind", withHeader(MakeHeader("<hh:paraPr id=\"1\"><hh:lineSpacing type=\"WAVY\" value=\"10\"/></hh:paraPr>"))},
        {"an absurd column count", withSection(Para("<hp:ctrl><hp:colPr colCount=\"100000\"/></hp:ctrl>"))},
        {"an absurd picture size",
         withSection(Para("<hp:pic><hp:sz width=\"2000000000\" height=\"100\"/><hc:img binaryItemIDRef=\"image1\"/></hp:pic>"))},
        {"tables nested a hundred deep", withSection(deepTable)},
    };
    // Each case builds its bytes inside the loop, so a maker that zips reports its own
    // expectations there.
    for (const CBadCase& badCase : cases) {
        SCOPED_TRACE(badCase.name);
        auto document = ReadHwpxDocument(badCase.make());
        // A read that succeeds here stops this test at the first such case.
        ASSERT_FALSE(document);
        // The failure must carry a message for the caller to show.
        EXPECT_FALSE(document.GetError().message.empty());
    }
}

// Opening a document file tells HWPX from our own format by the content, whatever the name.
TEST(HwpxReader, DocumentFilesOpenByTheirContent)
{
    // Both files are written with names that say nothing of their format.
    CTempFolder folder;
    // A real HWPX package saved under a .dat name.
    std::vector<uint8_t> hwpx = Zip(MakePackage(Para(kA4 + "<hp:t>한글 문서</hp:t>")));
    WriteFile(folder / "hwpx.dat", std::string(hwpx.begin(), hwpx.end()));
    CDocument native;
    native.InsertText("우리 문서");
    // The native format written under a .hwpx name, so the name points the wrong way.
    ASSERT_TRUE(WriteNativeFile(native.GetModel(), folder / "native.hwpx"));
    std::string nativeBytes = ReadFile(folder / "native.hwpx");

    // SniffDocumentFormat looks at bytes alone, without any name.
    EXPECT_EQ(SniffDocumentFormat(hwpx), DocumentFileFormat::Hwpx);
    EXPECT_EQ(SniffDocumentFormat({reinterpret_cast<const uint8_t*>(nativeBytes.data()), nativeBytes.size()}),
              DocumentFileFormat::Native);
    // LoadDocumentFile has to detect HWPX despite the .dat name.
    auto fromFile = LoadDocumentFile(folder / "hwpx.dat");
    ASSERT_TRUE(fromFile) << fromFile.GetError().message;
    EXPECT_EQ(fromFile->GetModel().GetPlainText(), "한글 문서");
    auto fromBytes = LoadDocumentBytes(hwpx);
    ASSERT_TRUE(fromBytes) << fromBytes.GetError().message;
    EXPECT_EQ(fromBytes->GetModel().GetPlainText(), "한글 문서");
    // The file named .hwpx still opens as native, by its content.
    auto ours = LoadDocumentFile(folder / "native.hwpx");
    ASSERT_TRUE(ours) << ours.GetError().message;
    EXPECT_EQ(ours->GetModel().GetPlainText(), "우리 문서");

    // A ZIP whose mimetype is neither format's must not open.
    CPackage foreign = MakePackage(Para("<hp:t>x</hp:t>"));
    foreign.Set("mimetype", "application/zip");
    std::vector<uint8_t> foreignBytes = Zip(foreign);
    EXPECT_FALSE(LoadDocumentBytes(foreignBytes));
    // A path that does not exist must fail rather than yield an empty document.
    EXPECT_FALSE(LoadDocumentFile(folder / "missing.hwpx"));
}

// The corpus of real documents, where the shared folder exists: every file reads without a
// crash, those that open give text, and the text is compared with the word processor's own
// (PrvText, without white space and the "<" ">" cell marks) by a character-level match ratio
// over PrvText's length. The ratios are printed, not asserted.
TEST(HwpxReader, CorpusDocumentsOpenAndGiveTheirText)
{
    // CorpusFolder gives the location of the real documents; the test is skipped when it is
    // absent.
    std::string folder = CorpusFolder("hwpx");
    if (!PathExists(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    int files = 0;
    int opened = 0;
    int withReference = 0;
    int closeMatches = 0;
    // Files that fail to read are only printed; a crash is the thing that would stop the run.
    for (const std::string& name : CorpusDocumentNames("hwpx")) {
        ++files;
        std::string path = folder + "/" + name;
        std::string bytes = ReadFile(path);
        // The whole file is read into memory and passed as bytes.
        auto document = ReadHwpxDocument({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        if (!document) {
            std::printf("%-48s does not open: %s\n", name.c_str(), document.GetError().message.c_str());
            continue;
        }
        ++opened;
        CZipArchive archive;
        ASSERT_TRUE(archive.Open(path, ZipOpenMode::Open));
        // The reference text is read from the package's preview entry, limited to 1 << 20 bytes,
        // that is 1 MiB.
        auto preview = archive.ReadEntry("Preview/PrvText.txt", 1 << 20);
        // A missing preview gives an empty reference, which the next branch handles.
        std::u32string reference = preview ? ComparableText(std::string(preview->begin(), preview->end())) : U"";
        std::u32string text = ComparableText(document->model.GetPlainText());
        // Without a reference only the length of the reader's own text is printed.
        if (reference.empty()) {
            std::printf("%-48s opens; no reference text (ours %zu characters)\n", name.c_str(), text.size());
            continue;
        }
        EXPECT_FALSE(text.empty()) << name << " opens without text";
        // The match ratio is printed per file and counted against 0.95, never asserted.
        const double ratio = TextMatchRatio(reference, text);
        ++withReference;
        closeMatches += ratio >= 0.95 ? 1 : 0;
        std::printf("%-48s text match %.3f (%zu reference characters)\n", name.c_str(), ratio, reference.size());
    }
    std::printf("%d of %d files open; text match >= 0.95 on %d of %d files with reference text\n", opened, files,
                closeMatches, withReference);
    // The only count asserted: at least one corpus document must exist.
    EXPECT_GT(files, 0);
}

} // namespace

// A table with its geometry: the grid, a header row that repeats, a cell spanning two
// columns, cell sizes and margins (the table's unless the cell has its own), vertical
// alignment, the borders and fill that the header's border fills give, and its placement.
TEST(HwpxReader, TablesKeepTheirGeometry)
{
    // Fill 1 has only a NONE left border; fill 2 gives four distinct borders and a face colour.
    const std::string borderFills =
        "<hh:borderFills>"
        "<hh:borderFill id=\"1\"><hh:leftBorder type=\"NONE\" width=\"0.1 mm\" color=\"#000000\"/></hh:borderFill>"
        "<hh:borderFill id=\"2\"><hh:leftBorder type=\"SOLID\" width=\"0.5 mm\" color=\"#FF0000\"/>"
        "<hh:rightBorder type=\"DASH\" width=\"0.12 mm\" color=\"#000000\"/>"
        "<hh:topBorder type=\"DOUBLE_SLIM\" width=\"0.12 mm\" color=\"#000000\"/>"
        "<hh:bottomBorder type=\"NONE\" width=\"0.12 mm\" color=\"#000000\"/>"
        "<hc:fillBrush><hc:winBrush faceColor=\"#6699CC\" hatchColor=\"#FF000000\" alpha=\"0\"/></hc:fillBrush>"
        "</hh:borderFill></hh:borderFills>";
    std::string header = MakeHeader();
    // The border fills go at the end of refList, after all the lists MakeHeader writes.
    header.replace(header.find("</hh:refList>"), 0, borderFills);
    // Row 0 cells are header cells using fill 2; other rows use fill 1. Every cell is
    // bottom-aligned, 2000 high, with its own margins, which only count where hasMargin is set.
    auto cell = [](int column, int row, int columnSpan, int width, const std::string& extra, const std::string& text) {
        return "<hp:tc header=\"" + std::string(row == 0 ? "1" : "0") + "\" borderFillIDRef=\"" +
               (row == 0 ? "2" : "1") + "\"" + extra + "><hp:subList vertAlign=\"BOTTOM\">" +
               (text.empty() ? std::string() : Para("<hp:t>" + text + "</hp:t>")) + "</hp:subList><hp:cellAddr colAddr=\"" +
               std::to_string(column) + "\" rowAddr=\"" + std::to_string(row) + "\"/><hp:cellSpan colSpan=\"" +
               std::to_string(columnSpan) + "\" rowSpan=\"1\"/><hp:cellSz width=\"" + std::to_string(width) +
               "\" height=\"2000\"/><hp:cellMargin left=\"100\" right=\"100\" top=\"50\" bottom=\"50\"/></hp:tc>";
    };
    // Two rows of two columns, a second row of one cell spanning both, placed centred in the
    // column, followed by a caption.
    const std::string table =
        "<hp:tbl rowCnt=\"2\" colCnt=\"2\" repeatHeader=\"1\"><hp:sz width=\"20000\" height=\"4000\"/>"
        "<hp:pos treatAsChar=\"0\" horzRelTo=\"COLUMN\" horzAlign=\"CENTER\" horzOffset=\"0\"/>"
        "<hp:outMargin left=\"283\" right=\"283\" top=\"283\" bottom=\"566\"/>"
        "<hp:inMargin left=\"510\" right=\"510\" top=\"141\" bottom=\"141\"/><hp:tr>" +
        cell(0, 0, 1, 8000, "", "머리 1") + cell(1, 0, 1, 12000, " hasMargin=\"1\"", "머리 2") + "</hp:tr><hp:tr>" +
        cell(0, 1, 2, 20000, "", "") + "</hp:tr><hp:caption><hp:subList>" + Para("<hp:t>표 1</hp:t>") +
        "</hp:subList></hp:caption></hp:tbl>";
    // The table is inside the first paragraph, after the page definition.
    auto document = ReadHwpxDocument(Zip(MakePackage(Para(kA4 + table), header)));
    ASSERT_TRUE(document) << document.GetError().message;
    const auto& paragraphs = document->model.paragraphs;
    // Three cell paragraphs, including one for the empty spanning cell, plus the caption.
    ASSERT_EQ(paragraphs.size(), 4u) << "an empty cell still gets its paragraph";
    EXPECT_FALSE(paragraphs[3].tableCell) << "the caption follows the table";
    EXPECT_EQ(document->model.GetPlainText(), "머리 1\n머리 2\n\n표 1");
    // The three cell paragraphs come first, numbered 0 to 2 in reading order.
    for (size_t p = 0; p < 3; ++p) {
        ASSERT_TRUE(paragraphs[p].tableCell) << p;
        EXPECT_EQ(paragraphs[p].tableCell->cell, p);
    }
    EXPECT_TRUE(paragraphs[0].sectionStart);
    // Any cell paragraph gives the index of the table object in the model.
    const CTable& read = std::get<CTable>(document->model.objects.at(paragraphs[0].tableCell->table));
    EXPECT_EQ(read.rowCount, 2);
    EXPECT_EQ(read.columnCount, 2);
    EXPECT_EQ(read.headerRows, 1);
    EXPECT_EQ(read.align, TableAlign::Center);
    // outMargin bottom 566 gives 5.66.
    EXPECT_DOUBLE_EQ(read.outerMargins.bottom, 5.66);
    ASSERT_EQ(read.cells.size(), 3u);
    const CTableCell& first = read.cells[0];
    // width 8000 gives 80 and height 2000 gives 20.
    EXPECT_DOUBLE_EQ(first.width, 80);
    EXPECT_DOUBLE_EQ(first.height, 20);
    // Without hasMargin the cell takes the table's inMargin: left 510 gives 5.1, not its own 100.
    EXPECT_DOUBLE_EQ(first.margins.left, 5.1) << "the table's margins without a margin of its own";
    // The second cell has hasMargin, so its own left 100 gives 1.
    EXPECT_DOUBLE_EQ(read.cells[1].margins.left, 1) << "its own margins";
    EXPECT_EQ(first.verticalAlign, CellVerticalAlign::Bottom);
    EXPECT_EQ(first.left.style, BorderStyle::Solid);
    // Widths in millimetres become points: 0.5 mm times 72 divided by 25.4, about 1.417.
    EXPECT_NEAR(first.left.width, 0.5 * 72 / 25.4, 1e-9);
    EXPECT_EQ(first.left.color, 0xFF0000u);
    EXPECT_EQ(first.right.style, BorderStyle::Dashed);
    EXPECT_EQ(first.top.style, BorderStyle::Double);
    EXPECT_EQ(first.bottom.style, BorderStyle::None);
    // winBrush faceColor #6699CC becomes the fill.
    EXPECT_EQ(first.fill, std::optional<uint32_t>(0x6699CC));
    // The spanning cell keeps its span of 2.
    EXPECT_EQ(read.cells[2].columnSpan, 2);
    EXPECT_EQ(read.cells[2].left.style, BorderStyle::None);
    // Fill 1 has no brush, so the spanning cell has no fill.
    EXPECT_FALSE(read.cells[2].fill);
    EXPECT_FALSE(Skipped(*document, "table"));
}

// Drawing objects keep their kind, size, placement, outline, fill and geometry: a floating
// rounded rectangle with text in it (the text stays a paragraph), a line in the line of text
// whose points count in its original size, a group whose child is scaled by its matrices,
// and a form button with its caption.
TEST(HwpxReader, DrawingObjectsKeepTheirGeometry)
{
    // A rounded rectangle floating behind text, placed from the paper vertically and the page
    // horizontally, with text of its own.
    const std::string rect =
        "<hp:rect id=\"1\" textWrap=\"BEHIND_TEXT\" ratio=\"20\"><hp:orgSz width=\"20000\" height=\"10000\"/>"
        "<hp:lineShape color=\"#0000FF\" width=\"50\" style=\"DASH\"/>"
        "<hc:fillBrush><hc:winBrush faceColor=\"#86AFDC\" hatchColor=\"#000000\" alpha=\"0\"/></hc:fillBrush>"
        "<hp:drawText><hp:subList>" + Para("<hp:t>안쪽</hp:t>") + "</hp:subList></hp:drawText>"
        "<hp:sz width=\"20000\" height=\"10000\"/>"
        "<hp:pos treatAsChar=\"0\" vertRelTo=\"PAPER\" horzRelTo=\"PAGE\" vertAlign=\"TOP\" horzAlign=\"RIGHT\" "
        "vertOffset=\"13075\" horzOffset=\"4294966296\"/></hp:rect>";
    // A line in the text whose drawn size, 2000 by 800, is twice its original 1000 by 400.
    const std::string line =
        "<hp:line id=\"2\"><hp:orgSz width=\"1000\" height=\"400\"/><hp:curSz width=\"2000\" height=\"800\"/>"
        "<hp:lineShape color=\"#000000\" width=\"33\" style=\"SOLID\"/><hc:startPt x=\"0\" y=\"400\"/>"
        "<hc:endPt x=\"1000\" y=\"0\"/><hp:sz width=\"2000\" height=\"800\"/><hp:pos treatAsChar=\"1\"/></hp:line>";
    // A group of one ellipse placed by its matrices: a translation by 1000 and 500, then two scale
    // matrices, the second doubling the width and halving the height.
    const std::string group =
        "<hp:container id=\"3\"><hp:orgSz width=\"10000\" height=\"5000\"/><hp:ellipse id=\"4\">"
        "<hp:offset x=\"1000\" y=\"500\"/><hp:orgSz width=\"4000\" height=\"2000\"/><hp:curSz width=\"0\" height=\"0\"/>"
        "<hp:renderingInfo><hc:transMatrix e1=\"1\" e2=\"0\" e3=\"1000\" e4=\"0\" e5=\"1\" e6=\"500\"/>"
        "<hc:scaMatrix e1=\"1\" e2=\"0\" e3=\"0\" e4=\"0\" e5=\"1\" e6=\"0\"/>"
        "<hc:scaMatrix e1=\"2\" e2=\"0\" e3=\"0\" e4=\"0\" e5=\"0.5\" e6=\"0\"/></hp:renderingInfo></hp:ellipse>"
        "<hp:sz width=\"10000\" height=\"5000\"/><hp:pos treatAsChar=\"0\" vertRelTo=\"PARA\" horzRelTo=\"COLUMN\"/>"
        "</hp:container>";
    // A form button with a caption and background colour, placed in the line of text.
    const std::string button = "<hp:btn caption=\"확인\" backColor=\"#F0F0F0\"><hp:formCharPr charPrIDRef=\"0\"/>"
                               "<hp:sz width=\"7087\" height=\"1984\"/><hp:pos treatAsChar=\"1\"/></hp:btn>";
    // The same rectangle with other text, alone in its paragraph.
    std::string alone = rect;
    alone.replace(alone.find("안쪽"), std::string("안쪽").size(), "홀로");
    // A damaged object whose drawn size is far larger than its original one still reads,
    // its points kept to what a page can hold.
    const std::string absurd =
        "<hp:curve id=\"9\" textWrap=\"BEHIND_TEXT\"><hp:orgSz width=\"1\" height=\"1\"/>"
        "<hp:rotationInfo angle=\"45\"/><hp:seg type=\"CURVE\" x1=\"0\" y1=\"0\" x2=\"1440000\" y2=\"1\"/>"
        "<hp:seg type=\"CURVE\" x1=\"1440000\" y1=\"1\" x2=\"-1440000\" y2=\"1440000\"/>"
        "<hp:sz width=\"1440000\" height=\"1440000\"/><hp:pos treatAsChar=\"0\" vertOffset=\"1440000\"/></hp:curve>";
    // The first paragraph holds text and four objects; the lone rectangle and the curve get their
    // own paragraphs.
    auto document = ReadHwpxDocument(
        Zip(MakePackage(Para(kA4 + "<hp:t>앞</hp:t>" + rect + line + group + button) + Para(alone) + Para(absurd))));
    ASSERT_TRUE(document) << document.GetError().message;
    const CDocumentModel& model = document->model;
    // Only the rectangles' text paragraphs add text; the other objects add none.
    EXPECT_EQ(model.GetPlainText(), "앞\n안쪽\n\n홀로\n")
        << "the text in a rectangle stays a paragraph; a rectangle alone adds no empty line";
    // The lone rectangle's shape cell comes first in the second-last paragraph.
    EXPECT_EQ(model.paragraphs[model.paragraphs.size() - 2].cells.front().kind, InlineKind::Shape)
        << "it is anchored in its text";
    std::vector<const CShape*> shapes;
    for (const CParagraph& paragraph : model.paragraphs)
        for (const CCell& cell : paragraph.cells)
            if (cell.kind == InlineKind::Shape)
                shapes.push_back(&std::get<CShape>(model.objects.at(cell.value)));
    // Six shapes: rectangle, line, group, button, lone rectangle and curve, collected in paragraph
    // and cell order.
    ASSERT_EQ(shapes.size(), 6u);

    const CShape& box = *shapes[0];
    EXPECT_EQ(box.kind, ShapeKind::Rectangle);
    EXPECT_DOUBLE_EQ(box.width, 200);
    EXPECT_DOUBLE_EQ(box.height, 100);
    // ratio 20 is kept as the corner radius, with width 20000 giving 200 and line width 50 giving
    // 0.5.
    EXPECT_DOUBLE_EQ(box.cornerRadius, 20);
    // Style DASH and colour #0000FF as read from the lineShape.
    EXPECT_EQ(box.line, (CShapeLine{ShapeLineStyle::Dash, 0.5, 0x0000FF}));
    EXPECT_EQ(box.fill, 0x86AFDCu);
    EXPECT_EQ(box.placement.flow, ObjectFlow::Floating);
    EXPECT_EQ(box.placement.wrap, ObjectWrap::BehindText);
    EXPECT_EQ(box.placement.verticalFrom, ObjectReference::Paper);
    EXPECT_EQ(box.placement.horizontalFrom, ObjectReference::Page);
    EXPECT_EQ(box.placement.horizontalAlign, ObjectAlign::End);
    // vertOffset 13075 gives 130.75.
    EXPECT_DOUBLE_EQ(box.placement.y, 130.75);
    // The offset is read as a signed 32-bit value: 4294966296 is 2^32 minus 1000, so it means
    // -1000, which gives -10 points.
    EXPECT_DOUBLE_EQ(box.placement.x, -10) << "an offset past half the range is negative";

    const CShape& stroke = *shapes[1];
    EXPECT_EQ(stroke.kind, ShapeKind::Line);
    EXPECT_EQ(stroke.placement.flow, ObjectFlow::InLine);
    // Points scale by the drawn-to-original ratio of 2: start (0, 400) becomes (0, 800), that is
    // (0, 8); end (1000, 0) becomes (2000, 0), that is (20, 0).
    EXPECT_EQ(stroke.points, (std::vector<CShapePoint>{{0, 8}, {20, 0}})) << "points scale to the drawn size";

    const CShape& grouped = *shapes[2];
    EXPECT_EQ(grouped.kind, ShapeKind::Group);
    EXPECT_EQ(grouped.placement.horizontalFrom, ObjectReference::Column);
    ASSERT_EQ(grouped.children.size(), 1u);
    EXPECT_EQ(grouped.children[0].kind, ShapeKind::Ellipse);
    // The translation gives x 1000 and y 500, that is 10 and 5; the scales make the 4000 by 2000
    // ellipse 8000 by 1000, that is 80 by 10.
    EXPECT_EQ(std::tie(grouped.children[0].x, grouped.children[0].y, grouped.children[0].width, grouped.children[0].height),
              std::make_tuple(10.0, 5.0, 80.0, 10.0));

    const CShape& control = *shapes[3];
    // The button is kept as a rectangle that carries its caption and takes backColor as its fill.
    EXPECT_EQ(control.kind, ShapeKind::Rectangle);
    EXPECT_EQ(control.caption, "확인");
    EXPECT_EQ(control.fill, 0xF0F0F0u);
    // The model, including the damaged curve kept within page bounds, must pass the model check.
    EXPECT_TRUE(CheckDocumentModel(model));
}
