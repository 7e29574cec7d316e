// Building the frame of one page from the pagination: the body lines placed on the page,
// and the page's header and footer with their per-page field texts and page number.

#include "docengine/PageFrame.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageDecoration.h"
#include "docengine/ShapeLayout.h"
#include "docengine/TableLayout.h"
#include "docengine/equation/EquationLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>

namespace {

struct CFrameBuilder {
    const CDocumentModel& model;
    CPageFrame& frame;

    // Adds one laid-out line of a shaped paragraph with its top at `top`.
    void AddLine(const CParagraphLines& shaped, const std::vector<CCell>& cells, size_t lineIndex, double left,
                 double top)
    {
        const CLineMetrics& line = shaped.lines[lineIndex];
        const CLayoutPtr& layout = shaped.segments[line.segment];
        double baseline = top + line.ascent;
        frame.texts.push_back({layout, line.segmentLine, left + line.x, baseline});
        double layoutLeft = left + line.x;
        PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(layout.get(), line.segmentLine);
        for (size_t i = line.firstCell; i < line.endCell; ++i) {
            const CCell& cell = cells[i];
            if (cell.kind != InlineKind::Picture && cell.kind != InlineKind::Tab && cell.kind != InlineKind::Equation &&
                cell.kind != InlineKind::Shape)
                continue;
            if (const CObjectPlacement* placement = FloatingPlacement(model, cell)) {
                AddFloatingObject(cell, *placement, left, top);
                continue;
            }
            int xPosition = 0;
            pango_layout_line_index_to_x(pangoLine, shaped.cellByte[i], FALSE, &xPosition);
            int xEnd = 0;
            pango_layout_line_index_to_x(pangoLine, shaped.cellByte[i], TRUE, &xEnd);
            double x = layoutLeft + xPosition / double(PANGO_SCALE);
            double xAfter = layoutLeft + xEnd / double(PANGO_SCALE);
            if (cell.kind == InlineKind::Picture || cell.kind == InlineKind::Shape) {
                AddObject(cell, x, baseline - InlineObjectBox(model, cell).value_or(CInlineBox{}).height);
            } else if (cell.kind == InlineKind::Equation) {
                auto box = shaped.equations.find(i);
                if (box != shaped.equations.end())
                    AddEquation(*box->second, x, baseline);
            } else if (HasDotLeader(cells, i) && xAfter - x > 2) {
                frame.rules.push_back({x + 1, baseline, xAfter - 1, baseline, 0.8, true});
            }
        }
    }

    // A picture or drawing object with its top left corner at (x, y).
    void AddObject(const CCell& cell, double x, double y)
    {
        if (const auto* picture = std::get_if<CPicture>(model.FindObject(cell.value))) {
            frame.pictures.push_back({x, y, picture->width, picture->height, picture->bytes, picture->format});
        } else if (const auto* shape = std::get_if<CShape>(model.FindObject(cell.value))) {
            AddShapeToFrame(model, *shape, x, y, frame);
        }
    }

    // A floating object anchored in a line whose box starts at `left` with its top at `top`:
    // it goes where its placement says on the page, taking no room in the flow.
    void AddFloatingObject(const CCell& cell, const CObjectPlacement& placement, double left, double top)
    {
        if (!geometry)
            return;
        const CInlineBox size = ObjectSize(cell);
        CAnchorAreas areas;
        areas.paper = {0, 0, geometry->width, geometry->height};
        const double bodyTop = CDocumentLayout::BodyTop(*geometry);
        const double bodyHeight = CDocumentLayout::BodyBottom(*geometry) - bodyTop;
        areas.page = {geometry->marginLeft, bodyTop, geometry->width - geometry->marginLeft - geometry->marginRight,
                      bodyHeight};
        const double columnWidth = CDocumentLayout::ColumnWidth(*geometry);
        int column = 0;
        for (int c = 1; c < std::clamp(geometry->columnCount, 1, 16); ++c)
            if (left >= CDocumentLayout::ColumnLeft(*geometry, c) - 0.5)
                column = c;
        areas.column = {CDocumentLayout::ColumnLeft(*geometry, column), bodyTop, columnWidth, bodyHeight};
        const double indent = currentShape ? currentShape->leftIndent : 0;
        areas.paragraph = {left + indent, top, columnWidth - indent, 0};
        const CFramePoint place = PlaceFloatingObject(placement, areas, size.width, size.height);
        AddObject(cell, place.x, place.y);
    }

    CInlineBox ObjectSize(const CCell& cell) const
    {
        if (const auto* picture = std::get_if<CPicture>(model.FindObject(cell.value)))
            return {picture->width, picture->height};
        if (const auto* shape = std::get_if<CShape>(model.FindObject(cell.value)))
            return {shape->width, shape->height};
        return {};
    }

    const CPageGeometry* geometry = nullptr;

    // An equation's texts and rules, its box's left end at x on the baseline.
    void AddEquation(const CEquationBox& box, double x, double baseline)
    {
        for (const CEquationText& text : box.texts)
            frame.texts.push_back({text.layout, 0, x + text.x, baseline + text.baseline});
        for (const CEquationRule& rule : box.rules)
            frame.rules.push_back({x + rule.x1, baseline + rule.y1, x + rule.x2, baseline + rule.y2, rule.width, false});
    }

    const CParaShape* currentShape = nullptr;

    bool HasDotLeader(const std::vector<CCell>& cells, size_t cellIndex)
    {
        if (!currentShape || currentShape->tabStops.empty())
            return false;
        // The tab's stop is the n-th stop for the n-th tab of its segment.
        size_t tabNumber = 0;
        for (size_t i = cellIndex; i-- > 0;) {
            if (cells[i].kind == InlineKind::LineBreak)
                break;
            if (cells[i].kind == InlineKind::Tab)
                ++tabNumber;
        }
        const auto& stops = currentShape->tabStops;
        const CTabStop& stop = stops[std::min(tabNumber, stops.size() - 1)];
        return stop.leader == TabLeader::Dot;
    }
};

// The cells of an area paragraph as they show on one page: each field's content replaced
// by that page's instance text when one was written.
using PageTextLookup = std::function<const std::vector<CCell>*(uint32_t fieldId)>;

std::vector<CCell> AreaCellsForPage(const PageTextLookup& pageText, const CParagraph& paragraph,
                                    std::vector<uint32_t>& openFields)
{
    std::vector<CCell> cells;
    for (const CCell& cell : paragraph.cells) {
        if (cell.kind == InlineKind::FieldBegin) {
            cells.push_back(cell);
            if (const std::vector<CCell>* text = pageText(cell.value)) {
                cells.insert(cells.end(), text->begin(), text->end());
                openFields.push_back(cell.value);
            }
            continue;
        }
        if (cell.kind == InlineKind::FieldEnd) {
            std::erase(openFields, cell.value);
            cells.push_back(cell);
            continue;
        }
        if (openFields.empty())
            cells.push_back(cell);
    }
    return cells;
}

} // namespace

Result<CPageFrame> CDocumentLayout::BuildPageFrame(int page)
{
    UpdateThrough(page);
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return MakeError(ErrorKind::NotFound, "the document has no page " + std::to_string(page));
    const CPageInfo& info = m_pages[page];
    const CPageGeometry& geometry = info.section->geometry;
    CPageFrame frame;
    frame.width = geometry.width;
    frame.height = geometry.height;
    frame.pageNumber = PageNumberOf(page);
    CFrameBuilder builder{*m_model, frame};
    builder.geometry = &geometry;

    // Body: every line whose slot is on this page, in the paragraphs from the page's first;
    // a table's cell fills and borders with the table's first paragraph.
    const auto& paragraphs = m_model->paragraphs;
    // The placement was made from these lines, shaped with their layouts kept; a cache
    // without layouts (or from another width) is shaped again.
    auto drawableLines = [&](size_t p) {
        const CPlacement& placement = m_placements[p];
        const CParagraph& paragraph = paragraphs[p];
        const double width = placement.width;
        std::shared_ptr<const CParagraphLines> lines = placement.lines;
        if (!lines || lines->version != paragraph.version || lines->width != width || lines->segments.empty()) {
            const bool onlyReleased = lines && lines->version == paragraph.version && lines->width == width;
            lines = ShapeParagraphLines(*m_model, paragraph, width, lines ? lines->pageNumber : 0, NumberOf(p));
            // Shaped text that was let go comes back for the next drawing of the page.
            if (onlyReleased)
                m_placements[p].lines = lines;
        }
        return lines;
    };
    double contentBottom = 0; // where the lowest body line on the page ends
    for (size_t p = info.firstParagraph; p < m_laidOut; ++p) {
        const CPlacement& placement = m_placements[p];
        if (placement.slots.empty() || placement.slots.front().page > page)
            break;
        if (placement.table) {
            if (const auto* table = std::get_if<CTable>(m_model->FindObject(placement.table->table)))
                AddTableFrame(*table, *placement.table, page, frame);
            for (const CRepeatedLine& repeated : placement.table->repeatedLines) {
                if (repeated.page != page)
                    continue;
                std::shared_ptr<const CParagraphLines> lines = drawableLines(repeated.paragraph);
                builder.currentShape = &paragraphs[repeated.paragraph].shape;
                if (repeated.line < lines->lines.size())
                    builder.AddLine(*lines, paragraphs[repeated.paragraph].cells, repeated.line, repeated.left,
                                    repeated.top);
            }
        }
        if (placement.slots.back().page < page)
            continue;
        const CParagraph& paragraph = paragraphs[p];
        std::shared_ptr<const CParagraphLines> lines = drawableLines(p);
        const CParagraphLines& shaped = *lines;
        builder.currentShape = &paragraph.shape;
        for (size_t k = 0; k < placement.slots.size() && k < shaped.lines.size(); ++k) {
            const CLineSlot& slot = placement.slots[k];
            if (slot.page == page) {
                builder.AddLine(shaped, paragraph.cells, k, slot.left, slot.top);
                if (k == 0 && shaped.numberLayout)
                    frame.texts.push_back({shaped.numberLayout, 0, slot.left + shaped.lines[0].x - shaped.numberAdvance,
                                           slot.top + shaped.lines[0].ascent});
                contentBottom = std::max(contentBottom, slot.top + shaped.lines[k].height);
            }
        }
    }
    // What the page leaves out: what its section hides on its first page, and what the
    // paragraphs that begin on it hide.
    CFirstPageHiding hiding = page == info.sectionFirstPage ? info.section->firstPageHiding : CFirstPageHiding{};
    for (size_t p = info.firstParagraph; p < m_laidOut; ++p) {
        // A paragraph in a table begins where its table does.
        const CPlacement& placement = m_placements[p];
        const int begins = placement.slots.empty() ? placement.start.page : placement.slots.front().page;
        if (begins > page)
            break;
        const auto& hides = paragraphs[p].pageHiding;
        if (!hides || begins != page)
            continue;
        hiding.header = hiding.header || hides->header;
        hiding.footer = hiding.footer || hides->footer;
        hiding.pageNumber = hiding.pageNumber || hides->pageNumber;
        hiding.border = hiding.border || hides->border;
    }
    if (hiding.border) {
        CSection withoutBorder;
        withoutBorder.geometry = info.section->geometry;
        AddPageDecoration(withoutBorder, contentBottom, frame);
    } else {
        AddPageDecoration(*info.section, contentBottom, frame);
    }

    // Header and footer: laid out on the page itself, with its field texts and number.
    double areaWidth = geometry.width - geometry.marginLeft - geometry.marginRight;
    for (const CPageArea* area : AreasOfPage(page)) {
        if ((area->kind == AreaKind::Header && hiding.header) || (area->kind == AreaKind::Footer && hiding.footer))
            continue;
        double top = area->kind == AreaKind::Header ? geometry.marginTop
                                                    : geometry.height - geometry.marginBottom - geometry.footerHeight;
        std::vector<uint32_t> openFields;
        const PageTextLookup pageText = [&](uint32_t fieldId) { return AreaPageText(page, *area, fieldId); };
        std::vector<std::pair<std::vector<CCell>, CShapedParagraph>> shapedParagraphs;
        double height = 0;
        // A line that shows the page number goes on a first page that hides the number.
        auto hidden = [&](const CParagraph& paragraph) { return hiding.pageNumber && HasPageNumber(paragraph.cells); };
        for (const CParagraph& paragraph : area->paragraphs) {
            std::vector<CCell> cells = AreaCellsForPage(pageText, paragraph, openFields);
            if (hidden(paragraph)) {
                shapedParagraphs.emplace_back();
                continue;
            }
            CShapeInput input{&cells, &paragraph.shape, paragraph.endShape, areaWidth, frame.pageNumber};
            CShapedParagraph shaped = ShapeParagraph(*m_model, input);
            shaped.metrics.segments = std::move(shaped.segments);
            shaped.metrics.cellByte = std::move(shaped.cellByte);
            height += paragraph.shape.spaceBefore + paragraph.shape.spaceAfter;
            for (const CLineMetrics& line : shaped.metrics.lines)
                height += line.height;
            shapedParagraphs.emplace_back(std::move(cells), std::move(shaped));
        }
        // A footer stands at the bottom of its area, as the word processor sets it, when it
        // fits there.
        if (area->kind == AreaKind::Footer && height < geometry.footerHeight)
            top = geometry.height - geometry.marginBottom - height;
        for (size_t p = 0; p < area->paragraphs.size(); ++p) {
            const CParagraph& paragraph = area->paragraphs[p];
            const auto& [cells, shaped] = shapedParagraphs[p];
            if (hidden(paragraph))
                continue;
            builder.currentShape = &paragraph.shape;
            top += paragraph.shape.spaceBefore;
            for (size_t k = 0; k < shaped.metrics.lines.size(); ++k) {
                builder.AddLine(shaped.metrics, cells, k, geometry.marginLeft, top);
                top += shaped.metrics.lines[k].height;
            }
            top += paragraph.shape.spaceAfter;
        }
    }
    return frame;
}

bool CDocumentLayout::HasPage(int page)
{
    if (page < 0)
        return false;
    UpdateThrough(page);
    return page < static_cast<int>(m_pages.size());
}

void CDocumentLayout::ReleaseShapedTextOfPage(int page)
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return;
    const size_t first = m_pages[static_cast<size_t>(page)].firstParagraph;
    for (size_t p = first; p < m_laidOut; ++p) {
        CPlacement& placement = m_placements[p];
        if (placement.slots.empty() || placement.slots.front().page > page)
            break;
        // A paragraph that goes on to the next page keeps its text for that page.
        if (placement.slots.back().page > page || !placement.lines || placement.lines->segments.empty())
            continue;
        placement.lines = LinesWithoutShapedText(*placement.lines);
    }
}
