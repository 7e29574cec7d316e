#pragma once

// The generation driver. A run reads the book description on a worker thread and hands one
// chapter record after another to the user-interface thread with WM_BUILD_CHAPTER, then the
// answer part, the assembly and the switch to the working layout; every send returns when
// that step is done, so chapters are built strictly in the description's order. The
// progress operations count a builder's steps, show them through the state's progress
// interface and let pending window messages through.

#include "generate/GenerationState.h"
#include "platform/ui/TreeView.h"

#include <string>

// Starts a run with the description file; returns without waiting for it. An empty or
// missing description is reported and the main window is asked to close.
void StartGeneration(CMainWindowState& state, const std::string& descriptionPath);

// The worker's body: takes the main window and the raw description text.
struct CGenerationParameters {
    WindowHandle mainWindow = kNoWindow;
    std::shared_ptr<const std::atomic<int32_t>> startupComplete;
    std::string text;
};
void GenerationWorker(std::unique_ptr<CGenerationParameters> parameters);

// WM_BUILD_CHAPTER: wParam carries a chapter record (a JsonObject the handler takes over)
// for lParam 0, or nothing for the answer part (lParam 1). Returns 0.
MessageResult OnBuildChapter(CMainWindowState& state, MessageParam wParam, MessageData lParam);
// WM_SET_CHAPTER_COUNT.
void OnSetChapterCount(CMainWindowState& state, int32_t total);

// Starts counting the steps of one chapter.
void ResetChapterProgress(CMainWindowState& state, int32_t total);
// Counts k steps of the current chapter, moves both bars, and delivers the window messages
// that are waiting.
void AdvanceProgress(CMainWindowState& state, int32_t k);

// The book root item in the book modes (the tree's first top-level item); none otherwise.
CTreeItem* GetBookRootItem(const CMainWindowState& state);
