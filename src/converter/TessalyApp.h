#pragma once

// The application object: runs the main dialog modally; the program ends when it closes.

class CTessalyApp {
public:
    // The process exit status: the batch run's quit code (18), 0 when the manual dialog was
    // closed, kAutomationFailedExitCode when an automation script could not run.
    int Run();
};
