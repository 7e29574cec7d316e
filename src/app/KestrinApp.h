#pragma once

// The application object: one instance per user, holding the single-instance lock for the
// life of the process and running the main window modally.

class CKestrinApp {
public:
    // Runs the program and returns the process exit code: 0 when the window was closed or
    // the start-up failed with its message, the quit code otherwise (a failed automation
    // script gives kAutomationFailedExitCode).
    int Run();
};
