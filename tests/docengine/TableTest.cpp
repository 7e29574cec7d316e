// Tables: what the model check asks of a table and its paragraphs, how the layout places a
// table's cells and rows and draws its borders, what editing in a cell keeps, and the tables
// that the readers find in the corpus's real documents.

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "docengine/DocumentLayout.h"
#include "docengine/DocumentModelCheck.h"
#include "docengine/PageFrame.h"

#include "CorpusText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kTable = 1;

CParagraph TextParagraph(const std::u32string& text)
{
    CParagraph paragraph;
    for (char32_t code : text)
        paragraph.cells.push_back({InlineKind::Text, 0, static_cast<uint32_t>(code)});
    return paragraph;
}

CBorderSide Solid()
{
    return {BorderStyle::Solid, 0.5, 0x000000};
}

// A grid of `rows` x `widths.size()` cells, each `height` high, with 5 pt left and 2 pt top
// margins, top-aligned text and solid borders.
CTable Grid(int rows, const std::vector<double>& widths, double height)
{
    CTable table;
    table.rowCount = rows;
    table.columnCount = static_cast<int>(widths.size());
    for (int row = 0; row < rows; ++row) {
        for (size_t column = 0; column < widths.size(); ++column) {
            CTableCell cell;
            cell.row = row;
            cell.column = static_cast<int>(column);
            cell.width = widths[column];
            cell.height = height;
            cell.margins = {5, 5, 2, 2};
            cell.verticalAlign = CellVerticalAlign::Top;
            cell.left = cell.right = cell.top = cell.bottom = Solid();
            table.cells.push_back(cell);
        }
    }
    return table;
}

// "before", one paragraph per cell of the table (its text the cell's number), then `after`
// paragraphs of their own.
CDocumentModel ModelWithTable(CTable table, int after = 1)
{
    CDocumentModel model = MakeEmptyDocumentModel();
    model.paragraphs[0].cells = TextParagraph(U"before").cells;
    for (size_t k = 0; k < table.cells.size(); ++k) {
        CParagraph cell = TextParagraph(U"cell " + std::u32string(1, U'0' + static_cast<char32_t>(k % 10)));
        cell.tableCell = CTableCellRef{kTable, static_cast<uint32_t>(k)};
        model.paragraphs.push_back(cell);
    }
    for (int k = 0; k < after; ++k)
        model.paragraphs.push_back(TextParagraph(U"after " + std::u32string(1, U'0' + static_cast<char32_t>(k % 10))));
    model.objects[kTable] = std::move(table);
    model.nextObjectId = kTable + 1;
    return model;
}

CDocument MakeDocument(CDocumentModel model)
{
    auto document = CDocument::CreateFromModel(std::move(model));
    EXPECT_TRUE(document) << document.GetError().message;
    return std::move(*document);
}

CTable& TableOf(CDocumentModel& model)
{
    return std::get<CTable>(model.objects.at(kTable));
}

std::string FrameSignature(const CPageFrame& frame)
{
    std::string signature;
    for (const CFrameText& text : frame.texts)
        signature += std::to_string(text.x) + "," + std::to_string(text.baseline) + ";";
    for (const CFrameRule& rule : frame.rules)
        signature += std::to_string(rule.x1) + "," + std::to_string(rule.y1) + ";";
    return signature;
}

} // namespace

TEST(Table, TheCheckRefusesBrokenTables)
{
    ASSERT_TRUE(CheckDocumentModel(ModelWithTable(Grid(2, {100, 200}, 30))));
    struct Case {
        const char* what;
        std::function<void(CDocumentModel&)> breakIt;
    };
    const Case cases[] = {
        {"a paragraph naming no table", [](CDocumentModel& m) { m.paragraphs[1].tableCell->table = 99; }},
        {"a paragraph naming a field as its table",
         [](CDocumentModel& m) {
             m.objects[7] = CField{"x"};
             m.paragraphs[1].tableCell->table = 7;
         }},
        {"a cell index past the table's cells", [](CDocumentModel& m) { m.paragraphs[4].tableCell->cell = 4; }},
        {"cells out of reading order", [](CDocumentModel& m) { std::swap(m.paragraphs[1], m.paragraphs[2]); }},
        {"a table split by a paragraph outside it", [](CDocumentModel& m) { m.paragraphs[2].tableCell.reset(); }},
        {"a section beginning inside a table",
         [](CDocumentModel& m) { m.paragraphs[3].sectionStart = std::make_shared<CSection>(); }},
        {"a cell outside the grid", [](CDocumentModel& m) { TableOf(m).cells[3].column = 2; }},
        {"a span past the grid", [](CDocumentModel& m) { TableOf(m).cells[0].rowSpan = 3; }},
        {"a table without rows", [](CDocumentModel& m) { TableOf(m).rowCount = 0; }},
        {"more header rows than rows", [](CDocumentModel& m) { TableOf(m).headerRows = 3; }},
        {"a negative margin", [](CDocumentModel& m) { TableOf(m).cells[1].margins.left = -1; }},
        {"a header paragraph in a table",
         [](CDocumentModel& m) {
             CPageArea header;
             header.id = 50;
             header.paragraphs.push_back(TextParagraph(U"head"));
             header.paragraphs[0].tableCell = CTableCellRef{kTable, 0};
             m.paragraphs[0].sectionStart->areas.push_back(header);
         }},
    };
    for (const Case& test : cases) {
        CDocumentModel model = ModelWithTable(Grid(2, {100, 200}, 30));
        test.breakIt(model);
        EXPECT_FALSE(CheckDocumentModel(model)) << test.what;
    }
}

// A 2 x 2 table of columns 100 and 200 wide and rows 30 high: each cell's text starts at its
// column's left edge plus the cell's margin, the second row lies 30 points below the first,
// the paragraph after the table below the table, and the pointer finds the cell it is over.
TEST(Table, CellsStandInTheirColumnsAndRowsOneBelowTheOther)
{
    CDocument document = MakeDocument(ModelWithTable(Grid(2, {100, 200}, 30)));
    const CPageGeometry& geometry = document.GetSectionOf(0).geometry;
    const double left = geometry.marginLeft;
    std::vector<CPageBox> boxes;
    for (size_t p = 1; p <= 5; ++p) {
        auto box = document.GetCaretBox({p, 0});
        ASSERT_TRUE(box) << p;
        boxes.push_back(*box);
    }
    EXPECT_NEAR(boxes[0].x, left + 5, 0.01);
    EXPECT_NEAR(boxes[1].x, left + 100 + 5, 0.01);
    EXPECT_NEAR(boxes[2].x, left + 5, 0.01);
    EXPECT_NEAR(boxes[3].x, left + 100 + 5, 0.01);
    EXPECT_NEAR(boxes[0].top, boxes[1].top, 0.01) << "cells of one row side by side";
    EXPECT_NEAR(boxes[2].top - boxes[0].top, 30, 0.01) << "the second row below the first";
    EXPECT_NEAR(boxes[4].top, boxes[0].top - 2 + 60, 0.01) << "the paragraph after below the table";
    EXPECT_NEAR(boxes[4].x, left, 0.01);

    EXPECT_EQ(document.HitTest(0, left + 150, boxes[3].top + 5).paragraph, 4u);
    EXPECT_EQ(document.HitTest(0, left + 20, boxes[3].top + 5).paragraph, 3u);
    // The arrow keys go down and up the column the caret is in: from the paragraph before
    // into the cell below the position, from cell to cell below, and out below the table.
    EXPECT_EQ(document.PositionOnNextLine({0, 0}, 1, left + 150).paragraph, 2u);
    EXPECT_EQ(document.PositionOnNextLine({2, 0}, 1, boxes[1].x).paragraph, 4u);
    EXPECT_EQ(document.PositionOnNextLine({4, 0}, 1, boxes[3].x).paragraph, 5u);
    EXPECT_EQ(document.PositionOnNextLine({5, 0}, -1, left + 150).paragraph, 4u);
    EXPECT_EQ(document.PositionOnNextLine({3, 0}, -2, boxes[2].x).paragraph, 0u);

    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rules.size(), 16u) << "four sides of four cells";
    bool columnEdge = false;
    for (const CFrameRule& rule : frame->rules)
        columnEdge = columnEdge || (std::abs(rule.x1 - (left + 100)) < 0.01 && rule.x1 == rule.x2);
    EXPECT_TRUE(columnEdge) << "a border between the columns";
}

// Rows 60 points high do not all fit on a page: a row that does not fit starts the next page,
// whole, under the header row drawn again; an edit in a cell places the table again but
// leaves the pages after it as they were.
TEST(Table, RowsGoOnToTheNextPageUnderTheRepeatedHeaderAndEditsStayLocal)
{
    CTable table = Grid(20, {150, 150}, 60);
    table.headerRows = 1;
    table.cells[0].fill = 0xCCCCCC;
    CDocument document = MakeDocument(ModelWithTable(table, 120));
    const CPageGeometry& geometry = document.GetSectionOf(0).geometry;
    const double bodyTop = CDocumentLayout::BodyTop(geometry);
    const int pages = document.GetPageCount();
    ASSERT_GE(pages, 4);

    // The first row on page 2 starts one header row below the top; both cells of a row share
    // their page.
    size_t firstOnSecond = 0;
    for (size_t p = 1; p <= 40; ++p) {
        auto box = document.GetCaretBox({p, 0});
        ASSERT_TRUE(box);
        auto partner = document.GetCaretBox({p % 2 == 1 ? p + 1 : p - 1, 0});
        EXPECT_EQ(box->page, partner->page) << p;
        if (box->page == 1 && firstOnSecond == 0)
            firstOnSecond = p;
    }
    ASSERT_NE(firstOnSecond, 0u);
    EXPECT_NEAR(document.GetCaretBox({firstOnSecond, 0})->top, bodyTop + 60 + 2, 0.01);
    auto second = document.BuildPageFrame(1);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->fills.size(), 1u) << "the header's fill again";
    EXPECT_NEAR(second->fills[0].y, bodyTop, 0.01);
    bool headerText = false;
    for (const CFrameText& text : second->texts)
        headerText = headerText || (text.baseline > bodyTop && text.baseline < bodyTop + 30);
    EXPECT_TRUE(headerText) << "the header's text again";

    std::vector<std::string> before;
    for (int page = 0; page < pages; ++page)
        before.push_back(FrameSignature(*document.BuildPageFrame(page)));
    CDocumentLayout& layout = document.Layout();
    const size_t placed = layout.GetPlacingCount();
    ASSERT_TRUE(document.MoveCaretTo({3, 0}));
    document.InsertText("x");
    ASSERT_EQ(document.GetPageCount(), pages);
    EXPECT_LE(layout.GetPlacingCount() - placed, 40u + 2u) << "the table and no more than a paragraph after it";
    for (int page = 2; page < pages; ++page)
        EXPECT_EQ(FrameSignature(*document.BuildPageFrame(page)), before[page]) << page;
    // A new paragraph in a cell and one taken away again: the pages are those of a layout
    // from scratch.
    ASSERT_TRUE(document.MoveCaretTo({30, 2}));
    document.BreakParagraph();
    document.InsertText("y");
    ASSERT_TRUE(document.MoveCaretTo({5, 0}));
    document.BreakParagraph();
    EXPECT_TRUE(document.DeleteBackward());
    CDocument fresh = MakeDocument(document.GetModel());
    ASSERT_EQ(fresh.GetPageCount(), document.GetPageCount());
    for (int page = 0; page < document.GetPageCount(); ++page)
        EXPECT_EQ(FrameSignature(*fresh.BuildPageFrame(page)), FrameSignature(*document.BuildPageFrame(page))) << page;
}

// A one-cell table holding more lines than a page: the row is cut where each page ends, its
// lines going on whole on the next pages inside the body, with the cell's border on each.
TEST(Table, ARowTallerThanAPageGoesOnOverThePages)
{
    CDocumentModel model = ModelWithTable(Grid(1, {300}, 20));
    for (int k = 0; k < 120; ++k) {
        CParagraph line = TextParagraph(U"line");
        line.tableCell = CTableCellRef{kTable, 0};
        model.paragraphs.insert(model.paragraphs.begin() + 2, line);
    }
    CDocument document = MakeDocument(model);
    const CPageGeometry& geometry = document.GetSectionOf(0).geometry;
    const double top = CDocumentLayout::BodyTop(geometry);
    const double bottom = CDocumentLayout::BodyBottom(geometry);
    ASSERT_EQ(document.GetPageCount(), 3);
    int lastPage = 0;
    double lastTop = 0;
    for (size_t p = 1; p <= 121; ++p) {
        auto box = document.GetCaretBox({p, 0});
        ASSERT_TRUE(box);
        EXPECT_GE(box->top, top - 0.01) << p;
        EXPECT_LE(box->top + box->height, bottom + 0.01) << p;
        EXPECT_TRUE(box->page > lastPage || box->top > lastTop) << "lines in order " << p;
        lastPage = box->page;
        lastTop = box->top;
    }
    EXPECT_EQ(lastPage, 2);
    auto after = document.GetCaretBox({122, 0});
    ASSERT_TRUE(after);
    EXPECT_EQ(after->page, 2);
    EXPECT_GT(after->top, lastTop);
    for (int page = 0; page < 3; ++page) {
        auto frame = document.BuildPageFrame(page);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->rules.size(), 4u) << "the cell's border on page " << page;
    }
}

// Spans: a cell over two rows takes both rows' height; a cell over two columns both widths.
TEST(Table, SpanningCellsCoverTheirRowsAndColumns)
{
    CTable table = Grid(2, {80, 120}, 20);
    table.cells[0].rowSpan = 2;
    table.cells[0].verticalAlign = CellVerticalAlign::Bottom;
    table.cells.erase(table.cells.begin() + 2); // the place the first cell covers
    table.cells[2].column = 1;
    CDocumentModel model = ModelWithTable(table);
    ASSERT_TRUE(CheckDocumentModel(model));
    CDocument document = MakeDocument(model);
    auto first = document.GetCaretBox({1, 0});
    auto lower = document.GetCaretBox({3, 0});
    ASSERT_TRUE(first && lower);
    // Bottom-aligned in 40 points: the line's text (without the room that the default 160 %
    // spacing leaves below it for a next line) ends 2 points above the cell's bottom.
    EXPECT_NEAR(first->top + first->height * 100 / 160, lower->top - 2 + 20 - 2, 0.01);
    EXPECT_NEAR(lower->x, document.GetSectionOf(0).geometry.marginLeft + 80 + 5, 0.01);
}

// Enter in a cell makes a paragraph of the same cell; deleting never joins paragraphs of two
// cells, or a cell and a paragraph outside the table.
TEST(Table, EditingKeepsParagraphsInTheirCells)
{
    CDocument document = MakeDocument(ModelWithTable(Grid(2, {100, 200}, 30)));
    ASSERT_TRUE(document.MoveCaretTo({2, 2}));
    document.BreakParagraph();
    ASSERT_EQ(document.GetParagraphCount(), 7u);
    ASSERT_TRUE(document.GetParagraph(3).tableCell);
    EXPECT_EQ(document.GetParagraph(3).tableCell->cell, 1u);
    EXPECT_TRUE(CheckDocumentModel(document.GetModel()));

    ASSERT_TRUE(document.MoveCaretTo({4, 0})); // the start of cell 2
    EXPECT_FALSE(document.DeleteBackward());
    ASSERT_TRUE(document.MoveCaretTo({0, document.GetParagraph(0).cells.size()}));
    EXPECT_FALSE(document.DeleteForward());
    ASSERT_TRUE(document.MoveCaretTo({3, 0})); // the second paragraph of cell 1
    EXPECT_TRUE(document.DeleteBackward());
    EXPECT_EQ(document.GetParagraphCount(), 6u);
    EXPECT_TRUE(CheckDocumentModel(document.GetModel()));
    // Paragraphs pasted into a cell stand in that cell.
    CDocument pasted;
    pasted.InsertText("one\r\ntwo\r\nthree");
    ASSERT_TRUE(document.MoveCaretTo({2, 1}));
    ASSERT_TRUE(document.InsertDocument(pasted, {}));
    EXPECT_EQ(document.GetParagraph(4).tableCell, (CTableCellRef{kTable, 1}));
    EXPECT_TRUE(CheckDocumentModel(document.GetModel()));
    // A selection from before the table into it leaves a valid model.
    document.Select({0, 2}, {3, 1});
    EXPECT_TRUE(document.DeleteBackward());
    EXPECT_TRUE(CheckDocumentModel(document.GetModel()));
    EXPECT_GE(document.GetPageCount(), 1);
}

// A document holding a table, inserted into another (a template or an item going into a
// chapter, a chapter into the book), brings its table along: inside a paragraph, after the
// host's table, and as a section of its own with the caret in the host's last cell, where
// the section goes after the host's table. Inserted with the caret in a cell, it goes into
// that cell (tables in cells keep only their text).
TEST(Table, InsertedDocumentsBringTheirTables)
{
    const CDocument source = MakeDocument(ModelWithTable(Grid(1, {100, 200}, 30), 0)); // ends in the table
    struct CCase {
        const char* name;
        int hostParagraphsAfter; // after the host's table
        CPosition caret;
        CInsertOptions options;
        size_t tables;
    };
    const CCase cases[] = {
        {"inside a paragraph", 1, {0, 3}, {}, 2},
        {"after the host's table", 1, {3, 7}, {}, 2},
        {"as a section, from the host's last cell", 0, {2, 6}, {true, true, true}, 2},
        {"into a cell", 0, {2, 6}, {}, 1},
    };
    for (const CCase& insert : cases) {
        SCOPED_TRACE(insert.name);
        CDocument host = MakeDocument(ModelWithTable(Grid(1, {50, 50}, 20), insert.hostParagraphsAfter));
        ASSERT_TRUE(host.MoveCaretTo(insert.caret));
        ASSERT_TRUE(host.InsertDocument(source, insert.options));
        ASSERT_TRUE(CheckDocumentModel(host.GetModel())) << CheckDocumentModel(host.GetModel()).GetError().message;
        std::set<uint32_t> tables;
        for (const CParagraph& paragraph : host.GetModel().paragraphs) {
            if (paragraph.tableCell)
                tables.insert(paragraph.tableCell->table);
        }
        EXPECT_EQ(tables.size(), insert.tables);
        EXPECT_NE(host.GetModel().GetPlainText().find("cell 1"), std::string::npos);
        CDocument again = MakeDocument(host.GetModel());
        EXPECT_EQ(again.GetPageCount(), host.GetPageCount());
    }
}

// The corpus's table documents, where the shared folder exists: the HWPX and HWP 5 readers
// fill the table with its grid, spans and borders, and the first page shows it.
TEST(Table, CorpusTablesAreReadWithTheirGrid)
{
    if (CorpusDocumentNames("hwpx").empty() || CorpusDocumentNames("hwp").empty())
        GTEST_SKIP() << "no corpus at " << CorpusFolder("hwpx") << " or " << CorpusFolder("hwp");
    struct Expected {
        std::string file;
        int rows;
        int columns;
        int spanningCells;
    };
    const Expected expected[] = {
        {CorpusFolder("hwpx") + "/reader_writer-SimpleTable.hwpx", 3, 3, 2},
        {CorpusFolder("hwp") + "/basic-표.hwp", 3, 3, 0},
        {CorpusFolder("hwpx") + "/tool-textextractor-Table.hwpx", 6, 4, 0},
    };
    for (const Expected& test : expected) {
        auto document = LoadDocumentFile(test.file);
        ASSERT_TRUE(document) << test.file << ": " << document.GetError().message;
        const CParagraph* first = nullptr;
        for (const CParagraph& paragraph : document->GetParagraphs()) {
            if (paragraph.tableCell && !first)
                first = &paragraph;
        }
        ASSERT_NE(first, nullptr) << test.file;
        const auto& table = std::get<CTable>(*document->FindObject(first->tableCell->table));
        EXPECT_EQ(table.rowCount, test.rows) << test.file;
        EXPECT_EQ(table.columnCount, test.columns) << test.file;
        int spanning = 0;
        for (const CTableCell& cell : table.cells)
            spanning += cell.rowSpan > 1 || cell.columnSpan > 1 ? 1 : 0;
        EXPECT_EQ(spanning, test.spanningCells) << test.file;
        EXPECT_EQ(table.cells.front().top.style, BorderStyle::Solid) << test.file;
        auto frame = document->BuildPageFrame(0);
        ASSERT_TRUE(frame) << test.file;
        EXPECT_GE(frame->rules.size(), table.cells.size() * 4) << test.file;
        const auto& unshown = document->GetModel().unshownContent;
        for (const std::string& kind : unshown)
            EXPECT_EQ(kind.find("table"), std::string::npos) << test.file << ": " << kind;
    }
}
