/*
 * Runs a line-based script of user-interface steps on the user-interface thread.
 * ParseAutomationScript turns the text into CAutomationStep records, checking each first word
 * against the built-in verb table or the steps the program registered, and checking argument
 * counts and numbers. StartAutomation places one shared CAutomationRunner behind the idle hook and
 * behind the answerers for message boxes, file dialogs and popup menus. On each idle the runner
 * performs steps in order until one waits or fails, while an answerer takes the next step when it
 * matches what has just opened. The registries of program steps and states must be filled before
 * parsing and running, and StopAutomation removes the runner and every hook.
 */
#include "platform/ui/Automation.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TreeView.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

// One built-in script word: the verb it maps to and the inclusive range of values that may follow
// it.
struct CVerbEntry {
    const char* name;
    AutomationVerb verb;
    size_t minArguments;
    size_t maxArguments;
};

// Two words can share a verb. "wait-layout" is Wait with one value, which Run reads as the state
// "layout".
constexpr CVerbEntry kVerbs[] = {
    {"wait", AutomationVerb::Wait, 2, 2},
    {"wait-layout", AutomationVerb::Wait, 1, 1},
    {"expect", AutomationVerb::Expect, 2, 2},
    {"expect-control", AutomationVerb::ExpectControl, 2, 3},
    {"select-tree", AutomationVerb::SelectTree, 1, 1},
    {"right-click-tree", AutomationVerb::RightClickTree, 0, 1},
    {"click", AutomationVerb::Click, 1, 1},
    {"type", AutomationVerb::Type, 2, 2},
    {"menu", AutomationVerb::Menu, 1, 1},
    {"system-menu", AutomationVerb::SystemMenu, 0, 0},
    {"answer-message", AutomationVerb::AnswerMessage, 1, 1},
    {"answer-file", AutomationVerb::AnswerFile, 1, 1},
    {"key", AutomationVerb::Key, 1, 1},
    {"resize", AutomationVerb::Resize, 2, 2},
    {"close", AutomationVerb::Close, 0, 0},
    {"timeout", AutomationVerb::Timeout, 1, 1},
};

// Splits a line into words at whitespace. A double-quoted word may contain spaces, and inside it a
// backslash takes the next character literally. For example, type 12 "a \"b\"" gives the words
// type, 12 and a "b". It fails only on an unclosed quotation.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    size_t at = 0;
    while (at < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
            continue;
        }
        std::string word;
        if (line[at] == '"') {
            ++at;
            bool closed = false;
            while (at < line.size()) {
                const char c = line[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash as the last character of the line is kept as an ordinary character.
                if (c == '\\' && at < line.size())
                    word += line[at++];
                else
                    word += c;
            }
            if (!closed) {
                error = "unterminated quotation";
                return false;
            }
        } else {
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
                word += line[at++];
        }
        words.push_back(word);
    }
    return true;
}

bool ParseNumber(const std::string& text, int& value)
{
    // At most nine digits, so the value is at most 999999999 and std::atoi cannot overflow an int.
    // Signs, spaces and the empty string are refused.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

// A program-registered step: its inclusive value-count range and the handler Run calls.
struct CProgramStep {
    size_t minArguments = 0;
    size_t maxArguments = 0;
    AutomationStepHandler handler;
};

// Function-local statics so the registries exist whenever they are first used, including from
// registrations that run before main.
std::map<std::string, CProgramStep>& ProgramSteps()
{
    static std::map<std::string, CProgramStep> steps;
    return steps;
}

std::map<std::string, std::function<std::string()>>& States()
{
    static std::map<std::string, std::function<std::string()>> states;
    return states;
}

// Depth-first search through all descendants, returning the first window whose control ID matches.
// A null window gives null.
CWindow* FindControl(CWindow* window, int id)
{
    if (!window)
        return nullptr;
    for (CWindow* child : window->GetChildren()) {
        if (child->GetDlgCtrlID() == id)
            return child;
        if (CWindow* found = FindControl(child, id))
            return found;
    }
    return nullptr;
}

// Only direct children are searched, unlike FindControl, and the first tree view wins.
CTreeView* FindTree(CWindow* window)
{
    if (!window)
        return nullptr;
    for (CWindow* child : window->GetChildren()) {
        if (auto* tree = dynamic_cast<CTreeView*>(child))
            return tree;
    }
    return nullptr;
}

// A key chord such as "ctrl+s", "ctrl+shift+v", "escape".
bool ParseKeys(const std::string& text, std::vector<MessageParam>& modifiers, MessageParam& key)
{
    // Named keys are matched in lower case. Any other part must be a single letter or digit, which
    // is sent as its upper-case character code.
    static const std::map<std::string, MessageParam> kNamed = {
        {"ctrl", VK_CONTROL}, {"shift", VK_SHIFT},   {"alt", VK_MENU},      {"escape", VK_ESCAPE},
        {"enter", VK_RETURN}, {"tab", VK_TAB},       {"delete", VK_DELETE}, {"insert", VK_INSERT},
        {"backspace", VK_BACK},
    };
    std::vector<MessageParam> keys;
    size_t start = 0;
    for (;;) {
        const size_t plus = text.find('+', start);
        std::string part = text.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        for (char& c : part)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Each part between '+' signs is looked up. For example, "Ctrl+Shift+V" gives VK_CONTROL,
        // VK_SHIFT and 'V'.
        if (auto named = kNamed.find(part); named != kNamed.end())
            keys.push_back(named->second);
        else if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
            keys.push_back(static_cast<MessageParam>(std::toupper(static_cast<unsigned char>(part[0]))));
        else
            return false; // an empty part too: "ctrl+" or "ctrl++s"
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (keys.empty())
        return false;
    // The last key is the one pressed and the earlier ones are held as modifiers. So "ctrl" alone
    // presses VK_CONTROL with no modifiers.
    key = keys.back();
    keys.pop_back();
    modifiers = keys;
    return true;
}

// Done moves on to the next step, Waiting retries the same step on a later idle, and Failed ends
// the run.
enum class StepOutcome { Done, Waiting, Failed };

class CAutomationRunner {
public:
    explicit CAutomationRunner(std::vector<CAutomationStep> steps) : m_steps(std::move(steps)) {}

    // A failed run counts as finished, so OnIdle and Current stop taking steps after Fail.
    bool IsFinished() const { return m_failed || m_next >= m_steps.size(); }

    // A script that ran to its end lets go of the window: later boxes, dialogs and menus are
    // the user's. One that ended with closing the window keeps answering what the closing
    // asks, and a failed one is ending the program anyway.
    bool HandsOver() const
    {
        // For example, a script whose last step is "close" is finished but does not hand over, and
        // an empty script hands over at once.
        return !m_failed && m_next >= m_steps.size() && (m_steps.empty() || m_steps.back().verb != AutomationVerb::Close);
    }

    void OnIdle()
    {
        // Steps that are Done run back to back within one idle. The loop stops at the first step
        // that waits, fails, or must be taken by an answerer.
        while (!IsFinished()) {
            const size_t index = m_next;
            const CAutomationStep& step = m_steps[index];
            // The timer starts when a step is first attempted, not on every retry, so the timeout
            // covers the whole time spent waiting on that step.
            if (m_startedIndex != index) {
                m_startedIndex = index;
                m_stepStarted = Clock::now();
            }
            if (step.verb == AutomationVerb::AnswerMessage || step.verb == AutomationVerb::AnswerFile) {
                // Taken by the box or dialog when it opens.
                m_waitReason = "no box or dialog opened";
                // These steps never run here. The idle pass only waits for AnswerMessageBox or
                // AnswerFileDialog to take them, and fails if that takes too long.
                CheckTimeout(step);
                return;
            }
            // The step counts as taken before it runs: a handler it triggers may open a
            // popup, a box or a modal loop that takes the next steps.
            m_next = index + 1;
            std::string reason;
            const StepOutcome outcome = Run(step, reason);
            if (outcome == StepOutcome::Failed) {
                Fail(step, reason);
                return;
            }
            if (outcome == StepOutcome::Waiting) {
                // Putting m_next back makes the same step retry on the next idle, unless an
                // answerer has already moved past it.
                m_next = index;
                m_waitReason = reason;
                CheckTimeout(step);
                return;
            }
        }
    }

    std::optional<MessageBoxAnswer> AnswerMessageBox(const CMessageBoxRequest& request)
    {
        // Only an answer-message step that is next in the script is taken. Otherwise the box gets
        // Ok and the script's position does not change.
        if (const CAutomationStep* step = Current(AutomationVerb::AnswerMessage)) {
            ++m_next;
            const bool cancel = step->arguments[0] == "cancel";
            // Asking for Cancel on an Ok-only box fails the run, but still returns Ok so the box
            // can close.
            if (cancel && request.buttons == MessageBoxButtons::Ok) {
                Fail(*step, "the message box has no Cancel button: " + request.text);
                return MessageBoxAnswer::Ok;
            }
            return cancel ? MessageBoxAnswer::Cancel : MessageBoxAnswer::Ok;
        }
        WriteUiLog("automation: message box answered with its first button");
        return MessageBoxAnswer::Ok;
    }

    // The outer optional is always set here. An empty inner value means the dialog is cancelled,
    // and otherwise it holds the path to answer with.
    std::optional<std::optional<std::string>> AnswerFileDialog(const CFileDialogRequest&)
    {
        if (const CAutomationStep* step = Current(AutomationVerb::AnswerFile)) {
            ++m_next;
            if (step->arguments[0] == "cancel")
                return std::optional<std::string>();
            return std::optional<std::string>(step->arguments[0]);
        }
        WriteUiLog("automation: file dialog cancelled (no answer-file step)");
        return std::optional<std::string>();
    }

    // A "menu" step that is next is taken as the popup's choice, checked against the popup's
    // items. With no such step the popup is answered with 0.
    std::optional<int> AnswerPopup(const CMenu& popup)
    {
        if (const CAutomationStep* step = Current(AutomationVerb::Menu)) {
            ++m_next;
            int command = 0;
            // Parsing already checked that this value is a number.
            ParseNumber(step->arguments[0], command);
            const CMenuItem* item = popup.FindItem(command);
            if (!item) {
                Fail(*step, "the popup menu has no command " + step->arguments[0]);
                // After a failure the popup is answered with 0.
                return 0;
            }
            if (item->grayed) {
                Fail(*step, "menu command " + step->arguments[0] + " is greyed");
                return 0;
            }
            return command;
        }
        return 0;
    }

private:
    // Returns the next step only when it has the given verb and the run is neither over nor
    // failed.
    const CAutomationStep* Current(AutomationVerb verb) const
    {
        if (IsFinished() || m_steps[m_next].verb != verb)
            return nullptr;
        return &m_steps[m_next];
    }

    void CheckTimeout(const CAutomationStep& step)
    {
        // m_waitReason holds why the step was still waiting and is added to the failure message.
        if (Clock::now() - m_stepStarted > m_timeout)
            Fail(step, "timed out after " + std::to_string(m_timeout.count()) + " seconds" +
                           (m_waitReason.empty() ? std::string() : " (" + m_waitReason + ")"));
    }

    void Fail(const CAutomationStep& step, const std::string& reason)
    {
        // Only the first failure is logged and posts the quit message; later calls do nothing.
        if (m_failed)
            return;
        m_failed = true;
        WriteUiLog("automation: line " + std::to_string(step.line) + " (" + step.source + "): " + reason);
        PostQuitMessage(kAutomationFailedExitCode);
    }

    // known tells a state that is not registered apart from one whose reader returns an empty
    // string.
    static std::string ReadState(const std::string& name, bool& known)
    {
        auto found = States().find(name);
        known = found != States().end();
        return known ? found->second() : std::string();
    }

    StepOutcome Run(const CAutomationStep& step, std::string& reason)
    {
        // Every step acts on the active top-level window as it is at that moment, which may be a
        // dialog rather than the main window.
        CWindow* main = GetActiveTopLevel();
        const auto& args = step.arguments;
        switch (step.verb) {
        case AutomationVerb::Timeout: {
            int seconds = 0;
            ParseNumber(args[0], seconds);
            m_timeout = std::chrono::seconds(seconds);
            return StepOutcome::Done;
        }
        case AutomationVerb::Wait:
        case AutomationVerb::Expect: {
            // With one value, from "wait-layout", the state read is "layout" and the value is the
            // wanted text.
            const std::string name = args.size() == 2 ? args[0] : "layout";
            const std::string& wanted = args.back();
            bool known = false;
            const std::string value = ReadState(name, known);
            if (!known) {
                reason = "the program has no state called " + name;
                return StepOutcome::Failed;
            }
            if (value == wanted)
                return StepOutcome::Done;
            reason = name + " is " + value + ", not " + wanted;
            // A mismatch makes "wait" keep polling until its timeout, while "expect" fails at
            // once.
            return step.verb == AutomationVerb::Wait ? StepOutcome::Waiting : StepOutcome::Failed;
        }
        case AutomationVerb::ExpectControl:
            return ExpectControl(main, args, reason);
        case AutomationVerb::SelectTree:
        case AutomationVerb::RightClickTree:
            return TreeStep(main, step, reason);
        case AutomationVerb::Click: {
            int id = 0;
            ParseNumber(args[0], id);
            auto* button = dynamic_cast<CPushButton*>(FindControl(main, id));
            if (!button) {
                reason = "there is no button " + args[0];
                return StepOutcome::Failed;
            }
            // Click reports false for a button that is hidden or disabled, and the message tells
            // which by checking visibility.
            if (!button->Click()) {
                reason = "button " + args[0] + (button->IsWindowVisible() ? " is disabled" : " is hidden");
                return StepOutcome::Failed;
            }
            return StepOutcome::Done;
        }
        case AutomationVerb::Type: {
            int id = 0;
            ParseNumber(args[0], id);
            auto* edit = dynamic_cast<CEdit*>(FindControl(main, id));
            if (!edit) {
                reason = "there is no edit box " + args[0];
                return StepOutcome::Failed;
            }
            if (!edit->IsWindowVisible() || !edit->IsWindowEnabled()) {
                reason = "edit box " + args[0] + (edit->IsWindowVisible() ? " is disabled" : " is hidden");
                return StepOutcome::Failed;
            }
            // The text is set directly, without sending individual key presses.
            edit->SetWindowText(args[1]);
            return StepOutcome::Done;
        }
        case AutomationVerb::SystemMenu:
            if (!main) {
                reason = "there is no window";
                return StepOutcome::Failed;
            }
            TrackSystemMenu(*main);
            return StepOutcome::Done;
        case AutomationVerb::Menu: {
            int command = 0;
            ParseNumber(args[0], command);
            if (!main) {
                reason = "there is no window";
                return StepOutcome::Failed;
            }
            // The command is posted, so it runs later from the message queue after this step has
            // already counted as done.
            PostMessage(main->GetHandle(), WM_COMMAND, MakeCommandParam(command, 0), 0);
            return StepOutcome::Done;
        }
        case AutomationVerb::Key:
            return PressKeys(main, args[0], reason);
        case AutomationVerb::Resize: {
            int width = 0;
            int height = 0;
            ParseNumber(args[0], width);
            ParseNumber(args[1], height);
            if (!main) {
                reason = "there is no window";
                return StepOutcome::Failed;
            }
            main->ResizeByUser(width, height);
            return StepOutcome::Done;
        }
        case AutomationVerb::Close:
            if (!main) {
                reason = "there is no window";
                return StepOutcome::Failed;
            }
            PostMessage(main->GetHandle(), WM_CLOSE);
            return StepOutcome::Done;
        case AutomationVerb::Program: {
            auto found = ProgramSteps().find(step.name);
            // A name that is registered but has an empty handler fails the same way as a name that
            // is not registered.
            if (found == ProgramSteps().end() || !found->second.handler) {
                reason = "the program has no step " + step.name;
                return StepOutcome::Failed;
            }
            // On failure the handler fills in the reason.
            return found->second.handler(args, reason) ? StepOutcome::Done : StepOutcome::Failed;
        }
        case AutomationVerb::AnswerMessage:
        case AutomationVerb::AnswerFile:
            break;
        }
        // Reached only for AnswerMessage and AnswerFile, which OnIdle never passes to Run.
        return StepOutcome::Waiting;
    }

    StepOutcome ExpectControl(CWindow* main, const std::vector<std::string>& args, std::string& reason)
    {
        int id = 0;
        ParseNumber(args[0], id);
        CWindow* control = FindControl(main, id);
        if (!control) {
            reason = "there is no control " + args[0];
            return StepOutcome::Failed;
        }
        const std::string& property = args[1];
        bool holds = false;
        // "text" needs the third value. With only two values, or with an unknown property name,
        // the expectation never holds and the step fails.
        if (property == "visible")
            holds = control->IsWindowVisible();
        else if (property == "hidden")
            holds = !control->IsWindowVisible();
        else if (property == "enabled")
            holds = control->IsWindowEnabled();
        else if (property == "disabled")
            holds = !control->IsWindowEnabled();
        else if (property == "text" && args.size() == 3)
            holds = control->GetWindowText() == args[2];
        if (holds)
            return StepOutcome::Done;
        // The message always includes the control's current text to help diagnose the failure.
        reason = "control " + args[0] + " is not " + property + (args.size() == 3 ? " \"" + args[2] + "\"" : "") +
                 " (text \"" + control->GetWindowText() + "\")";
        return StepOutcome::Failed;
    }

    StepOutcome TreeStep(CWindow* main, const CAutomationStep& step, std::string& reason)
    {
        CTreeView* tree = FindTree(main);
        // A tree that exists but is hidden counts as absent.
        if (!tree || !tree->IsWindowVisible()) {
            reason = "there is no visible tree";
            return StepOutcome::Failed;
        }
        CTreeItem* item = nullptr;
        // With no value the right-click goes to empty space below the rows. select-tree always has
        // a value because its count is fixed at one.
        if (!step.arguments.empty()) {
            item = tree->FindItemByText(step.arguments[0]);
            if (!item) {
                reason = "the tree has no item \"" + step.arguments[0] + "\"";
                return StepOutcome::Failed;
            }
        }
        if (step.verb == AutomationVerb::SelectTree) {
            tree->OnUserSelection(item);
            return StepOutcome::Done;
        }
        // The cursor goes onto the item's label, or below the last row for empty space.
        CPoint point{4, static_cast<int>(tree->GetCount() + 1) * tree->GetItemHeight()};
        if (item) {
            const CRect label = tree->GetItemLabelRect(item);
            // A label rectangle of zero width means the item is not laid out, which is taken to
            // mean it is inside a collapsed branch.
            if (label.Width() == 0) {
                reason = "item \"" + step.arguments[0] + "\" is inside a collapsed branch";
                return StepOutcome::Failed;
            }
            // Two pixels inside the label's left edge, at its vertical middle.
            point = CPoint{label.left + 2, label.top + label.Height() / 2};
        }
        // The real cursor is moved before the right-click, so the tree's click handling finds the
        // item under the cursor.
        SetCursorPos(ClientToScreen(*tree, point));
        tree->RightClick();
        return StepOutcome::Done;
    }

    StepOutcome PressKeys(CWindow* main, const std::string& chord, std::string& reason)
    {
        std::vector<MessageParam> modifiers;
        MessageParam key = 0;
        if (!ParseKeys(chord, modifiers, key)) {
            reason = "unknown key " + chord;
            return StepOutcome::Failed;
        }
        if (!main) {
            reason = "there is no window";
            return StepOutcome::Failed;
        }
        // Modifier states are set before the key events are dispatched and cleared after them, so
        // handlers that check the modifier state see the chord.
        for (MessageParam modifier : modifiers)
            SetKeyDown(modifier, true);
        SetKeyDown(key, true);
        // The messages are dispatched directly, without going through the queue, so their handlers
        // run before this step returns.
        DispatchMessage(CMessage{main->GetHandle(), WM_KEYDOWN, key, 0});
        SetKeyDown(key, false);
        DispatchMessage(CMessage{main->GetHandle(), WM_KEYUP, key, 0});
        for (MessageParam modifier : modifiers)
            SetKeyDown(modifier, false);
        return StepOutcome::Done;
    }

    std::vector<CAutomationStep> m_steps;
    size_t m_next = 0;
    // Starts at an index no step has, so the first step attempted always gets its start time set.
    size_t m_startedIndex = static_cast<size_t>(-1);
    Clock::time_point m_stepStarted = Clock::now();
    // The "timeout" step replaces this value for every later step.
    std::chrono::seconds m_timeout{60};
    // Set when a step waits, and used by CheckTimeout in the failure message.
    std::string m_waitReason;
    bool m_failed = false;
};

// The runner installed last. The hook lambdas also hold the runner, which keeps it alive while
// they exist.
std::shared_ptr<CAutomationRunner> g_runner;

void HandOverIfDone(const std::shared_ptr<CAutomationRunner>& runner)
{
    // A runner that a later StartAutomation has replaced does not stop the new run.
    if (runner != g_runner || !runner->HandsOver())
        return;
    WriteUiLog("automation: the script has ended; the window is the user's");
    StopAutomation();
}

} // namespace

Result<std::vector<CAutomationStep>> ParseAutomationScript(const std::string& text)
{
    std::vector<CAutomationStep> steps;
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    // number counts every line, including blank lines and comment lines, so error messages and
    // step.line match the file's own line numbers.
    while (std::getline(lines, line)) {
        ++number;
        // Removes the carriage return of CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        std::string error;
        if (!SplitWords(line, words, error))
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": " + error);
        // A line is a comment when its first word starts with '#'.
        if (words.empty() || words[0].starts_with("#"))
            continue;
        const CVerbEntry* known = nullptr;
        for (const CVerbEntry& candidate : kVerbs) {
            if (words[0] == candidate.name)
                known = &candidate;
        }
        CVerbEntry programStep{"", AutomationVerb::Program, 0, 0};
        // A registered step is used only when the word is not built in, so a built-in verb always
        // takes precedence.
        if (auto found = ProgramSteps().find(words[0]); !known && found != ProgramSteps().end()) {
            programStep.minArguments = found->second.minArguments;
            programStep.maxArguments = found->second.maxArguments;
            known = &programStep;
        }
        if (!known)
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": unknown step " + words[0]);
        // The step keeps its line number, the full source line for failure messages, and its first
        // word as name, which Run uses to find program steps.
        CAutomationStep step{number, line, known->verb, {words.begin() + 1, words.end()}, words[0]};
        const size_t count = step.arguments.size();
        if (count < known->minArguments || count > known->maxArguments)
            return MakeError(ErrorKind::Invalid,
                             "line " + std::to_string(number) + ": wrong number of values for " + words[0]);
        int unused = 0;
        const bool numeric = step.verb == AutomationVerb::Click || step.verb == AutomationVerb::Type ||
                             step.verb == AutomationVerb::Menu ||
                             step.verb == AutomationVerb::Resize || step.verb == AutomationVerb::Timeout ||
                             step.verb == AutomationVerb::ExpectControl;
        // For these verbs the first value must be a number; only resize also needs a second one.
        // Checking here means a script with a bad number is refused before any step runs.
        if (numeric && !ParseNumber(step.arguments[0], unused))
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": not a number: " + step.arguments[0]);
        if (step.verb == AutomationVerb::Resize && !ParseNumber(step.arguments[1], unused))
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": not a number: " + step.arguments[1]);
        if (step.verb == AutomationVerb::AnswerMessage && step.arguments[0] != "ok" && step.arguments[0] != "cancel")
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": answer ok or cancel");
        std::vector<MessageParam> modifiers;
        MessageParam key = 0;
        // Key chords are checked here as well, so PressKeys can fail only when there is no window.
        if (step.verb == AutomationVerb::Key && !ParseKeys(step.arguments[0], modifiers, key))
            return MakeError(ErrorKind::Invalid, "line " + std::to_string(number) + ": unknown key " + step.arguments[0]);
        steps.push_back(std::move(step));
    }
    return steps;
}

void RegisterAutomationStep(const std::string& name, size_t minArguments, size_t maxArguments,
                            AutomationStepHandler handler)
{
    // Registering the same name again replaces the earlier range and handler.
    ProgramSteps()[name] = CProgramStep{minArguments, maxArguments, std::move(handler)};
}

void RegisterAutomationState(const std::string& name, std::function<std::string()> reader)
{
    States()[name] = std::move(reader);
}

void StartAutomation(std::vector<CAutomationStep> steps)
{
    auto runner = std::make_shared<CAutomationRunner>(std::move(steps));
    g_runner = runner;
    // The lambdas capture the runner by value, so each hook keeps its runner alive until the hook
    // is replaced.
    SetIdleHook([runner] {
        runner->OnIdle();
        HandOverIfDone(runner);
    });
    SetMessageBoxAnswerer([runner](const CMessageBoxRequest& request) { return runner->AnswerMessageBox(request); });
    SetFileDialogAnswerer([runner](const CFileDialogRequest& request) { return runner->AnswerFileDialog(request); });
    SetPopupMenuAnswerer([runner](const CMenu& popup) { return runner->AnswerPopup(popup); });
}

Result<void> StartAutomationFromEnvironment()
{
    const char* path = std::getenv("KESTRIN_AUTOMATION");
    // An unset or empty variable means no script, which is not an error.
    if (!path || !*path)
        return Ok();
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return MakeError(ErrorKind::NotFound, std::string("cannot read the automation script ") + path);
    // One byte more than the limit is read, so an oversized file is detected without reading all
    // of it. For example, a file of exactly 1048576 bytes is accepted, and one of 1048577 bytes is
    // refused.
    std::string text(kMaxAutomationScriptSize + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kMaxAutomationScriptSize)
        return MakeError(ErrorKind::TooLarge, "the automation script is too large");
    auto steps = ParseAutomationScript(text);
    if (!steps)
        return MakeError(ErrorKind::Invalid, "automation script: " + steps.GetError().message);
    StartAutomation(std::move(*steps));
    return Ok();
}

bool IsAutomationFinished()
{
    // With no runner, automation counts as finished.
    return !g_runner || g_runner->IsFinished();
}

void StopAutomation()
{
    // The runner is dropped first, so HandOverIfDone and IsAutomationFinished see no runner before
    // the hooks are cleared.
    g_runner.reset();
    SetIdleHook(nullptr);
    SetMessageBoxAnswerer(nullptr);
    SetFileDialogAnswerer(nullptr);
    SetPopupMenuAnswerer(nullptr);
}
