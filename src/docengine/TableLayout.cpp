// Tables in the flow: a table is placed as one unit when the flow reaches its first
// paragraph. Every cell's paragraphs are shaped at the cell's inner width; a row is as high
// as its highest cell needs (and at least as high as the cells ask); rows go on to the next
// column or page between the groups of rows that no cell spans across, with the header rows
// drawn again above them when the table asks for it. A group taller than a whole page stands
// at the top of a page of its own and is cut at the page's bottom.

#include "docengine/TableLayout.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <algorithm>
#include <numeric>

namespace {

// As in the flow of paragraphs: rounding in sums of heights never moves a row that fits.
constexpr double kFitTolerance = 0.01;
// The width of a column that no cell's width decides and that no known edge follows.
constexpr double kDefaultColumnWidth = 40.0;
// The least width a cell's text is shaped at, however narrow the cell.
constexpr double kMinInnerWidth = 4.0;

int ClampedColumn(int column, int columns)
{
    return std::clamp(column, 0, columns);
}

// For every row that begins a group, the row after the group: the rows that cells spanning
// several rows tie together, between which no page break may come.
std::vector<int> RowGroupEnds(const CTable& table, int rows)
{
    std::vector<int> reach(static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r)
        reach[r] = r + 1;
    for (const CTableCell& cell : table.cells) {
        const int row = std::clamp(cell.row, 0, rows - 1);
        reach[row] = std::max(reach[row], std::min(cell.row + std::max(cell.rowSpan, 1), rows));
    }
    std::vector<int> ends(static_cast<size_t>(rows), rows);
    for (int r = 0; r < rows;) {
        int end = reach[r];
        for (int x = r; x < end; ++x)
            end = std::max(end, reach[x]);
        ends[r] = end;
        r = end;
    }
    return ends;
}

} // namespace

std::vector<double> TableColumnEdges(const CTable& table)
{
    const int columns = std::max(table.columnCount, 1);
    std::vector<double> edges(static_cast<size_t>(columns) + 1, 0.0);
    std::vector<bool> known(edges.size(), false);
    known[0] = true;
    // Each pass fixes at least one more edge from a cell whose other edge is known.
    for (bool changed = true; changed;) {
        changed = false;
        for (const CTableCell& cell : table.cells) {
            const int a = ClampedColumn(cell.column, columns);
            const int b = ClampedColumn(cell.column + cell.columnSpan, columns);
            if (b <= a || cell.width <= 0)
                continue;
            if (known[a] && !known[b]) {
                edges[b] = edges[a] + cell.width;
                known[b] = true;
                changed = true;
            } else if (known[b] && !known[a]) {
                edges[a] = edges[b] - cell.width;
                known[a] = true;
                changed = true;
            }
        }
    }
    int lastKnown = 0;
    for (int k = 1; k <= columns; ++k) {
        if (!known[k])
            continue;
        for (int u = lastKnown + 1; u < k; ++u)
            edges[u] = edges[lastKnown] + (edges[k] - edges[lastKnown]) * (u - lastKnown) / (k - lastKnown);
        lastKnown = k;
    }
    for (int u = lastKnown + 1; u <= columns; ++u)
        edges[u] = edges[u - 1] + kDefaultColumnWidth;
    for (int k = 1; k <= columns; ++k)
        edges[k] = std::max(edges[k], edges[k - 1]);
    return edges;
}

bool CDocumentLayout::InSameTable(size_t a, size_t b) const
{
    const auto& paragraphs = m_model->paragraphs;
    return a < paragraphs.size() && b < paragraphs.size() && paragraphs[a].tableCell && paragraphs[b].tableCell &&
           paragraphs[a].tableCell->table == paragraphs[b].tableCell->table;
}

size_t CDocumentLayout::TableEnd(size_t first) const
{
    size_t end = first + 1;
    while (end < m_model->paragraphs.size() && InSameTable(end - 1, end))
        ++end;
    return end;
}

size_t CDocumentLayout::PlaceTable(size_t first, CFlowState& state)
{
    const auto& paragraphs = m_model->paragraphs;
    const size_t end = TableEnd(first);
    const uint32_t tableId = paragraphs[first].tableCell->table;
    const CTable& table = std::get<CTable>(*m_model->FindObject(tableId));
    const std::shared_ptr<const CSection> section = state.definition;
    const CPageGeometry& geometry = section->geometry;
    const double bottom = BodyBottom(geometry);
    const int rows = std::max(table.rowCount, 1);
    const int columns = std::max(table.columnCount, 1);
    const std::vector<double> edges = TableColumnEdges(table);
    const double tableWidth = edges.back();
    const double columnWidth = ColumnWidth(geometry);
    double xOffset = table.offset + table.outerMargins.left;
    if (table.align == TableAlign::Center)
        xOffset = (columnWidth - tableWidth) / 2;
    else if (table.align == TableAlign::Right)
        xOffset = columnWidth - tableWidth - table.outerMargins.right;

    // The cells' paragraphs, inner widths and the height their text takes. The last line of
    // a cell does not keep the room that proportional line spacing leaves below a line for
    // the next one.
    const size_t cellCount = table.cells.size();
    std::vector<std::vector<size_t>> cellParagraphs(cellCount);
    for (size_t p = first; p < end; ++p)
        cellParagraphs[std::min<size_t>(paragraphs[p].tableCell->cell, cellCount - 1)].push_back(p);
    std::vector<double> innerWidths(cellCount, 0.0);
    std::vector<double> contentHeights(cellCount, 0.0);
    for (size_t k = 0; k < cellCount; ++k) {
        const CTableCell& cell = table.cells[k];
        const int a = ClampedColumn(cell.column, columns);
        const int b = ClampedColumn(cell.column + cell.columnSpan, columns);
        innerWidths[k] = std::max(edges[b] - edges[a] - cell.margins.left - cell.margins.right, kMinInnerWidth);
        for (size_t p : cellParagraphs[k]) {
            const CParagraph& paragraph = paragraphs[p];
            const int pageNumber = HasPageNumber(paragraph.cells) ? state.page + 1 : 0;
            const CParagraphLines& lines = LinesFor(p, innerWidths[k], pageNumber);
            contentHeights[k] += paragraph.shape.spaceBefore + paragraph.shape.spaceAfter;
            for (const CLineMetrics& line : lines.lines)
                contentHeights[k] += line.height;
            if (p == cellParagraphs[k].back() && !lines.lines.empty() &&
                paragraph.shape.lineSpacingType == LineSpacingType::Percent && paragraph.shape.lineSpacing > 100)
                contentHeights[k] -= lines.lines.back().height * (1 - 100 / paragraph.shape.lineSpacing);
        }
    }

    // Row heights: single-row cells first, then each spanning cell stretches the last row
    // it spans when the rows are too low for it.
    std::vector<double> rowHeights(static_cast<size_t>(rows), 0.0);
    std::vector<size_t> order(cellCount);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return table.cells[x].rowSpan < table.cells[y].rowSpan; });
    for (size_t k : order) {
        const CTableCell& cell = table.cells[k];
        const double need = std::max(cell.height, contentHeights[k] + cell.margins.top + cell.margins.bottom);
        const int r0 = std::clamp(cell.row, 0, rows - 1);
        const int r1 = std::clamp(cell.row + cell.rowSpan, r0 + 1, rows);
        const double have = std::accumulate(rowHeights.begin() + r0, rowHeights.begin() + r1, 0.0);
        if (need > have)
            rowHeights[r1 - 1] += need - have;
    }

    // The rows onto the pages, a group at a time.
    const std::vector<int> groupEnds = RowGroupEnds(table, rows);
    int headerEnd = 0;
    while (headerEnd < table.headerRows && headerEnd < rows)
        headerEnd = groupEnds[headerEnd];
    if (headerEnd >= rows)
        headerEnd = 0;
    const double headerHeight = std::accumulate(rowHeights.begin(), rowHeights.begin() + headerEnd, 0.0);
    struct CRowPlace {
        int page = 0;
        int column = 0;
        double top = 0;
        int line = 1;
    };
    std::vector<CRowPlace> rowPlaces(static_cast<size_t>(rows));
    std::vector<CRowPlace> headerRepeats;
    // A table over the text stands where it is anchored, all on one page, and the flow goes
    // on from the anchor as if it were not there.
    const bool overText = table.wrap == TableWrap::OverText;
    const CFlowState anchor = state;
    if (state.lineInColumn > 0 || overText)
        state.y += table.outerMargins.top;
    state.y += table.verticalOffset;
    for (int r = 0; r < rows; r = groupEnds[r]) {
        const double height = std::accumulate(rowHeights.begin() + r, rowHeights.begin() + groupEnds[r], 0.0);
        if (!overText && state.lineInColumn > 0 && state.y + height > bottom + kFitTolerance) {
            NextColumn(state, section, first);
            if (headerEnd > 0 && r >= headerEnd) {
                headerRepeats.push_back({state.page, state.column, state.y, state.lineInColumn + 1});
                state.y += headerHeight;
                ++state.lineInColumn;
            }
        }
        double top = state.y;
        for (int x = r; x < groupEnds[r]; ++x) {
            rowPlaces[x] = {state.page, state.column, top, state.lineInColumn + 1};
            top += rowHeights[x];
        }
        state.y += height;
        ++state.lineInColumn;
    }

    // The cells' boxes and their lines, aligned in the cell.
    auto tablePlacement = std::make_shared<CTablePlacement>();
    tablePlacement->table = tableId;
    for (size_t k = 0; k < cellCount; ++k) {
        const CTableCell& cell = table.cells[k];
        const int row = std::clamp(cell.row, 0, rows - 1);
        const int rowEnd = std::clamp(cell.row + cell.rowSpan, row + 1, rows);
        const CRowPlace& place = rowPlaces[row];
        const int a = ClampedColumn(cell.column, columns);
        const int b = ClampedColumn(cell.column + cell.columnSpan, columns);
        const double x = ColumnLeft(geometry, place.column) + xOffset + edges[a];
        const double height = std::accumulate(rowHeights.begin() + row, rowHeights.begin() + rowEnd, 0.0);
        tablePlacement->boxes.push_back({place.page, x, place.top, edges[b] - edges[a], height, static_cast<uint32_t>(k)});
        const double room = height - cell.margins.top - cell.margins.bottom - contentHeights[k];
        double y = place.top + cell.margins.top;
        if (cell.verticalAlign == CellVerticalAlign::Center)
            y += std::max(room / 2, 0.0);
        else if (cell.verticalAlign == CellVerticalAlign::Bottom)
            y += std::max(room, 0.0);
        for (size_t p : cellParagraphs[k]) {
            const CParagraph& paragraph = paragraphs[p];
            CPlacement& placement = m_placements[p];
            const CParagraphLines& lines = *placement.lines;
            if (p != first) // the flow counted the first already
                ++m_placingCount;
            placement.version = paragraph.version;
            placement.width = innerWidths[k];
            placement.table.reset();
            placement.slots.clear();
            y += paragraph.shape.spaceBefore;
            for (const CLineMetrics& line : lines.lines) {
                placement.slots.push_back({place.page, place.column, y, place.line, x + cell.margins.left, innerWidths[k]});
                y += line.height;
            }
            y += paragraph.shape.spaceAfter;
        }
    }

    // The header rows again above the rows on every later page or column.
    const size_t headerBoxes = tablePlacement->boxes.size();
    for (const CRowPlace& repeat : headerRepeats) {
        const double dx = ColumnLeft(geometry, repeat.column) - ColumnLeft(geometry, rowPlaces[0].column);
        const double dy = repeat.top - rowPlaces[0].top;
        for (size_t k = 0; k < headerBoxes; ++k) {
            const CTableCellBox box = tablePlacement->boxes[k];
            if (table.cells[box.cell].row >= headerEnd)
                continue;
            tablePlacement->boxes.push_back({repeat.page, box.x + dx, box.y + dy, box.width, box.height, box.cell});
            for (size_t p : cellParagraphs[box.cell]) {
                const std::vector<CLineSlot>& slots = m_placements[p].slots;
                for (size_t line = 0; line < slots.size(); ++line)
                    tablePlacement->repeatedLines.push_back({repeat.page, p, line, slots[line].left + dx, slots[line].top + dy});
            }
        }
    }

    state.y += table.outerMargins.bottom;
    if (overText)
        state = anchor;
    const CFlowState start = m_placements[first].start;
    for (size_t p = first; p < end; ++p) {
        m_placements[p].start = start;
        m_placements[p].end = state;
        m_placements[p].section = state.section;
    }
    m_placements[first].table = std::move(tablePlacement);
    return end;
}

void AddTableFrame(const CTable& table, const CTablePlacement& placement, int page, CPageFrame& frame)
{
    for (const CTableCellBox& box : placement.boxes) {
        if (box.page != page || box.cell >= table.cells.size())
            continue;
        const CTableCell& cell = table.cells[box.cell];
        if (cell.fill)
            frame.fills.push_back({box.x, box.y, box.width, box.height, *cell.fill});
        const double right = box.x + box.width;
        const double bottom = box.y + box.height;
        auto addSide = [&](const CBorderSide& side, double x1, double y1, double x2, double y2) {
            if (side.style == BorderStyle::None || side.width <= 0)
                return;
            const bool broken = side.style == BorderStyle::Dashed || side.style == BorderStyle::Dotted;
            frame.rules.push_back({x1, y1, x2, y2, side.width, broken, side.color});
        };
        addSide(cell.top, box.x, box.y, right, box.y);
        addSide(cell.bottom, box.x, bottom, right, bottom);
        addSide(cell.left, box.x, box.y, box.x, bottom);
        addSide(cell.right, right, box.y, right, bottom);
    }
}
