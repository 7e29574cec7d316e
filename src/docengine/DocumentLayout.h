#pragma once

// Pagination of a document's body into columns and pages, kept up to date incrementally:
// the document tells which paragraph an edit touched first, and only the paragraphs from
// there on are placed again, until one that no edit touched starts exactly where it started
// before: from there on the earlier placement still holds and is kept as it is, so a
// keystroke costs the same in a long document as in a short one. Lines come from the
// paragraph's cached lines, which are shaped again only when the paragraph's version or
// width changed.

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "docengine/TextShaper.h"

#include <vector>

struct CPageFrame;

class CDocumentLayout {
public:
    explicit CDocumentLayout(CDocument& document);

    int GetPageCount();
    CCaretStatus GetCaretStatus(CPosition caret);
    CPosition GetPageStartOfCaret();
    // The headers and footers shown on the page (0-based), header first.
    std::vector<const CPageArea*> GetAreasOfPage(int page);
    // The page on which the section of page `page` begins.
    int GetSectionFirstPage(int page);
    // The text of a header or footer field as page `page` shows it: the text written for
    // that page, or else the text that the area of the same kind showing on pages of the
    // other parity holds for the page; none when neither was written. A section that moved
    // to a page of the other parity (joined into a book, or pushed on by a longer section
    // before it) so keeps its running texts on its own pages.
    const std::vector<CCell>* FindAreaPageText(int page, const CPageArea& area, uint32_t fieldId);
    const CPageArea* FindArea(uint32_t areaId);
    Result<CPageFrame> BuildPageFrame(int page);
    // Page size in points without building the page's frame.
    std::optional<std::pair<double, double>> GetPageSize(int page);

    // The caret and the pointer on the laid-out body (LayoutCaret.cpp).
    std::optional<CPageBox> GetCaretBox(CPosition position);
    CPosition HitTest(int page, double x, double y);
    CPosition PositionOnNextLine(CPosition from, int lines, double x);
    CPosition LineStart(CPosition position);
    CPosition LineEnd(CPosition position);
    std::vector<CPageBox> GetSelectionBoxes(int page, CPosition from, CPosition to);

    // Where each line of a paragraph went.
    struct CLineSlot {
        int page = 0;
        int column = 0;
        double top = 0;
        int lineInColumn = 1;
    };
    // Everything that the placement of the next paragraph depends on besides the paragraph.
    struct CFlowState {
        int page = 0;
        int column = 0;
        double y = 0;
        int lineInColumn = 0;     // lines already in the current column
        int section = 0;          // ordinal of the section, from 0
        int sectionFirstPage = 0; // the page on which the section began
        std::shared_ptr<const CSection> definition; // the section's page definition

        bool operator==(const CFlowState&) const = default;
    };
    struct CPageInfo {
        std::shared_ptr<const CSection> section;
        size_t firstParagraph = 0;
        int sectionFirstPage = 0;
    };
    struct CPlacement {
        std::vector<CLineSlot> slots;
        CFlowState start;
        CFlowState end;
        int section = 0;
        uint64_t version = 0; // of the paragraph as it was placed
    };
    const CPlacement& GetPlacement(size_t paragraph);
    // How many times a paragraph has been placed since the layout was made: what the edits
    // so far cost the layout.
    size_t GetPlacingCount() const { return m_placingCount; }
    // Body geometry helpers.
    static double ColumnWidth(const CPageGeometry& geometry);
    static double ColumnLeft(const CPageGeometry& geometry, int column);
    static double BodyTop(const CPageGeometry& geometry);
    static double BodyBottom(const CPageGeometry& geometry);

private:
    void Update();
    // Lays out only as far as needed to finish page `page` (0-based): a picture of the first
    // page of a long document does not wait for the last one.
    void UpdateThrough(int page);
    // Takes the document's changes: where placing must start again, and the earlier
    // placements of the unchanged paragraphs at the end moved to those paragraphs' new
    // numbers. Returns the first paragraph to place.
    size_t TakeChanges();
    // Whether paragraph `paragraph`, reached with `state`, and all after it would be placed
    // exactly as they were before.
    bool EarlierFlowHolds(size_t paragraph, const CFlowState& state) const;
    std::vector<const CPageArea*> AreasOfPage(int page) const;
    // The area of the kind that the page shows when its number has the given parity.
    const CPageArea* AreaOfPage(int page, AreaKind kind, AreaPages parity) const;
    // FindAreaPageText on the pages laid out so far.
    const std::vector<CCell>* AreaPageText(int page, const CPageArea& area, uint32_t fieldId) const;
    enum class PageStart : uint8_t { FirstPage, SameSection, NewSection };
    void StartPage(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph,
                   PageStart start);
    void NextColumn(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph);
    const CParagraphLines& LinesFor(const CParagraph& paragraph, double width, int pageNumber);
    // A body line: paragraph and line number within the paragraph.
    struct CLineRef {
        size_t paragraph = 0;
        size_t line = 0;
    };
    CLineRef LineOf(CPosition position);
    double LineLeft(const CLineRef& ref);
    // The cells and shaped lines of a paragraph with their layouts, for measuring.
    std::shared_ptr<const CParagraphLines> ShapedLines(size_t paragraph);
    CPosition PositionInLine(const CLineRef& ref, double x);

    CDocument& m_document;
    std::vector<CPlacement> m_placements;
    size_t m_laidOut = 0; // paragraphs from the first whose placements are up to date
    std::vector<CPageInfo> m_pages;
    int m_sectionCount = 1;
    // What is left of the last complete layout beyond the part placed again since: the
    // pages from m_earlierPagesFrom on are still those it made, and the last
    // m_unchangedTail paragraphs have not changed since it placed them.
    size_t m_earlierPagesFrom = 0;
    size_t m_unchangedTail = 0;
    size_t m_placingCount = 0;
};
