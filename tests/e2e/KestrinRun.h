#pragma once

// Whole runs of kestrin: velmora-host starts it on the headless backend with an automation
// script, against the local service with the sample content and the installed templates.

#include "LocalService.h"

#include <chrono>
#include <string>
#include <vector>

// The tree of the small sample book once a run has ended, depth first.
inline constexpr const char* kSmallBookTree =
    "고등 국어|표지|목차|[1단원] 문학의 갈래|[소단원] 서정 갈래의 이해|개념|"
    "[기출] 기출 문제(2문제)|[단원평가] 단원 평가|[평가] 단원 평가(2문제)|정답|"
    "[기출 문제] 기출";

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
