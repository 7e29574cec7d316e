#include "app/ChapterCommands.h"

#include "book/BookDescription.h"
#include "book/BookKinds.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/PackedFiles.h"
#include "tree/ChapterStore.h"

#include <cstdio>

namespace {

struct CKindStatus {
    const char* kind;
    const char* utf8Text;
};

constexpr CKindStatus kKindStatuses[] = {
    {kKindBookRoot, "* 스마트북 전체 모드에서는 편집이 불가합니다. 편집하시려는 챕터를 선택하세요."},
    {kKindCover, "* 표지 챕터 입니다.(편집가능)"},
    {kKindInside, "* 간지 챕터 입니다.(편집가능)"},
    {kKindIndex, "* 목차 챕터 입니다.(편집가능)"},
    {kKindMemo, "* 메모 챕터 입니다.(편집가능)"},
    {kKindUnit, "* 단원 챕터 입니다.(편집가능)"},
    {kKindAnswer, "* 정답지 전체 모드에서는 편집이 불가합니다. 편집하시려는 소단원 정답지를 선택하세요.)"},
    {kKindConceptSection, "* 개념강의로 구성된 소단원 입니다. (편집가능)"},
    {kKindExamSection, "* 문제지로 구성된 소단원 입니다. (편집가능)"},
    {kKindTestSection, "* 시험지로 구성된 소단원 입니다. (편집가능)"},
    {kKindMemoSection, "* 소단원 메모 챕터 입니다.(편집가능)"},
};

constexpr char kReadOnlyStatus[] = "본인이 제작한 스마트북만 수정할수 있습니다.";
constexpr char kSavePrompt[] = "변경된 내용을 저장하시겠습니까?";
constexpr char kNotOpenedForEditing[] = "선택하신 챕터는 파일 수정으로 열려 있지 않아 저장하지 않았습니다.";
constexpr char kEditsBelongTo[] = "\n지금 수정 중인 챕터는 \"%s\"입니다. 그 챕터를 선택하고 저장하세요.";
constexpr char kHowToEdit[] = "\n챕터를 수정하려면 트리에서 챕터를 오른쪽 클릭하고 파일 수정을 선택하세요.";
constexpr char kNotStored[] = "변경된 내용을 저장하지 못했습니다. 내용은 화면에 그대로 있습니다.";
constexpr char kPromptCaption[] = "확인";
constexpr char kRegeneratePrompt[] = "선택하신 %s 를 재생성 합니다.\n해당 챕터에서 이전에 편집하신 내용은 모두 "
                                     "삭제됩니다.\n재생성 하시겠습니까?";
constexpr char kTestSectionChanged[] = "시험지로 생성된 소단원은 임의로 문항를 추가, 삭제하거나\n문항순서를 변경할수 "
                                       "없습니다.";

// Texts in the ANSI code page.
bool Confirm(const std::string& text)
{
    return ShowMessageBox(text, MessageBoxButtons::OkCancel, MessageBoxIcon::None, Utf8ToAnsi(kPromptCaption)) ==
           MessageBoxAnswer::Ok;
}

// A test section keeps its items as they were made: the item keys its hidden areas still
// hold must be the ones it was made with, in that order (an entry with number 2 above 0 and
// its item keys as extra text). Removing every item leaves no keys and is let through.
bool TestSectionKeepsItsItems(const CChapterInfo& chapter, CHwpctrl& view)
{
    if (chapter.firstNumber <= 0 || chapter.extraText.empty())
        return true;
    const std::string keys = CollectHiddenAreas(view);
    if (keys.empty() || keys == chapter.extraText)
        return true;
    ShowMessageBox(Utf8ToAnsi(kTestSectionChanged), MessageBoxButtons::Ok);
    return false;
}

// In the book modes the view shows the whole book until the edit command opens a chapter
// on its own; only that chapter may be written back from it. Writing the book (or another
// chapter) under the current chapter's name would replace the chapter with it.
bool ViewHoldsChapter(const CMainWindowState& state, const CChapterInfo& chapter)
{
    return !IsBookMode(state.run.launch.mode) || state.viewChapterFileName == chapter.fileName;
}

void DeletePackedChapter(const CRunValues& run, const std::string& fileName)
{
    if (!fileName.empty())
        std::remove(GetPackedChapterPath(run.bookFolder, fileName).c_str());
}

// The book root and the answer chapter are joined from the others and never written back.
bool IsStorableKind(const std::string& kind)
{
    return kind != kKindBookRoot && kind != kKindAnswer;
}

CChapterInfo* FindEntryByFileName(const CChapterTreeCtrl& tree, const CTreeItem* item, const std::string& fileName)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        CChapterInfo* entry = CChapterTreeCtrl::GetEntry(item);
        if (entry && entry->fileName == fileName)
            return entry;
        if (CChapterInfo* found = FindEntryByFileName(tree, tree.GetChildItem(item), fileName))
            return found;
    }
    return nullptr;
}

// Writes the view back as the chapter, which the view then shows as stored; a section's
// answer sheet also drops the book's answer chapter. True when the chapter was stored.
bool StoreChapterFromView(CMainWindowState& state, CHwpctrl& view, const CChapterInfo& chapter)
{
    const std::string documentPath =
        TestSectionKeepsItsItems(chapter, view) ? StoreViewChapter(state.run.bookFolder, chapter.fileName, view)
                                                 : std::string();
    if (!documentPath.empty()) {
        // The author goes on with the chapter as it was stored.
        view.OpenDocument(documentPath, "", kDocumentOptions);
        std::remove(documentPath.c_str());
    }
    // The book's answer chapter is joined from the answer sheets: a changed sheet has it made
    // again by the next run.
    if (chapter.kind == kKindAnswerSheet)
        DeletePackedChapter(state.run, state.answerChapterFileName);
    return !documentPath.empty();
}

// Why a save of the current chapter did not happen, and where the changes are.
std::string DescribeRefusedSave(const CChapterInfo* viewChapter)
{
    std::string text = Utf8ToAnsi(kNotOpenedForEditing);
    if (!viewChapter)
        return text + Utf8ToAnsi(kHowToEdit);
    const std::string format = Utf8ToAnsi(kEditsBelongTo);
    char line[512];
    std::snprintf(line, sizeof line, format.c_str(), viewChapter->label.c_str());
    return text + line;
}

} // namespace

std::string GetChapterStatusText(const std::string& mode, const std::string& kind)
{
    if (mode == kModeReadonlyVelmora)
        return Utf8ToAnsi(kReadOnlyStatus);
    for (const CKindStatus& status : kKindStatuses) {
        if (kind == status.kind)
            return Utf8ToAnsi(status.utf8Text);
    }
    return "";
}

void ShowChapterStatus(CMainWindowState& state, const std::string& kind)
{
    if (state.progress)
        state.progress->ShowStatus(GetChapterStatusText(state.run.launch.mode, kind));
}

void SetViewContent(CMainWindowState& state, CHwpctrl* view, const std::string& chapterFileName)
{
    state.viewChapterFileName = chapterFileName;
    if (view)
        view->SetEditMode(IsBookMode(state.run.launch.mode) && chapterFileName.empty() ? 0 : 1);
}

CChapterInfo* GetViewChapter(CMainWindowState& state)
{
    if (!IsBookMode(state.run.launch.mode))
        return state.currentChapter ? state.currentChapter : state.untreedChapter.get();
    if (state.viewChapterFileName.empty())
        return nullptr;
    if (state.currentChapter && state.currentChapter->fileName == state.viewChapterFileName)
        return state.currentChapter;
    return state.tree ? FindEntryByFileName(*state.tree, state.tree->GetRootItem(), state.viewChapterFileName)
                      : nullptr;
}

void EditCurrentChapter(CMainWindowState& state, CChapterStoreTarget& store)
{
    CChapterInfo* chapter = state.currentChapter;
    if (!chapter)
        return;
    // Opening a chapter replaces what the view holds (even the same chapter, from its packed
    // file): its unsaved edits are settled first. A chapter without a packed file replaces
    // nothing.
    if (store.viewControl && FileExists(GetPackedChapterPath(state.run.bookFolder, chapter->fileName)) &&
        OfferToSaveViewChapter(state, *store.viewControl) == UnsavedEdits::Cancelled)
        return;
    ShowChapterStatus(state, chapter->kind);
    if (OpenExistingChapter(store, chapter->fileName, kModeModifyChapter, chapter->kind))
        SetViewContent(state, store.viewControl, chapter->fileName);
}

void SaveCurrentChapter(CMainWindowState& state, CHwpctrl& view)
{
    CChapterInfo* chapter = state.currentChapter;
    if (!chapter || !IsStorableKind(chapter->kind) || view.ModifiedFlag() != 1)
        return;
    if (!ViewHoldsChapter(state, *chapter)) {
        WriteActionLog(chapter->fileName + Utf8ToAnsi(" 챕터가 열려 있지 않아 저장하지 않습니다."));
        ShowMessageBox(DescribeRefusedSave(GetViewChapter(state)), MessageBoxButtons::Ok, MessageBoxIcon::None,
                       Utf8ToAnsi(kPromptCaption));
        return;
    }
    if (!Confirm(Utf8ToAnsi(kSavePrompt)))
        return;
    (void)StoreChapterFromView(state, view, *chapter);
    view.SetModifiedFlag(0);
}

UnsavedEdits OfferToSaveViewChapter(CMainWindowState& state, CHwpctrl& view)
{
    const CChapterInfo* chapter = GetViewChapter(state);
    if (!chapter || !IsStorableKind(chapter->kind) || view.ModifiedFlag() != 1)
        return UnsavedEdits::Settled;
    switch (ShowMessageBox(Utf8ToAnsi(kSavePrompt), MessageBoxButtons::YesNoCancel, MessageBoxIcon::None,
                           Utf8ToAnsi(kPromptCaption))) {
    case MessageBoxAnswer::Yes:
        break;
    case MessageBoxAnswer::No:
        return UnsavedEdits::Settled;
    default:
        return UnsavedEdits::Cancelled;
    }
    if (!StoreChapterFromView(state, view, *chapter)) {
        // The edits are still only in the view: whatever was about to replace them waits.
        ShowMessageBox(Utf8ToAnsi(kNotStored), MessageBoxButtons::Ok, MessageBoxIcon::None,
                       Utf8ToAnsi(kPromptCaption));
        return UnsavedEdits::Cancelled;
    }
    view.SetModifiedFlag(0);
    return UnsavedEdits::Settled;
}

void RegenerateCurrentChapter(CMainWindowState& state, RegenerateCommand command)
{
    if (!state.currentChapter)
        return;
    // The entry goes with the tree below: keep what the command needs of it.
    const std::string fileName = state.currentChapter->fileName;
    const std::string kind = state.currentChapter->kind;
    const std::string promptFormat = Utf8ToAnsi(kRegeneratePrompt);
    char prompt[512];
    std::snprintf(prompt, sizeof prompt, promptFormat.c_str(), GetKindLabel(kind).c_str());
    if (!Confirm(prompt))
        return;

    const CRunValues& run = state.run;
    const bool fromMenu = command == RegenerateCommand::Menu;
    if (fromMenu)
        BackupChapterFile(GetPackedChapterPath(run.bookFolder, fileName), run.backupFolder);
    DeletePackedChapter(run, fileName);
    if (fromMenu && kind == kKindAnswerSheet && !state.answerChapterFileName.empty()) {
        BackupChapterFile(GetPackedChapterPath(run.bookFolder, state.answerChapterFileName), run.backupFolder);
        DeletePackedChapter(run, state.answerChapterFileName);
    }

    const size_t cleared = state.tree ? ClearChapterTree(*state.tree) : 0;
    if (cleared == 0 && state.untreedChapter.get() == state.currentChapter)
        state.untreedChapter.reset();
    state.storedChapters.clear();
    if (state.answerMode != 0)
        state.answerEntries.clear();
    state.layoutState = 0;
    state.currentChapter = nullptr;
    state.answerMode = 3;
    state.viewChapterFileName.clear();

    SendMessage(state.mainWindow, WM_SET_LAYOUT, kProgressLayout, 0);
    if (fromMenu)
        state.bookFilePresent = false;
    StartGeneration(state, run.bookFolder + "/" + kBookDescriptionFileName);
}
