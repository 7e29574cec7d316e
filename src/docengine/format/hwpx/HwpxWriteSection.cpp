/*
 * Writes one section part (hs:sec) from a span of the model's paragraphs. SectionSpans cuts the
 * paragraphs into spans at each section start and hands each span the shown pages of its section.
 * Write walks a span and emits plain paragraphs through WriteTextParagraph. The span's first
 * paragraph, any paragraph holding a page-hiding control or header/footer controls, and the first
 * paragraph of a table all get a leading run for those controls. In that leading run the first
 * paragraph also carries the section definition, and a table carries the table itself.
 * PlaceAreaControls decides where header and footer controls go so that each page shows its own
 * field texts. Paragraph shapes and border fills are registered in the shared header tables as
 * they are used, and the table and area id counters keep counting across spans written by the same
 * writer.
 */
#include "docengine/format/hwpx/HwpxWriteSection.h"

#include "docengine/format/hwpx/HwpxAreaFields.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

using FieldTexts = std::map<uint32_t, std::vector<CCell>>;

// A header or footer control to write at a body paragraph: the area with the texts its
// fields show from that page on.
struct CAreaControl {
    // Points into span.section->areas.
    const CPageArea* area = nullptr;
    // Keyed by field id as ReplaceAreaFieldTexts expects, and empty when no shown page gives texts
    // for the area.
    FieldTexts texts;
};

const char* ApplyPageType(AreaPages pages)
{
    // Any value other than Odd or Even is written as BOTH.
    return pages == AreaPages::Odd ? "ODD" : pages == AreaPages::Even ? "EVEN" : "BOTH";
}

// Where each header and footer control goes: every area in the section's first paragraph,
// showing the texts of the first page that shows it; then, at the first paragraph that
// begins a page, each area whose texts on that page differ from what was written last.
std::map<size_t, std::vector<CAreaControl>> PlaceAreaControls(const CHwpxSectionSpan& span)
{
    // Keyed by body paragraph index. Write looks paragraphs up here, and it can also move entries
    // to the paragraph after a table.
    std::map<size_t, std::vector<CAreaControl>> controls;
    // The texts last written for each area, so that a later page repeats an area only when its
    // texts change.
    std::map<const CPageArea*, FieldTexts> written;
    for (const CPageArea& area : span.section->areas) {
        FieldTexts texts;
        // The first page of the span that has an entry for the area supplies the initial texts. If
        // no page has one, the texts stay empty.
        for (const CHwpxShownPage* page : span.pages) {
            auto shown = page->areaFields.find(area.id);
            if (shown != page->areaFields.end()) {
                texts = shown->second;
                break;
            }
        }
        written[&area] = texts;
        controls[span.firstParagraph].push_back(CAreaControl{&area, std::move(texts)});
    }
    for (const CHwpxShownPage* page : span.pages) {
        // Pages without a starting paragraph are skipped. So are pages starting at the first
        // paragraph, whose controls were placed above.
        if (!page->startingParagraph || *page->startingParagraph == span.firstParagraph)
            continue;
        for (const CPageArea& area : span.section->areas) {
            auto shown = page->areaFields.find(area.id);
            // Example: a header whose fields show A on pages 1 and 2 and B on page 3. The first
            // paragraph gets A, page 2 adds nothing, and page 3's starting paragraph gets a
            // control showing B.
            if (shown == page->areaFields.end() || written[&area] == shown->second)
                continue;
            written[&area] = shown->second;
            controls[*page->startingParagraph].push_back(CAreaControl{&area, shown->second});
        }
    }
    return controls;
}

uint16_t FirstShape(const CParagraph& paragraph)
{
    // An empty paragraph falls back to its end shape, matching the lone run WriteTextParagraph
    // gives it.
    return paragraph.cells.empty() ? paragraph.endShape : paragraph.cells.front().charShape;
}

} // namespace

std::vector<CHwpxSectionSpan> SectionSpans(const CDocumentModel& model, const std::vector<CHwpxShownPage>& pages)
{
    std::vector<CHwpxSectionSpan> spans;
    // A span opens at every sectionStart paragraph, and also at paragraph 0 even without the flag.
    // Each new span closes the one before it.
    for (size_t index = 0; index < model.paragraphs.size(); ++index) {
        const CParagraph& paragraph = model.paragraphs[index];
        if (paragraph.sectionStart || spans.empty()) {
            if (!spans.empty())
                spans.back().endParagraph = index;
            // endParagraph starts equal to the start and is set when the next span opens or the
            // loop ends.
            spans.push_back(CHwpxSectionSpan{&model.GetSectionOf(index), index, index, {}});
        }
    }
    // An empty model yields no spans, and every page is then ignored below.
    if (!spans.empty())
        spans.back().endParagraph = model.paragraphs.size();
    for (const CHwpxShownPage& page : pages) {
        // Span positions are taken as section numbers. A page whose section number has no span is
        // dropped, and the stored pointers require `pages` to outlive the spans.
        if (page.section < spans.size())
            spans[page.section].pages.push_back(&page);
    }
    return spans;
}

CHwpxSectionWriter::CHwpxSectionWriter(const CDocumentModel& model, CHwpxParaShapes& paraShapes,
                                       CHwpxBorderFills& borderFills, CHwpxBinaryItems& binaryItems)
    : m_model(model), m_paraShapes(paraShapes), m_borderFills(borderFills), m_runs(model, binaryItems)
{
}

std::vector<uint8_t> CHwpxSectionWriter::Write(const CHwpxSectionSpan& span)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("hs:sec");
    DeclareHwpxNamespaces(root);
    // Computed once per span. The operator[] lookups below may insert empty entries, which are
    // harmless.
    auto controls = PlaceAreaControls(span);
    // One story serves the whole body, table cells included, so a field begun in one paragraph can
    // end in a later one.
    CHwpxStory body;
    for (size_t index = span.firstParagraph; index < span.endParagraph;) {
        const CParagraph& paragraph = m_model.paragraphs[index];
        const CTable* table = nullptr;
        size_t end = index + 1;
        // Consecutive paragraphs of the same table form one group, bounded by the span's end.
        // Table cells never cross sections.
        if (paragraph.tableCell) {
            // If the object is missing or not a table, get_if yields null. The paragraph is then
            // written as text, and the rest of the group follows one at a time.
            table = std::get_if<CTable>(m_model.FindObject(paragraph.tableCell->table));
            while (end < span.endParagraph && m_model.paragraphs[end].tableCell &&
                   m_model.paragraphs[end].tableCell->table == paragraph.tableCell->table)
                ++end;
        }
        // A paragraph needs the control run only if it starts the span, starts a table, receives
        // area controls or carries a page-hiding control.
        if (!table && index != span.firstParagraph && !controls.count(index) && !paragraph.pageHiding) {
            WriteTextParagraph(root, paragraph, static_cast<uint32_t>(index), body);
            ++index;
            continue;
        }
        // Controls that open the paragraph go into a first run of their own, as the word
        // processor writes them; the text follows in runs after it. Controls meant for a
        // page that begins inside a table wait for the paragraph after it.
        pugi::xml_node paragraphNode = WriteParagraph(root, paragraph, static_cast<uint32_t>(index));
        // This leading run holds only controls. WriteCells always opens its own runs after it, so
        // no text lands here.
        pugi::xml_node run = CHwpxRunWriter::AppendRun(paragraphNode, FirstShape(paragraph));
        if (index == span.firstParagraph)
            WriteSectionDefinition(run, *span.section);
        if (const auto& hiding = paragraph.pageHiding) {
            pugi::xml_node node = run.append_child("hp:ctrl").append_child("hp:pageHiding");
            node.append_attribute("hideHeader") = hiding->header ? "1" : "0";
            node.append_attribute("hideFooter") = hiding->footer ? "1" : "0";
            node.append_attribute("hideMasterPage") = "0";
            node.append_attribute("hideBorder") = hiding->border ? "1" : "0";
            // The fill is hidden by the same flag as the border.
            node.append_attribute("hideFill") = hiding->border ? "1" : "0";
            node.append_attribute("hidePageNum") = hiding->pageNumber ? "1" : "0";
        }
        for (const CAreaControl& control : controls[index]) {
            // A copy, so that replacing field texts leaves the model's area untouched.
            CPageArea shown = *control.area;
            ReplaceAreaFieldTexts(shown, control.texts);
            WriteArea(run, shown, span.section->geometry);
        }
        if (table) {
            // Example: table paragraphs 10 to 12 with a page starting at 11. Its controls move to
            // paragraph 13, which then takes the control path. If the table ends the span, they
            // are dropped.
            for (size_t inside = index + 1; inside < end; ++inside) {
                auto moved = controls.find(inside);
                if (moved != controls.end() && end < span.endParagraph) {
                    auto& later = controls[end];
                    later.insert(later.end(), moved->second.begin(), moved->second.end());
                }
            }
            // The table sits in the control run, and the loop then resumes after the table's last
            // paragraph.
            WriteTable(run, *table, index, end, body);
            index = end;
            continue;
        }
        m_runs.WriteCells(paragraphNode, paragraph.cells, body);
        // A closing run in the end shape is added when the last cell's shape differs. An empty
        // paragraph needs none here, because its control run already uses the end shape.
        if (!paragraph.cells.empty() && paragraph.cells.back().charShape != paragraph.endShape)
            CHwpxRunWriter::AppendRun(paragraphNode, paragraph.endShape);
        ++index;
    }
    return HwpxPartBytes(document);
}

pugi::xml_node CHwpxSectionWriter::WriteParagraph(pugi::xml_node parent, const CParagraph& paragraph, uint32_t id)
{
    pugi::xml_node node = parent.append_child("hp:p");
    node.append_attribute("id") = id;
    // IdOf registers the shape in the header table when it is first seen, so the header must be
    // written after all sections.
    node.append_attribute("paraPrIDRef") = m_paraShapes.IdOf(paragraph.shape);
    node.append_attribute("styleIDRef") = "0";
    // Breaks before the paragraph are written on the paragraph itself, not in the paragraph shape.
    node.append_attribute("pageBreak") = paragraph.shape.pageBreakBefore ? "1" : "0";
    node.append_attribute("columnBreak") = paragraph.shape.columnBreakBefore ? "1" : "0";
    node.append_attribute("merged") = "0";
    return node;
}

void CHwpxSectionWriter::WriteTextParagraph(pugi::xml_node parent, const CParagraph& paragraph, uint32_t id,
                                            CHwpxStory& story)
{
    pugi::xml_node node = WriteParagraph(parent, paragraph, id);
    m_runs.WriteCells(node, paragraph.cells, story);
    // Every hp:p gets at least one run. An empty paragraph gets a single run in its end shape.
    if (paragraph.cells.empty() || paragraph.cells.back().charShape != paragraph.endShape)
        CHwpxRunWriter::AppendRun(node, paragraph.endShape);
}

namespace {

void WriteBoxMargins(pugi::xml_node parent, const char* name, const CBoxMargins& margins)
{
    pugi::xml_node node = parent.append_child(name);
    // Margins are given in points and converted to the package's units one side at a time.
    node.append_attribute("left") = static_cast<long long>(PointsToHwpUnits(margins.left));
    node.append_attribute("right") = static_cast<long long>(PointsToHwpUnits(margins.right));
    node.append_attribute("top") = static_cast<long long>(PointsToHwpUnits(margins.top));
    node.append_attribute("bottom") = static_cast<long long>(PointsToHwpUnits(margins.bottom));
}

const char* VerticalAlignName(CellVerticalAlign align)
{
    // Any value other than Top or Bottom is written as CENTER.
    return align == CellVerticalAlign::Top ? "TOP" : align == CellVerticalAlign::Bottom ? "BOTTOM" : "CENTER";
}

const char* TableAlignName(TableAlign align)
{
    // Any value other than Center or Right is written as LEFT.
    return align == TableAlign::Center ? "CENTER" : align == TableAlign::Right ? "RIGHT" : "LEFT";
}

} // namespace

// The table stands where its paragraph is, aligned and offset in the column as the model
// says, with its cells' paragraphs in their cells.
void CHwpxSectionWriter::WriteTable(pugi::xml_node run, const CTable& table, size_t first, size_t end, CHwpxStory& story)
{
    // Paragraph indices grouped by cell index. A paragraph naming a cell beyond the table's cells
    // is dropped.
    std::vector<std::vector<size_t>> cellParagraphs(table.cells.size());
    for (size_t index = first; index < end; ++index) {
        uint32_t cell = m_model.paragraphs[index].tableCell->cell;
        if (cell < cellParagraphs.size())
            cellParagraphs[cell].push_back(index);
    }
    // Width sums the cells of row 0, and height sums the cells of column 0. For example, row 0
    // cells 100 and 150 wide give 250 points. A spanned cell counts once with its own size.
    double width = 0;
    double height = 0;
    for (const CTableCell& cell : table.cells) {
        if (cell.row == 0)
            width += cell.width;
        if (cell.column == 0)
            height += cell.height;
    }
    pugi::xml_node tbl = run.append_child("hp:tbl");
    // Table ids count on across every section the same writer writes.
    tbl.append_attribute("id") = m_nextTableId++;
    tbl.append_attribute("zOrder") = "0";
    tbl.append_attribute("numberingType") = "TABLE";
    tbl.append_attribute("textWrap") = table.wrap == TableWrap::OverText ? "IN_FRONT_OF_TEXT" : "TOP_AND_BOTTOM";
    tbl.append_attribute("textFlow") = "BOTH_SIDES";
    tbl.append_attribute("lock") = "0";
    tbl.append_attribute("dropcapstyle") = "None";
    tbl.append_attribute("pageBreak") = "CELL";
    tbl.append_attribute("repeatHeader") = table.headerRows > 0 ? "1" : "0";
    tbl.append_attribute("rowCnt") = table.rowCount;
    tbl.append_attribute("colCnt") = table.columnCount;
    tbl.append_attribute("cellSpacing") = "0";
    // Id 1 is the header's border fill without lines, so the table itself draws no border.
    tbl.append_attribute("borderFillIDRef") = "1";
    tbl.append_attribute("noAdjust") = "0";
    pugi::xml_node size = tbl.append_child("hp:sz");
    size.append_attribute("width") = static_cast<long long>(PointsToHwpUnits(width));
    size.append_attribute("widthRelTo") = "ABSOLUTE";
    size.append_attribute("height") = static_cast<long long>(PointsToHwpUnits(height));
    size.append_attribute("heightRelTo") = "ABSOLUTE";
    size.append_attribute("protect") = "0";
    pugi::xml_node position = tbl.append_child("hp:pos");
    position.append_attribute("treatAsChar") = "0";
    position.append_attribute("affectLSpacing") = "0";
    position.append_attribute("flowWithText") = "1";
    position.append_attribute("allowOverlap") = "0";
    position.append_attribute("holdAnchorAndSO") = "0";
    position.append_attribute("vertRelTo") = "PARA";
    position.append_attribute("horzRelTo") = "COLUMN";
    position.append_attribute("vertAlign") = "TOP";
    position.append_attribute("horzAlign") = TableAlignName(table.align);
    position.append_attribute("vertOffset") = static_cast<long long>(PointsToHwpUnits(table.verticalOffset));
    position.append_attribute("horzOffset") = static_cast<long long>(PointsToHwpUnits(table.offset));
    WriteBoxMargins(tbl, "hp:outMargin", table.outerMargins);
    // The table's inner margin copies the first cell's margins, or zero margins for a table
    // without cells.
    WriteBoxMargins(tbl, "hp:inMargin", table.cells.empty() ? CBoxMargins{} : table.cells.front().margins);

    pugi::xml_node row;
    int rowNumber = -1;
    for (size_t k = 0; k < table.cells.size(); ++k) {
        const CTableCell& cell = table.cells[k];
        // A new hp:tr starts whenever the row changes, so each row's cells must be consecutive in
        // table.cells. Otherwise that row is split over more than one hp:tr.
        if (!row || cell.row != rowNumber) {
            row = tbl.append_child("hp:tr");
            rowNumber = cell.row;
        }
        pugi::xml_node tc = row.append_child("hp:tc");
        tc.append_attribute("name") = "";
        // Rows numbered below headerRows are marked as header rows, which repeatHeader above
        // relies on.
        tc.append_attribute("header") = cell.row < table.headerRows ? "1" : "0";
        tc.append_attribute("hasMargin") = "1";
        tc.append_attribute("protect") = "0";
        tc.append_attribute("editable") = "0";
        tc.append_attribute("dirty") = "0";
        // Cells with equal borders and fill share one border fill id in the header.
        tc.append_attribute("borderFillIDRef") = m_borderFills.IdOf(cell);
        pugi::xml_node list = tc.append_child("hp:subList");
        list.append_attribute("id") = "";
        list.append_attribute("textDirection") = "HORIZONTAL";
        list.append_attribute("lineWrap") = "BREAK";
        list.append_attribute("vertAlign") = VerticalAlignName(cell.verticalAlign);
        list.append_attribute("linkListIDRef") = "0";
        list.append_attribute("linkListNextIDRef") = "0";
        // Text width is the cell width less its left and right margins. A 100 point cell with 5
        // point margins gives 90 points, converted.
        list.append_attribute("textWidth") = static_cast<long long>(PointsToHwpUnits(cell.width - cell.margins.left - cell.margins.right));
        list.append_attribute("textHeight") = "0";
        list.append_attribute("hasTextRef") = "0";
        list.append_attribute("hasNumRef") = "0";
        for (size_t index : cellParagraphs[k])
            WriteTextParagraph(list, m_model.paragraphs[index], 0, story);
        if (cellParagraphs[k].empty())
            WriteTextParagraph(list, CParagraph{}, 0, story);
        pugi::xml_node address = tc.append_child("hp:cellAddr");
        address.append_attribute("colAddr") = cell.column;
        address.append_attribute("rowAddr") = cell.row;
        pugi::xml_node span = tc.append_child("hp:cellSpan");
        span.append_attribute("colSpan") = cell.columnSpan;
        span.append_attribute("rowSpan") = cell.rowSpan;
        pugi::xml_node cellSize = tc.append_child("hp:cellSz");
        cellSize.append_attribute("width") = static_cast<long long>(PointsToHwpUnits(cell.width));
        cellSize.append_attribute("height") = static_cast<long long>(PointsToHwpUnits(cell.height));
        WriteBoxMargins(tc, "hp:cellMargin", cell.margins);
    }
}

void CHwpxSectionWriter::WriteSectionDefinition(pugi::xml_node run, const CSection& section)
{
    const CPageGeometry& geometry = section.geometry;
    pugi::xml_node secPr = run.append_child("hp:secPr");
    // Fixed values. The section's own numbers follow in the child elements.
    const std::pair<const char*, const char*> attributes[] = {
        {"id", ""},           {"textDirection", "HORIZONTAL"}, {"spaceColumns", "1134"},
        {"tabStop", "8000"},  {"tabStopVal", "4000"},          {"tabStopUnit", "HWPUNIT"},
        {"outlineShapeIDRef", "0"}, {"memoShapeIDRef", "0"},   {"textVerticalWidthHead", "0"},
        {"masterPageCnt", "0"},
    };
    for (const auto& [name, value] : attributes)
        secPr.append_attribute(name) = value;
    pugi::xml_node grid = secPr.append_child("hp:grid");
    for (const char* name : {"lineGrid", "charGrid", "wonggojiFormat"})
        grid.append_attribute(name) = "0";
    pugi::xml_node startNum = secPr.append_child("hp:startNum");
    startNum.append_attribute("pageStartsOn") = "BOTH";
    // The first page number comes from the model's section.
    startNum.append_attribute("page") = section.firstPageNumber;
    for (const char* name : {"pic", "tbl", "equation"})
        startNum.append_attribute(name) = "0";
    const CFirstPageHiding& hiding = section.firstPageHiding;
    pugi::xml_node visibility = secPr.append_child("hp:visibility");
    visibility.append_attribute("hideFirstHeader") = hiding.header ? "1" : "0";
    visibility.append_attribute("hideFirstFooter") = hiding.footer ? "1" : "0";
    visibility.append_attribute("hideFirstMasterPage") = "0";
    visibility.append_attribute("border") = hiding.border ? "HIDE_FIRST" : "SHOW_ALL";
    visibility.append_attribute("fill") = hiding.border ? "HIDE_FIRST" : "SHOW_ALL";
    visibility.append_attribute("hideFirstPageNum") = hiding.pageNumber ? "1" : "0";
    for (const char* name : {"hideFirstEmptyLine", "showLineNumber"})
        visibility.append_attribute(name) = "0";

    // The page size is written upright; a page wider than high is a turned one.
    bool landscape = geometry.width > geometry.height;
    pugi::xml_node page = secPr.append_child("hp:pagePr");
    // Example: a 842 by 595 point page is landscape, so it is written as 595 wide and 842 high
    // with "NARROWLY".
    page.append_attribute("landscape") = landscape ? "NARROWLY" : "WIDELY";
    page.append_attribute("width") = static_cast<long long>(PointsToHwpUnits(landscape ? geometry.height : geometry.width));
    page.append_attribute("height") = static_cast<long long>(PointsToHwpUnits(landscape ? geometry.width : geometry.height));
    page.append_attribute("gutterType") = "LEFT_ONLY";
    pugi::xml_node margin = page.append_child("hp:margin");
    const std::pair<const char*, double> margins[] = {
        {"header", geometry.headerHeight}, {"footer", geometry.footerHeight}, {"gutter", 0},
        {"left", geometry.marginLeft},     {"right", geometry.marginRight},   {"top", geometry.marginTop},
        {"bottom", geometry.marginBottom},
    };
    for (const auto& [name, points] : margins)
        margin.append_attribute(name) = static_cast<long long>(PointsToHwpUnits(points));
    // The page border applies to every page; the odd and even page entries draw none.
    CPageBorder plain;
    plain.base = PageBorderBase::Body;
    // Fixed offsets, in points, for the entries that draw no border.
    plain.offsets = {14.17, 14.17, 14.17, 14.17};
    // The entries are written in the order BOTH, EVEN, ODD. Without a page border all three use
    // the plain id, and the BOTH entry's IdOf registers the border's set in the header.
    for (const char* type : {"BOTH", "EVEN", "ODD"}) {
        const bool both = std::string_view(type) == "BOTH";
        const CPageBorder& written = both && section.pageBorder ? *section.pageBorder : plain;
        pugi::xml_node border = secPr.append_child("hp:pageBorderFill");
        border.append_attribute("type") = type;
        border.append_attribute("borderFillIDRef") =
            both && section.pageBorder ? m_borderFills.IdOf(*section.pageBorder) : CHwpxBorderFills::kPlainId;
        // A border based on the body is measured from the paper, and any other base from the
        // content.
        border.append_attribute("textBorder") = written.base == PageBorderBase::Body ? "PAPER" : "CONTENT";
        border.append_attribute("headerInside") = "0";
        border.append_attribute("footerInside") = "0";
        border.append_attribute("fillArea") = "PAPER";
        pugi::xml_node offset = border.append_child("hp:offset");
        const std::pair<const char*, double> offsets[] = {{"left", written.offsets.left},
                                                          {"right", written.offsets.right},
                                                          {"top", written.offsets.top},
                                                          {"bottom", written.offsets.bottom}};
        for (const auto& [side, points] : offsets)
            offset.append_attribute(side) = static_cast<long long>(PointsToHwpUnits(points));
    }

    pugi::xml_node columns = run.append_child("hp:ctrl").append_child("hp:colPr");
    columns.append_attribute("id") = "";
    columns.append_attribute("type") = "NEWSPAPER";
    columns.append_attribute("layout") = "LEFT";
    columns.append_attribute("colCount") = geometry.columnCount;
    // Sizes are marked equal only when the geometry gives no per-column shares.
    columns.append_attribute("sameSz") = geometry.columnShares.empty() ? "1" : "0";
    columns.append_attribute("sameGap") = static_cast<long long>(PointsToHwpUnits(geometry.columnGap));
    for (const auto& share : geometry.columnShares) {
        pugi::xml_node size = columns.append_child("hp:colSz");
        // Share widths and gaps are rounded as they stand, with no PointsToHwpUnits conversion,
        // unlike the single gap above.
        size.append_attribute("width") = static_cast<long long>(std::llround(share.width));
        size.append_attribute("gap") = static_cast<long long>(std::llround(share.gap));
    }
    // A column line is written only when its style is not None.
    if (geometry.columnLine.style != BorderStyle::None)
        WriteHwpxBorderSide(columns, "hp:colLine", geometry.columnLine);
}

void CHwpxSectionWriter::WriteArea(pugi::xml_node run, const CPageArea& area, const CPageGeometry& geometry)
{
    bool header = area.kind == AreaKind::Header;
    pugi::xml_node control = run.append_child("hp:ctrl").append_child(header ? "hp:header" : "hp:footer");
    // Header and footer ids count on across all areas and sections this writer writes.
    control.append_attribute("id") = m_nextAreaId++;
    control.append_attribute("applyPageType") = ApplyPageType(area.pages);
    pugi::xml_node list = control.append_child("hp:subList");
    list.append_attribute("id") = "";
    list.append_attribute("textDirection") = "HORIZONTAL";
    list.append_attribute("lineWrap") = "BREAK";
    list.append_attribute("vertAlign") = header ? "TOP" : "BOTTOM";
    list.append_attribute("linkListIDRef") = "0";
    list.append_attribute("linkListNextIDRef") = "0";
    // Text width is the page width less its left and right margins, and text height is the header
    // or footer height.
    list.append_attribute("textWidth") =
        static_cast<long long>(PointsToHwpUnits(geometry.width - geometry.marginLeft - geometry.marginRight));
    list.append_attribute("textHeight") =
        static_cast<long long>(PointsToHwpUnits(header ? geometry.headerHeight : geometry.footerHeight));
    list.append_attribute("hasTextRef") = "0";
    list.append_attribute("hasNumRef") = "0";
    // A fresh story per area, so fields inside a header or footer pair only with each other.
    CHwpxStory story;
    for (const CParagraph& paragraph : area.paragraphs)
        WriteTextParagraph(list, paragraph, 0, story);
}
