#pragma once

// The message core. Every window belongs to the thread that made it, and each thread that
// owns windows has a message queue:
// - SendMessage from the owning thread calls the window's handler at once; from any other
//   thread it queues the message and blocks until the owning thread handles it inside one
//   of its message retrievals (GetMessage, PeekMessage, WaitMessage, every modal loop and
//   the progress pump), then returns the handler's result. A sending thread that owns
//   windows itself keeps handling messages sent to it while it waits, so two threads that
//   send to each other do not deadlock.
// - PostMessage queues the message and returns; posted messages come out in posting order.
// - PostQuitMessage asks the thread's loops to end; GetMessage reports it once the posted
//   messages before it are gone, and every modal loop passes it on to the loop around it.
// A send to a window that no longer exists, or whose thread has ended, returns 0.

#include "platform/ui/UiTypes.h"

#include <chrono>
#include <functional>
#include <thread>

// What receives messages: the window classes implement it.
class CMessageTarget {
public:
    virtual ~CMessageTarget() = default;
    virtual MessageResult HandleMessage(uint32_t message, MessageParam wParam, MessageData lParam) = 0;
};

// Window registration, used by the window classes. The handle is owned by the calling thread.
WindowHandle RegisterWindow(CMessageTarget* target);
void UnregisterWindow(WindowHandle window);
// The target behind a handle, or null; only the owning thread may call into it.
CMessageTarget* FindWindowTarget(WindowHandle window);
bool IsWindowHandle(WindowHandle window);
std::thread::id GetWindowThread(WindowHandle window);

MessageResult SendMessage(WindowHandle window, uint32_t message, MessageParam wParam = 0, MessageData lParam = 0);
// False when the window does not exist.
bool PostMessage(WindowHandle window, uint32_t message, MessageParam wParam = 0, MessageData lParam = 0);

void PostQuitMessage(int exitCode);
// Asks another thread's loops to end (used by the termination-signal watcher).
bool PostQuitMessageToThread(std::thread::id thread, int exitCode);

// Waits for the next posted message, handling sent messages meanwhile. False when the
// thread was asked to quit; the message then carries WM_QUIT and the exit code in wParam.
bool GetMessage(CMessage& message);

enum class PeekMode { Keep, Remove };
// Handles pending sent messages and gives the next posted message, if any, without waiting.
// A pending quit is given as WM_QUIT (and, removed, is no longer pending).
bool PeekMessage(CMessage& message, PeekMode mode);

// Blocks until a message arrives for this thread or the time runs out, then handles the sent
// ones. True when a posted message or a quit is waiting.
bool WaitMessage(std::chrono::milliseconds limit);

// Delivers a retrieved message to its window with the pre-translate hook first: a key
// message that the hook takes is not delivered.
MessageResult DispatchMessage(const CMessage& message);

// True when the calling thread has posted messages, a quit, or sent messages waiting.
bool HasPendingMessages();

// The hook sees every key message a loop retrieves, before its window does; returning true
// keeps it from the window. One hook per process, run on the thread that retrieves.
using PreTranslateHook = std::function<bool(const CMessage&)>;
void SetPreTranslateHook(PreTranslateHook hook);
// Runs the hook on a key message that arrives from the backend's own event handling; true
// when the hook took it.
bool PreTranslateKeyMessage(const CMessage& message);

// Runs whenever a loop of the calling thread finds its queue empty, before it waits. The
// automation runner uses it. One hook per process, called on windows' threads only.
using IdleHook = std::function<void()>;
void SetIdleHook(IdleHook hook);
void RunIdleHook();

// The event pump of a backend that owns the main thread's events (the gtk backend): the
// core asks it to wait, and wakes it when a message arrives from another thread.
class CEventPump {
public:
    virtual ~CEventPump() = default;
    // Waits for backend events or a wake-up, dispatching backend events, for at most the limit.
    virtual void Pump(std::chrono::milliseconds limit) = 0;
    // Handles backend events that are ready without waiting.
    virtual void PumpPending() = 0;
    // Safe from any thread.
    virtual void Wake() = 0;
};
// Installs the pump for the calling thread; null removes it.
void SetThreadEventPump(CEventPump* pump);

// A modal loop: handles sent and posted messages until done() is true or a quit arrives,
// which it passes on (the quit stays pending for the enclosing loop). True when done; after
// a quit, false with the quit's exit code in quitCode.
bool RunModalLoop(const std::function<bool()>& done, int* quitCode = nullptr);
