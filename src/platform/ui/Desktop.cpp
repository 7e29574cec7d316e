#include "platform/ui/Desktop.h"

#include "platform/ui/UiBackend.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::mutex g_keyMutex;
std::set<MessageParam> g_keysDown;
std::atomic<int> g_waitDepth{0};

} // namespace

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
    for (const CWindow* at = &window; at; at = at->GetParent()) {
        const CFrameInsets frame = at->GetFrame();
        point.x += at->GetWindowRect().left + frame.left;
        point.y += at->GetWindowRect().top + frame.top;
    }
    return point;
}

CPoint ScreenToClient(const CWindow& window, CPoint point)
{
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

int GetWaitCursorDepth()
{
    return g_waitDepth;
}
