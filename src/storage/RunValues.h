#pragma once

// The values of one kestrin run: the eight launch values the host passes in the launch block,
// and what the start-up derives from them (the book's folders, the school's name). The main
// window owns the one record of a run and hands it down to the builders, the chapter store
// and the requests; nothing below the window keeps a copy of its own.

#include <cstdint>
#include <string>

struct CLaunchValues {
    uint32_t clgNo = 0;
    uint32_t priNo = 0;
    std::string bookCode;
    std::string mode;
    std::string bookTitle;
    std::string gradeName;
    uint32_t updateVersion = 0;
    std::string formatSetName;
};

struct CRunValues {
    CLaunchValues launch;
    // "{root}/velmora/{book code}", created when the book description is located; empty
    // before that, or when the book code was refused.
    std::string bookFolder;
    // "{roaming}/smart_back/{book code}", created at the same time; empty likewise.
    std::string backupFolder;
    // The school's name and logo as the web service gave them; empty when it did not answer.
    std::string schoolName;
    std::string schoolLogo;
};
