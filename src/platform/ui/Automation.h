#pragma once

// The automation script: a small line-based language (docs/automation.md) that drives the
// program through the same window operations a user would cause: waiting for a state,
// selecting and right-clicking tree items, clicking buttons, typing into edit boxes, opening
// the window menu, choosing menu commands,
// answering message boxes and file dialogs, pressing keys, resizing and closing the window.
//
// Steps run on the user-interface thread whenever its queue is empty. A step that cannot be
// done (a button that is hidden, an item that is not there, a wait that times out) fails the
// run: a line "automation: line N (step): reason" goes to the log and the thread is asked to
// quit with kAutomationFailedExitCode. After its last step a script hands the window to the
// user (message boxes, file dialogs and popup menus are no longer answered for them), unless
// that step closed the window.

#include "platform/Result.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kAutomationFailedExitCode = 3;
// A script file larger than this is refused.
inline constexpr size_t kMaxAutomationScriptSize = 1024 * 1024;

enum class AutomationVerb {
    Wait,
    Expect,
    ExpectControl,
    SelectTree,
    RightClickTree,
    Click,
    Type,
    Menu,
    SystemMenu,
    AnswerMessage,
    AnswerFile,
    Key,
    Resize,
    Close,
    Timeout,
    Program, // a step the program registered
};

struct CAutomationStep {
    int line = 0;
    std::string source;
    AutomationVerb verb = AutomationVerb::Wait;
    std::vector<std::string> arguments;
    std::string name; // the step's first word
};

// Parses a script; the error names the line that is wrong.
Result<std::vector<CAutomationStep>> ParseAutomationScript(const std::string& text);

// A named state of the program that "wait" and "expect" read ("layout" reads "progress" or
// "working"). Register before the script starts; read on the user-interface thread.
void RegisterAutomationState(const std::string& name, std::function<std::string()> reader);

// A step of the program's own ("clipboard-foreign TEXT"), run on the user-interface thread
// with the step's values: true when done, false with the reason when it cannot be done.
using AutomationStepHandler = std::function<bool(const std::vector<std::string>& arguments, std::string& reason)>;
// Register before the script is parsed. A built-in step of the same name stays built in.
void RegisterAutomationStep(const std::string& name, size_t minArguments, size_t maxArguments,
                            AutomationStepHandler handler);

// Installs the runner for the calling (user-interface) thread.
void StartAutomation(std::vector<CAutomationStep> steps);
// Reads the script named by KESTRIN_AUTOMATION, if any, and starts it. An unreadable or
// malformed script is an error (the caller ends the program with it).
Result<void> StartAutomationFromEnvironment();
bool IsAutomationFinished();
void StopAutomation();
