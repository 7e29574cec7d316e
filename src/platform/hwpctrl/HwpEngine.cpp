// The control's actions over the document engine.

#include "platform/hwpctrl/HwpEngine.h"

#include "docengine/DocumentFile.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Compares lengths first, then each byte lowered by std::tolower. The cast to unsigned char keeps
// bytes above 127 from reaching tolower as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Any nonzero integer counts as set, so 2 or -1 turns a Keep flag on just as 1 does.
bool IsOne(const CHwpVariant& value)
{
    return value.GetInteger() != 0;
}

} // namespace

// An empty format counts as ours, so a set that leaves FileFormat or Format empty still reads and
// writes the document format. "hwp" and "Hwp" pass too.
bool IsDocumentFormat(std::string_view format)
{
    return format.empty() || EqualsIgnoringCase(format, "HWP");
}

// The three listed kinds each return inside the switch. The trailing empty string covers a value
// cast from outside the enum.
std::string ControlKindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Bookmark:
        return "bokm";
    case ControlKind::Picture:
        return "gso";
    case ControlKind::Field:
        return "%fld";
    }
    return {};
}

CHwpEngine::CHwpEngine()
    : pictureFetcher(ReadLocalPicture)
{
}

// Does nothing while no listener is set, so edits work before a caller attaches one.
void CHwpEngine::NotifyChanged()
{
    if (changed)
        changed();
}

namespace {

// Actions that change the text around the caret: each is one step of the undo history,
// covering the caret's paragraph and its neighbours (or the selection's paragraphs).
bool IsEditAction(std::string_view actionId)
{
    static constexpr std::string_view kEdits[] = {"BreakPage", "BreakLine", "BreakPara", "Delete",
                                                  "DeleteBack", "InsertSpace", "Paste"};
    return std::find(std::begin(kEdits), std::end(kEdits), actionId) != std::end(kEdits);
}

class CUndoScope {
public:
    CUndoScope(CDocument& document, bool record) : m_document(document), m_record(record)
    {
        if (!m_record)
            return;
        size_t first = document.GetCaret().paragraph;
        size_t last = first;
        if (auto selection = document.GetSelection()) {
            first = selection->first.paragraph;
            last = selection->second.paragraph;
        }
        // Caret in paragraph 4 without a selection gives BeginUndoStep(3, 5). Caret in paragraph 0
        // gives (0, 1), because the lower bound is held at 0 rather than wrapping around size_t.
        document.BeginUndoStep(first > 0 ? first - 1 : 0, last + 1, UndoGrouping::Separate);
    }
    // Runs on every exit from RunAction, including the early return of a Paste with no text, so
    // each BeginUndoStep is paired with an EndUndoStep.
    ~CUndoScope()
    {
        if (m_record)
            m_document.EndUndoStep();
    }
    CUndoScope(const CUndoScope&) = delete;
    CUndoScope& operator=(const CUndoScope&) = delete;

private:
    CDocument& m_document;
    bool m_record;
};

} // namespace

bool CHwpEngine::RunAction(std::string_view actionId)
{
    // A locked command fails before anything else happens, even before an undo step opens.
    if (lockedCommands.contains(actionId))
        return false;
    // Only the ids listed in IsEditAction record an undo step; moves, SelectAll and Cancel do not.
    CUndoScope undo(document, IsEditAction(actionId));
    bool done = true;
    if (actionId == "MoveDocBegin") {
        document.MoveDocBegin();
    } else if (actionId == "MoveDocEnd") {
        document.MoveDocEnd();
    } else if (actionId == "MovePageBegin") {
        document.MovePageBegin();
    } else if (actionId == "BreakPage") {
        document.BreakPage();
    } else if (actionId == "BreakLine") {
        document.BreakLine();
    } else if (actionId == "BreakPara") {
        document.BreakParagraph();
    } else if (actionId == "Delete") {
        done = document.DeleteForward();
    } else if (actionId == "DeleteBack") {
        done = document.DeleteBackward();
    } else if (actionId == "InsertSpace") {
        document.InsertSpace();
    } else if (actionId == "Paste") {
        std::string text = clipboardReader ? clipboardReader() : std::string();
        if (text.empty())
            return false;
        document.InsertText(text);
    } else if (actionId == "SelectAll") {
        size_t last = document.GetParagraphCount() - 1;
        // The end offset is the last paragraph's cell count. For three paragraphs with 7 cells in
        // the last one, this selects {0,0} to {2,7}.
        document.Select({0, 0}, {last, document.GetParagraph(last).cells.size()});
    } else if (actionId == "Cancel") {
        document.ClearSelection();
    } else {
        // An unknown id returns false without notifying the listener.
        return false;
    }
    // Reached by every handled action, even when Delete or DeleteBack removed nothing, so
    // listeners refresh after each recognised action.
    NotifyChanged();
    return done;
}

namespace {

// Content of the word processor's documents that is not shown yet: one line per kind.
void ReportUnshownContent(const std::string& path, const Result<CDocument>& document)
{
    // A failed load has no model to inspect, so it prints nothing; the error goes back to the
    // caller unchanged.
    if (!document)
        return;
    for (const std::string& kind : document->GetModel().unshownContent)
        std::fprintf(stderr, "hwpctrl: %s: not shown yet: %s\n", path.c_str(), kind.c_str());
}

} // namespace

Result<CDocument> CHwpEngine::LoadFile(const std::string& path, std::string_view format) const
{
    // Rejects a foreign format before touching the file.
    if (!IsDocumentFormat(format))
        return MakeError(ErrorKind::Unsupported, "documents are read in the HWP format only");
    auto document = LoadDocumentFile(path);
    ReportUnshownContent(path, document);
    return document;
}

void CHwpEngine::TakeOpenedDocument(CDocument opened)
{
    // Drops any pending deferred open first, so a later use of the control cannot replace this
    // document with the older deferred one.
    deferredOpen.reset();
    document = std::move(opened);
    document.MoveDocBegin();
    document.SetModified(false);
    // Stored placement items are keyed by the previous document's object ids, so they are cleared.
    pictureProperties.clear();
    NotifyChanged();
}

void CHwpEngine::OpenDeferredDocument()
{
    if (!deferredOpen)
        return;
    // The request is moved out and reset before loading. If NotifyChanged re-enters the engine
    // through LockEngine, it finds nothing left to open.
    const CDeferredOpen taken = std::move(*deferredOpen);
    deferredOpen.reset();
    auto loaded = LoadDocumentFileContent(taken.path, taken.bytes);
    ReportUnshownContent(taken.path, loaded);
    // A document that fails to load leaves the current one in place, and the deferred request is
    // gone either way.
    if (loaded)
        TakeOpenedDocument(std::move(*loaded));
}

bool CHwpEngine::InsertFile(const std::string& path, std::string_view format, const CInsertOptions& options)
{
    auto loaded = LoadFile(path, format);
    if (!loaded)
        return false;
    // Notifies whether or not the insertion succeeded; a failed load returns before any notice.
    bool inserted = document.InsertDocument(*loaded, options).IsOk();
    NotifyChanged();
    return inserted;
}

int32_t CHwpEngine::ApplyInsertText(const CHwpParameterSet& set)
{
    // Text goes through AnsiToUtf8Text before insertion. The result is always 1, even for empty
    // text.
    std::string text = AnsiToUtf8Text(set.GetItemValue("Text").GetText());
    document.InsertText(text);
    NotifyChanged();
    return 1;
}

int32_t CHwpEngine::ApplyInsertFile(const CHwpParameterSet& set)
{
    std::string path = set.GetItemValue("FileName").GetText();
    // An empty FileName fails with 0 before anything is loaded.
    if (path.empty())
        return 0;
    CInsertOptions options;
    options.keepSection = IsOne(set.GetItemValue("KeepSection"));
    options.keepCharShape = IsOne(set.GetItemValue("KeepCharshape"));
    options.keepParaShape = IsOne(set.GetItemValue("KeepParashape"));
    return InsertFile(path, set.GetItemValue("FileFormat").GetText(), options) ? 1 : 0;
}

int32_t CHwpEngine::ApplyBookmark(const CHwpParameterSet& set)
{
    std::string name = AnsiToUtf8Text(set.GetItemValue("Name").GetText());
    if (name.empty())
        return 0;
    // Command 0 inserts a bookmark and 1 jumps to one; any other value returns 0 without
    // notifying.
    int32_t command = set.GetItemValue("Command").GetInteger();
    if (command == 0) {
        // Bookmark names are unique: a new bookmark takes the name over from an old one, so a
        // bookmark left behind never shadows the one just made.
        for (const CControlInfo& control : document.ListControls()) {
            if (control.kind == ControlKind::Bookmark && control.name == name) {
                document.RemoveControl(control.id); // keeps the caret where it was
                break;
            }
        }
        document.InsertBookmark(name);
        NotifyChanged();
        return 1;
    }
    if (command == 1) {
        bool found = document.JumpToBookmark(name);
        // Notifies whether or not the name was found; the result tells which.
        NotifyChanged();
        return found ? 1 : 0;
    }
    return 0;
}

int32_t CHwpEngine::ApplyParagraphShape(const CHwpParameterSet& set)
{
    CParaShape shape = document.GetParagraphShape();
    // Items missing from the set fall back to the current paragraph's shape, so a set that names
    // only LineSpacing keeps the existing type.
    int32_t type = set.HasItem("LineSpacingType") ? set.GetItemValue("LineSpacingType").GetInteger()
                                                  : static_cast<int32_t>(shape.lineSpacingType);
    // Accepts types 0 to 3 before the cast to LineSpacingType; 4 or -1 returns 0 with no change.
    if (type < 0 || type > 3)
        return 0;
    // A given LineSpacing is read as an integer, so 160 becomes 160.0. It must be above 0 and at
    // most 10000, so 0 and 10001 are refused.
    double value = set.HasItem("LineSpacing") ? set.GetItemValue("LineSpacing").GetInteger() : shape.lineSpacing;
    if (value <= 0 || value > 10000)
        return 0;
    document.SetLineSpacing(static_cast<LineSpacingType>(type), value);
    NotifyChanged();
    return 1;
}

int32_t CHwpEngine::ApplySaveBlock(const CHwpParameterSet& set)
{
    std::string path = set.GetItemValue("FileName").GetText();
    if (path.empty() || !IsDocumentFormat(set.GetItemValue("Format").GetText()))
        return 0;
    // Without a selection there is no block, and nothing is written.
    if (!document.GetSelection())
        return 0;
    // Saves a document copied from the selected block only; the result is 1 when the save
    // succeeds, 0 when it fails.
    return SaveDocumentFile(document.CopySelection(), path).IsOk() ? 1 : 0;
}

CHwpControlPtr CHwpEngine::MakeControl(const CControlWalk& walk, size_t index)
{
    // A null walk or an index past its end gives null.
    if (!walk || index >= walk->size())
        return nullptr;
    // Each control gets the engine's weak self and shares the walk, so stepping on from it reuses
    // the same list.
    return std::make_shared<CHwpDocumentControl>(self, walk, index);
}
