/*
 * Reads a table element into the model's table and keeps each cell's subList node for the section
 * reader. ReadHwpxTable first takes the declared row and column counts, the inner and outer
 * margins and the placement, then walks the tr and tc children in document order. ReadCell turns
 * each tc into a cell, taking its border and fill from the header by id. Cells go into table.cells
 * and their subList nodes into cellLists in the same order, so index k of one matches index k of
 * the other. The grid grows to fit every cell's address plus span, and kMaxGrid and kMaxCells
 * bound it.
 */
#include "docengine/format/hwpx/HwpxTable.h"

#include "docengine/format/hwpx/HwpxUnits.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Bound on row and column counts and spans; addresses stop one below it, so that an address plus a
// span of 1 still fits the grid.
constexpr int64_t kMaxGrid = 4096;
// ReadHwpxTable fails on the cell that would be number 65537, so a table holds at most this many
// cells.
constexpr size_t kMaxCells = 65536;

// Reads a length in HWPUNIT and gives it in points, with negative values made 0: 1500 gives 15
// points, and -300 gives 0.
Result<double> ReadLength(pugi::xml_node node, const char* name)
{
    auto value = ReadIntegerAttribute(node, name, -kMaxHwpLength, kMaxHwpLength, 0);
    if (!value)
        return value.GetError();
    return std::max(HwpUnitsToPoints(*value), 0.0);
}

// All four sides go through ReadLength, so no margin is negative; the first side that fails to
// read decides the error.
Result<CBoxMargins> ReadMargins(pugi::xml_node node)
{
    CBoxMargins margins;
    const std::pair<const char*, double*> sides[] = {
        {"left", &margins.left}, {"right", &margins.right}, {"top", &margins.top}, {"bottom", &margins.bottom}};
    for (const auto& [name, side] : sides) {
        auto length = ReadLength(node, name);
        if (!length)
            return length.GetError();
        *side = *length;
    }
    return margins;
}

// Only TOP and BOTTOM are told apart; any other value, an empty one included, centres the cell.
CellVerticalAlign VerticalAlignOf(std::string_view value)
{
    if (value == "TOP")
        return CellVerticalAlign::Top;
    if (value == "BOTTOM")
        return CellVerticalAlign::Bottom;
    return CellVerticalAlign::Center;
}

// Where the table stands across the column: a table set like a character goes where its
// paragraph's alignment puts it; any other by its own horizontal alignment and offset, down
// from its paragraph by its vertical offset, and over the text when the text does not go
// around it.
Result<void> ReadPlacement(pugi::xml_node tbl, Alignment hostAlignment, CTable& table)
{
    pugi::xml_node pos = ChildNamed(tbl, "pos");
    if (std::string_view(pos.attribute("treatAsChar").value()) != "1") {
        std::string_view wrap = tbl.attribute("textWrap").value();
        if (wrap == "IN_FRONT_OF_TEXT" || wrap == "BEHIND_TEXT")
            table.wrap = TableWrap::OverText;
        auto vertical = ReadIntegerAttribute(pos, "vertOffset", -kMaxHwpLength, kMaxHwpLength, 0);
        if (!vertical)
            return vertical.GetError();
        // The vertical offset is kept only when it is measured from the paragraph. A table over
        // the text may move up, but any other table is held at 0 or below its paragraph:
        // vertOffset -500 gives -5 points over text and 0 otherwise.
        if (std::string_view(pos.attribute("vertRelTo").value()) == "PARA")
            table.verticalOffset = table.wrap == TableWrap::OverText ? HwpUnitsToPoints(*vertical)
                                                                     : std::max(HwpUnitsToPoints(*vertical), 0.0);
    }
    // A character-like table keeps the default wrap and offset; only its alignment is set. A host
    // that is Left or Justify gives Left.
    if (std::string_view(pos.attribute("treatAsChar").value()) == "1") {
        table.align = hostAlignment == Alignment::Center ? TableAlign::Center
                      : hostAlignment == Alignment::Right ? TableAlign::Right
                                                          : TableAlign::Left;
        return Ok();
    }
    std::string_view align = pos.attribute("horzAlign").value();
    table.align = align == "CENTER" ? TableAlign::Center : align == "RIGHT" ? TableAlign::Right : TableAlign::Left;
    auto offset = ReadIntegerAttribute(pos, "horzOffset", -kMaxHwpLength, kMaxHwpLength, 0);
    if (!offset)
        return offset.GetError();
    // The horizontal offset is used only for left alignment, and never below 0: horzOffset 2000
    // gives an offset of 20 points.
    if (table.align == TableAlign::Left)
        table.offset = std::max(HwpUnitsToPoints(*offset), 0.0);
    return Ok();
}

// `place` is where the cell stands by the order of rows and cells, for a cell without an
// address of its own.
Result<CTableCell> ReadCell(pugi::xml_node tc, const CHwpxHeader& header, const CBoxMargins& tableMargins,
                            std::pair<int, int> place)
{
    CTableCell cell;
    pugi::xml_node address = ChildNamed(tc, "cellAddr");
    pugi::xml_node span = ChildNamed(tc, "cellSpan");
    // The default address is clamped to the last grid index so that it stays inside the range the
    // read allows. For example, place {0, 5000} gives column 4095 when colAddr is absent.
    auto column = ReadIntegerAttribute(address, "colAddr", 0, kMaxGrid - 1, std::min<int64_t>(place.second, kMaxGrid - 1));
    auto row = ReadIntegerAttribute(address, "rowAddr", 0, kMaxGrid - 1, std::min<int64_t>(place.first, kMaxGrid - 1));
    auto columnSpan = ReadIntegerAttribute(span, "colSpan", 1, kMaxGrid, 1);
    auto rowSpan = ReadIntegerAttribute(span, "rowSpan", 1, kMaxGrid, 1);
    // The reads are checked in order (column, row, column span, row span), and the first failure
    // is returned.
    for (const auto* read : {&column, &row, &columnSpan, &rowSpan}) {
        if (!*read)
            return read->GetError();
    }
    cell.column = static_cast<int>(*column);
    cell.row = static_cast<int>(*row);
    cell.columnSpan = static_cast<int>(*columnSpan);
    cell.rowSpan = static_cast<int>(*rowSpan);
    pugi::xml_node size = ChildNamed(tc, "cellSz");
    auto width = ReadLength(size, "width");
    if (!width)
        return width.GetError();
    auto height = ReadLength(size, "height");
    if (!height)
        return height.GetError();
    cell.width = *width;
    cell.height = *height;
    // The cell takes the table's inner margins unless hasMargin is "1" and it has its own
    // cellMargin.
    cell.margins = tableMargins;
    if (std::string_view(tc.attribute("hasMargin").value()) == "1") {
        auto margins = ReadMargins(ChildNamed(tc, "cellMargin"));
        if (!margins)
            return margins.GetError();
        cell.margins = *margins;
    }
    cell.verticalAlign = VerticalAlignOf(ChildNamed(tc, "subList").attribute("vertAlign").value());
    auto fillId = ReadIntegerAttribute(tc, "borderFillIDRef", 0, UINT32_MAX, 0);
    if (!fillId)
        return fillId.GetError();
    // An id that the header does not list leaves the cell's sides and fill as CTableCell defaults
    // them.
    auto fill = header.borderFills.find(static_cast<uint32_t>(*fillId));
    if (fill != header.borderFills.end()) {
        cell.left = fill->second.left;
        cell.right = fill->second.right;
        cell.top = fill->second.top;
        cell.bottom = fill->second.bottom;
        cell.fill = fill->second.fill;
    }
    return cell;
}

} // namespace

Result<CHwpxTable> ReadHwpxTable(pugi::xml_node tbl, const CHwpxHeader& header, Alignment hostAlignment)
{
    CHwpxTable read;
    CTable& table = read.table;
    auto rows = ReadIntegerAttribute(tbl, "rowCnt", 0, kMaxGrid, 0);
    if (!rows)
        return rows.GetError();
    auto columns = ReadIntegerAttribute(tbl, "colCnt", 0, kMaxGrid, 0);
    if (!columns)
        return columns.GetError();
    auto tableMargins = ReadMargins(ChildNamed(tbl, "inMargin"));
    if (!tableMargins)
        return tableMargins.GetError();
    auto outerMargins = ReadMargins(ChildNamed(tbl, "outMargin"));
    if (!outerMargins)
        return outerMargins.GetError();
    // The outer margins are set before ReadPlacement, which writes only wrap, verticalOffset,
    // align and offset.
    table.outerMargins = *outerMargins;
    if (auto placed = ReadPlacement(tbl, hostAlignment, table); !placed)
        return placed.GetError();

    // These start from the declared counts and grow as cells are read, never shrinking.
    int rowCount = static_cast<int>(*rows);
    int columnCount = static_cast<int>(*columns);
    // Header rows: the leading rows whose cells are all marked as header cells.
    std::vector<bool> headerRow;
    int rowIndex = 0;
    for (pugi::xml_node tr : tbl.children()) {
        if (LocalName(tr) != "tr")
            continue;
        // A cell without an address is placed right after the previous cell's span. A cell at
        // column 1 with colSpan 2 makes column 3 the next default, and each tr starts again at
        // column 0.
        int nextColumn = 0;
        bool allHeader = true;
        bool anyCell = false;
        for (pugi::xml_node tc : tr.children()) {
            if (LocalName(tc) != "tc")
                continue;
            // This check comes before the read, so reading stops with an error at the first cell
            // beyond kMaxCells.
            if (read.cellLists.size() == kMaxCells)
                return MakeXmlError(tc, "the table has too many cells");
            auto cell = ReadCell(tc, header, *tableMargins, {rowIndex, nextColumn});
            if (!cell)
                return cell.GetError();
            nextColumn = cell->column + cell->columnSpan;
            anyCell = true;
            allHeader = allHeader && std::string_view(tc.attribute("header").value()) == "1";
            // A file whose counts are smaller than its cells' addresses gets the grid they need.
            rowCount = std::max(rowCount, cell->row + cell->rowSpan);
            columnCount = std::max(columnCount, cell->column + cell->columnSpan);
            table.cells.push_back(*cell);
            read.cellLists.push_back(ChildNamed(tc, "subList"));
        }
        // A tr with no tc adds no entry here but still advances rowIndex, so headerRow counts only
        // the rows that have cells.
        if (anyCell)
            headerRow.push_back(allHeader);
        ++rowIndex;
    }
    if (rowCount > kMaxGrid || columnCount > kMaxGrid)
        return MakeXmlError(tbl, "the table's grid is too large");
    // An empty table still gets a 1 by 1 grid.
    table.rowCount = std::max(rowCount, 1);
    table.columnCount = std::max(columnCount, 1);
    if (std::string_view(tbl.attribute("repeatHeader").value()) == "1") {
        // Counts the leading rows that are all header cells: {true, true, false, true} gives 2.
        // The result is then held to rowCount.
        while (table.headerRows < static_cast<int>(headerRow.size()) && headerRow[table.headerRows])
            ++table.headerRows;
        table.headerRows = std::min(table.headerRows, table.rowCount);
    }
    return read;
}
