#pragma once

// One model section as a section part: its first paragraph carries the page definition,
// the columns and the headers and footers; a paragraph that begins a page on which a running
// text changes carries a new header or footer control that shows the page's texts. A table's
// cell paragraphs go into the cells of one hp:tbl, in a paragraph of its own.

#include "docengine/DocumentModel.h"
#include "docengine/format/hwpx/HwpxWriteHeader.h"
#include "docengine/format/hwpx/HwpxWriteRuns.h"
#include "docengine/format/hwpx/HwpxWriter.h"

#include <cstdint>
#include <vector>

struct CHwpxSectionSpan {
    const CSection* section = nullptr;
    size_t firstParagraph = 0; // body paragraphs [firstParagraph, endParagraph)
    size_t endParagraph = 0;
    std::vector<const CHwpxShownPage*> pages; // the section's laid-out pages, in order
};

class CHwpxSectionWriter {
public:
    CHwpxSectionWriter(const CDocumentModel& model, CHwpxParaShapes& paraShapes, CHwpxBorderFills& borderFills,
                       CHwpxBinaryItems& binaryItems);
    std::vector<uint8_t> Write(const CHwpxSectionSpan& span);

private:
    pugi::xml_node WriteParagraph(pugi::xml_node parent, const CParagraph& paragraph, uint32_t id);
    // The whole paragraph: its element and its cells as runs.
    void WriteTextParagraph(pugi::xml_node parent, const CParagraph& paragraph, uint32_t id, CHwpxStory& story);
    // The table whose paragraphs are body paragraphs [first, end), in the run of its anchor.
    void WriteTable(pugi::xml_node run, const CTable& table, size_t first, size_t end, CHwpxStory& story);
    void WriteSectionDefinition(pugi::xml_node run, const CSection& section);
    void WriteArea(pugi::xml_node run, const CPageArea& area, const CPageGeometry& geometry);

    const CDocumentModel& m_model;
    CHwpxParaShapes& m_paraShapes;
    CHwpxBorderFills& m_borderFills;
    CHwpxRunWriter m_runs;
    uint32_t m_nextAreaId = 1;
    uint32_t m_nextTableId = 1;
};

// The sections of the model, each with the pages laid out for it.
std::vector<CHwpxSectionSpan> SectionSpans(const CDocumentModel& model, const std::vector<CHwpxShownPage>& pages);
