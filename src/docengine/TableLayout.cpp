// Tables in the flow: a table is placed as one unit when the flow reaches its first
// paragraph. Every cell's paragraphs are shaped at the cell's inner width; a row is as high
// as its highest cell needs (and at least as high as the cells ask); rows go on to the next
// column or page between the groups of rows that no cell spans across, with the header rows
// drawn again above them when the table asks for it. A group taller than a whole page is cut
// where the page ends and goes on on the next, its cells' lines moving whole.

#include "docengine/TableLayout.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace {

// As in the flow of paragraphs: rounding in sums of heights never moves a row that fits.
constexpr double kFitTolerance = 0.01;
// The width of a column that no cell's width decides and that no known edge follows.
constexpr double kDefaultColumnWidth = 40.0;
// The least width a cell's text is shaped at, however narrow the cell.
constexpr double kMinInnerWidth = 4.0;
// A group of rows taller than a page begins where the flow is when at least this much room
// is left there, and at the top of the next column otherwise.
constexpr double kMinPieceRoom = 24.0;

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
    std::vector<double> trailingRoom(cellCount, 0.0); // left below the last line for a next one
    for (size_t k = 0; k < cellCount; ++k) {
        const CTableCell& cell = table.cells[k];
        const int a = ClampedColumn(cell.column, columns);
        const int b = ClampedColumn(cell.column + cell.columnSpan, columns);
        innerWidths[k] = std::max(edges[b] - edges[a] - cell.margins.left - cell.margins.right, kMinInnerWidth);
        for (size_t p : cellParagraphs[k]) {
            const CParagraph& paragraph = paragraphs[p];
            const int pageNumber = HasPageNumber(paragraph.cells) ? PageNumberOf(state.page) : 0;
            const CParagraphLines& lines = LinesFor(p, innerWidths[k], pageNumber);
            contentHeights[k] += paragraph.shape.spaceBefore + paragraph.shape.spaceAfter;
            for (const CLineMetrics& line : lines.lines)
                contentHeights[k] += line.height;
            if (p == cellParagraphs[k].back() && !lines.lines.empty() &&
                paragraph.shape.lineSpacingType == LineSpacingType::Percent && paragraph.shape.lineSpacing > 100)
                trailingRoom[k] = lines.lines.back().height * (1 - 100 / paragraph.shape.lineSpacing);
        }
        contentHeights[k] -= trailingRoom[k];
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
    const double emptyRoom = bottom - BodyTop(geometry);
    double headerHeight = std::accumulate(rowHeights.begin(), rowHeights.begin() + headerEnd, 0.0);
    // Header rows that would take half a page are not repeated.
    if (headerHeight > emptyRoom / 2) {
        headerEnd = 0;
        headerHeight = 0;
    }
    std::vector<std::vector<size_t>> cellsByRow(static_cast<size_t>(rows));
    for (size_t k = 0; k < cellCount; ++k)
        cellsByRow[static_cast<size_t>(std::clamp(table.cells[k].row, 0, rows - 1))].push_back(k);

    // A group of rows stands in one piece of a column; a group taller than a page is cut
    // where the page ends and goes on in pieces on the next columns or pages, every line of
    // its cells moving whole to the piece it falls into. Positions in a group count from its
    // top, across its pieces.
    struct CPiece {
        int page = 0;
        int column = 0;
        double top = 0;   // where the piece begins on its page
        double start = 0; // the part of the group [start, end) that it shows
        double end = 0;
        int line = 1;
    };
    struct CRepeat {
        int page = 0;
        int column = 0;
        double top = 0;
    };
    std::vector<CRepeat> headerRepeats;
    std::optional<CRepeat> headerOrigin;
    // A table over the text stands where it is anchored, all on one page, and the flow goes
    // on from the anchor as if it were not there.
    const bool overText = table.wrap == TableWrap::OverText;
    const CFlowState anchor = state;
    if (state.lineInColumn > 0 || overText)
        state.y += table.outerMargins.top;
    state.y += table.verticalOffset;
    auto tablePlacement = std::make_shared<CTablePlacement>();
    tablePlacement->table = tableId;
    for (int r = 0; r < rows; r = groupEnds[r]) {
        const int groupEnd = groupEnds[r];
        const double height = std::accumulate(rowHeights.begin() + r, rowHeights.begin() + groupEnd, 0.0);
        const bool repeatsHeader = headerEnd > 0 && r >= headerEnd;
        // The next column or page, with the header rows drawn again at its top.
        auto nextColumn = [&]() {
            NextColumn(state, section, first);
            if (repeatsHeader) {
                headerRepeats.push_back({state.page, state.column, state.y});
                state.y += headerHeight;
                ++state.lineInColumn;
            }
        };
        const bool fitsHere = overText || state.y + height <= bottom + kFitTolerance;
        const bool fitsOnAPage = height <= emptyRoom - (repeatsHeader ? headerHeight : 0) + kFitTolerance;
        if (!fitsHere && state.lineInColumn > 0 && (fitsOnAPage || bottom - state.y < kMinPieceRoom))
            nextColumn();
        const bool cut = !overText && state.y + height > bottom + kFitTolerance;
        std::vector<CPiece> pieces{{state.page, state.column, state.y, 0,
                                    cut ? bottom - state.y : std::numeric_limits<double>::infinity(),
                                    state.lineInColumn + 1}};
        if (r == 0)
            headerOrigin = CRepeat{state.page, state.column, state.y};
        // The piece that shows group position `y`, made when the group reaches that far.
        auto pieceAt = [&](double y) {
            while (y >= pieces.back().end) {
                const double from = pieces.back().end;
                nextColumn();
                pieces.push_back({state.page, state.column, state.y, from, from + std::max(bottom - state.y, 1.0),
                                  state.lineInColumn + 1});
            }
            size_t piece = pieces.size() - 1;
            while (piece > 0 && y < pieces[piece].start)
                --piece;
            return piece;
        };
        std::vector<double> rowTops(static_cast<size_t>(groupEnd - r) + 1, 0.0);
        for (int x = r; x < groupEnd; ++x)
            rowTops[x - r + 1] = rowTops[x - r] + rowHeights[x];

        // The cells' lines, aligned in their cells unless the group is cut.
        double groupHeight = height;
        for (int x = r; x < groupEnd; ++x) {
            for (size_t k : cellsByRow[x]) {
                const CTableCell& cell = table.cells[k];
                const int rowEnd = std::clamp(cell.row + cell.rowSpan, x + 1, groupEnd);
                const double cellHeight = rowTops[rowEnd - r] - rowTops[x - r];
                const double room = cellHeight - cell.margins.top - cell.margins.bottom - contentHeights[k];
                double y = rowTops[x - r] + cell.margins.top;
                if (!cut && cell.verticalAlign == CellVerticalAlign::Center)
                    y += std::max(room / 2, 0.0);
                else if (!cut && cell.verticalAlign == CellVerticalAlign::Bottom)
                    y += std::max(room, 0.0);
                const int a = ClampedColumn(cell.column, columns);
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
                        size_t piece = pieceAt(y);
                        // A line that the piece's end would cut starts the next piece.
                        if (y + line.height > pieces[piece].end + kFitTolerance && y > pieces[piece].start + kFitTolerance) {
                            y = pieces[piece].end;
                            piece = pieceAt(y);
                        }
                        const CPiece& in = pieces[piece];
                        const double left = ColumnLeft(geometry, in.column) + xOffset + edges[a] + cell.margins.left;
                        placement.slots.push_back({in.page, in.column, in.top + (y - in.start), in.line, left, innerWidths[k]},
                                              line.height);
                        y += line.height;
                    }
                    y += paragraph.shape.spaceAfter;
                }
                groupHeight = std::max(groupHeight, y - trailingRoom[k] + cell.margins.bottom);
            }
        }
        // Lines moved on by a cut make the group's last row longer.
        rowHeights[groupEnd - 1] += groupHeight - height;
        rowTops.back() += groupHeight - height;
        pieceAt(std::max(groupHeight - kFitTolerance, 0.0));

        // The cells' boxes, one for each piece a cell shows in.
        for (int x = r; x < groupEnd; ++x) {
            for (size_t k : cellsByRow[x]) {
                const CTableCell& cell = table.cells[k];
                const int rowEnd = std::clamp(cell.row + cell.rowSpan, x + 1, groupEnd);
                const double top = rowTops[x - r];
                const double bottomOfCell = rowTops[rowEnd - r];
                const int a = ClampedColumn(cell.column, columns);
                const int b = ClampedColumn(cell.column + cell.columnSpan, columns);
                for (const CPiece& piece : pieces) {
                    const double from = std::max(top, piece.start);
                    const double to = std::min(bottomOfCell, piece.end);
                    if (to <= from && !(top == bottomOfCell && top >= piece.start && top < piece.end))
                        continue;
                    tablePlacement->boxes.push_back({piece.page, ColumnLeft(geometry, piece.column) + xOffset + edges[a],
                                                     piece.top + (from - piece.start), edges[b] - edges[a],
                                                     std::max(to - from, 0.0), static_cast<uint32_t>(k)});
                }
            }
        }
        const CPiece& last = pieces.back();
        state.y = last.top + (groupHeight - last.start);
        ++state.lineInColumn;
    }

    // The header rows again above the rows on every later page or column.
    const size_t headerBoxes = tablePlacement->boxes.size();
    for (const CRepeat& repeat : headerRepeats) {
        const double dx = ColumnLeft(geometry, repeat.column) - ColumnLeft(geometry, headerOrigin->column);
        const double dy = repeat.top - headerOrigin->top;
        for (size_t k = 0; k < headerBoxes; ++k) {
            const CTableCellBox box = tablePlacement->boxes[k];
            if (table.cells[box.cell].row >= headerEnd)
                continue;
            tablePlacement->boxes.push_back({repeat.page, box.x + dx, box.y + dy, box.width, box.height, box.cell});
            for (size_t p : cellParagraphs[box.cell]) {
                size_t line = 0;
                for (const CLineSlot& slot : m_placements[p].slots)
                    tablePlacement->repeatedLines.push_back({repeat.page, p, line++, slot.left + dx, slot.top + dy});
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
