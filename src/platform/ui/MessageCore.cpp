/*
 * Each thread gets a message queue on first use, recorded in a process registry next to the map
 * from window handle to target and owning queue, and the two hooks. A send to another thread's
 * window pushes a record onto that thread's sent deque. The sender then blocks on its own queue's
 * condition until Complete signals it. Every retrieval handles pending sent messages first, then
 * gives posted messages before a pending quit. When a thread ends, its holder closes the queue and
 * completes waiting sends with 0.
 */
#include "platform/ui/MessageCore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct CThreadQueue;

// A message sent from another thread: the sender waits on its own queue's condition until
// the owner marks it done.
struct CSentMessage {
    WindowHandle window = kNoWindow;
    uint32_t message = WM_NULL;
    MessageParam wParam = 0;
    MessageData lParam = 0;
    MessageResult result = 0;
    bool done = false;
    // The sender's queue is kept alive by this pointer. Complete locks and signals that queue's
    // mutex and condition.
    std::shared_ptr<CThreadQueue> sender;
};

struct CThreadQueue {
    std::thread::id thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<CSentMessage>> sent;
    std::deque<CMessage> posted;
    // The quit is a single flag, not a queued message, so a second quit before retrieval only
    // replaces the exit code.
    bool quitPending = false;
    int quitCode = 0;
    // Set once, as the owning thread ends. After that, sends to the queue return 0 and posts
    // return false.
    bool closed = false;
    CEventPump* pump = nullptr; // touched only by the owning thread and under mutex
};

void Complete(CSentMessage& sent, MessageResult result)
{
    // The sender's lock is held while signalling, so it cannot miss the wake-up.
    std::lock_guard lock(sent.sender->mutex);
    sent.result = result;
    sent.done = true;
    sent.sender->wake.notify_all();
}

// The pump is woken as well, because a thread blocked in Pump is not waiting on the condition.
// Callers hold queue.mutex, which is also what the pump pointer requires.
void WakeQueue(CThreadQueue& queue)
{
    queue.wake.notify_all();
    if (queue.pump)
        queue.pump->Wake();
}

struct CRegistry {
    std::mutex mutex;
    // Each registration takes the next number, starting at 1. The counter is atomic, so it is read
    // outside the registry mutex.
    std::atomic<WindowHandle> nextHandle{1};
    struct Entry {
        CMessageTarget* target;
        std::shared_ptr<CThreadQueue> queue;
    };
    std::map<WindowHandle, Entry> windows;
    // These are weak pointers, so the registry alone never keeps a finished thread's queue alive.
    std::map<std::thread::id, std::weak_ptr<CThreadQueue>> queues;
    PreTranslateHook preTranslate;
    IdleHook idle;
};

CRegistry& Registry()
{
    static CRegistry* registry = new CRegistry; // outlives every thread's queue
    return *registry;
}

// Owns the thread's queue; when the thread ends, senders still waiting get 0.
struct CQueueHolder {
    std::shared_ptr<CThreadQueue> queue;
    // The queue is closed and its pending sends taken under the queue's lock, so no new send can
    // be added afterwards. The orphans are completed outside that lock because Complete takes each
    // sender's lock.
    ~CQueueHolder()
    {
        if (!queue)
            return;
        std::deque<std::shared_ptr<CSentMessage>> orphans;
        {
            std::lock_guard lock(queue->mutex);
            queue->closed = true;
            orphans.swap(queue->sent);
        }
        for (auto& sent : orphans)
            Complete(*sent, 0);
        std::lock_guard lock(Registry().mutex);
        Registry().queues.erase(queue->thread);
    }
};

// Thread-local, so each thread's holder is destroyed as that thread exits, which runs the cleanup
// above.
thread_local CQueueHolder t_holder;

// The queue is created lazily on a thread's first call and registered under its thread id.
CThreadQueue& CurrentQueue()
{
    if (!t_holder.queue) {
        auto queue = std::make_shared<CThreadQueue>();
        queue->thread = std::this_thread::get_id();
        std::lock_guard lock(Registry().mutex);
        Registry().queues[queue->thread] = queue;
        t_holder.queue = std::move(queue);
    }
    return *t_holder.queue;
}

std::shared_ptr<CThreadQueue> CurrentQueueShared()
{
    CurrentQueue();
    return t_holder.queue;
}

MessageResult Deliver(WindowHandle window, uint32_t message, MessageParam wParam, MessageData lParam)
{
    CMessageTarget* target = FindWindowTarget(window);
    // The result is 0 when the handle is gone or belongs to another thread, because
    // FindWindowTarget returns null in both cases.
    return target ? target->HandleMessage(message, wParam, lParam) : 0;
}

// Handles every message other threads have sent to this one, in arrival order.
void ProcessSentMessages(CThreadQueue& queue)
{
    for (;;) {
        std::shared_ptr<CSentMessage> sent;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.sent.empty())
                return;
            // Each message is taken out under the lock and delivered without it. A handler can
            // therefore send or post to this same thread.
            sent = std::move(queue.sent.front());
            queue.sent.pop_front();
        }
        Complete(*sent, Deliver(sent->window, sent->message, sent->wParam, sent->lParam));
    }
}

bool HasPostedOrQuit(CThreadQueue& queue)
{
    std::lock_guard lock(queue.mutex);
    return !queue.posted.empty() || queue.quitPending;
}

void WaitOnQueue(CThreadQueue& queue, std::chrono::milliseconds limit)
{
    // With a pump installed, the pump does the waiting and dispatches backend events. Otherwise
    // the thread waits on the condition for any sent or posted message or quit, or until the limit
    // runs out.
    if (queue.pump) {
        queue.pump->Pump(limit);
        return;
    }
    std::unique_lock lock(queue.mutex);
    queue.wake.wait_for(lock, limit,
                        [&] { return !queue.sent.empty() || !queue.posted.empty() || queue.quitPending; });
}

} // namespace

WindowHandle RegisterWindow(CMessageTarget* target)
{
    // The window is tied to the calling thread's queue, so only that thread will ever call its
    // target.
    auto queue = CurrentQueueShared();
    CRegistry& registry = Registry();
    const WindowHandle handle = registry.nextHandle++;
    std::lock_guard lock(registry.mutex);
    registry.windows[handle] = CRegistry::Entry{target, std::move(queue)};
    return handle;
}

void UnregisterWindow(WindowHandle window)
{
    std::lock_guard lock(Registry().mutex);
    Registry().windows.erase(window);
}

CMessageTarget* FindWindowTarget(WindowHandle window)
{
    std::lock_guard lock(Registry().mutex);
    auto found = Registry().windows.find(window);
    // Another thread's window yields null here, even though the handle exists.
    if (found == Registry().windows.end() || found->second.queue->thread != std::this_thread::get_id())
        return nullptr;
    return found->second.target;
}

bool IsWindowHandle(WindowHandle window)
{
    std::lock_guard lock(Registry().mutex);
    return Registry().windows.count(window) != 0;
}

std::thread::id GetWindowThread(WindowHandle window)
{
    std::lock_guard lock(Registry().mutex);
    auto found = Registry().windows.find(window);
    return found == Registry().windows.end() ? std::thread::id() : found->second.queue->thread;
}

MessageResult SendMessage(WindowHandle window, uint32_t message, MessageParam wParam, MessageData lParam)
{
    std::shared_ptr<CThreadQueue> owner;
    {
        std::lock_guard lock(Registry().mutex);
        auto found = Registry().windows.find(window);
        if (found == Registry().windows.end())
            return 0;
        owner = found->second.queue;
    }
    // On the owning thread the handler is called directly, with no queueing.
    if (owner->thread == std::this_thread::get_id())
        return Deliver(window, message, wParam, lParam);

    auto self = CurrentQueueShared();
    auto sent = std::make_shared<CSentMessage>();
    *sent = CSentMessage{window, message, wParam, lParam, 0, false, self};
    {
        std::lock_guard lock(owner->mutex);
        // A queue closed by its thread's end refuses the send, and 0 is returned.
        if (owner->closed)
            return 0;
        owner->sent.push_back(sent);
        WakeQueue(*owner);
    }
    std::unique_lock lock(self->mutex);
    // Only messages sent to this thread are handled while it waits; posted ones stay queued. The
    // same condition is notified by Complete and by senders targeting this thread, so each wake-up
    // rechecks both. This is how two threads sending to each other both finish.
    while (!sent->done) {
        if (!self->sent.empty()) {
            lock.unlock();
            ProcessSentMessages(*self);
            lock.lock();
            continue;
        }
        self->wake.wait(lock);
    }
    return sent->result;
}

bool PostMessage(WindowHandle window, uint32_t message, MessageParam wParam, MessageData lParam)
{
    std::shared_ptr<CThreadQueue> owner;
    {
        std::lock_guard lock(Registry().mutex);
        auto found = Registry().windows.find(window);
        if (found == Registry().windows.end())
            return false;
        owner = found->second.queue;
    }
    std::lock_guard lock(owner->mutex);
    if (owner->closed)
        return false;
    // A post is queued even when it comes from the owning thread itself; it is never delivered
    // directly.
    owner->posted.push_back(CMessage{window, message, wParam, lParam});
    WakeQueue(*owner);
    return true;
}

void PostQuitMessage(int exitCode)
{
    CThreadQueue& queue = CurrentQueue();
    std::lock_guard lock(queue.mutex);
    queue.quitPending = true;
    queue.quitCode = exitCode;
    WakeQueue(queue);
}

// Returns false when the thread never made a queue or its queue has already been destroyed.
bool PostQuitMessageToThread(std::thread::id thread, int exitCode)
{
    std::shared_ptr<CThreadQueue> queue;
    {
        std::lock_guard lock(Registry().mutex);
        auto found = Registry().queues.find(thread);
        if (found == Registry().queues.end())
            return false;
        queue = found->second.lock();
    }
    if (!queue)
        return false;
    std::lock_guard lock(queue->mutex);
    queue->quitPending = true;
    queue->quitCode = exitCode;
    WakeQueue(*queue);
    return true;
}

bool PeekMessage(CMessage& message, PeekMode mode)
{
    CThreadQueue& queue = CurrentQueue();
    // The order is: ready backend events, then every pending sent message, then the oldest posted
    // message. A quit is given only once no posted message remains.
    if (queue.pump)
        queue.pump->PumpPending();
    ProcessSentMessages(queue);
    std::lock_guard lock(queue.mutex);
    if (!queue.posted.empty()) {
        message = queue.posted.front();
        if (mode == PeekMode::Remove)
            queue.posted.pop_front();
        return true;
    }
    if (queue.quitPending) {
        message = CMessage{kNoWindow, WM_QUIT, static_cast<MessageParam>(queue.quitCode), 0};
        // With Keep, the quit stays pending and a later Remove still reports it.
        if (mode == PeekMode::Remove)
            queue.quitPending = false;
        return true;
    }
    return false;
}

bool GetMessage(CMessage& message)
{
    // Each empty pass runs the idle hook, checks again, then waits at most 100 ms. The idle hook
    // therefore runs at least every 100 ms while the queue stays empty. WM_QUIT is removed and
    // returned as false.
    for (;;) {
        if (PeekMessage(message, PeekMode::Remove))
            return message.message != WM_QUIT;
        RunIdleHook();
        if (PeekMessage(message, PeekMode::Remove))
            return message.message != WM_QUIT;
        WaitOnQueue(CurrentQueue(), std::chrono::milliseconds(100));
    }
}

bool WaitMessage(std::chrono::milliseconds limit)
{
    CThreadQueue& queue = CurrentQueue();
    WaitOnQueue(queue, limit);
    // Sent messages that arrived during the wait are handled before reporting whether a posted
    // message or quit waits.
    ProcessSentMessages(queue);
    return HasPostedOrQuit(queue);
}

bool PreTranslateKeyMessage(const CMessage& message)
{
    // Only key-down and key-up messages reach the hook. The hook is copied under the lock and run
    // outside it.
    if (message.message != WM_KEYDOWN && message.message != WM_KEYUP)
        return false;
    PreTranslateHook hook;
    {
        std::lock_guard lock(Registry().mutex);
        hook = Registry().preTranslate;
    }
    return hook && hook(message);
}

MessageResult DispatchMessage(const CMessage& message)
{
    if (PreTranslateKeyMessage(message))
        return 0;
    return Deliver(message.window, message.message, message.wParam, message.lParam);
}

bool HasPendingMessages()
{
    CThreadQueue& queue = CurrentQueue();
    std::lock_guard lock(queue.mutex);
    // Unlike HasPostedOrQuit, this also counts sent messages that are still waiting.
    return !queue.posted.empty() || !queue.sent.empty() || queue.quitPending;
}

void SetPreTranslateHook(PreTranslateHook hook)
{
    std::lock_guard lock(Registry().mutex);
    Registry().preTranslate = std::move(hook);
}

void SetIdleHook(IdleHook hook)
{
    std::lock_guard lock(Registry().mutex);
    Registry().idle = std::move(hook);
}

void RunIdleHook()
{
    IdleHook hook;
    {
        std::lock_guard lock(Registry().mutex);
        hook = Registry().idle;
    }
    if (hook)
        hook();
}

void SetThreadEventPump(CEventPump* pump)
{
    CThreadQueue& queue = CurrentQueue();
    std::lock_guard lock(queue.mutex);
    queue.pump = pump;
}

// done() is checked before every message. With the headless backend, done() calls the automation
// answerer, so for example an answerer that returns nothing twice and then OK is polled across
// three passes while messages are dispatched.
bool RunModalLoop(const std::function<bool()>& done, int* quitCode)
{
    CThreadQueue& queue = CurrentQueue();
    while (!done()) {
        CMessage message;
        if (PeekMessage(message, PeekMode::Remove)) {
            // The quit is removed by PeekMessage, so it is posted again on this thread; otherwise
            // the enclosing GetMessage would never see it.
            if (message.message == WM_QUIT) {
                // The quit belongs to the loop around this one as well.
                PostQuitMessage(static_cast<int>(message.wParam));
                if (quitCode)
                    *quitCode = static_cast<int>(message.wParam);
                return false;
            }
            DispatchMessage(message);
            continue;
        }
        // The idle hook may change what done() reports, so done() is checked again before any
        // wait.
        RunIdleHook();
        if (done())
            break;
        // Messages that arrived during the idle hook skip the wait.
        if (!HasPendingMessages())
            WaitOnQueue(queue, std::chrono::milliseconds(100));
    }
    return true;
}
