#include "generate/BookAssembly.h"

#include "book/BookKinds.h"
#include "generate/ChapterUnpacker.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/settings/FixedPauses.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

namespace {

// The field of the contents chapter that receives the lines.
constexpr const char* kContentsField = "chapter_list";
// Blank lines between two answer sheets in the answer chapter.
constexpr int kAnswerSheetGap = 5;
// The view lays out its document when its page count is asked for, so the count is current
// at once; this pause before reading it is taken only when the fixed pauses are restored.
constexpr auto kPageCountPause = std::chrono::milliseconds(10);

void WriteStatus(CMainWindowState& state, const char* utf8Text)
{
    if (state.progress)
        state.progress->ShowStatus(Utf8ToAnsi(utf8Text));
}

void AppendContentsLine(std::string& contents, const std::string& line)
{
    if (!contents.empty())
        contents += "\r\n";
    contents += line;
}

bool IsItemSection(const std::string& fileName)
{
    return fileName.find(kKindExamSection) != std::string::npos || fileName.find(kKindTestSection) != std::string::npos;
}

// AppendAnswerChapter, the stored answer chapter taken from the unpacker when there is one.
void AppendAnswerChapterFrom(CBuildContext& context, int32_t progressFlag, int32_t contentsPages,
                             CChapterUnpacker* unpacker);

// The next stored chapter unpacked: by the second thread when it runs, else here.
std::string UnpackNext(CChapterUnpacker* unpacker, const std::string& bookFolder, const std::string& fileName)
{
    return unpacker ? unpacker->TakeNext() : UnpackChapter(bookFolder, fileName);
}

// Joins the stored chapters in the view control and writes their contents lines. A chapter
// that does not unpack is left out; the first chapter that does starts the document, so a
// missing first chapter never leaves an earlier document in the book.
void JoinStoredChapters(CBuildContext& context, int32_t progressFlag, int32_t contentsPages, CChapterUnpacker* unpacker)
{
    CMainWindowState& state = context.state;
    CHwpctrl& view = context.viewControl;
    const std::string bookFolder = context.run.bookFolder;
    auto sectionName = state.sectionNames.begin();
    bool opened = false;
    const std::vector<std::string> chapters(state.storedChapters.begin(), state.storedChapters.end());
    for (const std::string& fileName : chapters) {
        TakeFixedPause(kPageCountPause);
        const int32_t pagesBefore = opened ? view.DocumentPageCount() : 0;
        if (IsItemSection(fileName)) {
            if (sectionName == state.sectionNames.end()) {
                WriteActionLog(fileName + ": no section name left, no contents line");
            } else {
                AppendContentsLine(state.contentsText, MakeContentsLine(*sectionName, pagesBefore + contentsPages));
                ++sectionName;
            }
        }
        const std::string document = UnpackNext(unpacker, bookFolder, fileName);
        if (!document.empty()) {
            if (!opened) {
                opened = view.OpenDocument(document, "", kDocumentOptions);
            } else {
                view.RunAction("MoveDocEnd");
                InsertHwpFile(document, kInsertKeepFileShapes, view);
            }
            std::remove(document.c_str());
        }
        if (progressFlag == 1)
            AdvanceProgress(state, 1);
    }
}

void SaveWholeBook(CBuildContext& context)
{
    CHwpctrl& view = context.viewControl;
    const std::string bookFolder = context.run.bookFolder;
    const std::string bookDocumentName = context.run.launch.bookCode + ".hwp";
    const std::string bookDocumentPath = bookFolder + "/" + bookDocumentName;
    // The view's layout follows one changed stretch of the document at a time. Laying out
    // the chapters appended last before the contents lines go in near the start keeps the
    // set lines of every page after the contents for the save, which lays the book out for
    // its running texts; otherwise the whole book would be set again.
    view.DocumentPageCount();
    if (view.GoToField(kContentsField, kIntoField, kFieldEnd, kKeepFieldText))
        PutText(context.state.contentsText, view);
    if (!view.SaveDocument(bookDocumentPath, kDocumentFormat))
        WriteActionLog(bookDocumentPath + Utf8ToAnsi(" 파일 저장 실패"));
    view.ResetDocument(1);
    // The saved book is packed on a second thread while the view opens it again: both only
    // read it, and nothing else uses the shared archive meanwhile.
    std::future<bool> packed = std::async(std::launch::async, PackBook, bookFolder, bookDocumentName);
    view.OpenDocument(bookDocumentPath, "", kDocumentOptions);
    // A book that could not be packed (a full disk, say) would otherwise leave no trace.
    if (!packed.get())
        WriteActionLog(bookFolder + "/" + context.run.launch.bookCode + ".qxb" + Utf8ToAnsi("압축 실패"));
}

void FinishAssembly(CBuildContext& context)
{
    CMainWindowState& state = context.state;
    CTreeItem* root = GetBookRootItem(state);
    state.currentChapter = root ? CChapterTreeCtrl::GetEntry(root) : nullptr;
    if (context.store.showViewControl)
        context.store.showViewControl();
    context.viewControl.RunAction("MoveDocBegin");
    // The tree shows its first rows again, whatever the author had scrolled to before.
    if (state.tree)
        state.tree->SetVerticalScrollPosition(0);
    state.bookFilePresent = false;
}

} // namespace

std::string MakeContentsLine(const std::string& text, int32_t page)
{
    return text + "\t" + std::to_string(page) + "p";
}

int32_t MeasureContentsPages(CBuildContext& context)
{
    CMainWindowState& state = context.state;
    const std::string* contentsChapter = nullptr;
    for (const std::string& fileName : state.storedChapters) {
        if (fileName.find(kKindIndex) != std::string::npos) {
            contentsChapter = &fileName;
            break;
        }
    }
    if (!contentsChapter)
        return 0;
    const std::string document = UnpackChapter(context.run.bookFolder, *contentsChapter);
    if (document.empty() || !FileExists(document))
        return 0;

    CHwpctrl& work = context.workControl;
    // A contents document that does not open cannot be measured; the work control's
    // previous document would give a page count that is none of the contents'.
    if (!work.OpenDocument(document, "", kDocumentOptions))
        return 0;
    // Every line gets a three-digit page number, the widest a book has.
    std::string trialLines;
    for (const std::string& name : state.sectionNames)
        AppendContentsLine(trialLines, name + "\t100p");
    AppendContentsLine(trialLines, Utf8ToAnsi("정답\t100p"));
    if (work.GoToField(kContentsField, kIntoField, kFieldEnd, kKeepFieldText))
        PutText(trialLines, work);
    const int32_t pages = work.DocumentPageCount();
    work.ResetDocument(1);
    return pages;
}

void AppendAnswerChapter(CBuildContext& context, int32_t progressFlag, int32_t contentsPages)
{
    AppendAnswerChapterFrom(context, progressFlag, contentsPages, nullptr);
}

namespace {

void AppendAnswerChapterFrom(CBuildContext& context, int32_t progressFlag, int32_t contentsPages,
                             CChapterUnpacker* unpacker)
{
    CMainWindowState& state = context.state;
    const std::string& answerFile = state.answerChapterFileName;
    if (answerFile.empty()) {
        WriteActionLog("the book has no answer chapter record; no answer chapter appended");
        return;
    }
    const std::string bookFolder = context.run.bookFolder;
    std::string answerDocument;
    if (!FileExists(GetPackedChapterPath(bookFolder, answerFile))) {
        CHwpctrl& work = context.workControl;
        // The first sheet that opens starts the chapter; should none open, the chapter is
        // empty rather than the document the work control held.
        work.ResetDocument(1);
        bool opened = false;
        for (const auto& entry : state.answerEntries) {
            const std::string sheet = UnpackChapter(bookFolder, entry->fileName);
            if (!sheet.empty()) {
                if (!opened) {
                    opened = work.OpenDocument(sheet, "", kDocumentOptions);
                    work.RunAction("MoveDocBegin");
                    AddBookmark(answerFile, work);
                } else {
                    work.RunAction("MoveDocEnd");
                    AddLineBreaks(kAnswerSheetGap, work);
                    work.InsertDocument(sheet, "", kDocumentOptions);
                }
                std::remove(sheet.c_str());
            }
            if (progressFlag == 1)
                AdvanceProgress(state, 1);
        }
        answerDocument = bookFolder + "/" + answerFile + ".hwp";
        if (!work.SaveDocument(answerDocument, kDocumentFormat))
            WriteActionLog(answerDocument + Utf8ToAnsi(" 파일 저장 실패"));
        work.ResetDocument(0);
        PackChapter(bookFolder, answerFile, SourceDocument::Keep);
    } else {
        answerDocument = UnpackNext(unpacker, bookFolder, answerFile);
    }

    CHwpctrl& view = context.viewControl;
    const int32_t pagesBefore = view.DocumentPageCount();
    view.RunAction("MoveDocEnd");
    InsertHwpFile(answerDocument, kInsertKeepFileShapes, view);
    AppendContentsLine(state.contentsText, MakeContentsLine(Utf8ToAnsi("정답"), pagesBefore + contentsPages));
    if (!answerDocument.empty())
        std::remove(answerDocument.c_str());
}

} // namespace

int32_t AssembleBook(CBuildContext& context, int32_t progressFlag)
{
    CMainWindowState& state = context.state;
    const std::string bookFolder = context.run.bookFolder;
    const std::string existingBook = UnpackBook(bookFolder, context.run.launch.bookCode);
    const bool existingUsable = !existingBook.empty() && FileExists(existingBook);
    const auto answerCount = static_cast<int32_t>(state.answerEntries.size());
    const auto chapterCount = static_cast<int32_t>(state.storedChapters.size());

    if (state.bookFilePresent && existingUsable) {
        WriteStatus(state, "▷ 교재 파일을 오픈중입니다.");
        context.viewControl.LoadDocument(existingBook, kDocumentFormat);
        ResetChapterProgress(state, answerCount + chapterCount);
    } else if (chapterCount > 0) {
        if (progressFlag == 1) {
            WriteStatus(state, "▷ 교재 파일을 생성중입니다.");
            ResetChapterProgress(state, answerCount + chapterCount);
        }
        const int32_t contentsPages = MeasureContentsPages(context);
        state.contentsText.clear();
        // The stored chapters, and the answer chapter when it is stored, are unpacked and read
        // on a second thread while the ones before go into the view. With the fixed pauses
        // restored, each unpack and its pause stay where they were, on this thread.
        std::optional<CChapterUnpacker> unpacker;
        if (GetPauseTiming() == PauseTiming::ConditionsOnly) {
            std::vector<std::string> chapters(state.storedChapters.begin(), state.storedChapters.end());
            const std::string& answerFile = state.answerChapterFileName;
            if (state.answerMode != 0 && !answerFile.empty() && FileExists(GetPackedChapterPath(bookFolder, answerFile)))
                chapters.push_back(answerFile);
            unpacker.emplace(bookFolder, std::move(chapters));
        }
        CChapterUnpacker* unpacking = unpacker ? &*unpacker : nullptr;
        JoinStoredChapters(context, progressFlag, contentsPages, unpacking);
        if (state.answerMode != 0)
            AppendAnswerChapterFrom(context, progressFlag, contentsPages, unpacking);
        unpacker.reset();
        SaveWholeBook(context);
    }
    FinishAssembly(context);
    return 0;
}
