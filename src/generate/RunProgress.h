#pragma once

// How a run shows how far it is: the main window implements it with its two progress bars
// and its status line. The driver and the builders count the steps and pass on the shares
// and texts; they hold no control of the window.

#include <cstdint>
#include <string>

class IRunProgress {
public:
    virtual ~IRunProgress() = default;

    // The share of the current chapter's steps that is done, 0 to 100.
    virtual void ShowChapterSteps(int32_t percent) = 0;
    // The share of the run's chapters that is done, 0 to 100.
    virtual void ShowRunChapters(int32_t percent) = 0;
    // What the run (or the author's current chapter) is at, in the ANSI code page.
    virtual void ShowStatus(const std::string& text) = 0;
};
