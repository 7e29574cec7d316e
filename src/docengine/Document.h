#pragma once

// A document with a caret: the editing core behind the HWP editing control, and the facade
// that the control uses. It owns the model (plain data, docengine/DocumentModel.h) and the
// pieces around it: the undo history, the field index and the layout; the caret, the
// selection and editing at the caret are its own. All text in and out is UTF-8. Operations
// that the control reports as a flag return bool; loading and saving (DocumentFile.h)
// return a Result. Layout (pages, caret status, page frames) is computed on demand and
// incrementally: an edit marks the first paragraph it touched and only what follows is
// laid out again.

#include "docengine/DocumentFields.h"
#include "docengine/DocumentLayout.h"
#include "docengine/DocumentModel.h"
#include "docengine/DocumentUndo.h"
#include "docengine/Utf8.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CContentCopier;
struct CPageFrame;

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

    // A document made of a model that a reader filled; fails when the model does not hold
    // together (docengine/DocumentModelCheck.h). Texts of headers and footers counted from
    // the document's first page are counted again from their section's first page.
    static Result<CDocument> CreateFromModel(CDocumentModel model,
                                             AreaTextPages areaTextPages = AreaTextPages::FromSectionStart);
    // The content, for writers and for reading it whole.
    const CDocumentModel& GetModel() const { return m_model; }

    // --- content -------------------------------------------------------------------
    size_t GetParagraphCount() const { return m_model.paragraphs.size(); }
    const CParagraph& GetParagraph(size_t index) const { return m_model.paragraphs[index]; }
    const CParagraphList& GetParagraphs() const { return m_model.paragraphs; }
    const std::vector<CCharShape>& GetCharShapes() const { return m_model.charShapes; }
    const CCharShape& GetCharShape(uint16_t index) const { return m_model.GetCharShape(index); }
    // The index of the shape in the table, added when it is not there yet.
    uint16_t AddCharShape(const CCharShape& shape);
    const CDocumentObject* FindObject(uint32_t id) const { return m_model.FindObject(id); }
    const std::map<uint32_t, CDocumentObject>& GetObjects() const { return m_model.objects; }
    // The section that paragraph `index` belongs to.
    const CSection& GetSectionOf(size_t paragraph) const { return m_model.GetSectionOf(paragraph); }
    int GetSectionCount() const { return m_model.GetSectionCount(); }
    // Plain text of the body (CDocumentModel::GetPlainText).
    std::string GetPlainText() const { return m_model.GetPlainText(); }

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
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }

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

private:
    // A field of a header or footer as one page shows it: the caret is in that page's text.
    struct AreaCaret {
        uint32_t areaId;
        uint32_t fieldId;
        int page;        // the page of the document
        int sectionPage; // the same page counted from the first page of its section
        size_t offset;
        bool replaceAll;
    };

    // An edit changed paragraph `paragraph`: it gets a new change stamp, the layout starts
    // again from it and an edit outside an undo step forgets the history.
    void Touch(size_t paragraph);
    // The same for an edit that added, removed or moved objects in it.
    void TouchStructure(size_t paragraph);
    void ForgetHistoryUnlessRecording();
    // Puts the caret where a replayed undo step says and marks what it changed.
    bool ApplyReplay(const std::optional<CUndoReplay>& replay);
    uint32_t NewObjectId() { return m_model.nextObjectId++; }
    uint16_t ShapeAtCaret() const;
    void InsertCells(const std::vector<CCell>& cells);
    void SplitParagraphAtCaret();
    void DeleteRange(CPosition from, CPosition to);
    // The fields of which the range holds one boundary only: they are cut by it.
    std::set<uint32_t> FieldsCutBy(CPosition from, CPosition to) const;
    bool DeleteSelectionIfAny();
    // The first and last paragraph that the selection touches, or the caret's paragraph.
    std::pair<size_t, size_t> SelectedParagraphs() const;
    void InsertTextIntoArea(std::string_view utf8);
    void CopyAreaInstanceTexts(const CDocument& source, CContentCopier& copier);
    // Recounts the pages of the header and footer texts from the first page of their section
    // instead of the document's.
    void CountAreaTextPagesFromSections();
    std::vector<CCell>& AreaInstanceCells(const AreaCaret& caret);
    bool ResolveAreaField(std::string_view base, size_t instance, AreaCaret& out);
    // With the caret in a table, puts it at the start of the paragraph after the table, made
    // with `shape` when none follows.
    void MoveCaretPastTable(const CParaShape& shape);

    CDocumentModel m_model;
    uint16_t m_typingShape = 0;
    bool m_typingShapeSet = false;

    CPosition m_caret;
    std::optional<CPosition> m_anchor;
    std::optional<AreaCaret> m_areaCaret;

    bool m_modified = false;
    CUndoHistory m_history;
    mutable CFieldIndex m_fields;
    CLayoutChanges m_layoutChanges;
    // Made on first use; it reads the model and the changes, so a moved document hands it
    // its own.
    std::unique_ptr<CDocumentLayout> m_layout;
};

