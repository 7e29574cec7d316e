#pragma once

// Whole runs of kestrin for the fault and bad-input tests, on top of the whole-run fixture:
// runs that start without waiting (to be killed), without a description (one already in a
// read-only book folder) or without the host (for a launch block the test writes), and the
// checks that every fault test makes of the book folder.

#include "KestrinRun.h"
#include "WaitUntil.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

inline constexpr const char* kBookCode = "K24A";
// The automation script of a run that ends once the book is built.
inline constexpr const char* kCloseWhenBuilt = "timeout 120\nwait-layout working\nclose\n";

class CRobustRunTest : public CKestrinRunTest {
protected:
    // Starts velmora-host with the description (an absolute path; empty: kestrin finds the
    // description already in the book folder) and returns its process id.
    pid_t StartBook(const std::string& description, const std::string& script = kCloseWhenBuilt);
    // Starts and waits: the host's exit status, which is kestrin's (128 + signal when
    // killed, -1 when the watchdog had to end it).
    int RunBook(const std::string& description, const std::string& script = kCloseWhenBuilt);
    // Starts kestrin itself, for a launch block that the test has written.
    int RunKestrinAlone(const std::string& script = kCloseWhenBuilt);

    std::string SmallBook() const;
    std::string WorkRoot() const;
    std::string ItemCacheFolder() const;

    // Files of the book folder that claim to be complete (packed chapters and books, chapter
    // and book documents) but do not pass Info-ZIP's test with their password.
    std::vector<std::string> DamagedFinalFiles() const;
    // The packed chapters (".qxe") in the book folder, sorted.
    std::vector<std::string> PackedChapters() const;
    // The plain text of a packed chapter's document, empty when it cannot be opened.
    std::string ChapterText(const std::string& fileName);
    // Every path under the folder (files, links and folders), relative to it, sorted.
    static std::vector<std::string> ListTree(const std::string& folder);
};
