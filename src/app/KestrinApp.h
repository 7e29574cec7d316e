#pragma once

// The application object: one instance per user, holding the single-instance lock for the
// life of the process and running the main window.

class CKestrinApp {
public:
    // Runs the program and returns the process exit code.
    int Run();
};
