// Table controls: the control header holds the table's common object properties (placement,
// size, outer margins), the table record its grid, inner margins and flags, and each cell
// is a list header (address, span, size, margins, border fill, vertical alignment) with the
// cell's paragraphs after it. List headers before the table record are its caption.

#include "docengine/format/hwp5/Hwp5SectionReader.h"

#include "docengine/format/hwp5/Hwp5Tags.h"

#include <algorithm>

namespace {

// Lengths are in units of which 100 make a point.
constexpr double kHwpUnitsPerPoint = 100.0;
// Caps on the grid size and the cell count, so that a damaged table fails instead of allocating
// huge grids.
constexpr int kMaxGrid = 4096;
constexpr size_t kMaxCells = 65536;
// Table flags: the header rows repeat on every page.
constexpr uint32_t kRepeatHeader = 1u << 2;
// Cell list header flags: the cell is a header cell.
constexpr uint32_t kHeaderCell = 1u << 19;

// A length from 0 to 200 inches, larger than any page; a damaged file's larger values are cut.
double Points(int64_t hwpUnits)
{
    // Negative lengths become 0: −500 units give 0 points.
    return std::clamp(static_cast<double>(hwpUnits) / kHwpUnitsPerPoint, 0.0, 14400.0);
}

// Four signed 16-bit margins, in the order left, right, top, bottom; a negative margin reads as 0.
CBoxMargins ReadMargins(CHwp5Cursor& cursor)
{
    CBoxMargins margins;
    for (double* side : {&margins.left, &margins.right, &margins.top, &margins.bottom})
        *side = Points(cursor.I16());
    return margins;
}

} // namespace

// Reads the control header for placement and outer margins. It then walks the children, splitting
// list headers into caption and cell lists at the table record, and finally reads the grid size
// and header-row flag.
Result<CHwp5SectionReader::CHwp5Table> CHwp5SectionReader::ReadTableGeometry(size_t index, Alignment hostAlignment) const
{
    CHwp5Table read;
    CTable& table = read.table;
    CHwp5Cursor common = CursorOf(index);
    common.U32();
    const uint32_t attributes = common.U32();
    const int32_t verticalOffset = common.I32();
    const int32_t horizontalOffset = common.I32();
    common.Skip(4 + 4 + 4); // width, height, z-order
    table.outerMargins = ReadMargins(common);
    if (auto status = common.Status(); !status)
        return status.GetError();
    // Not set like a character: down from its paragraph by its offset, and over the text
    // when the text goes neither around nor above and below it.
    if (!(attributes & 0x01)) {
        // Wrap values 2 and 3 set the table over the text; any other wrap leaves the default.
        const uint32_t wrap = (attributes >> 21) & 0x07;
        if (wrap == 2 || wrap == 3)
            table.wrap = TableWrap::OverText;
        // The vertical offset applies only when it is measured from the paragraph. A negative
        // offset, such as −300 units (−3 points), survives only over text; otherwise it becomes 0.
        if (((attributes >> 3) & 0x03) == 2) {
            const double offset = std::clamp(verticalOffset / kHwpUnitsPerPoint, -14400.0, 14400.0);
            table.verticalOffset = table.wrap == TableWrap::OverText ? offset : std::max(offset, 0.0);
        }
    }
    // A table set like a character follows its host paragraph's alignment. A floating table uses
    // bits 10–12, and only a left-aligned one keeps its horizontal offset as an indent, which
    // cannot be negative.
    if (attributes & 0x01) {
        table.align = hostAlignment == Alignment::Center ? TableAlign::Center
                      : hostAlignment == Alignment::Right ? TableAlign::Right
                                                          : TableAlign::Left;
    } else {
        const uint32_t align = (attributes >> 10) & 0x07;
        table.align = align == 1 ? TableAlign::Center : align == 2 ? TableAlign::Right : TableAlign::Left;
        if (table.align == TableAlign::Left)
            table.offset = Points(horizontalOffset);
    }

    std::optional<size_t> tableRecord;
    std::vector<uint32_t> cellFlags;
    // Only the first table record counts. Paragraph headers join the most recent list, and those
    // before any list header are dropped.
    for (size_t child : m_records.Children(index)) {
        const uint16_t tag = m_records[child].tag;
        if (tag == hwp5::kTagTable && !tableRecord) {
            tableRecord = child;
        } else if (tag == hwp5::kTagListHeader) {
            auto& lists = tableRecord ? read.cellLists : read.captionLists;
            lists.emplace_back();
            if (!tableRecord)
                continue;
            // This is checked after the new list is added, so the 65537th cell fails.
            if (read.cellLists.size() > kMaxCells)
                return MakeError(ErrorKind::TooLarge, m_records.Describe(child) + " makes the table too large");
            CHwp5Cursor cursor = CursorOf(child);
            // The paragraph count and the 16-bit field after it are not used; the cell's
            // paragraphs come from the records that follow instead.
            cursor.U16(); // paragraph count
            cursor.U16();
            const uint32_t flags = cursor.U32();
            CTableCell cell;
            cell.column = cursor.U16();
            cell.row = cursor.U16();
            // A span of 0 is read as 1, so every cell covers at least one row and one column.
            cell.columnSpan = std::max<int>(cursor.U16(), 1);
            cell.rowSpan = std::max<int>(cursor.U16(), 1);
            cell.width = Points(cursor.U32());
            cell.height = Points(cursor.U32());
            cell.margins = ReadMargins(cursor);
            const uint16_t borderFill = cursor.U16();
            if (auto status = cursor.Status(); !status)
                return status.GetError();
            // Bits 5–6 of the flags: 0 is top, 2 is bottom, and 1 or 3 is centre.
            const uint32_t vertical = (flags >> 5) & 0x03;
            cell.verticalAlign = vertical == 0   ? CellVerticalAlign::Top
                                 : vertical == 2 ? CellVerticalAlign::Bottom
                                                 : CellVerticalAlign::Center;
            const auto& fills = m_context.docInfo.borderFills;
            // Border fill numbers count from 1; 0 or a number past the list leaves the cell's
            // default borders and fill.
            if (borderFill >= 1 && borderFill <= fills.size()) {
                const CHwp5BorderFill& fill = fills[borderFill - 1];
                cell.left = fill.left;
                cell.right = fill.right;
                cell.top = fill.top;
                cell.bottom = fill.bottom;
                cell.fill = fill.fill;
            }
            table.cells.push_back(cell);
            cellFlags.push_back(flags);
        } else if (tag == hwp5::kTagParaHeader) {
            auto& lists = tableRecord ? read.cellLists : read.captionLists;
            if (!lists.empty())
                lists.back().push_back(child);
        }
    }
    if (!tableRecord || table.cells.empty())
        return MakeError(ErrorKind::Invalid, m_records.Describe(index) + " is a table without cells");
    CHwp5Cursor cursor = CursorOf(*tableRecord);
    const uint32_t flags = cursor.U32();
    // The declared grid is widened to cover every cell's span: with 2 declared rows, a cell at row
    // 2 spanning 2 rows makes 4 rows.
    int rows = cursor.U16();
    int columns = cursor.U16();
    if (auto status = cursor.Status(); !status)
        return status.GetError();
    for (const CTableCell& cell : table.cells) {
        rows = std::max(rows, cell.row + cell.rowSpan);
        columns = std::max(columns, cell.column + cell.columnSpan);
    }
    if (rows > kMaxGrid || columns > kMaxGrid)
        return MakeError(ErrorKind::TooLarge, m_records.Describe(*tableRecord) + " has too large a grid");
    table.rowCount = std::max(rows, 1);
    table.columnCount = std::max(columns, 1);
    // A row counts as a header row only if every one of its cells has the header flag. Rows are
    // counted from the top until the first row that fails, or that has no cells. If rows 0 and 1
    // are all header cells and row 2 is mixed, there are 2 header rows. If row 0 is not a header
    // row, there are none.
    if (flags & kRepeatHeader) {
        // The leading rows whose cells are all header cells.
        std::vector<int> headerState(static_cast<size_t>(table.rowCount), 0); // 0 none seen, 1 all header, 2 not
        for (size_t k = 0; k < table.cells.size(); ++k) {
            int& state = headerState[static_cast<size_t>(table.cells[k].row)];
            state = (cellFlags[k] & kHeaderCell) && state != 2 ? 1 : 2;
        }
        while (table.headerRows < table.rowCount && headerState[static_cast<size_t>(table.headerRows)] == 1)
            ++table.headerRows;
    }
    return read;
}

// Only a table in the body, outside any cell, becomes a table object. Otherwise, and when its grid
// cannot be read, its paragraphs are placed as ordinary paragraphs and the kind is recorded as
// skipped.
Result<void> CHwp5SectionReader::ReadTable(size_t index, CHwp5ParagraphPart& part, CHwp5Story& story)
{
    // The body is recognised by the story's paragraph list being the model's own list.
    const bool inBody = &story.paragraphs == &m_context.model.paragraphs;
    if (!inBody || m_cell) {
        m_context.skipped.insert(!inBody ? "table in a header or footer (cells kept as paragraphs)"
                                         : "table inside a table cell (its text kept in the outer cell)");
        return PlaceLists(ListsOf(index), part, story);
    }
    auto read = ReadTableGeometry(index, part.paragraph.shape.alignment);
    if (!read) {
        m_context.skipped.insert("table whose grid cannot be read (cells kept as paragraphs)");
        return PlaceLists(ListsOf(index), part, story);
    }
    // The table is added before its cells are placed, so that the id passed to PlaceLists ties
    // cell k's paragraphs to cell k of this object.
    const uint32_t id = AddObject(std::move(read->table));
    if (auto placed = PlaceLists(read->cellLists, part, story, id); !placed)
        return placed;
    // Caption paragraphs are placed after all the cells, as plain paragraphs.
    if (!read->captionLists.empty()) {
        m_context.skipped.insert("caption (text kept as paragraphs)");
        return PlaceLists(read->captionLists, part, story);
    }
    return Ok();
}
