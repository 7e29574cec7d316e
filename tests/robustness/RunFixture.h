#pragma once

// Whole runs of kestrin for the fault and bad-input tests: velmora-host starts kestrin on the
// headless backend against the local service with the sample content, in the test's own
// roaming, program-files and runtime folders, and a watchdog ends a run that hangs.

#include "LocalService.h"

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The automation script of a run that ends once the book is built.
inline constexpr const char* kCloseWhenBuilt = "timeout 120\nwait-layout working\nclose\n";

class CRobustRunTest : public CServiceTest {
protected:
    CRobustRunTest();
    ~CRobustRunTest() override;

    // Starts velmora-host with the book code and the description (none: kestrin finds the
    // description already in the book folder); returns its process id.
    pid_t StartBook(const std::string& description, const std::string& script = kCloseWhenBuilt);
    // Starts and waits: the host's exit status, which is kestrin's (128 + signal when killed,
    // -1 when the watchdog had to end it).
    int RunBook(const std::string& description, const std::string& script = kCloseWhenBuilt);
    // Starts kestrin itself, for a launch block that the test has written.
    int RunKestrinAlone(const std::string& script = kCloseWhenBuilt);

    std::string SmallBook() const;
    std::string BookFolder() const;
    std::string WorkRoot() const;
    std::string ItemCacheFolder() const;
    std::string Log() const;
    // The folder the test may write its own files into.
    const CTempFolder& Scratch() const { return m_folder; }

    // Files of the book folder that claim to be complete (packed chapters and books, chapter
    // and book documents) but do not pass Info-ZIP's test with their password.
    std::vector<std::string> DamagedFinalFiles() const;
    // "dump.dat" of a packed chapter, as Info-ZIP unzip extracts it with the chapter password.
    std::string UnpackedChapter(const std::string& fileName) const;
    // The plain text of a packed chapter's document, empty when it cannot be opened.
    std::string ChapterText(const std::string& fileName) const;
    // Every path under the folder (files, links and folders), relative to it, sorted.
    static std::vector<std::string> ListTree(const std::string& folder);

    std::string m_bookCode = "K24A";

private:
    CTempFolder m_folder;
    CTempFolder m_runtimeFolder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_script;
};

// Runs the command with the shell and returns what it wrote to its standard output.
std::string RunAndRead(const std::string& command);
std::string Quote(const std::string& text);
// Waits until the condition holds or the limit passes; true when it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
