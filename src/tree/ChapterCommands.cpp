#include "tree/ChapterCommands.h"

#include "app/LaunchValues.h"
#include "book/BookKinds.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Window.h"
#include "storage/ActionLog.h"
#include "storage/Folders.h"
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
    return !IsBookMode(GetLaunchValues().mode) || state.viewChapterFileName == chapter.fileName;
}

void DeletePackedChapter(const std::string& fileName)
{
    if (!fileName.empty())
        std::remove(GetPackedChapterPath(fileName).c_str());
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
    if (state.statusText)
        state.statusText->SetWindowText(GetChapterStatusText(GetLaunchValues().mode, kind));
}

void EditCurrentChapter(CMainWindowState& state, CChapterStoreTarget& store)
{
    CChapterInfo* chapter = state.currentChapter;
    if (!chapter)
        return;
    ShowChapterStatus(state, chapter->kind);
    if (OpenExistingChapter(store, chapter->fileName, kModeModifyChapter, chapter->kind))
        state.viewChapterFileName = chapter->fileName;
}

void SaveCurrentChapter(CMainWindowState& state, CHwpctrl& view)
{
    CChapterInfo* chapter = state.currentChapter;
    if (!chapter || chapter->kind == kKindBookRoot || chapter->kind == kKindAnswer || view.ModifiedFlag() != 1)
        return;
    if (!ViewHoldsChapter(state, *chapter)) {
        WriteActionLog(chapter->fileName + Utf8ToAnsi(" 챕터가 열려 있지 않아 저장하지 않습니다."));
        return;
    }
    if (!Confirm(Utf8ToAnsi(kSavePrompt)))
        return;

    const std::string documentPath =
        TestSectionKeepsItsItems(*chapter, view) ? StoreViewChapter(chapter->fileName, view) : std::string();
    if (!documentPath.empty()) {
        // The author goes on with the chapter as it was stored.
        view.OpenDocument(documentPath, "", kDocumentOptions);
        std::remove(documentPath.c_str());
    }
    // The book's answer chapter is joined from the answer sheets: a changed sheet has it made
    // again by the next run.
    if (chapter->kind == kKindAnswerSheet)
        DeletePackedChapter(state.answerChapterFileName);
    view.SetModifiedFlag(0);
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

    const bool fromMenu = command == RegenerateCommand::Menu;
    if (fromMenu)
        BackupChapterFile(GetPackedChapterPath(fileName));
    DeletePackedChapter(fileName);
    if (fromMenu && kind == kKindAnswerSheet && !state.answerChapterFileName.empty()) {
        BackupChapterFile(GetPackedChapterPath(state.answerChapterFileName));
        DeletePackedChapter(state.answerChapterFileName);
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
    StartGeneration(state, GetBookFolder("") + "/velmora.dat");
}
