#pragma once

// A document with a caret: the editing core behind the HWP editing control. All text in
// and out is UTF-8. Operations that the control reports as a flag return bool; loading and
// saving return a Result. Layout (pages, caret status, page frames) is computed on demand
// and incrementally: an edit marks the first paragraph it touched and only what follows is
// laid out again.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <compare>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

class CContentCopier;
class CDocumentLayout;
struct CPageFrame;

// "Before cell `offset` of body paragraph `paragraph`".
struct CPosition {
    size_t paragraph = 0;
    size_t offset = 0;
    auto operator<=>(const CPosition&) const = default;
};

// What a document brings along when it is inserted into another one. Without a keep flag
// the inserted content adopts the host's: its sections merge into the host's section, and
// content in its default char or paragraph shape takes the shape found at the caret.
struct CInsertOptions {
    bool keepSection = false;
    bool keepCharShape = false;
    bool keepParaShape = false;
};

enum class FieldCaret : uint8_t { End, Start };
enum class FieldSelect : uint8_t { None, Content };

enum class ControlKind : uint8_t { Bookmark, Picture, Field };

struct CControlInfo {
    uint32_t id = 0;
    ControlKind kind = ControlKind::Bookmark;
    std::string name; // bookmark or field name; empty for pictures
    CPosition position;
};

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

using CDocumentObject = std::variant<CField, CBookmark, CPicture>;

// Whether an undo step may run together with the one before it: letters typed one after
// another in one paragraph are undone as one.
enum class UndoGrouping : uint8_t { Separate, Typing };

// One undoable edit: paragraphs [first, first + count) as they are now, and the paragraphs
// that stood there before (with the objects they hold). Undoing swaps the two.
struct CUndoStep {
    size_t first = 0;
    size_t count = 0;
    std::vector<CParagraph> other;
    std::map<uint32_t, CDocumentObject> otherObjects;
    CPosition caret;      // where the caret is with the current paragraphs
    CPosition otherCaret; // where it was with the other ones
    UndoGrouping grouping = UndoGrouping::Separate;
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

class CDocument {
public:
    CDocument();
    ~CDocument();
    CDocument(CDocument&&) noexcept;
    CDocument& operator=(CDocument&&) noexcept;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Empties the document back to one section with one empty paragraph.
    void Reset();

    // --- content -------------------------------------------------------------------
    size_t GetParagraphCount() const { return m_paragraphs.size(); }
    const CParagraph& GetParagraph(size_t index) const { return m_paragraphs[index]; }
    const std::vector<CParagraph>& GetParagraphs() const { return m_paragraphs; }
    const std::vector<CCharShape>& GetCharShapes() const { return m_charShapes; }
    const CCharShape& GetCharShape(uint16_t index) const;
    uint16_t AddCharShape(const CCharShape& shape);
    const CDocumentObject* FindObject(uint32_t id) const;
    const std::map<uint32_t, CDocumentObject>& GetObjects() const { return m_objects; }
    // The section that paragraph `index` belongs to.
    const CSection& GetSectionOf(size_t paragraph) const;
    int GetSectionCount() const;
    // Plain text of the body: paragraphs separated by "\n", tabs as "\t", line breaks as
    // "\n" as well; field boundaries and bookmarks add nothing, pictures add U+FFFC.
    std::string GetPlainText() const;

    // --- caret and selection -------------------------------------------------------
    CPosition GetCaret() const { return m_caret; }
    bool MoveCaretTo(CPosition position); // false when the position does not exist
    bool HasSelection() const { return m_anchor.has_value(); }
    void Select(CPosition from, CPosition to);
    void ClearSelection();
    std::optional<std::pair<CPosition, CPosition>> GetSelection() const;
    void MoveDocBegin();
    void MoveDocEnd();
    void MovePageBegin(); // to the first line of the page the caret is on

    // --- editing at the caret ------------------------------------------------------
    // "\r\n", "\r" and "\n" start a new paragraph, "\t" is a tab. A selection, or a field
    // that was selected by GoToField, is replaced.
    void InsertText(std::string_view utf8);
    void BreakLine();
    void BreakParagraph();
    void BreakPage();
    void InsertSpace() { InsertText(" "); }
    bool DeleteForward();
    bool DeleteBackward();
    void InsertPageNumber();
    uint32_t InsertPicture(CPicture picture);
    uint32_t InsertBookmark(std::string_view name);
    // Makes an empty field at the caret and puts the caret inside it.
    uint32_t InsertField(std::string_view name);
    Result<void> InsertDocument(const CDocument& source, const CInsertOptions& options);
    // The shape that text typed from now on takes.
    void SetTypingCharShape(const CCharShape& shape);
    // Applies to the caret's paragraph, or every paragraph the selection touches.
    void SetParagraphShape(const CParaShape& shape);
    void SetLineSpacing(LineSpacingType type, double value);
    // Changes the char shape of the selected cells by `change`; without a selection, the
    // shape that text typed next takes.
    void ChangeCharShape(const std::function<void(CCharShape&)>& change);
    // The char shape that text typed at the caret takes.
    CCharShape GetCaretCharShape() const { return GetCharShape(ShapeAtCaret()); }
    // Alignment of the caret's paragraph, or of every paragraph the selection touches.
    void SetAlignment(Alignment alignment);
    CParaShape GetParagraphShape() const;
    // The page definition of the caret's section.
    void SetPageGeometry(const CPageGeometry& geometry);
    // Adds a header or footer to the caret's section, made of a copy of the content's body.
    uint32_t AddPageArea(AreaKind kind, AreaPages pages, const CDocument& content);
    // The selected block as a document of its own (the caret's section definition along).
    CDocument CopySelection() const;

    // --- fields --------------------------------------------------------------------
    // "NAME{{n}}" is the n-th field called NAME (from 0), plain "NAME" the first; a field
    // that is itself called "NAME{{n}}" is found by that name first. Body fields come first
    // in document order; then the fields of headers and footers, one instance per page on
    // which their area is shown, in page order.
    bool GoToField(std::string_view name, FieldCaret where, FieldSelect select);
    std::optional<std::string> ReadFieldText(std::string_view name);
    // Every field name of the body in document order (one entry per instance).
    std::vector<std::string> ListFieldNames() const;

    // --- document controls ---------------------------------------------------------
    std::vector<CControlInfo> ListControls() const;
    std::optional<CPosition> GetControlPosition(uint32_t id) const;
    bool RemoveControl(uint32_t id);
    bool JumpToBookmark(std::string_view name);

    // --- undo ----------------------------------------------------------------------
    // The author's edits are recorded as steps: BeginUndoStep names the paragraphs that the
    // edit may change (it may also add paragraphs after them or join them), EndUndoStep
    // closes the step. Any other change to the body forgets the history, because the steps'
    // paragraph numbers would no longer hold.
    void BeginUndoStep(size_t firstParagraph, size_t lastParagraph, UndoGrouping grouping);
    void EndUndoStep();
    bool Undo();
    bool Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }

    // --- state ---------------------------------------------------------------------
    bool IsModified() const { return m_modified; }
    // Unmodified marks the current state as the saved one: undoing or redoing back to it
    // makes the document unmodified again.
    void SetModified(bool modified);

    // --- layout --------------------------------------------------------------------
    int GetPageCount();
    CCaretStatus GetCaretStatus();
    Result<CPageFrame> BuildPageFrame(int pageIndex);
    CDocumentLayout& Layout();
    // The caret's place on the pages, and the body position nearest to a point of a page.
    std::optional<CPageBox> GetCaretBox(CPosition position);
    CPosition HitTest(int page, double x, double y);
    // The position on the line above or below the caret's (lines < 0 up), nearest to x in
    // points on the page; the caret itself where there is no such line.
    CPosition PositionOnNextLine(CPosition from, int lines, double x);
    // The parts of page `page` that the range covers, one box a line.
    std::vector<CPageBox> GetSelectionBoxes(int page, CPosition from, CPosition to);
    // The ends of the laid-out line that holds the position.
    CPosition LineStart(CPosition position);
    CPosition LineEnd(CPosition position);

    // --- for the layout and the file format ---------------------------------------
    // A header or footer field's text on one page. The page is counted from the first page
    // of the area's section, so the text stays with its page when pages come or go before
    // the section.
    struct AreaInstanceKey {
        uint32_t areaId;
        uint32_t fieldId;
        int page;
        auto operator<=>(const AreaInstanceKey&) const = default;
    };
    const std::map<AreaInstanceKey, std::vector<CCell>>& GetAreaInstanceTexts() const
    {
        return m_areaTexts;
    }
    // What changed in the body since the layout last asked: the first paragraph an edit
    // touched, and how many paragraphs at the end of the body no edit touched. Asking
    // forgets both.
    struct LayoutChanges {
        size_t from = 0;
        size_t unchangedTail = 0;
    };
    LayoutChanges ConsumeLayoutChanges();
    // How the pages of the header and footer texts that a loader read are counted: from the
    // first page of their section, or (files of the first format version) from the first
    // page of the document.
    enum class AreaTextPages : uint8_t { FromSectionStart, FromDocumentStart };
    // Builds a document from parts already checked by the loader.
    static Result<CDocument> CreateFromParts(std::vector<CCharShape> charShapes,
                                             std::vector<CParagraph> paragraphs,
                                             std::map<uint32_t, CDocumentObject> objects,
                                             std::map<AreaInstanceKey, std::vector<CCell>> areaTexts,
                                             AreaTextPages areaTextPages = AreaTextPages::FromSectionStart);

private:
    friend class CContentCopier;
    // Where the fields of the body are, rebuilt when the structure changes.
    // Entries before the first paragraph whose structure changed stay valid; the rest is
    // scanned again on the next lookup, so edits at the end cost only the end.
    struct FieldIndex {
        struct Entry {
            size_t paragraph;
            uint32_t fieldId;
            std::string name;
        };
        std::unordered_map<std::string, std::vector<Entry>> byName;
        std::vector<Entry> inOrder;
    };
    struct AreaCaret {
        uint32_t areaId;
        uint32_t fieldId;
        int page;        // the page of the document
        int sectionPage; // the same page counted from the first page of its section
        size_t offset;
        bool replaceAll;
    };

    void Touch(size_t paragraph);
    void ForgetHistoryUnlessRecording();
    void SwapUndoStep(CUndoStep& step);
    // Takes the last step of one history, swaps it in and puts it on the other.
    bool ReplayStep(std::vector<CUndoStep>& from, std::vector<CUndoStep>& to);
    std::map<uint32_t, CDocumentObject> ObjectsOf(size_t first, size_t count) const;
    void TouchStructure(size_t paragraph);
    uint32_t NewObjectId() { return m_nextObjectId++; }
    uint16_t ShapeAtCaret() const;
    void InsertCells(const std::vector<CCell>& cells);
    void SplitParagraphAtCaret();
    void DeleteRange(CPosition from, CPosition to);
    bool DeleteSelectionIfAny();
    void InsertTextIntoArea(std::string_view utf8);
    void CopyAreaInstanceTexts(const CDocument& source, CContentCopier& copier);
    // Recounts the pages of the header and footer texts from the first page of their section
    // instead of the document's.
    void CountAreaTextPagesFromSections();
    std::vector<CCell>& AreaInstanceCells(const AreaCaret& caret);
    const FieldIndex& GetFieldIndex() const;
    const FieldIndex::Entry* FindBodyField(std::string_view name, std::string& base, size_t& areaInstance) const;
    std::optional<std::pair<CPosition, CPosition>> FindFieldContent(size_t paragraph,
                                                                     uint32_t fieldId) const;
    bool ResolveAreaField(std::string_view base, size_t instance, AreaCaret& out);

    std::vector<CCharShape> m_charShapes;
    std::vector<CParagraph> m_paragraphs;
    std::map<uint32_t, CDocumentObject> m_objects;
    std::map<AreaInstanceKey, std::vector<CCell>> m_areaTexts;
    uint32_t m_nextObjectId = 1;
    uint16_t m_typingShape = 0;
    bool m_typingShapeSet = false;

    CPosition m_caret;
    std::optional<CPosition> m_anchor;
    std::optional<AreaCaret> m_areaCaret;

    bool m_modified = false;
    std::vector<CUndoStep> m_undo;
    std::vector<CUndoStep> m_redo;
    std::optional<CUndoStep> m_openStep;
    size_t m_openStepParagraphs = 0; // the paragraph count when the open step began
    // The number of undo steps at which the document is as saved; none once that state
    // cannot be reached by undo and redo any more.
    std::optional<size_t> m_cleanDepth = 0;
    bool m_swapping = false;
    size_t m_layoutDirtyFrom = 0;
    size_t m_layoutUnchangedTail = 0;
    mutable size_t m_fieldIndexValidBefore = 0;
    mutable std::unique_ptr<FieldIndex> m_fieldIndex;
    // The layout refers to its document, so a moved document starts a layout of its own
    // (the paragraphs' cached lines come along, so that costs little).
    struct LayoutHolder {
        std::unique_ptr<CDocumentLayout> layout;
        LayoutHolder();
        ~LayoutHolder();
        LayoutHolder(LayoutHolder&&) noexcept;
        LayoutHolder& operator=(LayoutHolder&&) noexcept;
    };
    LayoutHolder m_layout;
};

// Splits "NAME{{n}}" into NAME and n; a name without the suffix is instance 0.
std::pair<std::string, size_t> SplitFieldName(std::string_view name);
// UTF-8 to cells in one char shape; "\r\n", "\r", "\n" become paragraph marks (returned as
// LineBreak cells only when asked), "\t" a tab. Invalid bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t code);
uint64_t NextParagraphVersion();
