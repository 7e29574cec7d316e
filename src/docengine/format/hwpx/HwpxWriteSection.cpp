#include "docengine/format/hwpx/HwpxWriteSection.h"

#include "docengine/format/hwpx/HwpxAreaFields.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <algorithm>

namespace {

using FieldTexts = std::map<uint32_t, std::vector<CCell>>;

// A header or footer control to write at a body paragraph: the area with the texts its
// fields show from that page on.
struct CAreaControl {
    const CPageArea* area = nullptr;
    FieldTexts texts;
};

const char* ApplyPageType(AreaPages pages)
{
    return pages == AreaPages::Odd ? "ODD" : pages == AreaPages::Even ? "EVEN" : "BOTH";
}

// Where each header and footer control goes: every area in the section's first paragraph,
// showing the texts of the first page that shows it; then, at the first paragraph that
// begins a page, each area whose texts on that page differ from what was written last.
std::map<size_t, std::vector<CAreaControl>> PlaceAreaControls(const CHwpxSectionSpan& span)
{
    std::map<size_t, std::vector<CAreaControl>> controls;
    std::map<const CPageArea*, FieldTexts> written;
    for (const CPageArea& area : span.section->areas) {
        FieldTexts texts;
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
        if (!page->startingParagraph || *page->startingParagraph == span.firstParagraph)
            continue;
        for (const CPageArea& area : span.section->areas) {
            auto shown = page->areaFields.find(area.id);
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
    return paragraph.cells.empty() ? paragraph.endShape : paragraph.cells.front().charShape;
}

} // namespace

std::vector<CHwpxSectionSpan> SectionSpans(const CDocumentModel& model, const std::vector<CHwpxShownPage>& pages)
{
    std::vector<CHwpxSectionSpan> spans;
    for (size_t index = 0; index < model.paragraphs.size(); ++index) {
        const CParagraph& paragraph = model.paragraphs[index];
        if (paragraph.sectionStart || spans.empty()) {
            if (!spans.empty())
                spans.back().endParagraph = index;
            spans.push_back(CHwpxSectionSpan{&model.GetSectionOf(index), index, index, {}});
        }
    }
    if (!spans.empty())
        spans.back().endParagraph = model.paragraphs.size();
    for (const CHwpxShownPage& page : pages) {
        if (page.section < spans.size())
            spans[page.section].pages.push_back(&page);
    }
    return spans;
}

CHwpxSectionWriter::CHwpxSectionWriter(const CDocumentModel& model, CHwpxParaShapes& paraShapes,
                                       CHwpxBinaryItems& binaryItems)
    : m_model(model), m_paraShapes(paraShapes), m_runs(model, binaryItems)
{
}

std::vector<uint8_t> CHwpxSectionWriter::Write(const CHwpxSectionSpan& span)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("hs:sec");
    DeclareHwpxNamespaces(root);
    auto controls = PlaceAreaControls(span);
    CHwpxStory body;
    for (size_t index = span.firstParagraph; index < span.endParagraph; ++index) {
        const CParagraph& paragraph = m_model.paragraphs[index];
        // Controls that open the paragraph go into a first run of their own, as the word
        // processor writes them; the text follows in runs after it.
        pugi::xml_node paragraphNode = WriteParagraph(root, paragraph, static_cast<uint32_t>(index));
        pugi::xml_node run;
        if (index == span.firstParagraph || controls.count(index)) {
            run = CHwpxRunWriter::AppendRun(paragraphNode, FirstShape(paragraph));
            if (index == span.firstParagraph)
                WriteSectionDefinition(run, span.section->geometry);
            for (const CAreaControl& control : controls[index]) {
                CPageArea shown = *control.area;
                ReplaceAreaFieldTexts(shown, control.texts);
                WriteArea(run, shown, span.section->geometry);
            }
        }
        m_runs.WriteCells(paragraphNode, pugi::xml_node(), paragraph.cells, body);
        if (paragraph.cells.empty() ? !run : paragraph.cells.back().charShape != paragraph.endShape)
            CHwpxRunWriter::AppendRun(paragraphNode, paragraph.endShape);
    }
    return HwpxPartBytes(document);
}

pugi::xml_node CHwpxSectionWriter::WriteParagraph(pugi::xml_node parent, const CParagraph& paragraph, uint32_t id)
{
    pugi::xml_node node = parent.append_child("hp:p");
    node.append_attribute("id") = id;
    node.append_attribute("paraPrIDRef") = m_paraShapes.IdOf(paragraph.shape);
    node.append_attribute("styleIDRef") = "0";
    node.append_attribute("pageBreak") = paragraph.shape.pageBreakBefore ? "1" : "0";
    node.append_attribute("columnBreak") = "0";
    node.append_attribute("merged") = "0";
    return node;
}

void CHwpxSectionWriter::WriteSectionDefinition(pugi::xml_node run, const CPageGeometry& geometry)
{
    pugi::xml_node secPr = run.append_child("hp:secPr");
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
    for (const char* name : {"page", "pic", "tbl", "equation"})
        startNum.append_attribute(name) = "0";
    pugi::xml_node visibility = secPr.append_child("hp:visibility");
    for (const char* name : {"hideFirstHeader", "hideFirstFooter", "hideFirstMasterPage"})
        visibility.append_attribute(name) = "0";
    visibility.append_attribute("border") = "SHOW_ALL";
    visibility.append_attribute("fill") = "SHOW_ALL";
    for (const char* name : {"hideFirstPageNum", "hideFirstEmptyLine", "showLineNumber"})
        visibility.append_attribute(name) = "0";

    // The page size is written upright; a page wider than high is a turned one.
    bool landscape = geometry.width > geometry.height;
    pugi::xml_node page = secPr.append_child("hp:pagePr");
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
    for (const char* type : {"BOTH", "EVEN", "ODD"}) {
        pugi::xml_node border = secPr.append_child("hp:pageBorderFill");
        border.append_attribute("type") = type;
        border.append_attribute("borderFillIDRef") = "1";
        border.append_attribute("textBorder") = "PAPER";
        border.append_attribute("headerInside") = "0";
        border.append_attribute("footerInside") = "0";
        border.append_attribute("fillArea") = "PAPER";
        pugi::xml_node offset = border.append_child("hp:offset");
        for (const char* side : {"left", "right", "top", "bottom"})
            offset.append_attribute(side) = "1417";
    }

    pugi::xml_node columns = run.append_child("hp:ctrl").append_child("hp:colPr");
    columns.append_attribute("id") = "";
    columns.append_attribute("type") = "NEWSPAPER";
    columns.append_attribute("layout") = "LEFT";
    columns.append_attribute("colCount") = geometry.columnCount;
    columns.append_attribute("sameSz") = "1";
    columns.append_attribute("sameGap") = static_cast<long long>(PointsToHwpUnits(geometry.columnGap));
}

void CHwpxSectionWriter::WriteArea(pugi::xml_node run, const CPageArea& area, const CPageGeometry& geometry)
{
    bool header = area.kind == AreaKind::Header;
    pugi::xml_node control = run.append_child("hp:ctrl").append_child(header ? "hp:header" : "hp:footer");
    control.append_attribute("id") = m_nextAreaId++;
    control.append_attribute("applyPageType") = ApplyPageType(area.pages);
    pugi::xml_node list = control.append_child("hp:subList");
    list.append_attribute("id") = "";
    list.append_attribute("textDirection") = "HORIZONTAL";
    list.append_attribute("lineWrap") = "BREAK";
    list.append_attribute("vertAlign") = header ? "TOP" : "BOTTOM";
    list.append_attribute("linkListIDRef") = "0";
    list.append_attribute("linkListNextIDRef") = "0";
    list.append_attribute("textWidth") =
        static_cast<long long>(PointsToHwpUnits(geometry.width - geometry.marginLeft - geometry.marginRight));
    list.append_attribute("textHeight") =
        static_cast<long long>(PointsToHwpUnits(header ? geometry.headerHeight : geometry.footerHeight));
    list.append_attribute("hasTextRef") = "0";
    list.append_attribute("hasNumRef") = "0";
    CHwpxStory story;
    for (const CParagraph& paragraph : area.paragraphs) {
        pugi::xml_node node = WriteParagraph(list, paragraph, 0);
        m_runs.WriteCells(node, pugi::xml_node(), paragraph.cells, story);
        if (paragraph.cells.empty() || paragraph.cells.back().charShape != paragraph.endShape)
            CHwpxRunWriter::AppendRun(node, paragraph.endShape);
    }
}
