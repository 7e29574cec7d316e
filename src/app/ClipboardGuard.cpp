#include "app/ClipboardGuard.h"

#include "hwp/HwpPrimitives.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Desktop.h"
#include "platform/zip/ZipArchive.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

#include <cstdio>

namespace {

constexpr char kClipEntry[] = "dump.dat";

// Writes the selected block as a document; the control decides what a save without a
// selection writes (here: nothing).
void SaveSelectedBlock(CHwpctrl& view, const std::string& path)
{
    CHwpActionPtr action = view.NewAction("SaveBlockAction");
    CHwpSetPtr set = view.NewParameterSet("FileSaveBlock");
    if (!action || !set)
        return;
    action->FillDefaults(set);
    set->PutItemValue("FileName", CHwpVariant(path));
    set->PutItemValue("Format", CHwpVariant("HWP"));
    action->ApplyParameters(set);
}

// Packs the block document as the clip file's one entry; true when the entry went in.
bool PackClipFile(const std::string& blockPath)
{
    CZipArchive& zip = GetSharedZipArchive();
    if (!zip.Open(GetClipFilePath(), ZipOpenMode::Create))
        return false;
    zip.SetPassword(GetSetting("clip_password"));
    const bool added = zip.AddNewFile(blockPath, kClipEntry, kZipDefaultLevel, kZipBufferSize).IsOk();
    (void)zip.Close();
    return added;
}

// Extracts every entry of the clip file into the scratch folder; false when the clip file
// cannot be opened or an entry fails (wrong password, damaged data).
bool UnpackClipFile()
{
    CZipArchive& zip = GetSharedZipArchive();
    if (!zip.Open(GetClipFilePath(), ZipOpenMode::Open))
        return false;
    zip.SetPassword(GetSetting("clip_password"));
    for (size_t index = 0; index < zip.GetCount(); ++index) {
        if (!zip.ExtractFile(index, GetClipScratchFolder(), kZipBufferSize)) {
            (void)zip.Close();
            return false;
        }
    }
    (void)zip.Close();
    return true;
}

void InsertPasteMark(CHwpctrl& view)
{
    CHwpActionPtr action = view.NewAction("Bookmark");
    CHwpSetPtr set = view.NewParameterSet("BookMark");
    if (!action || !set)
        return;
    set->PutItemValue("Name", CHwpVariant(kPasteMarkBookmark));
    action->ApplyParameters(set);
}

std::string GetBookmarkName(const CHwpDocumentControl& control)
{
    CHwpSetPtr properties = control.ControlProperties();
    if (!properties)
        return "";
    std::shared_ptr<CHwpParameterSet> data = properties->GetItemValue("CtrlData").GetSet();
    return data ? data->GetItemValue("Name").GetText() : "";
}

// Finds the paste mark from the first document control on, up to and including the last:
// the caret goes to it, the space before it goes, and so does the mark.
void RemovePasteMark(CHwpctrl& view)
{
    CHwpControlPtr last = view.LastControl();
    for (CHwpControlPtr control = view.FirstControl(); control; control = control->NextControl()) {
        if (control->ControlKind() == "bokm" && GetBookmarkName(*control) == kPasteMarkBookmark) {
            view.MoveCaretToPosition(control->AnchorPosition(0));
            view.RunAction("DeleteBack");
            view.RemoveControl(control);
            return;
        }
        if (last && control->GetObjectId() == last->GetObjectId())
            return;
    }
}

} // namespace

std::string GetClipScratchFolder()
{
    return GetSystemFolder("ROAMING") + "/qxs_temp/imsi_temp";
}

std::string GetClipFilePath()
{
    return GetClipScratchFolder() + "/imsi_copy.ich";
}

std::string GetClipBlockPath()
{
    return GetClipScratchFolder() + "/copy.hwp";
}

std::string GetUnpackedBlockPath()
{
    return GetClipScratchFolder() + "/" + kClipEntry;
}

void CClipboardGuard::Join(WindowHandle mainWindow)
{
    m_mainWindow = mainWindow;
    // The registration's own notice arrives before the call returns and sets the flag.
    m_nextViewer = SetClipboardViewer(mainWindow);
}

void CClipboardGuard::Leave()
{
    if (m_mainWindow == kNoWindow)
        return;
    ChangeClipboardChain(m_mainWindow, m_nextViewer);
    m_mainWindow = kNoWindow;
    m_nextViewer = kNoWindow;
}

void CClipboardGuard::OnDrawClipboard()
{
    WindowHandle owner = kNoWindow;
    if (OpenClipboard(m_mainWindow)) {
        owner = GetClipboardOwner();
        CloseClipboard();
    }
    // A clipboard without owner counts as foreign, as does one owned on another thread.
    const bool ours = owner != kNoWindow && GetWindowThread(owner) == GetWindowThread(m_mainWindow);
    m_clipboardForeign = ours ? 0 : 1;
    if (m_nextViewer != kNoWindow)
        SendMessage(m_nextViewer, WM_DRAWCLIPBOARD);
}

void CClipboardGuard::OnChangeChain(WindowHandle leaving, WindowHandle next)
{
    if (leaving == m_nextViewer)
        m_nextViewer = next;
    else if (m_nextViewer != kNoWindow)
        SendMessage(m_nextViewer, WM_CHANGECBCHAIN, static_cast<MessageParam>(leaving), static_cast<MessageData>(next));
}

void CClipboardGuard::CopyGuarded(CHwpctrl& view)
{
    if (OpenClipboard(m_mainWindow)) {
        EmptyClipboard();
        CloseClipboard();
    }
    MakeFolderTree(GetClipScratchFolder());
    const std::string clipFile = GetClipFilePath();
    if (FileExists(clipFile))
        std::remove(clipFile.c_str());

    const std::string blockPath = GetClipBlockPath();
    SaveSelectedBlock(view, blockPath);
    const bool added = PackClipFile(blockPath);
    std::remove(blockPath.c_str());
    if (added)
        m_clipboardForeign = 0;
}

void CClipboardGuard::PasteGuarded(CHwpctrl& view)
{
    if (m_clipboardForeign == 1) {
        // The control's own paste is locked between these plain pastes.
        view.SetCommandLock("Paste", 0);
        view.RunAction("Paste");
        view.SetCommandLock("Paste", 1);
        return;
    }
    if (!FileExists(GetClipFilePath()) || !UnpackClipFile())
        return;
    const std::string block = GetUnpackedBlockPath();
    if (!FileExists(block))
        return;

    // A space with the mark after it keeps the place where the block ends: the block goes in
    // before the space, and the caret ends at the mark, after the block.
    const CHwpPosition caret = view.ReadCaretPosition();
    view.RunAction("InsertSpace");
    InsertPasteMark(view);
    view.MoveCaretToPosition(caret);
    InsertHwpFile(block, kInsertAdoptHostShapes, view);
    std::remove(block.c_str());
    RemovePasteMark(view);
}

bool FilterGuardedKeys(const CMessage& message, const CGuardedKeys& keys)
{
    if (message.message != WM_KEYDOWN || !IsKeyDown(VK_CONTROL))
        return false;
    if (IsKeyDown('C')) {
        if (keys.copy)
            keys.copy();
        return true;
    }
    if (IsKeyDown('V')) {
        if (keys.paste)
            keys.paste();
        return true;
    }
    if (IsKeyDown('X')) {
        if (keys.cut)
            keys.cut();
        return true;
    }
    if (IsKeyDown('S') && keys.save)
        keys.save();
    return false;
}
