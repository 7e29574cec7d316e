// The caret and the pointer on the laid-out body: where a position is drawn, which position
// a point of a page falls on, and the neighbouring lines for the arrow keys. Positions map
// to x through the same Pango lines that the page frames draw.

#include "docengine/DocumentLayout.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Lines whose tops lie closer than this stand side by side (in table cells of one row).
constexpr double kSameTop = 0.01;

// The cells that a Pango index can be matched to in PositionInLine; line breaks and other cell
// kinds are passed over there.
bool IsVisibleCell(const CCell& cell)
{
    return cell.kind == InlineKind::Text || cell.kind == InlineKind::Tab || cell.kind == InlineKind::Picture ||
           cell.kind == InlineKind::PageNumber || cell.kind == InlineKind::Equation || cell.kind == InlineKind::Shape;
}

size_t LineIndexOf(const CParagraphLines& lines, size_t offset)
{
    for (size_t k = 0; k < lines.lines.size(); ++k) {
        if (offset < lines.lines[k].endCell)
            return k;
    }
    return lines.lines.empty() ? 0 : lines.lines.size() - 1;
}

// Returns null when the line's segment index is out of range. Callers then keep the line's left
// edge as the x position.
PangoLayoutLine* PangoLineOf(const CParagraphLines& lines, size_t line)
{
    const CLineMetrics& metrics = lines.lines[line];
    if (metrics.segment < 0 || static_cast<size_t>(metrics.segment) >= lines.segments.size())
        return nullptr;
    return pango_layout_get_line_readonly(lines.segments[metrics.segment].get(), metrics.segmentLine);
}

} // namespace

// The page is laid out first, so the size returned is no longer provisional.
std::optional<std::pair<double, double>> CDocumentLayout::GetPageSize(int page)
{
    UpdateThrough(page);
    return GetProvisionalPageSize(page);
}

// The placement's cached lines are used only while their version matches the paragraph's and they
// still hold Pango segments. Otherwise the paragraph is shaped again and returned without being
// stored in the placement. The page number carries over from the stale lines, or is 0 if there are
// none.
std::shared_ptr<const CParagraphLines> CDocumentLayout::ShapedLines(size_t paragraph)
{
    UpdateThroughParagraph(paragraph);
    const CParagraph& source = m_model->paragraphs[paragraph];
    std::shared_ptr<const CParagraphLines> lines = m_placements[paragraph].lines;
    if (!lines || lines->version != source.version || lines->segments.empty()) {
        // The width it was placed at: its column's, or its table cell's.
        lines = ShapeParagraphLines(*m_model, source, m_placements[paragraph].width, lines ? lines->pageNumber : 0,
                                    NumberOf(paragraph));
    }
    return lines;
}

// A paragraph index past the end is clamped to the last paragraph.
CDocumentLayout::CLineRef CDocumentLayout::LineOf(CPosition position)
{
    position.paragraph = std::min(position.paragraph, m_model->paragraphs.size() - 1);
    UpdateThroughParagraph(position.paragraph);
    auto lines = ShapedLines(position.paragraph);
    return {position.paragraph, LineIndexOf(*lines, position.offset)};
}

// The slot's left edge plus the line's own x within it, or 0 when the line has no slot.
double CDocumentLayout::LineLeft(const CLineRef& ref)
{
    const CPlacement& placement = m_placements.at(ref.paragraph);
    auto lines = ShapedLines(ref.paragraph);
    if (ref.line >= placement.slots.size() || ref.line >= lines->lines.size())
        return 0;
    return placement.slots[ref.line].left + lines->lines[ref.line].x;
}

// The box has zero width, and the line's page, top and height. An offset at or past the line's end
// maps to the end of the Pango line, so the caret stands after the line's last character.
std::optional<CPageBox> CDocumentLayout::GetCaretBox(CPosition position)
{
    if (position.paragraph >= m_model->paragraphs.size())
        return std::nullopt;
    UpdateThroughParagraph(position.paragraph);
    if (position.paragraph >= m_placements.size())
        return std::nullopt;
    const CLineRef ref = LineOf(position);
    const CPlacement& placement = m_placements[ref.paragraph];
    auto lines = ShapedLines(ref.paragraph);
    if (ref.line >= placement.slots.size() || ref.line >= lines->lines.size())
        return std::nullopt;
    const CLineMetrics& line = lines->lines[ref.line];
    const CLineSlot& slot = placement.slots[ref.line];
    double x = LineLeft(ref);
    if (PangoLayoutLine* pangoLine = PangoLineOf(*lines, ref.line)) {
        const int byte = position.offset < line.endCell && position.offset < lines->cellByte.size()
                             ? lines->cellByte[position.offset]
                             : pangoLine->start_index + pangoLine->length;
        int offsetX = 0;
        pango_layout_line_index_to_x(pangoLine, byte, FALSE, &offsetX);
        x += offsetX / double(PANGO_SCALE);
    }
    return CPageBox{slot.page, x, slot.top, 0, line.height};
}

// Pango turns x into a byte index; the first visible cell at or past that byte is taken, one cell
// further when Pango reports the trailing half. When no cell qualifies, the offset stays at the
// line's end.
CPosition CDocumentLayout::PositionInLine(const CLineRef& ref, double x)
{
    auto lines = ShapedLines(ref.paragraph);
    const std::vector<CCell>& cells = m_model->paragraphs[ref.paragraph].cells;
    if (ref.line >= lines->lines.size())
        return {ref.paragraph, 0};
    const CLineMetrics& line = lines->lines[ref.line];
    const bool lastLine = ref.line + 1 == lines->lines.size();
    size_t offset = line.endCell;
    if (PangoLayoutLine* pangoLine = PangoLineOf(*lines, ref.line)) {
        int index = 0;
        int trailing = 0;
        // x is made relative to the line's left edge and scaled to Pango units before the lookup.
        const double local = (x - LineLeft(ref)) * PANGO_SCALE;
        pango_layout_line_x_to_index(pangoLine, static_cast<int>(std::lround(local)), &index, &trailing);
        for (size_t i = line.firstCell; i < line.endCell; ++i) {
            if (IsVisibleCell(cells[i]) && lines->cellByte[i] >= index) {
                offset = i + (trailing > 0 ? 1 : 0);
                break;
            }
        }
    }
    // A line that ends in a forced break or a wrapped space keeps the caret before it, so
    // the caret stays on the line that was pointed at.
    if (!lastLine && offset >= line.endCell && line.endCell > line.firstCell) {
        const CCell& end = cells[line.endCell - 1];
        if (end.kind == InlineKind::LineBreak || (end.kind == InlineKind::Text && end.value == U' '))
            offset = line.endCell - 1;
    }
    // Clamped so that the position never lies past the paragraph's last cell.
    return {ref.paragraph, std::min(offset, cells.size())};
}

// Lays out the whole document, then finds the line on the page nearest the point and the position
// within it. A point off every line still lands on the closest one.
CPosition CDocumentLayout::HitTest(int page, double x, double y)
{
    Update();
    if (m_pages.empty())
        return {};
    page = std::clamp(page, 0, static_cast<int>(m_pages.size()) - 1);
    const CPageGeometry& geometry = m_pages[page].section->geometry;
    // Column c is taken once x passes its left edge less half the gap. With column 1 at 300 and a
    // gap of 20, x = 295 falls in column 1.
    const int columns = std::clamp(geometry.columnCount, 1, 16);
    int column = 0;
    for (int c = 1; c < columns; ++c) {
        if (x >= ColumnLeft(geometry, c) - geometry.columnGap / 2)
            column = c;
    }
    std::optional<CLineRef> best;
    double bestDistance = std::numeric_limits<double>::max();
    // The scan starts at the page's first paragraph and stops at the first paragraph whose first
    // line lies on a later page.
    for (size_t p = m_pages[page].firstParagraph; p < m_placements.size(); ++p) {
        const CPlacement& placement = m_placements[p];
        if (!placement.slots.empty() && placement.slots.front().page > page)
            break;
        const auto& paragraphLines = placement.lines;
        for (size_t k = 0; k < placement.slots.size(); ++k) {
            const CLineSlot& slot = placement.slots[k];
            if (slot.page != page || slot.column != column)
                continue;
            const double height = paragraphLines && k < paragraphLines->lines.size() ? paragraphLines->lines[k].height : 0;
            // Lines in table cells lie side by side: the distance counts across as well.
            const double across = x < slot.left ? slot.left - x : (x > slot.left + slot.width ? x - slot.left - slot.width : 0);
            // The distance is the horizontal gap plus the vertical gap, and 0 inside the line's
            // box. On a tie, the earlier line is kept.
            const double distance = across + (y < slot.top ? slot.top - y : (y >= slot.top + height ? y - slot.top - height : 0));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = CLineRef{p, k};
            }
        }
    }
    // The page has no line in that column: the start of the page's first paragraph.
    if (!best)
        return {m_pages[page].firstParagraph, 0};
    return PositionInLine(*best, x);
}

// The sign of lines gives the direction and its size the number of steps. Stepping stops at the
// document's first or last line.
CPosition CDocumentLayout::PositionOnNextLine(CPosition from, int lines, double x)
{
    Update();
    CLineRef ref = LineOf(from);
    const CPlacement& start = m_placements.at(ref.paragraph);
    if (ref.line >= start.slots.size())
        return from;
    const CLineSlot& startSlot = start.slots[ref.line];
    // The same distance from the column's left edge, whichever column the line is in.
    const double fromColumn = x - ColumnLeft(m_pages[startSlot.page].section->geometry, startSlot.column);
    // The line is given from its column's left edge, so the caret keeps its place within the
    // column across column and page changes.
    for (int step = 0; step < std::abs(lines); ++step) {
        std::optional<CLineRef> next = StepLine(ref, lines, fromColumn);
        if (!next)
            break;
        ref = *next;
    }
    const CPlacement& target = m_placements.at(ref.paragraph);
    if (ref.line >= target.slots.size())
        return from;
    const CLineSlot& slot = target.slots[ref.line];
    return PositionInLine(ref, ColumnLeft(m_pages[slot.page].section->geometry, slot.column) + fromColumn);
}

// In plain text, the next line in reading order. When either line is in a table, the table's lines
// are searched for the nearest one under the column position.
std::optional<CDocumentLayout::CLineRef> CDocumentLayout::StepLine(const CLineRef& from, int direction, double columnX)
{
    std::optional<CLineRef> next;
    if (direction < 0) {
        if (from.line > 0)
            next = CLineRef{from.paragraph, from.line - 1};
        else if (from.paragraph > 0)
            next = CLineRef{from.paragraph - 1, ShapedLines(from.paragraph - 1)->lines.size() - 1};
    } else {
        if (from.line + 1 < ShapedLines(from.paragraph)->lines.size())
            next = CLineRef{from.paragraph, from.line + 1};
        else if (from.paragraph + 1 < m_placements.size())
            next = CLineRef{from.paragraph + 1, 0};
    }
    const auto& paragraphs = m_model->paragraphs;
    const bool fromTable = paragraphs[from.paragraph].tableCell.has_value();
    if (!next || (!fromTable && !paragraphs[next->paragraph].tableCell))
        return next;
    // The line of the table nearest above or below the column position: the cells' lines
    // stand side by side, so reading order would go across instead of down.
    size_t first = fromTable ? from.paragraph : next->paragraph;
    // Walks back to the first paragraph of the table.
    while (first > 0 && InSameTable(first - 1, first))
        --first;
    const size_t end = TableEnd(first);
    const CLineSlot& here = m_placements[from.paragraph].slots.at(from.line);
    // Lines are ordered by page, then by top. Tops within kSameTop count as one row, so neither of
    // them is before the other.
    auto before = [](const CLineSlot& a, const CLineSlot& b) {
        return a.page < b.page || (a.page == b.page && a.top < b.top - kSameTop);
    };
    std::optional<CLineRef> best;
    std::optional<CLineSlot> bestSlot;
    for (size_t p = first; p < end; ++p) {
        const CLineSlots& slots = m_placements[p].slots;
        for (size_t k = 0; k < slots.size(); ++k) {
            const CLineSlot slot = slots[k];
            const double x = ColumnLeft(m_pages[slot.page].section->geometry, slot.column) + columnX;
            // One unit of slack on each side lets a position on a cell's edge still count.
            if (x < slot.left - 1 || x > slot.left + slot.width + 1)
                continue;
            // Leaving the line inside the table, only the lines past it in the direction
            // count; coming into the table, every line of it.
            if (fromTable && !(direction > 0 ? before(here, slot) : before(slot, here)))
                continue;
            // Going down, the highest line below wins; going up, the lowest line above. Coming
            // into the table, this gives its topmost or bottommost line under the position.
            if (!bestSlot || (direction > 0 ? before(slot, *bestSlot) : before(*bestSlot, slot))) {
                best = CLineRef{p, k};
                bestSlot = slot;
            }
        }
    }
    // Coming into a table with no line under the position, the plain next line is used.
    if (best || !fromTable)
        return best ? best : next;
    // Nothing of the table lies that way under the position: out of the table.
    if (direction > 0)
        return end < m_placements.size() ? std::optional<CLineRef>(CLineRef{end, 0}) : std::nullopt;
    // Leaving upward from a table that starts the document: there is no line above.
    if (first == 0)
        return std::nullopt;
    return CLineRef{first - 1, ShapedLines(first - 1)->lines.size() - 1};
}

// The first cell of the position's line, or 0 when the paragraph has no lines.
CPosition CDocumentLayout::LineStart(CPosition position)
{
    const CLineRef ref = LineOf(position);
    auto lines = ShapedLines(ref.paragraph);
    return {ref.paragraph, ref.line < lines->lines.size() ? lines->lines[ref.line].firstCell : 0};
}

// On a line that is not the last, a trailing forced break or wrapped space is excluded, matching
// PositionInLine, so End keeps the caret on the same line.
CPosition CDocumentLayout::LineEnd(CPosition position)
{
    const CLineRef ref = LineOf(position);
    auto lines = ShapedLines(ref.paragraph);
    const std::vector<CCell>& cells = m_model->paragraphs[ref.paragraph].cells;
    if (ref.line >= lines->lines.size())
        return {ref.paragraph, cells.size()};
    const CLineMetrics& line = lines->lines[ref.line];
    if (ref.line + 1 < lines->lines.size() && line.endCell > line.firstCell) {
        const CCell& end = cells[line.endCell - 1];
        if (end.kind == InlineKind::LineBreak || (end.kind == InlineKind::Text && end.value == U' '))
            return {ref.paragraph, line.endCell - 1};
    }
    return {ref.paragraph, line.endCell};
}

// Returns one box per line on the page that the range touches, from the x of its first selected
// cell to the x of its last.
std::vector<CPageBox> CDocumentLayout::GetSelectionBoxes(int page, CPosition from, CPosition to)
{
    std::vector<CPageBox> boxes;
    if (page < 0 || !(from < to))
        return boxes;
    // Once the page is laid out, no paragraph after the last one laid out has a line on it.
    UpdateThrough(page);
    // Nothing is laid out yet, or the page does not exist.
    if (page >= static_cast<int>(m_pages.size()) || m_laidOut == 0)
        return boxes;
    // Paragraphs past the last one laid out have no slots yet, so the scan stops there.
    const size_t last = std::min({to.paragraph, m_placements.size() - 1, m_laidOut - 1});
    for (size_t p = std::max(m_pages[page].firstParagraph, from.paragraph); p <= last; ++p) {
        const CPlacement& placement = m_placements[p];
        if (!placement.slots.empty() && placement.slots.front().page > page)
            break;
        auto lines = ShapedLines(p);
        const size_t cellCount = m_model->paragraphs[p].cells.size();
        const size_t begin = p == from.paragraph ? from.offset : 0;
        const size_t end = p == to.paragraph ? to.offset : cellCount;
        for (size_t k = 0; k < placement.slots.size() && k < lines->lines.size(); ++k) {
            const CLineSlot& slot = placement.slots[k];
            const CLineMetrics& line = lines->lines[k];
            const bool lastLine = k + 1 == lines->lines.size();
            // Skips lines on other pages and lines that end before the range or start after it.
            if (slot.page != page || line.endCell < begin || line.firstCell > end)
                continue;
            // A range starting exactly at a wrapped line's end begins on the next line, so it
            // draws nothing on this one.
            if (!lastLine && line.endCell == begin)
                continue;
            PangoLayoutLine* pangoLine = PangoLineOf(*lines, k);
            if (!pangoLine)
                continue;
            auto xOf = [&](size_t offset) {
                // Offsets at or past the line's end map to the end of the Pango line.
                const int byte = offset < line.endCell ? lines->cellByte[offset] : pangoLine->start_index + pangoLine->length;
                int x = 0;
                pango_layout_line_index_to_x(pangoLine, byte, FALSE, &x);
                return x / double(PANGO_SCALE);
            };
            const double left = LineLeft({p, k});
            double x1 = left + xOf(std::max(begin, line.firstCell));
            double x2 = left + xOf(std::min(end, line.endCell));
            // A selection that goes on past the line's end shows a little of the line's end.
            if (end > line.endCell || (lastLine && p < to.paragraph))
                x2 += 4;
            // Lines where the range covers no width get no box.
            if (x2 > x1)
                boxes.push_back({page, x1, slot.top, x2 - x1, line.height});
        }
    }
    return boxes;
}
