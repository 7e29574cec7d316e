#pragma once

// The main window's state that a generation run and its builders work on: data, and the
// progress interface the window implements. The main window owns it; the driver and the
// builders run on the user-interface thread inside the window's messages and reach the
// window only through this record.

#include "book/ChapterInfo.h"
#include "generate/RunProgress.h"
#include "platform/ui/UiTypes.h"
#include "storage/RunValues.h"
#include "tree/ChapterTree.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

struct CBuildContext;

// The window messages of a run, sent by the worker and handled by the main window.
inline constexpr uint32_t WM_BUILD_CHAPTER = 2025;
inline constexpr uint32_t WM_SET_LAYOUT = 2026;
inline constexpr uint32_t WM_ASSEMBLE_BOOK = 2027;
inline constexpr uint32_t WM_SET_CHAPTER_COUNT = 2028;

// WM_SET_LAYOUT's first parameter.
inline constexpr MessageParam kProgressLayout = 1;
inline constexpr MessageParam kWorkingLayout = 2;
// WM_BUILD_CHAPTER's second parameter.
inline constexpr MessageData kChapterRecordPart = 0;
inline constexpr MessageData kAnswerPart = 1;

struct CMainWindowState : CChapterTreeState {
    // The values of this run: the window reads them at start-up and hands them down.
    CRunValues run;
    WindowHandle mainWindow = kNoWindow;
    // Where the progress and the status texts go; the window binds itself. Without it a run
    // counts its steps and shows nothing.
    IRunProgress* progress = nullptr;

    int32_t stepsDone = 0;
    int32_t stepTotal = 0;
    int32_t chaptersDone = 0;
    int32_t chaptersTotal = 0;
    // Set once by the start-up before any worker exists; the worker polls it. Shared, so a
    // worker that outlives the window never reads freed memory.
    std::shared_ptr<std::atomic<int32_t>> startupComplete = std::make_shared<std::atomic<int32_t>>(0);
    // A close asked for while a run was under way, carried out when the run ends.
    bool closePending = false;
    // 0 before generation, 1 progress layout, 2 working layout.
    int32_t layoutState = 0;
    // True from the start of a run until its layout switch: closing waits for the end.
    bool runActive = false;

    // The controls, chapter store and hooks the builders work with; the window that owns the
    // controls binds it. Without it a run builds nothing.
    CBuildContext* buildContext = nullptr;

    std::string contentsText;
    bool bookFilePresent = false;
    std::list<std::string> storedChapters;
    std::list<std::string> sectionNames;
    int32_t currentUnitItemCount = 0;
    std::vector<std::unique_ptr<CChapterInfo>> answerEntries;
    std::string answerChapterFileName;
    std::string answerTemplatePath;
    int32_t answerMode = 3;
};
