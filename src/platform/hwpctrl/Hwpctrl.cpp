// The control object: the operations and properties that the programs call, each turned
// into engine calls on the control's one document.

#include "platform/hwpctrl/Hwpctrl.h"

#include "docengine/DocumentFile.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PictureFile.h"
#include "docengine/render/DocumentRender.h"
#include "platform/hwpctrl/HwpEngine.h"
#include "platform/print/Print.h"
#include "platform/settings/Settings.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// 72 points per inch divided by 25.4 millimetres per inch gives about 2.835 points per millimetre.
constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// Used when the "control_version" setting is absent or out of range.
constexpr int32_t kDefaultControlVersion = 134283264;

// The only ids NewParameterSet accepts; any other id gives null.
constexpr std::string_view kParameterSets[] = {
    "InsertText", "InsertFile", "BookMark", "ParaShape", "FileSaveBlock", "ViewProperties", "EngineProperties",
};
// The only ids AddToolBar accepts. They are also the ids whose buttons HwpView lists.
constexpr std::string_view kToolBars[] = {"TOOLBAR_MENU", "TOOLBAR_STANDARD", "TOOLBAR_DRAW"};

// Most significant byte first. There is no bounds check, so the caller must make sure at + 4 <=
// size, as NaturalSizeInPoints does.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

// Least significant byte first, read as signed. The caller checks bounds here too.
int32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>(uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
                                (uint32_t(bytes[at + 3]) << 24));
}

// The picture's own size in points (96 pixels to the inch), where its header says it.
bool NaturalSizeInPoints(const std::vector<uint8_t>& bytes, const std::string& format, double& width, double& height)
{
    // PNG keeps width and height big-endian right after the IHDR chunk header, at byte offsets 16
    // and 20. BMP keeps them little-endian and signed in its info header, at offsets 18 and 22; a
    // negative height means rows are stored top-down, hence abs. Any other format leaves both at
    // 0.
    double pixelsWide = 0, pixelsHigh = 0;
    if (format == "png" && bytes.size() >= 24) {
        pixelsWide = BigEndian32(bytes, 16);
        pixelsHigh = BigEndian32(bytes, 20);
    } else if (format == "bmp" && bytes.size() >= 26) {
        pixelsWide = LittleEndian32(bytes, 18);
        pixelsHigh = std::abs(static_cast<double>(LittleEndian32(bytes, 22)));
    }
    // Zero, negative and 100000-or-more pixel sizes, and unread formats, give false with width and
    // height untouched. Example: 800×600 pixels gives 600×450 points.
    if (!(pixelsWide > 0 && pixelsHigh > 0 && pixelsWide < 100000 && pixelsHigh < 100000))
        return false;
    width = pixelsWide * 72.0 / 96.0;
    height = pixelsHigh * 72.0 / 96.0;
    return true;
}

CControlWalk SnapshotControls(const CDocument& document)
{
    // A copy of the document's control list, with ids and kind names, taken at one moment; later
    // edits to the document do not change it.
    auto walk = std::make_shared<std::vector<CHwpControlEntry>>();
    for (const CControlInfo& control : document.ListControls())
        walk->push_back({control.id, ControlKindName(control.kind)});
    return walk;
}

} // namespace

CHwpctrl::CHwpctrl()
    : m_engine(std::make_shared<CHwpEngine>())
{
    // The engine is given a reference to its own shared instance.
    m_engine->self = m_engine;
}

CHwpEngine& CHwpctrl::Engine() const
{
    // Every access through Engine() first opens a document left by OpenDocumentWhenUsed, so it is
    // read on first use. Code that uses m_engine directly skips this on purpose.
    m_engine->OpenDeferredDocument();
    return *m_engine;
}

CHwpctrl::~CHwpctrl() = default;

// --- documents ---------------------------------------------------------------------------

bool CHwpctrl::OpenDocument(const std::string& path, const std::string& format, const std::string& options)
{
    // The options are understood but change nothing here: our files carry no password and
    // no lock, and a document is always opened for editing.
    (void)ParseDocumentOptions(options);
    // A document that does not load leaves the current one, even one still to be opened.
    auto loaded = m_engine->LoadFile(path, format);
    if (!loaded)
        return false;
    // The document is replaced only after a successful load.
    m_engine->TakeOpenedDocument(std::move(*loaded));
    return true;
}

// Stores the path and the file's bytes for reading on first use. The bytes are read now, so later
// changes to the file do not count. An unknown format or an unreadable file is not reported and
// leaves any earlier pending document in place.
void CHwpctrl::OpenDocumentWhenUsed(const std::string& path, const std::string& format, const std::string& options)
{
    (void)ParseDocumentOptions(options);
    if (!IsDocumentFormat(format))
        return;
    auto bytes = ReadDocumentFileBytes(path);
    if (bytes)
        m_engine->deferredOpen = CHwpEngine::CDeferredOpen{path, std::move(*bytes)};
}

bool CHwpctrl::InsertDocument(const std::string& path, const std::string& format, const std::string& options)
{
    (void)ParseDocumentOptions(options);
    // Engine() opens any pending document first, so the file is inserted into it.
    return Engine().InsertFile(path, format, CInsertOptions{});
}

bool CHwpctrl::LoadDocument(const std::string& path, const std::string& format)
{
    return OpenDocument(path, format, {});
}

bool CHwpctrl::SaveDocument(const std::string& path, const std::string& format)
{
    // An empty path or a format that IsDocumentFormat rejects fails before anything is written.
    if (path.empty() || !IsDocumentFormat(format))
        return false;
    if (!SaveDocumentFile(Engine().document, path))
        return false;
    // The modified flag is cleared only after a successful save.
    Engine().document.SetModified(false);
    return true;
}

bool CHwpctrl::SaveDocumentAs(const std::string& path, const std::string& format, const std::string& option)
{
    (void)option;
    if (path.empty())
        return false;
    // Document formats are saved as usual, while "PDF" and "pdf" are rendered. A PDF export keeps
    // the modified flag, and any other format fails.
    if (IsDocumentFormat(format))
        return SaveDocument(path, format);
    if (format != "PDF" && format != "pdf")
        return false;
    return RenderDocumentPdf(Engine().document, path).IsOk();
}

void CHwpctrl::ResetDocument(int32_t option)
{
    (void)option;
    // A document still to be opened is replaced unread.
    m_engine->deferredOpen.reset();
    // deferredOpen is cleared before Engine() is called; in the other order, Engine() would first
    // read the pending file only to discard it. Picture properties go too, since their ids belong
    // to the old document.
    Engine().document.Reset();
    Engine().document.SetModified(false);
    Engine().pictureProperties.clear();
    Engine().NotifyChanged();
}

// --- actions and sets --------------------------------------------------------------------

bool CHwpctrl::RunAction(std::string_view actionId)
{
    return Engine().RunAction(actionId);
}

CHwpActionPtr CHwpctrl::NewAction(std::string_view actionId)
{
    // Unknown action ids give null. The action keeps a shared pointer to the engine.
    if (!IsKnownAction(actionId))
        return nullptr;
    return std::make_shared<CHwpAction>(m_engine, std::string(actionId));
}

CHwpSetPtr CHwpctrl::NewParameterSet(std::string_view setId)
{
    if (std::find(std::begin(kParameterSets), std::end(kParameterSets), setId) == std::end(kParameterSets))
        return nullptr;
    // Returns a new empty set named by the id.
    return std::make_shared<CHwpParameterSet>(std::string(setId));
}

// --- fields ------------------------------------------------------------------------------

bool CHwpctrl::GoToField(const std::string& field, int32_t text, int32_t start, int32_t select)
{
    (void)text;
    // The field name is converted from ANSI to UTF-8. A non-zero start puts the caret at the
    // field's start, otherwise at its end, and a non-zero select selects its content. The control
    // is notified only when the field was found.
    bool found = Engine().document.GoToField(AnsiToUtf8Text(field), start != 0 ? FieldCaret::Start : FieldCaret::End,
                                              select != 0 ? FieldSelect::Content : FieldSelect::None);
    if (found)
        Engine().NotifyChanged();
    return found;
}

std::string CHwpctrl::ReadFieldText(const std::string& field)
{
    auto text = Engine().document.ReadFieldText(AnsiToUtf8Text(field));
    // A missing field gives the same empty string as an empty field.
    return text ? Utf8ToAnsiText(*text) : std::string();
}

// --- pictures ----------------------------------------------------------------------------

CHwpControlPtr CHwpctrl::PlacePicture(const std::string& path, bool embed, int32_t sizeOption, bool reverse,
                                      bool watermark, int32_t effect, int32_t width, int32_t height)
{
    // The picture is always embedded, so a saved document stands alone; the look options
    // (reverse, watermark, effect) are not drawn by this engine.
    (void)embed;
    (void)reverse;
    (void)watermark;
    (void)effect;
    // Without a picture fetcher nothing can be read, so null is returned.
    if (path.empty() || !Engine().pictureFetcher)
        return nullptr;
    auto bytes = Engine().pictureFetcher(path);
    // Empty data and data larger than kMaxPictureSize are refused.
    if (!bytes || bytes->empty() || bytes->size() > kMaxPictureSize)
        return nullptr;
    CPicture picture;
    picture.format = DetectPictureFormat(*bytes);
    if (picture.format.empty())
        return nullptr;
    // The arguments are millimetres and are used only when both lie in 1–10000: 50×30 gives about
    // 141.7×85.0 points. Otherwise the picture's own size is read from its header, which works
    // only for PNG and BMP, and any other format fails here.
    if (width > 0 && height > 0 && width <= 10000 && height <= 10000) {
        picture.width = width * kPointsPerMillimetre;
        picture.height = height * kPointsPerMillimetre;
    } else if (!NaturalSizeInPoints(*bytes, picture.format, picture.width, picture.height)) {
        return nullptr;
    }
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    uint32_t id = Engine().document.InsertPicture(std::move(picture));
    auto properties = std::make_shared<CHwpParameterSet>("ShapeObject");
    // The stored properties record the arguments as given, so "Width" and "Height" are 0 or out of
    // range when the natural size was used.
    properties->PutItemValue("TreatAsChar", 1);
    properties->PutItemValue("SizeOption", sizeOption);
    properties->PutItemValue("Width", width);
    properties->PutItemValue("Height", height);
    Engine().pictureProperties[id] = properties;
    Engine().NotifyChanged();
    // The snapshot is taken after the insertion so it contains the new id. If the id is not in it,
    // null is returned.
    CControlWalk walk = SnapshotControls(Engine().document);
    for (size_t i = 0; i < walk->size(); ++i) {
        if ((*walk)[i].objectId == id)
            return Engine().MakeControl(walk, i);
    }
    return nullptr;
}

void CHwpctrl::SetPictureFetcher(CPictureFetcher fetcher)
{
    Engine().pictureFetcher = std::move(fetcher);
}

// --- caret -------------------------------------------------------------------------------

bool CHwpctrl::QueryCaretStatus(int32_t& sectionCount, int32_t& section, int32_t& page, int32_t& column,
                                int32_t& line, int32_t& position, int16_t& overwrite, std::string& field)
{
    // The overwrite flag is always 0 and the field name is always empty, and the call always
    // succeeds.
    CCaretStatus status = Engine().document.GetCaretStatus();
    sectionCount = status.sectionCount;
    section = status.section;
    page = status.page;
    column = status.column;
    line = status.line;
    position = status.position;
    overwrite = 0;
    field.clear();
    return true;
}

bool CHwpctrl::MoveCaret(int32_t moveId, int32_t para, int32_t pos)
{
    CDocument& document = Engine().document;
    CPosition caret = document.GetCaret();
    bool moved = true;
    // 0 moves to (para, pos). 2 and 3 go to the document's start and end and report true. 6 and 7
    // go to the start and end of the caret's paragraph. 27 leaves the caret where it is. Any other
    // id returns false without notifying.
    switch (moveId) {
    case 0:
        // MoveCaretToPosition notifies by itself, and only on success.
        return MoveCaretToPosition(CHwpPosition{0, para, pos});
    case 2:
        document.MoveDocBegin();
        break;
    case 3:
        document.MoveDocEnd();
        break;
    case 6:
        moved = document.MoveCaretTo({caret.paragraph, 0});
        break;
    case 7:
        moved = document.MoveCaretTo({caret.paragraph, document.GetParagraph(caret.paragraph).cells.size()});
        break;
    case 27:
        // The caret stays; the view scrolls to it when told of the change.
        break;
    default:
        return false;
    }
    // For 6 and 7 the control is notified even when the move failed.
    Engine().NotifyChanged();
    return moved;
}

CHwpPosition CHwpctrl::ReadCaretPosition()
{
    CPosition caret = Engine().document.GetCaret();
    // Only the main text is addressed, so the list is always 0.
    return CHwpPosition{0, static_cast<int32_t>(caret.paragraph), static_cast<int32_t>(caret.offset)};
}

bool CHwpctrl::MoveCaretToPosition(const CHwpPosition& position)
{
    // A non-zero list or a negative index is refused. Range checks beyond that are left to
    // CDocument::MoveCaretTo.
    if (position.list != 0 || position.paragraph < 0 || position.position < 0)
        return false;
    bool moved = Engine().document.MoveCaretTo(
        {static_cast<size_t>(position.paragraph), static_cast<size_t>(position.position)});
    if (moved)
        Engine().NotifyChanged();
    return moved;
}

bool CHwpctrl::SelectRange(const CHwpPosition& from, const CHwpPosition& to)
{
    CDocument& document = Engine().document;
    // Each end must be in the main text and in range. Its position may equal the cell count, which
    // is the paragraph's end.
    auto valid = [&](const CHwpPosition& p) {
        return p.list == 0 && p.paragraph >= 0 && p.position >= 0 &&
               static_cast<size_t>(p.paragraph) < document.GetParagraphCount() &&
               static_cast<size_t>(p.position) <= document.GetParagraph(p.paragraph).cells.size();
    };
    if (!valid(from) || !valid(to))
        return false;
    document.Select({static_cast<size_t>(from.paragraph), static_cast<size_t>(from.position)},
                    {static_cast<size_t>(to.paragraph), static_cast<size_t>(to.position)});
    Engine().NotifyChanged();
    return true;
}

// --- document controls -------------------------------------------------------------------

CHwpControlPtr CHwpctrl::FirstControl()
{
    // Takes a new snapshot on every call.
    return Engine().MakeControl(SnapshotControls(Engine().document), 0);
}

CHwpControlPtr CHwpctrl::LastControl()
{
    CControlWalk walk = SnapshotControls(Engine().document);
    // A document without controls gives null.
    return walk->empty() ? nullptr : Engine().MakeControl(walk, walk->size() - 1);
}

bool CHwpctrl::RemoveControl(const CHwpControlPtr& control)
{
    if (!control)
        return false;
    bool removed = Engine().document.RemoveControl(control->GetObjectId());
    if (removed) {
        // The picture properties are dropped with the control, so no set stays under a removed id.
        Engine().pictureProperties.erase(control->GetObjectId());
        Engine().NotifyChanged();
    }
    return removed;
}

// --- commands, tool bars, modules --------------------------------------------------------

void CHwpctrl::SetCommandLock(const std::string& command, int32_t lock)
{
    // A non-zero lock adds the name and 0 removes it. Names must match exactly.
    if (lock != 0)
        Engine().lockedCommands.insert(command);
    else
        Engine().lockedCommands.erase(command);
}

bool CHwpctrl::IsCommandLocked(std::string_view command) const
{
    return Engine().lockedCommands.contains(command);
}

bool CHwpctrl::RunUserCommand(std::string_view command)
{
    // A locked command is refused first. A read-only control then refuses anything not in
    // kReadingCommands, so "Paste" fails there.
    if (IsCommandLocked(command))
        return false;
    // Read only: what moves the caret, selects or prints, nothing that edits.
    static constexpr std::string_view kReadingCommands[] = {"Print",     "MoveDocBegin", "MoveDocEnd",
                                                            "MovePageBegin", "SelectAll", "Cancel"};
    if (!IsEditable() &&
        std::find(std::begin(kReadingCommands), std::end(kReadingCommands), command) == std::end(kReadingCommands))
        return false;
    if (command == "Print")
        return SendToPrinter();
    if (command == "PrintToImage")
        return false; // no picture export of its own: the programs export through their menus
    return RunAction(command);
}

bool CHwpctrl::SendToPrinter()
{
    // Checked again because SendToPrinter can be called directly, not only through RunUserCommand.
    if (IsCommandLocked("Print"))
        return false;
    CPrintRequest request;
    request.parentWindow = Engine().printParentWindow;
    return PrintDocument(Engine().document, request).IsOk();
}

bool CHwpctrl::RenderPageImage(const std::string& path, int32_t page, int32_t dotsPerInch, int32_t bitsPerPixel,
                               const std::string& format)
{
    // The page must lie in 0 to count-1. ::RenderPageImage is the free function, not this member.
    if (path.empty() || page < 0 || page >= DocumentPageCount())
        return false;
    return ::RenderPageImage(Engine().document, page, dotsPerInch, bitsPerPixel, format, path).IsOk();
}

// An unknown id fails, and a bar already present returns true without moving. An index out of
// range appends. Example: [MENU, DRAW] with index 1 and STANDARD gives [MENU, STANDARD, DRAW].
bool CHwpctrl::AddToolBar(int32_t index, const std::string& toolBarId)
{
    if (std::find(std::begin(kToolBars), std::end(kToolBars), toolBarId) == std::end(kToolBars))
        return false;
    auto& bars = Engine().toolBars;
    if (std::find(bars.begin(), bars.end(), toolBarId) != bars.end())
        return true;
    if (index < 0 || static_cast<size_t>(index) >= bars.size())
        bars.push_back(toolBarId);
    else
        bars.insert(bars.begin() + index, toolBarId);
    Engine().NotifyChanged();
    return true;
}

bool CHwpctrl::SetToolBarVisible(int32_t visible)
{
    // Any non-zero value shows the bars.
    Engine().toolBarVisible = visible != 0;
    Engine().NotifyChanged();
    return true;
}

bool CHwpctrl::AttachPathModule(const std::string& moduleName, const std::string& moduleEntry)
{
    if (moduleName.empty() || moduleEntry.empty())
        return false;
    // Modules are kept in order, and duplicates are kept too.
    Engine().pathModules.emplace_back(moduleName, moduleEntry);
    return true;
}

// --- properties --------------------------------------------------------------------------

int16_t CHwpctrl::ModifiedFlag() const
{
    return Engine().document.IsModified() ? 1 : 0;
}

void CHwpctrl::SetModifiedFlag(int16_t modified)
{
    Engine().document.SetModified(modified != 0);
}

int32_t CHwpctrl::DocumentPageCount()
{
    return Engine().document.GetPageCount();
}

std::optional<std::pair<double, double>> CHwpctrl::GetPageSize(int32_t page)
{
    return Engine().document.Layout().GetPageSize(page);
}

bool CHwpctrl::DrawPage(int32_t page, cairo_t* cairo)
{
    return DrawDocumentPage(cairo, Engine().document, page).IsOk();
}

int32_t CHwpctrl::GetCaretPage()
{
    CDocument& document = Engine().document;
    return document.Layout().GetCaretPage(document.GetCaret());
}

int32_t CHwpctrl::ProvisionalPageCount()
{
    return Engine().document.Layout().GetProvisionalPageCount();
}

std::optional<std::pair<double, double>> CHwpctrl::GetProvisionalPageSize(int32_t page)
{
    return Engine().document.Layout().GetProvisionalPageSize(page);
}

bool CHwpctrl::SettleLayout()
{
    // A few hundred microseconds of plain text a stretch, more where paragraphs must be
    // shaped anew.
    constexpr int kPagesPerStretch = 20;
    return Engine().document.Layout().SettleSome(kPagesPerStretch);
}

int32_t CHwpctrl::ControlVersion() const
{
    // The setting is read as 64 bits, so negative values or values above INT32_MAX fall back to
    // the default instead of being truncated.
    int64_t version = GetSettingNumber("control_version", kDefaultControlVersion);
    if (version < 0 || version > INT32_MAX)
        return kDefaultControlVersion;
    return static_cast<int32_t>(version);
}

CHwpSetPtr CHwpctrl::ViewSettings() const
{
    // Returns the engine's own set, which may be null; HwpView::GetZoom treats null as fit width.
    return Engine().viewSettings;
}

void CHwpctrl::SetViewSettings(const CHwpSetPtr& set)
{
    // A copy is stored, so later changes to the caller's set do not reach the control. Null clears
    // the settings.
    Engine().viewSettings = set ? std::make_shared<CHwpParameterSet>(*set) : nullptr;
    Engine().NotifyChanged();
}

CHwpSetPtr CHwpctrl::EngineSettings() const
{
    return Engine().engineSettings;
}

void CHwpctrl::SetEngineSettings(const CHwpSetPtr& set)
{
    // As with the view settings: a copy is stored, and null clears them.
    Engine().engineSettings = set ? std::make_shared<CHwpParameterSet>(*set) : nullptr;
    Engine().NotifyChanged();
}

const std::vector<std::string>& CHwpctrl::GetToolBars() const
{
    return Engine().toolBars;
}

bool CHwpctrl::IsToolBarVisible() const
{
    return Engine().toolBarVisible;
}

// --- for the view ------------------------------------------------------------------------

CDocument& CHwpctrl::GetDocument()
{
    return Engine().document;
}

void CHwpctrl::SetDocumentChangedCallback(std::function<void()> callback)
{
    // NotifyChanged uses this callback after each change made through the control or the view.
    Engine().changed = std::move(callback);
}

void CHwpctrl::NotifyDocumentChanged()
{
    Engine().NotifyChanged();
}

void CHwpctrl::SetPrintParentWindow(void* gtkWindow)
{
    // Stored as an untyped pointer and passed with each print request.
    Engine().printParentWindow = gtkWindow;
}

void CHwpctrl::SetClipboardReader(std::function<std::string()> reader)
{
    // Only stored here.
    Engine().clipboardReader = std::move(reader);
}
