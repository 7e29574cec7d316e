#pragma once

// The HWP editing control over the document engine: a plain object that owns one document
// (and its layout) and offers the operations, properties, actions, parameter sets and
// document control objects that the programs drive it with, by their names. It has no
// window code: a view (src/platform/ui) hosts it, draws its pages through GetDocument() and
// is told of every change through the document-changed callback.
//
// Text arguments and results are narrow text in the ANSI code page; the engine works in
// UTF-8 and the control converts at its edge. Paths are used as they are given.
// Operations report failure through their flag, an empty text or a null object, as the
// callers expect; nothing throws. docs/document-format.md lists every id and value.

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class CDocument;
class CHwpParameterSet;
class CHwpEngine; // the control's private state, shared with its action and control objects
typedef struct _cairo cairo_t;

// The value of a parameter set item: empty, a 32-bit integer, a text or a nested set.
class CHwpVariant {
public:
    CHwpVariant() = default;
    CHwpVariant(int32_t value) : m_value(value) {}
    CHwpVariant(std::string text) : m_value(std::move(text)) {}
    CHwpVariant(const char* text) : m_value(std::string(text ? text : "")) {}
    CHwpVariant(std::shared_ptr<CHwpParameterSet> set) : m_value(std::move(set)) {}

    bool IsEmpty() const { return m_value.index() == 0; }
    bool IsInteger() const { return m_value.index() == 1; }
    bool IsText() const { return m_value.index() == 2; }
    bool IsSet() const { return m_value.index() == 3; }

    // The integer, or the text read as a decimal integer; 0 for anything else.
    int32_t GetInteger() const;
    // The text, or an integer written in decimal; empty for anything else.
    std::string GetText() const;
    // The nested set, or null.
    std::shared_ptr<CHwpParameterSet> GetSet() const;

private:
    std::variant<std::monostate, int32_t, std::string, std::shared_ptr<CHwpParameterSet>> m_value;
};

// A named bag of items ("Text", "FileName", "KeepSection", ...). Item names are matched
// exactly.
class CHwpParameterSet {
public:
    explicit CHwpParameterSet(std::string setId) : m_setId(std::move(setId)) {}

    const std::string& GetSetId() const { return m_setId; }
    void PutItemValue(std::string_view item, CHwpVariant value);
    // The item's value; empty when the set has no such item.
    CHwpVariant GetItemValue(std::string_view item) const;
    bool HasItem(std::string_view item) const;
    void RemoveItem(std::string_view item);
    const std::map<std::string, CHwpVariant, std::less<>>& GetItems() const { return m_items; }

private:
    std::string m_setId;
    std::map<std::string, CHwpVariant, std::less<>> m_items;
};

using CHwpSetPtr = std::shared_ptr<CHwpParameterSet>;

// A place in the document: before cell `position` of body paragraph `paragraph`.
struct CHwpPosition {
    int32_t list = 0; // always 0: the body
    int32_t paragraph = 0;
    int32_t position = 0;
    bool operator==(const CHwpPosition&) const = default;
};

// An action made by NewAction. It acts on the control that made it; once that control is
// gone, every call fails.
class CHwpAction {
public:
    CHwpAction(std::weak_ptr<CHwpEngine> engine, std::string actionId);

    // A set of the kind that this action reads ("InsertText" -> "InsertText",
    // "InsertFile" -> "InsertFile", "Bookmark" -> "BookMark", "ParagraphShape" -> "ParaShape",
    // "SaveBlockAction" -> "FileSaveBlock"), empty.
    CHwpSetPtr MakeParameterSet() const;
    // Puts the action's default items into the set; 1 on success, 0 otherwise.
    int32_t FillDefaults(const CHwpSetPtr& set) const;
    // Runs the action with the set's items; 1 on success, 0 otherwise.
    int32_t ApplyParameters(const CHwpSetPtr& set);

private:
    std::weak_ptr<CHwpEngine> m_engine;
    std::string m_actionId;
};

using CHwpActionPtr = std::shared_ptr<CHwpAction>;

// The document controls in document order as FirstControl found them: a walk with
// NextControl steps through this list (skipping controls removed since), so walking n
// controls costs n steps, not n document scans.
struct CHwpControlEntry {
    uint32_t objectId = 0;
    std::string kind;
};
using CControlWalk = std::shared_ptr<const std::vector<CHwpControlEntry>>;

// One document control (bookmark "bokm", picture "gso", field "%fld"), found by walking
// from FirstControl with NextControl. It names its object by id and stays valid while the
// object exists.
class CHwpDocumentControl {
public:
    CHwpDocumentControl(std::weak_ptr<CHwpEngine> engine, CControlWalk walk, size_t index);

    uint32_t GetObjectId() const { return m_objectId; }
    // "bokm", "gso" or "%fld".
    const std::string& ControlKind() const { return m_kind; }
    // The control after this one in document order, or null.
    std::shared_ptr<CHwpDocumentControl> NextControl() const;
    std::shared_ptr<CHwpDocumentControl> PrevControl() const;
    // A bookmark's or field's set holds "CtrlData", a set with "Name"; a picture's holds its
    // placement items ("TreatAsChar", "VertOffset", ..., "Width", "Height").
    CHwpSetPtr ControlProperties() const;
    // Writes a picture's placement items back; false for other kinds.
    bool SetControlProperties(const CHwpSetPtr& set);
    // Where the control stands in the document (type 0 is the only one); paragraph -1 once
    // the control is gone.
    CHwpPosition AnchorPosition(int32_t type) const;

private:
    std::weak_ptr<CHwpEngine> m_engine;
    CControlWalk m_walk;
    size_t m_index = 0;
    uint32_t m_objectId = 0;
    std::string m_kind;
};

using CHwpControlPtr = std::shared_ptr<CHwpDocumentControl>;

// Reads the bytes of a picture named by a path or an address. The default one reads local
// paths and "file://" addresses; the application binds http and https addresses to its
// network client.
using CPictureFetcher = std::function<Result<std::vector<uint8_t>>(const std::string& address)>;
Result<std::vector<uint8_t>> ReadLocalPicture(const std::string& address);

// What the callers' document options ask for ("suspendpassword:true;forceopen:true;
// lock:false"). Unknown options are ignored.
struct CDocumentOptions {
    bool suspendPassword = false;
    bool forceOpen = false;
    bool lock = false;
};
CDocumentOptions ParseDocumentOptions(std::string_view options);

// The integers GoToField takes, by name.
inline constexpr int32_t kIntoField = 0;
inline constexpr int32_t kIntoFieldText = 1;
inline constexpr int32_t kFieldEnd = 0;
inline constexpr int32_t kFieldStart = 1;
inline constexpr int32_t kKeepFieldText = 0;
inline constexpr int32_t kReplaceFieldText = 1;

class CHwpctrl {
public:
    CHwpctrl();
    ~CHwpctrl();
    CHwpctrl(const CHwpctrl&) = delete;
    CHwpctrl& operator=(const CHwpctrl&) = delete;

    // --- documents -------------------------------------------------------------------
    // format "" or "HWP"; the document replaces the current one. On failure the current
    // document stays.
    bool OpenDocument(const std::string& path, const std::string& format, const std::string& options);
    // OpenDocument for a caller that does not need its result and may never use the document:
    // the file is read now (it may go at once) and opened by the first call that reads or
    // changes the document, while an open, load or reset before that replaces it unread. A
    // document that does not load then leaves the control as it was, as OpenDocument would.
    void OpenDocumentWhenUsed(const std::string& path, const std::string& format, const std::string& options);
    // Inserts a document file at the caret, adopting the host's section and shapes.
    bool InsertDocument(const std::string& path, const std::string& format, const std::string& options);
    bool LoadDocument(const std::string& path, const std::string& format);
    // false when nothing was written.
    bool SaveDocument(const std::string& path, const std::string& format);
    // format "PDF" (every page), or "HWP" as SaveDocument.
    bool SaveDocumentAs(const std::string& path, const std::string& format, const std::string& option);
    // Empties the document (option 0 or 1 alike).
    void ResetDocument(int32_t option);

    // --- actions and sets --------------------------------------------------------------
    // "MoveDocBegin", "MoveDocEnd", "MovePageBegin", "BreakPage", "BreakLine", "BreakPara",
    // "Delete", "DeleteBack", "InsertSpace", "Paste", "SelectAll", "Cancel". false for an
    // unknown or locked id.
    bool RunAction(std::string_view actionId);
    // "InsertText", "InsertFile", "Bookmark", "ParagraphShape", "SaveBlockAction"; null for
    // anything else.
    CHwpActionPtr NewAction(std::string_view actionId);
    // "InsertText", "InsertFile", "BookMark", "ParaShape", "FileSaveBlock",
    // "ViewProperties", "EngineProperties"; null for anything else.
    CHwpSetPtr NewParameterSet(std::string_view setId);

    // --- fields ------------------------------------------------------------------------
    // text: kIntoFieldText or kIntoField (the same here); start: kFieldStart or kFieldEnd,
    // where the caret goes; select: kReplaceFieldText makes the next insertion replace the
    // field's text, kKeepFieldText does not. true when the field exists and holds the caret.
    bool GoToField(const std::string& field, int32_t text, int32_t start, int32_t select);
    // The field's text; empty when there is no such field.
    std::string ReadFieldText(const std::string& field);

    // --- pictures ----------------------------------------------------------------------
    // Places the picture at the caret as a character, embedded in the document. width and
    // height in millimetres, 0 for the picture's own size. Null when it cannot be read.
    CHwpControlPtr PlacePicture(const std::string& path, bool embed, int32_t sizeOption, bool reverse,
                                bool watermark, int32_t effect, int32_t width, int32_t height);
    void SetPictureFetcher(CPictureFetcher fetcher);

    // --- caret -------------------------------------------------------------------------
    // Section count, section, page, column, line in the column (1 at the top of a column or
    // page), position in the paragraph; insert mode (0 insert); a text that is always
    // empty here.
    bool QueryCaretStatus(int32_t& sectionCount, int32_t& section, int32_t& page, int32_t& column,
                          int32_t& line, int32_t& position, int16_t& overwrite, std::string& field);
    // moveId 0: to paragraph `para`, position `pos`; 2: document begin; 3: document end;
    // 6: paragraph begin; 7: paragraph end; 27: bring the caret into view (it stays).
    bool MoveCaret(int32_t moveId, int32_t para, int32_t pos);
    CHwpPosition ReadCaretPosition();
    bool MoveCaretToPosition(const CHwpPosition& position);
    // Selects from one position to another (for the view's mouse and keyboard).
    bool SelectRange(const CHwpPosition& from, const CHwpPosition& to);

    // --- document controls -------------------------------------------------------------
    CHwpControlPtr FirstControl();
    CHwpControlPtr LastControl();
    bool RemoveControl(const CHwpControlPtr& control);

    // --- commands, tool bars, modules --------------------------------------------------
    // command "Print", "PrintToImage", "Paste", ...; lock 1 locks, 0 unlocks.
    void SetCommandLock(const std::string& command, int32_t lock);
    bool IsCommandLocked(std::string_view command) const;
    // The view's own command path (menus and keys of the hosted view): refused when the
    // command is locked, and for every command that would change the document while the
    // edit mode is read-only. "Print" prints, actions run as RunAction.
    bool RunUserCommand(std::string_view command);
    // Refused while "Print" is locked. Without a display the pages go to a PDF in the
    // print folder (setting print_folder).
    bool SendToPrinter();
    // One page (from 0) to an image file; format "bmp".
    bool RenderPageImage(const std::string& path, int32_t page, int32_t dotsPerInch, int32_t bitsPerPixel,
                         const std::string& format);
    // toolBarId "TOOLBAR_MENU", "TOOLBAR_STANDARD" or "TOOLBAR_DRAW"; index -1 appends.
    bool AddToolBar(int32_t index, const std::string& toolBarId);
    bool SetToolBarVisible(int32_t visible);
    // Files are reached here without a path check dialog, so attaching only records it.
    bool AttachPathModule(const std::string& moduleName, const std::string& moduleEntry);

    // --- properties --------------------------------------------------------------------
    int16_t ModifiedFlag() const;
    void SetModifiedFlag(int16_t modified);
    // What the author may do in the view: 1 (the default) edit, 0 read only (the caret, the
    // selection, zoom and printing still work). The program's own operations are not
    // affected; the view asks IsEditable before each of the author's edits.
    int32_t EditMode() const { return m_editMode; }
    void SetEditMode(int32_t mode) { m_editMode = mode == 0 ? 0 : 1; }
    bool IsEditable() const { return m_editMode != 0; }
    int32_t DocumentPageCount();
    int32_t ControlVersion() const;
    CHwpSetPtr ViewSettings() const;
    void SetViewSettings(const CHwpSetPtr& set);
    CHwpSetPtr EngineSettings() const;
    void SetEngineSettings(const CHwpSetPtr& set);
    const std::vector<std::string>& GetToolBars() const;
    bool IsToolBarVisible() const;

    // --- for the view --------------------------------------------------------------------
    CDocument& GetDocument();
    // The pages the view shows: the size of page `page` (from 0) in points, none for a page
    // the document does not have; the page drawn with its top left corner at the Cairo
    // context's origin, one unit a point (false when it cannot be drawn); and the page (from
    // 0) that holds the caret.
    std::optional<std::pair<double, double>> GetPageSize(int32_t page);
    bool DrawPage(int32_t page, cairo_t* cairo);
    int32_t GetCaretPage();
    // While the author types, the view counts and sizes the pages as far as they are laid
    // out, the pages beyond as the layout before the edit left them, and lays out a further
    // stretch of pages at a time while idle until SettleLayout says every page is laid out
    // (CDocumentLayout::GetProvisionalPageCount).
    int32_t ProvisionalPageCount();
    std::optional<std::pair<double, double>> GetProvisionalPageSize(int32_t page);
    bool SettleLayout();
    // Called after every operation that changed the document, the caret or the settings.
    void SetDocumentChangedCallback(std::function<void()> callback);
    // For the view's own edits of GetDocument(): tells the callback.
    void NotifyDocumentChanged();
    // The window (a GtkWindow*) that the print dialog is modal to; none by default.
    void SetPrintParentWindow(void* gtkWindow);
    // Text that the control's own "Paste" inserts (the system clipboard's text, as UTF-8).
    void SetClipboardReader(std::function<std::string()> reader);

private:
    // The engine, with a document still to be opened opened first.
    CHwpEngine& Engine() const;

    std::shared_ptr<CHwpEngine> m_engine;
    int32_t m_editMode = 1;
};
