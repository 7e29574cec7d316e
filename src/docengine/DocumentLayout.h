#pragma once

// Pagination of a document's body into columns and pages, kept up to date incrementally:
// the editing side tells which paragraph an edit touched first, and only the paragraphs
// from there on are placed again, until one that no edit touched starts exactly where it
// started before: from there on the earlier placement still holds and is kept as it is, so
// a keystroke costs the same in a long document as in a short one. Each paragraph's lines
// are kept with its placement, by the paragraph's change stamp, and shaped again only when
// the stamp or the width changed.

#include "docengine/DocumentModel.h"
#include "docengine/IndirectVector.h"
#include "docengine/LineSlots.h"
#include "docengine/PageFrame.h"
#include "docengine/TextShaper.h"
#include "platform/Result.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct CPageFrame;

// Where the caret is on the laid-out pages. Every number counts from 1 except position,
// which is the caret's cell offset in its paragraph.
struct CCaretStatus {
    int sectionCount = 1;
    int section = 1;
    int page = 1;
    int column = 1;
    int line = 1; // line within the column
    int position = 0;
};

// A box on a page (from 0), in points from the page's top left corner: the caret (width 0)
// or a line's part of a selection.
struct CPageBox {
    int page = 0;
    double x = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// What changed in the body since the layout last looked: the first paragraph an edit
// touched, and how many paragraphs at the end of the body no edit touched. The editing side
// marks, the layout takes (and so forgets) them.
class CLayoutChanges {
public:
    // Paragraph `paragraph` of a body of `paragraphCount` paragraphs changed.
    void Mark(size_t paragraph, size_t paragraphCount)
    {
        m_from = std::min(m_from, paragraph);
        const size_t after = paragraph < paragraphCount ? paragraphCount - paragraph - 1 : 0;
        m_unchangedTail = std::min(m_unchangedTail, after);
    }
    // Paragraphs [first, first + count) were put back by undo or redo: what follows them
    // is as it was.
    void MarkReplaced(size_t first, size_t count, size_t paragraphCount)
    {
        m_from = std::min(m_from, first);
        m_unchangedTail = std::min(m_unchangedTail, paragraphCount - first - count);
    }
    // Something that every paragraph depends on changed (a section's page definition).
    void MarkWholeFlow(size_t paragraph)
    {
        m_from = std::min(m_from, paragraph);
        m_unchangedTail = 0;
    }
    // Everything is new, as for a layout that starts.
    void MarkAll()
    {
        m_from = 0;
        m_unchangedTail = 0;
    }
    struct Taken {
        size_t from = 0;
        size_t unchangedTail = 0;
    };
    Taken Take()
    {
        Taken taken{m_from, m_unchangedTail};
        m_from = SIZE_MAX;
        m_unchangedTail = SIZE_MAX;
        return taken;
    }

private:
    size_t m_from = 0;
    size_t m_unchangedTail = 0;
};

class CDocumentLayout {
public:
    // The layout reads the model and takes the changes that the editing side marks; both
    // must outlive it, or be handed over again with Attach when they move.
    CDocumentLayout(const CDocumentModel& model, CLayoutChanges& changes);
    void Attach(const CDocumentModel& model, CLayoutChanges& changes);

    int GetPageCount();
    CCaretStatus GetCaretStatus(CPosition caret);
    // The first position on the page that `caret` is on.
    CPosition GetPageStartOfCaret(CPosition caret);
    // The headers and footers shown on the page (0-based), header first.
    std::vector<const CPageArea*> GetAreasOfPage(int page);
    // The page on which the section of page `page` begins.
    int GetSectionFirstPage(int page);
    // The number that page `page` (0-based) shows: counted on from the page before, or from
    // the first page number its section sets.
    int GetPageNumber(int page);
    // The text of a header or footer field as page `page` shows it: the text written for
    // that page, or else the text that the area of the same kind showing on pages of the
    // other parity holds for the page; none when neither was written. A section that moved
    // to a page of the other parity (joined into a book, or pushed on by a longer section
    // before it) so keeps its running texts on its own pages.
    const std::vector<CCell>* FindAreaPageText(int page, const CPageArea& area, uint32_t fieldId);
    const CPageArea* FindArea(uint32_t areaId);
    Result<CPageFrame> BuildPageFrame(int page);
    // Whether page `page` (0-based) exists, laying out only as far as it takes to know.
    bool HasPage(int page);
    // Lets go of the shaped text of the paragraphs that end on page `page`. Drawing a long
    // document page after page (the PDF export) so holds only the pages at hand instead of
    // every paragraph's Pango layouts; a page drawn again is shaped anew.
    void ReleaseShapedTextOfPage(int page);
    // Page size in points without building the page's frame.
    std::optional<std::pair<double, double>> GetPageSize(int page);

    // What the view shows while the author types. An edit near the start of a long flow
    // moves every later line, and laying all of them out again would make a keystroke cost
    // what the document's length costs: the view lays out only the pages it shows and the
    // caret's paragraph, counts the pages beyond them as the earlier layout left them, and
    // lays out the rest with SettleSome while the author pauses. Every other question
    // (the page count, a page's number, saving, printing) waits for the whole layout, as
    // before.
    // The page count as far as known: exact once the layout is settled.
    int GetProvisionalPageCount();
    // A page's size in points as far as known (see GetProvisionalPageCount).
    std::optional<std::pair<double, double>> GetProvisionalPageSize(int page);
    // Lays out about `pages` more pages of what the edits left for later; true once the
    // whole document is laid out.
    bool SettleSome(int pages);
    // The page (from 0) that the caret is on, laying out only as far as the caret.
    int GetCaretPage(CPosition caret);

    // The caret and the pointer on the laid-out body (LayoutCaret.cpp).
    std::optional<CPageBox> GetCaretBox(CPosition position);
    CPosition HitTest(int page, double x, double y);
    CPosition PositionOnNextLine(CPosition from, int lines, double x);
    CPosition LineStart(CPosition position);
    CPosition LineEnd(CPosition position);
    std::vector<CPageBox> GetSelectionBoxes(int page, CPosition from, CPosition to);

    // Where each line of a paragraph went (LineSlots.h).
    using CLineSlot = ::CLineSlot;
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
        int number = 1; // the page number it shows
    };
    // What placing a paragraph again needs of its shaped lines, kept with its placement so
    // that placing it again, when nothing but its position changed, reads neither its cells
    // nor its lines. LinesFor keeps it in step with the placement's lines.
    struct CLinesDigest {
        uint64_t version = 0; // of the lines and of the paragraph they were shaped from
        double width = 0;
        int pageNumber = 0;
        bool numbered = false;        // the lines show a number or a bullet
        bool pageNumberCells = false; // the paragraph shows the page number
        bool evenLines = false;       // every line is lineHeight high
        // No break before the paragraph and no keep rule: its placement depends on nothing
        // but where it starts.
        bool plain = false;
        size_t lineCount = 0;
        double lineHeight = 0;
        double spaceBefore = 0; // of the paragraph's shape
        double spaceAfter = 0;
    };
    struct CPlacement {
        CLineSlots slots;
        CLinesDigest digest;
        CFlowState start;
        CFlowState end;
        int section = 0;
        uint64_t version = 0; // of the paragraph as it was placed
        double width = 0;     // that its lines were shaped at
        // The lines it was placed with, shaped with their layouts, for drawing and measuring.
        std::shared_ptr<const CParagraphLines> lines;
        // On the first paragraph of a table: where its cells went (TableLayout.h).
        std::shared_ptr<const struct CTablePlacement> table;
    };
    const CPlacement& GetPlacement(size_t paragraph);
    // How many times a paragraph has been placed since the layout was made: what the edits
    // so far cost the layout.
    size_t GetPlacingCount() const { return m_placingCount; }
    // Body geometry helpers.
    static double ColumnWidth(const CPageGeometry& geometry);
    // The width of one column: its share of the body for columns of their own widths.
    static double ColumnWidth(const CPageGeometry& geometry, int column);
    static double ColumnLeft(const CPageGeometry& geometry, int column);
    // The gap between column `column` and the one before it.
    static double ColumnGapBefore(const CPageGeometry& geometry, int column);
    static double BodyTop(const CPageGeometry& geometry);
    static double BodyBottom(const CPageGeometry& geometry);

private:
    void Update();
    // Lays out only as far as needed to finish page `page` (0-based): a picture of the first
    // page of a long document does not wait for the last one.
    void UpdateThrough(int page);
    // Lays out only as far as needed to place paragraph `paragraph`, a few pages at a time.
    void UpdateThroughParagraph(size_t paragraph);
    // The page `pages` pages after the one on which the last paragraph laid out ends.
    int PageBeyondLaidOut(int pages) const;
    // Where the caret's line went, as far as the caret's paragraph is placed.
    std::optional<CLineSlot> CaretSlot(CPosition caret) const;
    // Takes the document's changes: where placing must start again, and the earlier
    // placements of the unchanged paragraphs at the end moved to those paragraphs' new
    // numbers. Returns the first paragraph to place.
    size_t TakeChanges();
    // Whether paragraph `paragraph`, reached with `state`, and all after it would be placed
    // exactly as they were before.
    bool EarlierFlowHolds(size_t paragraph, const CFlowState& state) const;
    std::vector<const CPageArea*> AreasOfPage(int page) const;
    int PageNumberOf(int page) const;
    // The area of the kind that the page shows when its number has the given parity.
    const CPageArea* AreaOfPage(int page, AreaKind kind, AreaPages parity) const;
    // FindAreaPageText on the pages laid out so far.
    const std::vector<CCell>* AreaPageText(int page, const CPageArea& area, uint32_t fieldId) const;
    enum class PageStart : uint8_t { FirstPage, SameSection, NewSection };
    void StartPage(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph,
                   PageStart start);
    void NextColumn(CFlowState& state, const std::shared_ptr<const CSection>& section, size_t paragraph);
    // The paragraph after the table that paragraph `first` begins (or `first` + 1 for a
    // paragraph outside a table).
    size_t TableEnd(size_t first) const;
    // Whether paragraphs `a` and `b` stand in the same table.
    bool InSameTable(size_t a, size_t b) const;
    // Places the table that begins at paragraph `first` as one unit, row by row, from
    // `state` on; returns the paragraph after it (TableLayout.cpp).
    size_t PlaceTable(size_t first, CFlowState& state);
    // Whether paragraph `paragraph` is the first of a table that the layout can place.
    bool IsTableStart(size_t paragraph) const;
    // Places paragraph `i`, or the table it begins, from `state` on, after the page or column
    // break it starts with; returns the paragraph after it.
    size_t PlaceNext(size_t i, CFlowState& state);
    // Places a paragraph outside tables line by line from `state` on.
    void PlaceParagraph(size_t paragraph, CFlowState& state);
    // Places the paragraphs from `first` on, one after the other, for as long as nothing but
    // where each starts changed since it was last placed, no break comes before it, no keep
    // rule holds, it stands outside tables and its lines all have one height and were set at
    // the width of the column the flow is in; stops after a paragraph that reaches beyond
    // page `lastPage`. Returns the paragraph after the last one placed. The general path
    // does the same with more asked, one paragraph at a time.
    size_t PlaceAlong(size_t first, CFlowState& state, int lastPage);
    // Places a paragraph whose lines are those of its digest, all of one height, when they
    // all fit in the column that `state` is in and no keep rule holds; false, with nothing
    // changed, otherwise.
    bool PlaceInColumn(const CParagraph& paragraph, CPlacement& placement, CFlowState& state);
    // The box of the column that `state` is in, worked out once per column a pass enters.
    struct CColumnBox {
        const CSection* section = nullptr;
        int column = -1;
        double left = 0;
        double width = 0;
        double bottom = 0; // of the body
    };
    const CColumnBox& ColumnBoxOf(const CFlowState& state);
    // The lines of paragraph `paragraph` at the width, from its placement or the spare
    // lines when they fit, shaped anew otherwise; they become the placement's lines.
    const CParagraphLines& LinesFor(size_t paragraph, double width, int pageNumber);
    // A paragraph's new lines for LinesFor: the lines kept from an earlier run when there are
    // (ShapedLineStore.h), else shaped now and kept for the next.
    std::shared_ptr<const CParagraphLines> ShapeLinesFor(size_t paragraph, double width, int pageNumber);
    // Keeps lines that their placement gives up, for a paragraph that undo brings back.
    void KeepSpareLines(std::shared_ptr<const CParagraphLines> lines);
    // A body line: paragraph and line number within the paragraph.
    struct CLineRef {
        size_t paragraph = 0;
        size_t line = 0;
    };
    CLineRef LineOf(CPosition position);
    // The line above (direction < 0) or below the line `from`, none at the body's ends: the
    // one before or after in reading order, but inside and into a table the line of the
    // table above or below `columnX` (from the column's left edge).
    std::optional<CLineRef> StepLine(const CLineRef& from, int direction, double columnX);
    double LineLeft(const CLineRef& ref);
    // The cells and shaped lines of a paragraph with their layouts, for measuring.
    std::shared_ptr<const CParagraphLines> ShapedLines(size_t paragraph);
    CPosition PositionInLine(const CLineRef& ref, double x);

    // The text body paragraph `paragraph`'s heading puts before it (none for none).
    const std::u32string& NumberOf(size_t paragraph) const;

    const CDocumentModel* m_model;
    CLayoutChanges* m_changes;
    // Every body paragraph's number or bullet as last counted; empty without any.
    std::vector<std::u32string> m_numbers;
    // The first paragraph from which on every placed paragraph's lines show its number as
    // counted now: an earlier placement before it cannot hold.
    size_t m_numbersSettledFrom = 0;
    // Set when changes are taken: the numbers are counted again when laying out next goes
    // on, and not again for a pass that only goes on where the one before stopped.
    bool m_numbersStale = true;
    // By paragraph; an edit that adds or removes paragraphs moves pointers, not placements.
    CIndirectVector<CPlacement> m_placements;
    CColumnBox m_columnBox; // of the column the pass last placed lines in
    size_t m_laidOut = 0; // paragraphs from the first whose placements are up to date
    std::vector<CPageInfo> m_pages;
    int m_sectionCount = 1;
    // What is left of the last complete layout beyond the part placed again since: the
    // pages from m_earlierPagesFrom on are still those it made, and the last
    // m_unchangedTail paragraphs have not changed since it placed them.
    size_t m_earlierPagesFrom = 0;
    size_t m_unchangedTail = 0;
    size_t m_placingCount = 0;
    // Lines of paragraphs that left the body or changed, by change stamp, the most recent
    // ones only: undo and redo put such paragraphs back as they were.
    std::unordered_map<uint64_t, std::shared_ptr<const CParagraphLines>> m_spareLines;
    std::deque<uint64_t> m_spareOrder;
};
