#include "docengine/DocumentLayout.h"

#include "docengine/ShapedLineStore.h"

#include "docengine/ParagraphNumbers.h"
#include "docengine/TableLayout.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <variant>

namespace {

// A line may reach this far below the body's bottom without moving on, so rounding in
// the sums of line heights never pushes a line that fits to the next column.
constexpr double kFitTolerance = 0.01;
// How many paragraphs' lines are kept after their placement gave them up: enough for the
// paragraphs that a few undo steps bring back.
constexpr size_t kMaxSpareLines = 512;

// A pass over a long document is bound by fetching each paragraph and its placement from
// memory, not by the work on them: the pass asks for those of the paragraph this far ahead
// while it places the current one.
constexpr size_t kFetchAhead = 24;

template <class T>
void FetchAhead(const T& object)
{
    const char* bytes = reinterpret_cast<const char*>(&object);
    for (size_t offset = 0; offset < sizeof(T); offset += 64)
        __builtin_prefetch(bytes + offset);
}

// Whether `count` lines `height` high, the first at `top` below `lineInColumn` lines of the
// column, all stand above `limit`: the same sums and tests as placing them line by line,
// so that they end where they would end there. Gives the top of the last line and the
// height under it.
bool LinesFit(double top, int lineInColumn, size_t count, double height, double limit, double& lastTop, double& end)
{
    double y = top;
    for (size_t k = 0; k < count; ++k) {
        if ((lineInColumn > 0 || k > 0) && y + height > limit)
            return false;
        lastTop = y;
        y += height;
    }
    end = y;
    return true;
}

// `target` becomes `state` at height `y` after `lineInColumn` lines of its column.
void SetFlowState(CDocumentLayout::CFlowState& target, const CDocumentLayout::CFlowState& state, double y, int lineInColumn)
{
    target.page = state.page;
    target.column = state.column;
    target.y = y;
    target.lineInColumn = lineInColumn;
    target.section = state.section;
    target.sectionFirstPage = state.sectionFirstPage;
    if (target.definition != state.definition)
        target.definition = state.definition;
}

size_t LineOfOffset(const CParagraphLines& lines, size_t offset)
{
    for (size_t k = 0; k < lines.lines.size(); ++k) {
        if (offset < lines.lines[k].endCell)
            return k;
    }
    return lines.lines.empty() ? 0 : lines.lines.size() - 1;
}

CDocumentLayout::CLinesDigest DigestOf(const CParagraphLines& lines, const CParagraph& paragraph)
{
    CDocumentLayout::CLinesDigest digest;
    digest.version = lines.version;
    digest.width = lines.width;
    digest.pageNumber = lines.pageNumber;
    digest.numbered = !lines.number.empty();
    digest.pageNumberCells = HasPageNumber(paragraph.cells);
    const CParaShape& shape = paragraph.shape;
    digest.plain = !shape.pageBreakBefore && !shape.columnBreakBefore && !shape.keepLines && !shape.keepWithNext;
    digest.spaceBefore = shape.spaceBefore;
    digest.spaceAfter = shape.spaceAfter;
    digest.lineCount = lines.lines.size();
    digest.lineHeight = lines.lines.empty() ? 0 : lines.lines.front().height;
    digest.evenLines = std::all_of(lines.lines.begin(), lines.lines.end(),
                                   [&](const CLineMetrics& line) { return line.height == digest.lineHeight; });
    return digest;
}

} // namespace

CDocumentLayout::CDocumentLayout(const CDocumentModel& model, CLayoutChanges& changes)
    : m_model(&model), m_changes(&changes)
{
}

void CDocumentLayout::Attach(const CDocumentModel& model, CLayoutChanges& changes)
{
    m_model = &model;
    m_changes = &changes;
}

double CDocumentLayout::ColumnWidth(const CPageGeometry& geometry)
{
    int columns = std::clamp(geometry.columnCount, 1, 16);
    double body = geometry.width - geometry.marginLeft - geometry.marginRight;
    return std::max((body - geometry.columnGap * (columns - 1)) / columns, 10.0);
}

namespace {

// The body's width for one share of columns of their own widths, none for equal columns.
std::optional<double> PointsPerShare(const CPageGeometry& geometry)
{
    const auto& shares = geometry.columnShares;
    if (shares.empty() || static_cast<int>(shares.size()) != std::clamp(geometry.columnCount, 1, 16))
        return std::nullopt;
    double total = 0;
    for (const auto& share : shares)
        total += share.width + (&share == &shares.back() ? 0 : share.gap);
    if (!(total > 0))
        return std::nullopt;
    return (geometry.width - geometry.marginLeft - geometry.marginRight) / total;
}

} // namespace

double CDocumentLayout::ColumnWidth(const CPageGeometry& geometry, int column)
{
    const auto perShare = PointsPerShare(geometry);
    if (!perShare || column < 0 || column >= static_cast<int>(geometry.columnShares.size()))
        return ColumnWidth(geometry);
    return std::max(geometry.columnShares[static_cast<size_t>(column)].width * *perShare, 10.0);
}

double CDocumentLayout::ColumnGapBefore(const CPageGeometry& geometry, int column)
{
    const auto perShare = PointsPerShare(geometry);
    if (!perShare || column < 1 || column > static_cast<int>(geometry.columnShares.size()))
        return geometry.columnGap;
    return geometry.columnShares[static_cast<size_t>(column - 1)].gap * *perShare;
}

double CDocumentLayout::ColumnLeft(const CPageGeometry& geometry, int column)
{
    const auto perShare = PointsPerShare(geometry);
    if (!perShare)
        return geometry.marginLeft + column * (ColumnWidth(geometry) + geometry.columnGap);
    double left = geometry.marginLeft;
    for (int c = 0; c < column && c < static_cast<int>(geometry.columnShares.size()); ++c)
        left += (geometry.columnShares[static_cast<size_t>(c)].width + geometry.columnShares[static_cast<size_t>(c)].gap) *
                *perShare;
    return left;
}

double CDocumentLayout::BodyTop(const CPageGeometry& geometry)
{
    return geometry.marginTop + geometry.headerHeight;
}

double CDocumentLayout::BodyBottom(const CPageGeometry& geometry)
{
    return std::max(geometry.height - geometry.marginBottom - geometry.footerHeight, BodyTop(geometry) + 10.0);
}

const CParagraphLines& CDocumentLayout::LinesFor(size_t index, double width, int pageNumber)
{
    const CParagraph& paragraph = m_model->paragraphs[index];
    std::shared_ptr<const CParagraphLines>& cached = m_placements[index].lines;
    const std::u32string& number = NumberOf(index);
    auto fits = [&](const std::shared_ptr<const CParagraphLines>& lines) {
        return lines && lines->version == paragraph.version && lines->width == width &&
               lines->pageNumber == pageNumber && lines->number == number;
    };
    CLinesDigest& digest = m_placements[index].digest;
    if (fits(cached)) {
        if (digest.version != cached->version || digest.width != width || digest.pageNumber != pageNumber)
            digest = DigestOf(*cached, paragraph);
        return *cached;
    }
    std::shared_ptr<const CParagraphLines> lines;
    if (auto spare = m_spareLines.find(paragraph.version); spare != m_spareLines.end() && fits(spare->second)) {
        lines = spare->second;
    } else {
        lines = ShapeLinesFor(index, width, pageNumber);
    }
    if (cached && cached->version != paragraph.version)
        KeepSpareLines(std::move(cached));
    cached = std::move(lines);
    digest = DigestOf(*cached, paragraph);
    return *cached;
}

std::shared_ptr<const CParagraphLines> CDocumentLayout::ShapeLinesFor(size_t paragraph, double width, int pageNumber)
{
    const std::u32string& number = NumberOf(paragraph);
    const CParagraph& source = m_model->paragraphs[paragraph];
    // Lines that show the page number are shaped for their page, and never kept.
    const std::shared_ptr<CShapedLineStore> store = pageNumber == 0 ? CurrentShapedLineStore() : nullptr;
    const std::optional<CShapingKey> key = store ? ShapingKeyOf(*m_model, source, width, number) : std::nullopt;
    if (key) {
        if (auto stored = store->Find(*key, source, width, number))
            return stored;
    }
    auto lines = ShapeParagraphLines(*m_model, source, width, pageNumber, number);
    if (key)
        store->Add(*key, *lines);
    return lines;
}

const std::u32string& CDocumentLayout::NumberOf(size_t paragraph) const
{
    static const std::u32string kNone;
    return paragraph < m_numbers.size() ? m_numbers[paragraph] : kNone;
}

void CDocumentLayout::KeepSpareLines(std::shared_ptr<const CParagraphLines> lines)
{
    if (!lines)
        return;
    const uint64_t version = lines->version;
    if (!m_spareLines.insert_or_assign(version, std::move(lines)).second)
        return;
    m_spareOrder.push_back(version);
    if (m_spareOrder.size() > kMaxSpareLines) {
        m_spareLines.erase(m_spareOrder.front());
        m_spareOrder.pop_front();
    }
}

void CDocumentLayout::StartPage(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph,
                                PageStart start)
{
    if (start != PageStart::FirstPage)
        ++state.page;
    state.column = 0;
    state.lineInColumn = 0;
    state.y = BodyTop(section->geometry);
    if (start != PageStart::SameSection)
        state.sectionFirstPage = state.page;
    state.definition = section;
    // Pages are written over in place: the pages after the ones placed again may still be
    // those of the earlier layout, kept when the flow comes back to it.
    const auto index = static_cast<size_t>(state.page);
    int number = index > 0 && index <= m_pages.size() ? m_pages[index - 1].number + 1 : 1;
    if (start != PageStart::SameSection && section->firstPageNumber > 0)
        number = section->firstPageNumber;
    CPageInfo info{section, paragraph, state.sectionFirstPage, number};
    if (index < m_pages.size())
        m_pages[index] = std::move(info);
    else
        m_pages.push_back(std::move(info));
}

void CDocumentLayout::NextColumn(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph)
{
    if (state.column + 1 < std::clamp(section->geometry.columnCount, 1, 16)) {
        ++state.column;
        state.lineInColumn = 0;
        state.y = BodyTop(section->geometry);
        return;
    }
    StartPage(state, section, paragraph, PageStart::SameSection);
}

void CDocumentLayout::Update()
{
    UpdateThrough(INT_MAX);
}

size_t CDocumentLayout::TakeChanges()
{
    const size_t count = m_model->paragraphs.size();
    const size_t placed = m_placements.size();
    const CLayoutChanges::Taken changes = m_changes->Take();
    if (changes.from != SIZE_MAX)
        m_numbersStale = true;
    size_t from = std::min({changes.from, m_laidOut, placed, count});
    // Where paragraphs went from the end, the last one is placed again so that the pages
    // end where it now ends.
    if (count < placed)
        from = std::min(from, count - 1);
    m_laidOut = from;
    m_unchangedTail = std::min(m_unchangedTail, changes.unchangedTail);
    if (count == placed)
        return from;
    // Paragraphs came or went between `from` and the unchanged end: the placements of the
    // end move along with their paragraphs, and so do the pages that begin with them.
    const size_t tailBefore = placed - std::min({m_unchangedTail, count - from, placed - from});
    if (count > placed) {
        m_placements.insert(m_placements.begin() + static_cast<ptrdiff_t>(from), count - placed, CPlacement{});
    } else {
        for (size_t gone = from; gone < from + placed - count; ++gone)
            KeepSpareLines(std::move(m_placements[gone].lines));
        m_placements.erase(m_placements.begin() + static_cast<ptrdiff_t>(from),
                           m_placements.begin() + static_cast<ptrdiff_t>(from + placed - count));
    }
    for (CPageInfo& page : m_pages) {
        if (page.firstParagraph >= tailBefore)
            page.firstParagraph = page.firstParagraph + count - placed;
    }
    return from;
}

bool CDocumentLayout::EarlierFlowHolds(size_t paragraph, const CFlowState& state) const
{
    if (m_placements.size() - paragraph > m_unchangedTail)
        return false;
    // The pages after this one are kept, so none of them may have been written over. This
    // also keeps out the placements that a pass which stopped early made: they all start on
    // pages before the last one that pass wrote.
    if (static_cast<size_t>(state.page) + 1 < m_earlierPagesFrom)
        return false;
    const CPlacement& earlier = m_placements[paragraph];
    if (earlier.version != m_model->paragraphs[paragraph].version || !(earlier.start == state))
        return false;
    // The paragraphs after it keep their lines only where their numbers stayed the same.
    if (paragraph < m_numbersSettledFrom)
        return false;
    // A table is placed as a unit: all of it must be as it was.
    if (!IsTableStart(paragraph))
        return true;
    const size_t end = TableEnd(paragraph);
    for (size_t p = paragraph + 1; p < end; ++p) {
        if (m_placements[p].version != m_model->paragraphs[p].version)
            return false;
    }
    return earlier.table != nullptr;
}

bool CDocumentLayout::IsTableStart(size_t paragraph) const
{
    const CParagraph& source = m_model->paragraphs[paragraph];
    if (!source.tableCell || (paragraph > 0 && InSameTable(paragraph - 1, paragraph)))
        return false;
    const auto* table = std::get_if<CTable>(m_model->FindObject(source.tableCell->table));
    return table && !table->cells.empty();
}

void CDocumentLayout::UpdateThrough(int lastPage)
{
    const auto& paragraphs = m_model->paragraphs;
    const size_t count = paragraphs.size();
    size_t from = TakeChanges();
    if (from == count)
        return;
    // Numbers count through the whole body: an edit anywhere may change those after it. The
    // earlier placement can hold only past the last paragraph whose number is not the one
    // its lines were shaped with; found once per edit rather than at every paragraph placed.
    if (m_numbersStale) {
        m_numbersStale = false;
        m_numbers = ResolveParagraphNumbers(*m_model);
        m_numbersSettledFrom = 0;
        for (size_t p = m_numbers.size(); p-- > from;) {
            const auto& lines = m_placements[p].lines;
            if (lines ? lines->number != m_numbers[p] : !m_numbers[p].empty()) {
                m_numbersSettledFrom = p + 1;
                break;
            }
        }
    }
    // A paragraph kept with the next one is placed by what follows it as well.
    while (from > 0 && from < count && paragraphs[from - 1].shape.keepWithNext)
        --from;
    // A table is placed again as a whole: an edit in one of its cells starts at its first.
    while (from > 0 && InSameTable(from - 1, from))
        --from;
    m_laidOut = std::min(m_laidOut, from);
    if (from > 0 && m_placements[from - 1].end.page > lastPage)
        return;
    // Sections may have changed since the last pass.
    m_columnBox = {};
    CFlowState state;
    if (from == 0)
        StartPage(state, paragraphs[0].sectionStart, 0, PageStart::FirstPage);
    else
        state = m_placements[from - 1].end;
    bool complete = true;
    for (size_t i = from; i < count; i = m_laidOut) {
        if (i + kFetchAhead < count) {
            FetchAhead(m_placements[i + kFetchAhead]);
            FetchAhead(paragraphs[i + kFetchAhead]);
        }
        size_t next = PlaceAlong(i, state, lastPage);
        if (next == i) {
            if (m_placements.size() - i <= m_unchangedTail && EarlierFlowHolds(i, state)) {
                m_laidOut = count;
                break;
            }
            next = PlaceNext(i, state);
        }
        m_laidOut = next;
        if (m_laidOut == count) {
            // The flow ended here: pages left over from a longer earlier layout go.
            m_pages.resize(static_cast<size_t>(state.page) + 1);
            break;
        }
        // Later paragraphs only start on later pages, so the page asked for is complete.
        if (state.page > lastPage) {
            complete = false;
            break;
        }
    }
    if (!complete) {
        // The pages this pass wrote are no longer those of the earlier layout.
        m_earlierPagesFrom = std::max(m_earlierPagesFrom, static_cast<size_t>(state.page) + 1);
        return;
    }
    m_earlierPagesFrom = 0;
    m_unchangedTail = SIZE_MAX;
    m_sectionCount = m_placements.back().end.section + 1;
}

void CDocumentLayout::UpdateThroughParagraph(size_t paragraph)
{
    TakeChanges();
    const size_t count = m_model->paragraphs.size();
    // Each pass goes on from where the one before stopped, twice as many pages each time,
    // so that a caret far from where laying out stands is reached in a few passes.
    for (int pages = 1; m_laidOut < count && m_laidOut <= paragraph; pages = std::min(pages, INT_MAX / 2) * 2)
        UpdateThrough(PageBeyondLaidOut(pages));
}

int CDocumentLayout::PageBeyondLaidOut(int pages) const
{
    const int laidOutPage = m_laidOut > 0 ? m_placements[m_laidOut - 1].end.page : 0;
    pages = std::max(pages, 1);
    return laidOutPage > INT_MAX - pages ? INT_MAX : laidOutPage + pages;
}

int CDocumentLayout::GetProvisionalPageCount()
{
    if (m_pages.empty())
        Update();
    return static_cast<int>(m_pages.size());
}

std::optional<std::pair<double, double>> CDocumentLayout::GetProvisionalPageSize(int page)
{
    if (m_pages.empty())
        Update();
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return std::nullopt;
    const CPageGeometry& geometry = m_pages[static_cast<size_t>(page)].section->geometry;
    return std::make_pair(geometry.width, geometry.height);
}

bool CDocumentLayout::SettleSome(int pages)
{
    TakeChanges();
    const size_t count = m_model->paragraphs.size();
    if (m_laidOut < count)
        UpdateThrough(PageBeyondLaidOut(pages));
    return m_laidOut >= count;
}

int CDocumentLayout::GetCaretPage(CPosition caret)
{
    caret.paragraph = std::min(caret.paragraph, m_model->paragraphs.size() - 1);
    UpdateThroughParagraph(caret.paragraph);
    const auto slot = CaretSlot(caret);
    return slot ? slot->page : 0;
}

std::optional<CLineSlot> CDocumentLayout::CaretSlot(CPosition caret) const
{
    if (caret.paragraph >= m_placements.size())
        return std::nullopt;
    const CPlacement& placement = m_placements[caret.paragraph];
    if (!placement.lines)
        return std::nullopt;
    const size_t line = LineOfOffset(*placement.lines, caret.offset);
    if (line >= placement.slots.size())
        return std::nullopt;
    return placement.slots[line];
}

size_t CDocumentLayout::PlaceNext(size_t i, CFlowState& state)
{
    const CParagraph& paragraph = m_model->paragraphs[i];
    ++m_placingCount;
    CPlacement& placement = m_placements[i];
    placement.start = state;
    placement.version = paragraph.version;
    if (i > 0 && paragraph.sectionStart) {
        ++state.section;
        StartPage(state, paragraph.sectionStart, i, PageStart::NewSection);
    } else if (i > 0 && paragraph.shape.pageBreakBefore) {
        StartPage(state, state.definition, i, PageStart::SameSection);
    } else if (i > 0 && paragraph.shape.columnBreakBefore && !paragraph.tableCell) {
        NextColumn(state, state.definition, i);
    }
    if (paragraph.tableCell && IsTableStart(i))
        return PlaceTable(i, state);
    PlaceParagraph(i, state);
    return i + 1;
}

const CDocumentLayout::CColumnBox& CDocumentLayout::ColumnBoxOf(const CFlowState& state)
{
    if (m_columnBox.section != state.definition.get() || m_columnBox.column != state.column) {
        const CPageGeometry& geometry = state.definition->geometry;
        m_columnBox = {state.definition.get(), state.column, ColumnLeft(geometry, state.column),
                       ColumnWidth(geometry, state.column), BodyBottom(geometry)};
    }
    return m_columnBox;
}

size_t CDocumentLayout::PlaceAlong(size_t first, CFlowState& state, int lastPage)
{
    const auto& paragraphs = m_model->paragraphs;
    const size_t count = paragraphs.size();
    // The lines must have been set at the width of the column the flow is in, which the
    // pass has worked out before.
    if (m_columnBox.section != state.definition.get() || m_columnBox.column != state.column)
        return first;
    CColumnBox box = m_columnBox;
    double limit = box.bottom + kFitTolerance;
    // Only the height and the line count in the column change from one paragraph to the
    // next here: they stay out of `state` until the run ends.
    double y = state.y;
    int line = state.lineInColumn;
    size_t i = first;
    for (; i < count; ++i) {
        if (i + kFetchAhead < count) {
            FetchAhead(m_placements[i + kFetchAhead]);
            // Of the paragraph only its stamp and what lies around it are read here.
            __builtin_prefetch(&paragraphs[i + kFetchAhead].sectionStart);
            __builtin_prefetch(&paragraphs[i + kFetchAhead].tableCell);
        }
        // The digest stands for the paragraph's shape as well while its change stamp is the
        // paragraph's: of the paragraph itself only the stamp and what is not its shape are
        // read.
        const CParagraph& paragraph = paragraphs[i];
        CPlacement& placement = m_placements[i];
        const CLinesDigest& digest = placement.digest;
        if (digest.version != paragraph.version || !placement.lines || !digest.plain || digest.numbered ||
            digest.pageNumberCells || !digest.evenLines || digest.lineCount == 0 || digest.width != box.width ||
            digest.pageNumber != 0 || paragraph.sectionStart || paragraph.tableCell ||
            (i < m_numbers.size() && !m_numbers[i].empty()))
            break;
        // Where the paragraph starts as it started before, the earlier flow may hold from
        // here on: the general path looks.
        CFlowState& start = placement.start;
        if (placement.version == paragraph.version && start.page == state.page && start.column == state.column &&
            start.y == y && start.lineInColumn == line && start.section == state.section &&
            start.sectionFirstPage == state.sectionFirstPage && start.definition == state.definition)
            break;
        const double top = line > 0 ? y + digest.spaceBefore : y;
        double lastTop = top;
        double end = top;
        const bool fits = LinesFit(top, line, digest.lineCount, digest.lineHeight, limit, lastTop, end);
        SetFlowState(start, state, y, line);
        if (fits) {
            placement.slots.AssignColumn({state.page, state.column, top, line + 1, box.left, box.width},
                                         digest.lineCount, digest.lineHeight, lastTop);
            y = end + digest.spaceAfter;
            line += static_cast<int>(digest.lineCount);
            SetFlowState(placement.end, state, y, line);
        } else {
            // The paragraph goes on in the next column or on the next page: line by line as
            // the general path places it, and the run goes on from where it ends.
            state.y = top;
            state.lineInColumn = line;
            double left = box.left;
            placement.slots.clear();
            for (size_t k = 0; k < digest.lineCount; ++k) {
                if (state.lineInColumn > 0 && state.y + digest.lineHeight > limit) {
                    NextColumn(state, state.definition, i);
                    left = ColumnBoxOf(state).left;
                }
                placement.slots.push_back({state.page, state.column, state.y, state.lineInColumn + 1, left, box.width},
                                          digest.lineHeight);
                state.y += digest.lineHeight;
                ++state.lineInColumn;
            }
            state.y += digest.spaceAfter;
            placement.end = state;
            y = state.y;
            line = state.lineInColumn;
        }
        placement.version = paragraph.version;
        placement.width = box.width;
        if (placement.table)
            placement.table.reset();
        placement.section = state.section;
        ++m_placingCount;
        if (!fits) {
            box = m_columnBox;
            limit = box.bottom + kFitTolerance;
            // Later paragraphs only start on later pages: the page asked for is complete.
            if (state.page > lastPage) {
                ++i;
                break;
            }
        }
    }
    state.y = y;
    state.lineInColumn = line;
    return i;
}

bool CDocumentLayout::PlaceInColumn(const CParagraph& paragraph, CPlacement& placement, CFlowState& state)
{
    const CLinesDigest& digest = placement.digest;
    if (!digest.evenLines || digest.lineCount == 0 || paragraph.shape.keepLines || paragraph.shape.keepWithNext)
        return false;
    const double height = digest.lineHeight;
    double lastTop = state.y;
    double y = state.y;
    if (!LinesFit(state.y, state.lineInColumn, digest.lineCount, height, m_columnBox.bottom + kFitTolerance, lastTop, y))
        return false;
    placement.slots.AssignColumn({state.page, state.column, state.y, state.lineInColumn + 1, m_columnBox.left, m_columnBox.width},
                                 digest.lineCount, height, lastTop);
    state.y = y + paragraph.shape.spaceAfter;
    state.lineInColumn += static_cast<int>(digest.lineCount);
    placement.width = m_columnBox.width;
    placement.table.reset();
    placement.end = state;
    placement.section = state.section;
    return true;
}

void CDocumentLayout::PlaceParagraph(size_t i, CFlowState& state)
{
    const CParagraph& paragraph = m_model->paragraphs[i];
    CPlacement& placement = m_placements[i];
    // Held by the state for as long as the paragraph is placed: a new page of the same
    // section assigns it to itself.
    const std::shared_ptr<const CSection>& section = state.definition;
    const CPageGeometry& geometry = section->geometry;
    if (state.lineInColumn > 0)
        state.y += paragraph.shape.spaceBefore;
    // The digest tells what the paragraph's lines are without reading them or its cells,
    // as long as they are of the paragraph as it is.
    const CLinesDigest& digest = placement.digest;
    const bool digestHolds = placement.lines && digest.version == paragraph.version;
    const bool pageNumberCells = digestHolds ? digest.pageNumberCells : HasPageNumber(paragraph.cells);
    const int pageNumber = pageNumberCells ? PageNumberOf(state.page) : 0;
    // Columns of their own widths: the lines are set at the width of the column the
    // paragraph starts in.
    const double width = ColumnBoxOf(state).width;
    const double bottom = m_columnBox.bottom;
    const bool linesHold = digestHolds && digest.width == width && digest.pageNumber == pageNumber &&
                           !digest.numbered && (i >= m_numbers.size() || m_numbers[i].empty());
    if (linesHold && PlaceInColumn(paragraph, placement, state))
        return;
    if (!linesHold)
        LinesFor(i, width, pageNumber);
    auto heightOf = [&](size_t line) {
        return digest.evenLines ? digest.lineHeight : placement.lines->lines[line].height;
    };
    // Keep rules: what the paragraph keeps together (its lines, and with the next paragraph
    // that one's first line) starts in the next column when it does not fit where the
    // paragraph would start but fits in a column of its own.
    if (state.lineInColumn > 0 && (paragraph.shape.keepLines || paragraph.shape.keepWithNext)) {
        double kept = 0;
        for (size_t k = 0; k < digest.lineCount; ++k)
            kept += heightOf(k);
        if (paragraph.shape.keepWithNext) {
            const size_t next = i + 1;
            if (next < m_model->paragraphs.size() && !m_model->paragraphs[next].sectionStart &&
                !m_model->paragraphs[next].tableCell && !m_model->paragraphs[next].shape.pageBreakBefore &&
                !m_model->paragraphs[next].shape.columnBreakBefore) {
                const CParagraphLines& following = LinesFor(next, width, 0);
                if (!following.lines.empty())
                    kept += paragraph.shape.spaceAfter + m_model->paragraphs[next].shape.spaceBefore +
                            following.lines.front().height;
            }
        }
        if (state.y + kept > bottom + kFitTolerance && kept <= bottom - BodyTop(geometry))
            NextColumn(state, section, i);
    }
    ColumnBoxOf(state);
    placement.width = width;
    placement.table.reset();
    placement.slots.clear();
    const double limit = bottom + kFitTolerance;
    double left = m_columnBox.left;
    for (size_t k = 0; k < digest.lineCount; ++k) {
        const double height = heightOf(k);
        if (state.lineInColumn > 0 && state.y + height > limit) {
            NextColumn(state, section, i);
            left = ColumnBoxOf(state).left;
        }
        placement.slots.push_back({state.page, state.column, state.y, state.lineInColumn + 1, left, width}, height);
        state.y += height;
        ++state.lineInColumn;
    }
    state.y += paragraph.shape.spaceAfter;
    placement.end = state;
    placement.section = state.section;
}

int CDocumentLayout::GetPageCount()
{
    Update();
    return static_cast<int>(m_pages.size());
}

const CDocumentLayout::CPlacement& CDocumentLayout::GetPlacement(size_t paragraph)
{
    Update();
    return m_placements.at(paragraph);
}

CCaretStatus CDocumentLayout::GetCaretStatus(CPosition caret)
{
    Update();
    CCaretStatus status;
    status.sectionCount = m_sectionCount;
    if (caret.paragraph >= m_placements.size())
        return status;
    if (const auto slot = CaretSlot(caret)) {
        status.page = slot->page + 1;
        status.column = slot->column + 1;
        status.line = slot->lineInColumn;
    }
    status.section = m_placements[caret.paragraph].section + 1;
    status.position = static_cast<int>(caret.offset);
    return status;
}

CPosition CDocumentLayout::GetPageStartOfCaret(CPosition caret)
{
    Update();
    if (caret.paragraph >= m_placements.size())
        return caret;
    const auto slot = CaretSlot(caret);
    const int page = slot ? slot->page : 0;
    for (size_t p = m_pages[page].firstParagraph; p <= caret.paragraph; ++p) {
        const CPlacement& candidate = m_placements[p];
        for (size_t k = 0; k < candidate.slots.size(); ++k) {
            if (candidate.slots[k].page == page)
                return {p, candidate.lines->lines[k].firstCell};
        }
    }
    return caret;
}

std::vector<const CPageArea*> CDocumentLayout::GetAreasOfPage(int page)
{
    Update();
    return AreasOfPage(page);
}

std::vector<const CPageArea*> CDocumentLayout::AreasOfPage(int page) const
{
    std::vector<const CPageArea*> areas;
    AreaPages parity = (page + 1) % 2 == 1 ? AreaPages::Odd : AreaPages::Even;
    for (AreaKind kind : {AreaKind::Header, AreaKind::Footer}) {
        if (const CPageArea* area = AreaOfPage(page, kind, parity))
            areas.push_back(area);
    }
    return areas;
}

const CPageArea* CDocumentLayout::AreaOfPage(int page, AreaKind kind, AreaPages parity) const
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    const CPageArea* chosen = nullptr;
    for (const CPageArea& area : m_pages[page].section->areas) {
        if (area.kind != kind)
            continue;
        if (area.pages == parity)
            chosen = &area;
        else if (area.pages == AreaPages::All && !chosen)
            chosen = &area;
    }
    return chosen;
}

int CDocumentLayout::GetSectionFirstPage(int page)
{
    Update();
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return 0;
    return m_pages[page].sectionFirstPage;
}

int CDocumentLayout::GetPageNumber(int page)
{
    Update();
    return PageNumberOf(page);
}

int CDocumentLayout::PageNumberOf(int page) const
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return page + 1;
    return m_pages[static_cast<size_t>(page)].number;
}

namespace {

// The fields of an area in their order.
std::vector<uint32_t> FieldsOfArea(const CPageArea& area)
{
    std::vector<uint32_t> fields;
    for (const CParagraph& paragraph : area.paragraphs) {
        for (const CCell& cell : paragraph.cells) {
            if (cell.kind == InlineKind::FieldBegin)
                fields.push_back(cell.value);
        }
    }
    return fields;
}

std::string FieldName(const CDocumentModel& model, uint32_t fieldId)
{
    const auto* field = std::get_if<CField>(model.FindObject(fieldId));
    return field ? field->name : std::string();
}

// The field of `other` that stands for `fieldId` of `area`: the one of the same name, or
// else the one in the same place in field order. The odd-page and even-page versions of a
// running header are mirror images of each other, often with fields named after the side.
std::optional<uint32_t> MatchingField(const CDocumentModel& model, const CPageArea& area, uint32_t fieldId,
                                      const CPageArea& other)
{
    const std::vector<uint32_t> fields = FieldsOfArea(area);
    const std::vector<uint32_t> otherFields = FieldsOfArea(other);
    const std::string name = FieldName(model, fieldId);
    for (uint32_t candidate : otherFields) {
        if (FieldName(model, candidate) == name)
            return candidate;
    }
    auto place = std::find(fields.begin(), fields.end(), fieldId);
    const auto index = static_cast<size_t>(place - fields.begin());
    if (place == fields.end() || index >= otherFields.size())
        return std::nullopt;
    return otherFields[index];
}

} // namespace

const std::vector<CCell>* CDocumentLayout::FindAreaPageText(int page, const CPageArea& area, uint32_t fieldId)
{
    Update();
    return AreaPageText(page, area, fieldId);
}

const std::vector<CCell>* CDocumentLayout::AreaPageText(int page, const CPageArea& area, uint32_t fieldId) const
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    const auto& texts = m_model->areaTexts;
    const int sectionPage = page - m_pages[page].sectionFirstPage;
    auto found = texts.find({area.id, fieldId, sectionPage});
    if (found != texts.end())
        return &found->second;
    AreaPages otherParity = (page + 1) % 2 == 1 ? AreaPages::Even : AreaPages::Odd;
    const CPageArea* other = AreaOfPage(page, area.kind, otherParity);
    if (!other || other == &area)
        return nullptr;
    std::optional<uint32_t> otherField = MatchingField(*m_model, area, fieldId, *other);
    if (!otherField)
        return nullptr;
    found = texts.find({other->id, *otherField, sectionPage});
    return found == texts.end() ? nullptr : &found->second;
}

const CPageArea* CDocumentLayout::FindArea(uint32_t areaId)
{
    Update();
    const CSection* previous = nullptr;
    for (const CPageInfo& page : m_pages) {
        if (page.section.get() == previous)
            continue;
        previous = page.section.get();
        for (const CPageArea& area : page.section->areas) {
            if (area.id == areaId)
                return &area;
        }
    }
    return nullptr;
}
