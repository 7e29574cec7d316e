#pragma once

// The main window. Its start-up reads the launch block, prepares the working folders and
// locates the book description; the window then stays open until it is closed.

#include "platform/ui/MainLoop.h"

#include <string>

class CKestrinDlg {
public:
    explicit CKestrinDlg(CMainLoop& loop);

    // Runs the start-up sequence; a failed start-up posts a quit to the loop.
    bool StartMainWindow();

    // Shows the window in front of the others (asked by a second start of the program).
    void BringForward();

    // Runs the window until it is closed; returns the exit code.
    int RunModal();

    bool IsStartupComplete() const { return m_startupComplete; }
    bool IsBookFilePresent() const { return m_bookFilePresent; }
    const std::string& GetDescriptionPath() const { return m_descriptionPath; }

private:
    void FailStartup(const std::string& message);

    CMainLoop& m_loop;
    bool m_startupComplete = false;
    bool m_bookFilePresent = false;
    std::string m_descriptionPath;
};
