// The viewer chain, opening and ownership over either clipboard.

#include "platform/clipboard/Clipboard.h"

#include "platform/clipboard/ClipboardBackend.h"
#include "platform/ui/MessageCore.h"

#include <mutex>

namespace {

struct CClipboardState {
    std::mutex mutex;
    std::unique_ptr<CClipboardBackend> backend;
    WindowHandle chainHead = kNoWindow;
    WindowHandle openedBy = kNoWindow;
    // The window that emptied the clipboard last: the owner while this process owns it.
    WindowHandle emptiedBy = kNoWindow;
    bool changedWhileOpen = false;
};

void ReportChange();

// The backend, made on first use: by then the user-interface backend has been chosen.
CClipboardState& State()
{
    static CClipboardState state;
    static std::once_flag made;
    std::call_once(made, [] {
        state.backend = MakeGtkClipboard();
        if (!state.backend)
            state.backend = MakeInProcessClipboard();
        state.backend->Watch(ReportChange);
    });
    return state;
}

// The system's part of the chain: only the head hears of a change; it passes it on.
void ReportChange()
{
    WindowHandle head = kNoWindow;
    {
        CClipboardState& state = State();
        std::lock_guard lock(state.mutex);
        head = state.chainHead;
    }
    if (head != kNoWindow)
        SendMessage(head, WM_DRAWCLIPBOARD);
}

} // namespace

WindowHandle SetClipboardViewer(WindowHandle viewer)
{
    CClipboardState& state = State();
    WindowHandle next = kNoWindow;
    {
        std::lock_guard lock(state.mutex);
        next = state.chainHead;
        state.chainHead = viewer;
    }
    SendMessage(viewer, WM_DRAWCLIPBOARD);
    return next;
}

bool ChangeClipboardChain(WindowHandle leaving, WindowHandle next)
{
    CClipboardState& state = State();
    WindowHandle head = kNoWindow;
    {
        std::lock_guard lock(state.mutex);
        if (state.chainHead == kNoWindow)
            return false;
        if (state.chainHead == leaving) {
            // Nobody before it keeps its handle: the chain simply starts at its successor.
            state.chainHead = next;
            return true;
        }
        head = state.chainHead;
    }
    SendMessage(head, WM_CHANGECBCHAIN, static_cast<MessageParam>(leaving), static_cast<MessageData>(next));
    return true;
}

bool OpenClipboard(WindowHandle window)
{
    CClipboardState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.openedBy != kNoWindow && state.openedBy != window)
        return false;
    state.openedBy = window;
    return true;
}

bool EmptyClipboard()
{
    CClipboardState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.openedBy == kNoWindow)
            return false;
        state.emptiedBy = state.openedBy;
        state.changedWhileOpen = true;
    }
    state.backend->TakeEmpty();
    return true;
}

bool CloseClipboard()
{
    CClipboardState& state = State();
    bool report = false;
    {
        std::lock_guard lock(state.mutex);
        if (state.openedBy == kNoWindow)
            return false;
        state.openedBy = kNoWindow;
        report = state.changedWhileOpen && !state.backend->ReportsOwnChanges();
        state.changedWhileOpen = false;
    }
    if (report)
        ReportChange();
    return true;
}

WindowHandle GetClipboardOwner()
{
    CClipboardState& state = State();
    if (!state.backend->IsOwnedHere())
        return kNoWindow;
    std::lock_guard lock(state.mutex);
    return IsWindowHandle(state.emptiedBy) ? state.emptiedBy : kNoWindow;
}

std::string GetClipboardText()
{
    return State().backend->GetText();
}

bool SetForeignClipboardText(const std::string& utf8Text)
{
    return State().backend->SetForeignText(utf8Text);
}

const char* GetClipboardKind()
{
    return State().backend->GetKind();
}
