/*
 * Answers questions about the desktop, the pointer and the keyboard, mostly by passing them to the
 * current UI backend. Whether a window is active is asked of GTK on the window's own thread, with
 * a bounded wait when the caller is on another thread; other backends compare with the foreground
 * window. Key state lives in a mutex-guarded set, and the wait cursor is counted across nested
 * CWaitCursor objects.
 */
#include "platform/ui/Desktop.h"

#include "platform/ui/GtkPeers.h"
#include "platform/ui/MessageCore.h"
#include "platform/ui/UiBackend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace {

// Guards g_keysDown, which SetKeyDown writes and IsKeyDown reads, possibly from different threads.
std::mutex g_keyMutex;
std::set<MessageParam> g_keysDown;
// Count of live CWaitCursor objects; only its changes from 0 to 1 and from 1 to 0 reach the
// backend, so nested cursors switch it on and off once.
std::atomic<int> g_waitDepth{0};

// How long a question from another thread waits for the window's thread before the program's
// own list answers it instead.
constexpr std::chrono::seconds kDesktopQuestionLimit{5};

// On the window's thread: whether GTK, which follows the window system's focus, holds the
// window's top level for the active one.
bool IsActiveInGtk(WindowHandle window)
{
    // A handle with no CWindow behind it gives null here, and the answer is then false.
    const CWindow* top = dynamic_cast<CWindow*>(FindWindowTarget(window));
    while (top && top->GetParent())
        top = top->GetParent();
    const CGtkPeer* peer = top ? PeerOf(*top) : nullptr;
    return peer && peer->widget && GTK_IS_WINDOW(peer->widget) && gtk_window_is_active(GTK_WINDOW(peer->widget));
}

struct CActiveQuestion {
    WindowHandle window = kNoWindow;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool active = false;
};

// Asks from another thread: the question runs on the main context that the user-interface
// thread owns, and this thread waits for the answer.
bool AskGtkFromAnotherThread(WindowHandle window)
{
    // Held by shared_ptr so the callback's heap copy keeps the question alive even after this
    // thread stops waiting and returns.
    auto question = std::make_shared<CActiveQuestion>();
    question->window = window;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            CActiveQuestion& asked = **static_cast<std::shared_ptr<CActiveQuestion>*>(data);
            const bool active = IsActiveInGtk(asked.window);
            std::lock_guard lock(asked.mutex);
            asked.active = active;
            asked.done = true;
            asked.answered.notify_all();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<CActiveQuestion>(question),
        [](gpointer data) { delete static_cast<std::shared_ptr<CActiveQuestion>*>(data); });

    // The predicate covers spurious wakeups and an answer given before this wait begins.
    std::unique_lock lock(question->mutex);
    if (question->answered.wait_for(lock, kDesktopQuestionLimit, [&] { return question->done; }))
        return question->active;
    // After five seconds without an answer, the foreground window stands in for GTK's view.
    return GetForegroundWindow() == window;
}

} // namespace

bool IsActiveOnDesktop(WindowHandle window)
{
    if (GetUiBackendName() != "gtk")
        return GetForegroundWindow() == window;
    // On the window's own thread GTK can be asked directly, with no hop to another thread.
    if (GetWindowThread(window) == std::this_thread::get_id())
        return IsActiveInGtk(window);
    return AskGtkFromAnotherThread(window);
}

CRect GetDesktopRect()
{
    return GetUiBackend().GetDesktopRect();
}

CRect GetWorkArea()
{
    return GetUiBackend().GetWorkArea();
}

CPoint GetCursorPos()
{
    return GetUiBackend().GetCursorPos();
}

void SetCursorPos(CPoint screenPoint)
{
    GetUiBackend().SetCursorPos(screenPoint);
}

CPoint ClientToScreen(const CWindow& window, CPoint point)
{
    // Walks up to the top level, adding each window's position and its frame's left and top inset;
    // a child at left 10 with no frame, inside a top level at left 100 with an 8-pixel frame,
    // turns client x 5 into 5 + 10 + 100 + 8 = 123.
    for (const CWindow* at = &window; at; at = at->GetParent()) {
        const CFrameInsets frame = at->GetFrame();
        point.x += at->GetWindowRect().left + frame.left;
        point.y += at->GetWindowRect().top + frame.top;
    }
    return point;
}

CPoint ScreenToClient(const CWindow& window, CPoint point)
{
    // The screen position of client point (0,0) is the origin to subtract, so this undoes
    // ClientToScreen.
    const CPoint origin = ClientToScreen(window, CPoint{0, 0});
    return CPoint{point.x - origin.x, point.y - origin.y};
}

bool IsKeyDown(MessageParam key)
{
    std::lock_guard lock(g_keyMutex);
    return g_keysDown.count(key) != 0;
}

void SetKeyDown(MessageParam key, bool down)
{
    std::lock_guard lock(g_keyMutex);
    if (down)
        g_keysDown.insert(key);
    else
        g_keysDown.erase(key);
}

CWaitCursor::CWaitCursor()
{
    if (g_waitDepth++ == 0)
        GetUiBackend().SetWaitCursor(true);
}

CWaitCursor::~CWaitCursor()
{
    if (--g_waitDepth == 0)
        GetUiBackend().SetWaitCursor(false);
}
