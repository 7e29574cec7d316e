#pragma once

// The section reader's inner parts, shared by the paragraph walk (Hwp5Section.cpp) and the
// control handlers (Hwp5Controls.cpp). Private to this folder.

#include "docengine/format/hwp5/Hwp5Cursor.h"
#include "docengine/format/hwp5/Hwp5Section.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// One story being filled: the body, or a header or footer.
struct CHwp5Story {
    CParagraphList& paragraphs;
    std::vector<uint32_t> openFields; // begun fields, innermost last; 0 for a field not kept
};

// The paragraph being read. Content that the model keeps as paragraphs of their own (table
// cells, text boxes) splits it: the cells before go out as one paragraph, the nested
// paragraphs follow, and the rest of the paragraph continues as another.
struct CHwp5ParagraphPart {
    CParagraph paragraph;
    bool pushedAny = false;     // some paragraph of this one is in the story already
    bool pendingBreak = false;  // a page break before that no pushed paragraph has taken yet
};

class CHwp5SectionReader {
public:
    CHwp5SectionReader(const CHwp5Records& records, CHwp5ReadContext& context);
    Result<void> Read();

private:
    // The paragraph walk.
    Result<void> ReadList(const std::vector<size_t>& paragraphs, CHwp5Story& story);
    Result<void> ReadParagraph(size_t index, CHwp5Story& story);
    // With `table`, list k holds the paragraphs of cell k of that table (an object id); an
    // empty cell gets an empty paragraph.
    Result<void> PlaceLists(const std::vector<std::vector<size_t>>& lists, CHwp5ParagraphPart& part, CHwp5Story& story,
                            uint32_t table = 0);
    void EndParagraph(CHwp5ParagraphPart& part, CHwp5Story& story);
    void CloseFields(CHwp5Story& story);
    // Paragraph lists: each list header child of `index` with the paragraphs that follow it,
    // or every such list anywhere below `index` (text boxes of grouped shapes).
    std::vector<std::vector<size_t>> ListsOf(size_t index) const;
    std::vector<std::vector<size_t>> ListsBelow(size_t index) const;
    std::vector<size_t> ChildrenWithTag(size_t index, uint16_t tag) const;
    uint16_t ModelCharShape(uint32_t hwpId);
    void AppendText(CHwp5ParagraphPart& part, std::string_view utf8, uint16_t charShape);

    // The controls.
    Result<void> ReadControl(size_t index, CHwp5ParagraphPart& part, uint16_t charShape, CHwp5Story& story);
    Result<void> ReadSectionDef(size_t index);
    Result<void> ReadPageStartAndBorder(size_t index);
    Result<void> ReadNewNumber(size_t index);
    Result<void> ReadPageHiding(size_t index, CHwp5ParagraphPart& part);
    Result<void> ReadColumnDef(size_t index);
    Result<void> ReadPageArea(size_t index, uint32_t id);
    Result<void> ReadPageNumberPosition(size_t index, uint16_t charShape);
    void PlacePageNumbers();
    Result<void> ReadField(size_t index, uint32_t id, CHwp5ParagraphPart& part, uint16_t charShape, CHwp5Story& story);
    Result<void> ReadBookmark(size_t index, CHwp5ParagraphPart& part, uint16_t charShape);
    Result<void> ReadShapeObject(size_t index, CHwp5ParagraphPart& part, uint16_t charShape, CHwp5Story& story);
    // A shape component record and its own records as a shape (Hwp5Shape.cpp); nothing for
    // a picture whose data cannot be read. An object of its own writes its id twice.
    enum class ShapeLevel : uint8_t { TopLevel, InGroup };
    Result<std::optional<CShape>> ReadShapeComponent(size_t component, ShapeLevel level, int depth);
    Result<void> ReadAutoNumber(size_t index, CHwp5ParagraphPart& part, uint16_t charShape);
    // Tables (Hwp5Table.cpp).
    struct CHwp5Table {
        CTable table;
        std::vector<std::vector<size_t>> cellLists;    // each cell's paragraphs, in cell order
        std::vector<std::vector<size_t>> captionLists;
    };
    Result<CHwp5Table> ReadTableGeometry(size_t index, Alignment hostAlignment) const;
    Result<void> ReadTable(size_t index, CHwp5ParagraphPart& part, CHwp5Story& story);
    Result<void> ReadEquation(size_t index, CHwp5ParagraphPart& part, uint16_t charShape);
    Result<void> ReadLeadingText(size_t index, std::string kind, CHwp5ParagraphPart& part, uint16_t charShape);
    // The name a control's data record gives (field and bookmark names).
    std::string ControlDataName(size_t index) const;
    uint32_t AddObject(CDocumentObject object);
    CHwp5Cursor CursorOf(size_t index) const;

    const CHwp5Records& m_records;
    CHwp5ReadContext& m_context;
    std::shared_ptr<CSection> m_section = std::make_shared<CSection>();
    bool m_hasPageDef = false;
    bool m_hasColumns = false;
    size_t m_sectionFirst = 0; // the body paragraph that the section starts with
    std::optional<CTableCellRef> m_cell; // the table cell whose paragraphs are being read
    std::vector<size_t> m_notes; // footnotes and endnotes, whose text follows the section's body
    // Page numbers placed in the header or footer; they join the section's areas at the end,
    // once every header and footer of the section is known.
    std::vector<std::pair<AreaKind, CParagraph>> m_pageNumbers;
};
