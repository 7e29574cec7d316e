/*
 * Drives a generation run. StartGeneration reads the description on the user-interface thread,
 * adds the book root in the book modes and hands the text to a detached worker. The worker waits
 * for start-up, brings the window forward and parses the description. It then sends the chapter
 * count, each record, the answer part, the assembly and the layout switch, each as a blocking
 * message. OnBuildChapter picks a record's builder from a table by chapter kind. The progress
 * functions keep a step bar for the current chapter and a chapter bar for the run, and they pump
 * pending messages while a builder works.
 */
#include "generate/Generation.h"

#include "book/BookDescription.h"
#include "book/BookKinds.h"
#include "generate/AnswerSheet.h"
#include "generate/BuildContext.h"
#include "generate/FrontMatter.h"
#include "generate/UnitChapter.h"
#include "storage/ActionLog.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageCore.h"
#include "storage/CodePage.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Each record travels in wParam as an owned JsonObject, moved out of the description (not
// copied: a single-chapter description is its own record) and deleted by the handler.
void SendChapterRecord(WindowHandle window, CBookDescription& description, size_t index)
{
    // SendMessage returns only after OnBuildChapter has re-wrapped the pointer, so each record is
    // freed before the next one is taken.
    SendMessage(window, WM_BUILD_CHAPTER, reinterpret_cast<MessageParam>(description.TakeChapterRecord(index).release()),
                kChapterRecordPart);
}

void SendRunMessages(WindowHandle window, const std::string& text)
{
    // The text is converted to the narrow code page before parsing. If parsing fails, no chapter
    // message is sent, but the worker still sends the layout switch afterwards.
    auto description = CBookDescription::CreateFromAnsiText(Utf8ToAnsi(text));
    if (!description)
        return;
    // A single-chapter description sends only its record: no chapter count, no answer part and no
    // assembly.
    if (description->GetShape() == BookShape::SingleChapter) {
        SendChapterRecord(window, *description, 0);
        return;
    }
    const size_t count = description->GetChapterRecords().size();
    // With five records the count is 7, and OnSetChapterCount starts the run bar at 100 / 7 = 14.
    SendMessage(window, WM_SET_CHAPTER_COUNT, static_cast<MessageParam>(count + 2), 0);
    for (size_t index = 0; index < count; ++index)
        SendChapterRecord(window, *description, index);
    // The answer part carries no record, so wParam is 0.
    SendMessage(window, WM_BUILD_CHAPTER, 0, kAnswerPart);
    SendMessage(window, WM_ASSEMBLE_BOOK, 1, 0);
}

struct CChapterStatus {
    ChapterKind kind;
    const char* status; // written into text 1004 before the builder runs; null for none
    int32_t (*build)(CBuildContext&, const JsonObject&);
};

// The first entry whose kind matches is used. A kind with no entry builds nothing, and its record
// is freed when OnBuildChapter returns.
constexpr CChapterStatus kChapterStatuses[] = {
    {ChapterKind::Cover, "=> 표지파일을 제작중입니다.", BuildCoverChapter},
    {ChapterKind::Inside, "=> 간지파일을 제작중입니다.", BuildDividerChapter},
    {ChapterKind::Index, "=> 목차파일을 제작중입니다.", BuildContentsChapter},
    {ChapterKind::Memo, "=> 메모파일을 제작중입니다.", BuildMemoChapter},
    {ChapterKind::Unit, "=> 단원파일을 제작중입니다.", BuildUnitChapter},
    {ChapterKind::Answer, nullptr,
     [](CBuildContext& context, const JsonObject& record) { return DeclareAnswerChapter(context, record); }},
};

// The status texts are written in the program's narrow code page.
void WriteStatus(CMainWindowState& state, const char* utf8Text)
{
    if (state.progress)
        state.progress->ShowStatus(Utf8ToAnsi(utf8Text));
}

} // namespace

void StartGeneration(CMainWindowState& state, const std::string& descriptionPath)
{
    Result<std::string> text = ReadBookDescriptionText(descriptionPath);
    if (!text) {
        // Only a TooLarge error gets its own text; every other error shows the message about a
        // missing description.
        const bool tooLarge = text.GetError().kind == ErrorKind::TooLarge;
        ShowMessageBox(Utf8ToAnsi(tooLarge ? kBookDescriptionTooLargeText : "스마트북 생성정보가 없습니다."),
                       MessageBoxButtons::Ok);
        // The close is posted, not sent, so it is handled after this function has returned.
        PostMessage(state.mainWindow, WM_CLOSE);
        return;
    }
    const CLaunchValues& launch = state.run.launch;
    // The root is inserted before the worker exists, so GetBookRootItem finds it when the first
    // chapter entry is added.
    if (IsBookMode(launch.mode) && state.tree)
        InsertChapterItem(*state.tree, nullptr,
                          std::make_unique<CChapterInfo>(launch.bookTitle, "", kKindBookRoot, "", 0, 0));

    auto parameters = std::make_unique<CGenerationParameters>();
    parameters->mainWindow = state.mainWindow;
    parameters->startupComplete = state.startupComplete;
    parameters->text = std::move(*text);
    // runActive is set before the thread starts, so a close that arrives right away is already
    // deferred.
    state.runActive = true;
    // Nothing joins the thread; it owns its parameters and frees them itself.
    std::thread(GenerationWorker, std::move(parameters)).detach();
}

void GenerationWorker(std::unique_ptr<CGenerationParameters> parameters)
{
    const WindowHandle window = parameters->mainWindow;
    const std::string text = std::move(parameters->text);
    const auto startupComplete = parameters->startupComplete;
    // The parameters are freed once their values are copied. The copied shared pointer keeps the
    // start-up flag alive even if the window goes away.
    parameters.reset();

    // The main window sets the flag once and wakes its waiters; a worker started after that
    // does not wait at all.
    if (startupComplete)
        startupComplete->wait(0);

    // The desktop says which window is in front, another program's too. There is no input
    // attachment between threads here: the request to come to the top goes to the window's
    // own thread.
    if (!IsActiveOnDesktop(window))
        BringToForeground(window);

    // Every send blocks until it is handled, so when the layout message goes out, all chapters,
    // the answer part and the assembly are done.
    SendRunMessages(window, text);
    SendMessage(window, WM_SET_LAYOUT, kWorkingLayout, 0);
}

MessageResult OnBuildChapter(CMainWindowState& state, MessageParam wParam, MessageData lParam)
{
    if (lParam == kChapterRecordPart) {
        // Ownership is taken at once, so the record is freed on every return below, including the
        // early ones.
        std::unique_ptr<JsonObject> record(reinterpret_cast<JsonObject*>(wParam));
        if (!record)
            return 0;
        // Without a build context the record is dropped unbuilt; only the action log notes it.
        if (!state.buildContext) {
            WriteActionLog("no editing controls to build chapters in");
            return 0;
        }
        const ChapterKind kind = GetChapterKind(GetTextValue(*record, "chapter_type_id"));
        for (const CChapterStatus& entry : kChapterStatuses) {
            if (entry.kind != kind)
                continue;
            if (entry.status)
                WriteStatus(state, entry.status);
            // The builder's return value is ignored.
            entry.build(*state.buildContext, *record);
            break;
        }
    } else if (lParam == kAnswerPart) {
        WriteStatus(state, "=> 정답지파일을 제작중입니다.");
        // The answer status is shown even when there is no build context to register the chapter
        // in.
        if (state.buildContext)
            RegisterAnswerChapter(*state.buildContext);
    }
    return 0;
}

void OnSetChapterCount(CMainWindowState& state, int32_t total)
{
    state.chaptersTotal = total;
    // The run bar starts one chapter in: a total of 7 shows 100 / 7 = 14 before any chapter is
    // built.
    state.chaptersDone = 1;
    if (state.progress)
        state.progress->ShowRunChapters(total != 0 ? 100 / total : 0);
}

void ResetChapterProgress(CMainWindowState& state, int32_t total)
{
    state.stepTotal = total;
    state.stepsDone = 0;
    if (state.progress)
        state.progress->ShowChapterSteps(0);
}

void AdvanceProgress(CMainWindowState& state, int32_t k)
{
    state.stepsDone += k;
    int position = 0;
    if (state.stepTotal != 0)
        position = std::min(100, static_cast<int>(state.stepsDone / (state.stepTotal / 100.0)));
    if (state.progress)
        state.progress->ShowChapterSteps(position);
    if (state.stepsDone >= state.stepTotal) {
        ++state.chaptersDone;
        // A single-chapter run never receives a chapter count, so chaptersTotal is still 0;
        // setting it to 1 avoids a division by zero.
        if (state.chaptersTotal <= 0)
            state.chaptersTotal = 1;
        if (state.progress)
            state.progress->ShowRunChapters(std::min(100, state.chaptersDone * 100 / state.chaptersTotal));
    }

    // Pending messages go straight to their windows, without the pre-translate hook.
    CMessage message;
    // Draining the queue here lets the window repaint and take input during a long build. WM_QUIT
    // is posted again so that the outer message loop still sees it.
    while (PeekMessage(message, PeekMode::Remove)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        SendMessage(message.window, message.message, message.wParam, message.lParam);
    }
}

CTreeItem* GetBookRootItem(const CMainWindowState& state)
{
    if (!IsBookMode(state.run.launch.mode) || !state.tree)
        return nullptr;
    return state.tree->GetRootItem();
}
