/*
 * Tests an HWP 5 writer by writing document models to bytes and checking what comes back. Each
 * model comes either from a feature-dense model built here or from shared fixtures. The first test
 * requires that the bytes sniff as HWP 5, that `ReadHwp5Document` rebuilds a model with the same
 * description and nothing skipped, and that a full load summarizes like the original. The second
 * test opens the container itself and checks its streams and preview text. The third test checks
 * that the writer returns an error for models it cannot represent.
 */
#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "docengine/format/hwp5/Hwp5Container.h"
#include "docengine/format/hwp5/Hwp5Reader.h"

#include "DocumentFixtures.h"
#include "DocumentSummary.h"
#include "Hwp5Writer.h"
#include "ModelDescription.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each code point becomes one Text cell whose value is the code point itself, so "Unit " adds five
// cells and an emoji outside the BMP adds one cell, not a surrogate pair.
void AddText(CParagraph& paragraph, std::u32string_view text, uint16_t shape = 0)
{
    for (char32_t code : text)
        paragraph.cells.push_back({InlineKind::Text, shape, static_cast<uint32_t>(code)});
}

uint32_t AddObject(CDocumentModel& model, CDocumentObject object)
{
    // Post-increment hands out the current counter and advances it, so these ids never collide
    // with the page-area ids that are also drawn straight from `nextObjectId`.
    const uint32_t id = model.nextObjectId++;
    model.objects.emplace(id, std::move(object));
    return id;
}

// A field around its text.
void AddField(CDocumentModel& model, CParagraph& paragraph, const std::string& name, std::u32string_view text,
              uint16_t shape = 0)
{
    // The begin and end cells carry the same object id, which pairs them; with empty text, as for
    // "answer", the end cell directly follows the begin cell.
    const uint32_t field = AddObject(model, CField{name});
    paragraph.cells.push_back({InlineKind::FieldBegin, shape, field});
    AddText(paragraph, text, shape);
    paragraph.cells.push_back({InlineKind::FieldEnd, shape, field});
}

CBorderSide Border(BorderStyle style, double millimetres, uint32_t color)
{
    // Converts millimetres to points at 72 points per 25.4 mm, so 0.5 mm becomes about 1.417
    // points and 0.12 mm about 0.340.
    return {style, millimetres * 72.0 / 25.4, color};
}

// Everything the sample content uses, and more: char shapes of every feature, paragraph
// shapes with indents, spacing, tab stops, numbers and bullets, a column break, a page
// that hides its footer, page number and border, fields and bookmarks in the body, in headers
// and in table cells, page numbers, line breaks and tabs, a floating picture, an equation, a table
// with a spanned header row, borders and fills, and two sections with their own pages,
// columns with a divider line, page border, first page number, headers and footers.
CDocumentModel RichModel()
{
    CDocumentModel model;
    CCharShape heading;
    heading.fontFamily = "NanumGothic";
    heading.size = 16;
    heading.bold = true;
    heading.color = 0x1F3864;
    heading.underline = UnderlineKind::Below;
    heading.underlineStyle = CharLineStyle::Dash;
    heading.underlineColor = 0x0000FF;
    CCharShape marked;
    marked.italic = true;
    marked.strikeout = true;
    marked.strikeoutColor = 0x00A000;
    marked.script = ScriptPosition::Subscript;
    marked.widthRatio = 90;
    marked.letterSpacing = -5;
    marked.shadeColor = 0xFFFF00;
    CCharShape small;
    small.size = 9.5;
    small.underline = UnderlineKind::Above;
    small.underlineStyle = CharLineStyle::Double;
    small.script = ScriptPosition::Superscript;
    // Index 0 stays the default shape; the `shape` arguments below pick 1 (heading), 2 (marked)
    // and 3 (small), so every entry is referenced by some cell.
    model.charShapes = {CCharShape{}, heading, marked, small};
    // A numbering of the seven levels a record holds, and a bullet.
    CNumbering numbering;
    // Level 0 gets the pattern "^1." and later levels get "^1.^2)"; the style cast yields 0, 2, …
    // 12, and the last value runs from 1 to 7.
    for (int level = 0; level < 7; ++level)
        numbering.levels.push_back({"^1." + std::string(level > 0 ? "^2)" : ""), static_cast<NumberStyle>(level * 2), level + 1});
    // The last level gets a pattern of its own so that not every level shares the same text.
    numbering.levels[6].pattern = "(^7)";
    model.numberings = {numbering};
    model.bullets = {CBullet{0x2022}};

    auto first = std::make_shared<CSection>();
    first->geometry.marginLeft = 40;
    first->geometry.marginTop = 30.5;
    first->geometry.columnCount = 2;
    first->geometry.columnGap = 18;
    first->geometry.columnLine = Border(BorderStyle::Dotted, 0.2, 0x404040);
    first->pageBorder = CPageBorder{Border(BorderStyle::Solid, 0.5, 0), Border(BorderStyle::Solid, 0.5, 0),
                                    Border(BorderStyle::Double, 1, 0x0000FF), CBorderSide{}, 0xF0F0F0,
                                    PageBorderBase::Body, {10, 10, 5.5, 5.5}};
    CPageArea header;
    // Page areas take ids from the counter without being added to `objects`, which keeps later
    // object ids unique.
    header.id = model.nextObjectId++;
    header.paragraphs.emplace_back();
    AddText(header.paragraphs[0], U"Unit ");
    AddField(model, header.paragraphs[0], "section_name", U"name");
    CPageArea oddFooter;
    oddFooter.kind = AreaKind::Footer;
    oddFooter.pages = AreaPages::Odd;
    oddFooter.id = model.nextObjectId++;
    oddFooter.paragraphs.emplace_back();
    oddFooter.paragraphs[0].shape.alignment = Alignment::Center;
    AddText(oddFooter.paragraphs[0], U"- ");
    oddFooter.paragraphs[0].cells.push_back({InlineKind::PageNumber, 0, 0});
    AddText(oddFooter.paragraphs[0], U" -");
    CPageArea evenFooter;
    evenFooter.kind = AreaKind::Footer;
    evenFooter.pages = AreaPages::Even;
    evenFooter.id = model.nextObjectId++;
    // The first paragraph stays empty, so an empty paragraph inside a footer must also survive the
    // round trip.
    evenFooter.paragraphs.resize(2);
    AddText(evenFooter.paragraphs[1], U"even pages", 3);
    first->areas = {header, oddFooter, evenFooter};

    CParagraph title;
    // Setting `sectionStart` on this first paragraph opens section one; `secondStart` opens
    // section two, which is why the stream test expects Section0 and Section1 and no Section2.
    title.sectionStart = first;
    title.shape.alignment = Alignment::Center;
    title.shape.tabStops = {{100, TabAlign::Right, TabLeader::Dot}, {200.5, TabAlign::Center, TabLeader::None}};
    AddText(title, U"가나다 Title", 1);
    title.cells.push_back({InlineKind::Tab, 1, 0});
    AddText(title, U"😀", 2);
    title.cells.push_back({InlineKind::LineBreak, 0, 0});
    AddText(title, U"second line");
    // The end shape differs from the shape of the last text cells, so a writer that derived it
    // from them would fail the comparison.
    title.endShape = 1;

    CParagraph question;
    question.shape.leftIndent = 20;
    question.shape.firstLineIndent = -10;
    question.shape.rightIndent = 4.5;
    question.shape.spaceBefore = 5;
    question.shape.spaceAfter = 3;
    question.shape.lineSpacingType = LineSpacingType::Fixed;
    question.shape.lineSpacing = 18;
    question.cells.push_back({InlineKind::Bookmark, 0, AddObject(model, CBookmark{"question_1"})});
    AddText(question, U"1. Answer: ");
    // The field holds no text but has its own char shape, which checks an empty field that still
    // carries formatting.
    AddField(model, question, "answer", U"", 2);
    AddText(question, U" where ");
    CEquation equation;
    equation.script = "x = {-b +- sqrt {b^2 - 4ac}} over {2a}";
    equation.size = 11;
    equation.color = 0x202020;
    equation.width = 80.5;
    equation.height = 20;
    question.cells.push_back({InlineKind::Equation, 0, AddObject(model, equation)});

    CParagraph figure;
    figure.shape.lineSpacingType = LineSpacingType::AtLeast;
    figure.shape.lineSpacing = 12;
    CPicture picture;
    const std::string png = MakePngBytes();
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(png.begin(), png.end());
    picture.format = "png";
    picture.width = 144;
    picture.height = 72.25;
    picture.placement = {ObjectFlow::Floating, ObjectReference::Column, ObjectReference::Paragraph, ObjectAlign::Center,
                         ObjectAlign::Start, 10, 5.5, ObjectWrap::TopAndBottom};
    AddText(figure, U"Figure: ");
    figure.cells.push_back({InlineKind::Picture, 0, AddObject(model, picture)});

    // A table of two rows: a header cell over both columns, then two cells; the first of
    // them has two paragraphs, the second a field.
    CTable table;
    table.rowCount = 2;
    table.columnCount = 2;
    table.headerRows = 1;
    table.align = TableAlign::Center;
    table.verticalOffset = 6;
    table.outerMargins = {1.5, 1.5, 2, 2};
    const CBorderSide solid = Border(BorderStyle::Solid, 0.12, 0x000000);
    const CBorderSide dashed = Border(BorderStyle::Dashed, 0.4, 0x808080);
    // Per the table comment above, this cell spans both columns of row 0; unlike the other two
    // cells it has a fill and no null optional.
    CTableCell headerCell{0, 0, 1, 2, 300, 20, {1.41, 1.41, 1.41, 1.41}, CellVerticalAlign::Center, solid, solid, solid, solid, 0xDDEEFF};
    CTableCell left{1, 0, 1, 1, 150, 40, {5, 5, 2, 2}, CellVerticalAlign::Top, solid, dashed, dashed, solid, std::nullopt};
    CTableCell right{1, 1, 1, 1, 150, 40, {5, 5, 2, 2}, CellVerticalAlign::Bottom, dashed,
                     Border(BorderStyle::Double, 0.5, 0xFF0000), Border(BorderStyle::Dotted, 0.1, 0), CBorderSide{}, std::nullopt};
    table.cells = {headerCell, left, right};
    const uint32_t tableId = AddObject(model, table);
    // Four paragraphs for three cells: `cells[1]` and `cells[2]` both point at cell index 1, so
    // that cell holds two paragraphs; the second value of `CTableCellRef` indexes `table.cells`.
    std::vector<CParagraph> cells(4);
    for (CParagraph& paragraph : cells)
        paragraph.shape.alignment = Alignment::Left;
    AddText(cells[0], U"Header", 1);
    cells[0].tableCell = CTableCellRef{tableId, 0};
    AddText(cells[1], U"left one");
    cells[1].tableCell = CTableCellRef{tableId, 1};
    AddText(cells[2], U"left two");
    cells[2].tableCell = CTableCellRef{tableId, 1};
    AddField(model, cells[3], "cell_field", U"in a cell");
    cells[3].tableCell = CTableCellRef{tableId, 2};

    CParagraph numbered;
    numbered.shape.heading = {HeadingKind::Number, 0, 1};
    AddText(numbered, U"numbered");
    CParagraph bulleted;
    bulleted.shape.heading = {HeadingKind::Bullet, 0, 0};
    bulleted.shape.columnBreakBefore = true;
    // Sits on the paragraph that also forces a column break, so hiding and breaking are written
    // together.
    bulleted.pageHiding = CFirstPageHiding{false, true, true, true};
    AddText(bulleted, U"bulleted in the next column");

    CParagraph afterTable;
    afterTable.shape.pageBreakBefore = true;
    afterTable.shape.lineSpacingType = LineSpacingType::BetweenLines;
    afterTable.shape.lineSpacing = 2.5;

    auto second = std::make_shared<CSection>();
    // Width larger than height gives this section a landscape page, unlike the first section's
    // default geometry.
    second->geometry.width = 841.89;
    second->geometry.height = 595.28;
    second->geometry.headerHeight = 20;
    // A zero footer height checks that an empty dimension round-trips rather than falling back to
    // a default.
    second->geometry.footerHeight = 0;
    second->firstPageNumber = 5;
    CPageArea secondHeader;
    secondHeader.id = model.nextObjectId++;
    secondHeader.paragraphs.emplace_back();
    secondHeader.paragraphs[0].shape.alignment = Alignment::Right;
    secondHeader.paragraphs[0].cells.push_back({InlineKind::PageNumber, 1, 0});
    second->areas = {secondHeader};
    CParagraph secondStart;
    secondStart.sectionStart = second;
    AddText(secondStart, U"Landscape section");

    // The table object appears only through the cell paragraphs appended after `figure`;
    // `afterTable` then forces a page break before the second section begins.
    model.paragraphs = {title, question, numbered, bulleted, figure};
    model.paragraphs.insert(model.paragraphs.end(), cells.begin(), cells.end());
    model.paragraphs.push_back(afterTable);
    model.paragraphs.push_back(secondStart);
    return model;
}

CDocument FromModel(CDocumentModel model)
{
    auto document = CDocument::CreateFromModel(std::move(model));
    EXPECT_TRUE(document) << document.GetError().message;
    // `EXPECT_TRUE` is used rather than `ASSERT_TRUE` because gtest's fatal asserts need a void
    // function; on failure a default document is returned so the case can still run and fail
    // later.
    return document ? std::move(document.Value()) : CDocument();
}

struct CWriteCase {
    const char* name;
    std::function<CDocument()> make;
};

// Each document written as HWP 5 and read again is the same model, shows nothing as
// unshown, and lays out into the same pages with the same text, fields and running texts.
TEST(Hwp5Writer, DocumentsWrittenAsHwp5ReadBackAsTheSameModel)
{
    const CWriteCase cases[] = {
        {"rich model", [] { return FromModel(RichModel()); }},
        {"item frame", [] { return MakeItemFrame(); }},
        {"header over several pages", [] { return MakeHeaderDocument(60); }},
        {"two columns", [] { return MakeTwoColumnDocument(); }},
        {"empty document", [] { return FromModel(MakeEmptyDocumentModel()); }},
    };
    for (const CWriteCase& test : cases) {
        // Tags every failure inside this iteration with the case name, since all five cases share
        // the same assertions.
        SCOPED_TRACE(test.name);
        CDocument original = test.make();
        auto bytes = WriteHwp5Bytes(original.GetModel());
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        ASSERT_EQ(SniffDocumentFormat(*bytes), DocumentFileFormat::Hwp5);
        auto read = ReadHwp5Document(*bytes);
        ASSERT_TRUE(read) << read.GetError().message;
        // gtest evaluates the streamed message only on failure, so `front()` is reached only when
        // `skipped` is non-empty.
        EXPECT_TRUE(read->skipped.empty()) << read->skipped.front();
        // Models are compared through their text descriptions, so any difference shows up as a
        // readable diff.
        EXPECT_EQ(DescribeModel(read->model), DescribeModel(original.GetModel()));
        // Loading the bytes goes through the general entry point and layout, so the summaries also
        // compare pages, text, fields and running texts.
        auto loaded = LoadDocumentBytes(*bytes);
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        EXPECT_EQ(SummarizeDocument(loaded.Value()), SummarizeDocument(original));
    }
}

// The container is laid out as the word processor's: compressed streams that inflate, the
// preview text, and each picture in its own binary data stream.
TEST(Hwp5Writer, StreamsAreThoseOfTheWordProcessor)
{
    CDocument document = FromModel(RichModel());
    auto bytes = WriteHwp5Bytes(document.GetModel());
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    auto container = CHwp5Container::Open(*bytes);
    ASSERT_TRUE(container) << container.GetError().message;
    auto header = container->ReadFileHeader();
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->IsCompressed());
    // The top byte of the version field holds the major version, which must be 5.
    EXPECT_EQ(header->version >> 24, 5u);
    for (const char* stream : {"DocInfo", "BodyText/Section0", "BodyText/Section1", "BinData/BIN0001.png"}) {
        SCOPED_TRACE(stream);
        // Passing `Deflated` makes the read succeed only if the stream exists and inflates,
        // matching the header's compressed flag.
        EXPECT_TRUE(container->ReadStream(stream, Hwp5Compression::Deflated));
    }
    EXPECT_FALSE(container->HasStream("BodyText/Section2"));
    // The preview is read without a compression argument and compared as UTF-16 code units, two
    // bytes each.
    auto preview = container->ReadStream("PrvText");
    ASSERT_TRUE(preview);
    // The title is the document's first text, so the preview must begin with it.
    const std::u16string expected = u"가나다 Title";
    ASSERT_GE(preview->size(), expected.size() * 2);
    // Reinterprets the first `expected.size()` code units of the stream; the size check above
    // keeps this read inside the buffer.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(preview->data()), expected.size()), expected);
}

// A model whose table paragraphs name a table that is not there, that has no first section,
// or that holds what the writer does not write (a drawing object, here in a header) is
// refused rather than written without it.
TEST(Hwp5Writer, RefusesWhatItCannotWrite)
{
    // First case: a drawing-object cell inside a header attached to the fixture's first section.
    CDocumentModel model = MakeEmptyDocumentModel();
    CPageArea header;
    header.id = model.nextObjectId++;
    header.paragraphs.emplace_back();
    const uint32_t shape = model.nextObjectId++;
    model.objects.emplace(shape, CShape{});
    header.paragraphs[0].cells.push_back({InlineKind::Shape, 0, shape});
    model.paragraphs[0].sectionStart->areas.push_back(header);
    auto refused = WriteHwp5Bytes(model);
    ASSERT_FALSE(refused);
    // Besides refusing, the error message must contain "another kind", which ties the refusal to
    // the shape rather than to some other problem.
    EXPECT_NE(refused.GetError().message.find("another kind"), std::string::npos) << refused.GetError().message;

    // The model is rebuilt so that only the dangling table reference, id 42 with no such object,
    // causes the refusal.
    model = MakeEmptyDocumentModel();
    model.paragraphs[0].tableCell = CTableCellRef{42, 0};
    EXPECT_FALSE(WriteHwp5Bytes(model));
    // The paragraph also keeps the table reference from the previous step while its section start
    // is removed.
    model.paragraphs[0].sectionStart.reset();
    EXPECT_FALSE(WriteHwp5Bytes(model));
}

} // namespace
