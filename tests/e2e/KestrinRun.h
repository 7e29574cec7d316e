#pragma once

// Whole runs of kestrin: velmora-host starts it on the headless backend with an automation
// script, against the local service with the sample content and the installed templates.

#include "LocalService.h"

#include <chrono>
#include <string>
#include <vector>

// The standard output of a shell command.
std::string RunAndRead(const std::string& command);
// The text in single quotes for a shell command.
std::string Quote(const std::string& text);

// How kestrin is started: the launch values that differ between the tests.
struct CKestrinLaunch {
    std::string mode = "create_velmora";
    std::string title = "고등 국어";
    std::string description = "data/books/small.json"; // below the source folder
    std::chrono::seconds limit{300};
};

class CKestrinRunTest : public CServiceTest {
protected:
    CKestrinRunTest();
    ~CKestrinRunTest() override;

    // One start of kestrin through the host for book K24A with the script; the exit status
    // (-1 when the watchdog had to stop it).
    int Run(const std::string& script, const CKestrinLaunch& launch = {});

    std::string BookFolder() const;
    std::string Log() const;
    // "dump.dat" of a packed file as Info-ZIP unzip extracts it with the password.
    std::string Unzip(const std::string& packedPath, const std::string& password);

    CTempFolder m_folder;

private:
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_script;
};
