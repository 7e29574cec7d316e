#pragma once

// The desktop, the cursor and the keyboard as the program sees them.
//
// The headless backend has a 1920 x 1080 desktop whose work area leaves 40 pixels for a
// task bar at the bottom (KESTRIN_SCREEN_SIZE=WIDTHxHEIGHT changes the desktop; the task
// bar stays). The gtk backend reports the primary monitor's geometry and work area.

#include "platform/ui/Window.h"

CRect GetDesktopRect();
CRect GetWorkArea();

// True when the desktop shows the window as the active one. With the gtk backend the window
// system is asked, so a window of another program in front counts as such; the headless
// backend knows only this program's windows, so there it is the foreground window. May be
// called from any thread: the question then goes to the window's own thread, which must be
// taking its messages.
bool IsActiveOnDesktop(WindowHandle window);

CPoint GetCursorPos();
void SetCursorPos(CPoint screenPoint);

CPoint ClientToScreen(const CWindow& window, CPoint point);
CPoint ScreenToClient(const CWindow& window, CPoint point);

// True while the key is held down. Keys are the VK_ codes and upper-case ASCII letters.
bool IsKeyDown(MessageParam key);
// Key state as the loops see it: set when a key message is retrieved (and by automation).
void SetKeyDown(MessageParam key, bool down);

// Shows the wait cursor over the program's windows while it lives; nestable.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
