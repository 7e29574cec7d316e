#pragma once

// The vocabulary of the user-interface layer: window handles, geometry, message numbers,
// styles and the records that notifications carry.

#include <cstdint>
#include <string>

// A window is addressed by a handle that stays unique for the life of the process, so a
// message sent to a window that has gone finds nothing instead of freed memory.
using WindowHandle = uint64_t;
inline constexpr WindowHandle kNoWindow = 0;

using MessageParam = uintptr_t; // the first parameter of a message
using MessageData = intptr_t;   // the second parameter of a message
using MessageResult = intptr_t;

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int width = 0;
    int height = 0;
    bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(CPoint point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    bool operator==(const CRect&) const = default;
};

inline CRect MakeRect(int x, int y, int width, int height)
{
    return CRect{x, y, x + width, y + height};
}

// Messages of the layer. Programs number their own from kFirstProgramMessage on. WM_PAINT
// comes while the backend draws a top-level window: its second parameter is the Cairo
// context (cairo_t*) of the client area, one unit per pixel; the controls are drawn after.
enum : uint32_t {
    WM_NULL = 0,
    WM_CREATE = 1,
    WM_DESTROY = 2,
    WM_SIZE = 5,
    WM_PAINT = 15,
    WM_CLOSE = 16,
    WM_QUIT = 18,
    WM_GETMINMAXINFO = 36,
    WM_WINDOWPOSCHANGING = 70,
    WM_QUERYDRAGICON = 55,
    WM_NOTIFY = 78,
    WM_KEYDOWN = 256,
    WM_KEYUP = 257,
    WM_INITDIALOG = 272,
    WM_COMMAND = 273,
    WM_SYSCOMMAND = 274,
    kFirstProgramMessage = 1024,
};

// WM_SIZE's first parameter.
enum : MessageParam { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// WM_COMMAND carries the control id in the low 16 bits of the first parameter and the
// notification code in the high 16 bits; menu commands have the code 0.
inline MessageParam MakeCommandParam(int id, int code)
{
    return static_cast<MessageParam>((static_cast<uint32_t>(code) << 16) | (static_cast<uint32_t>(id) & 0xFFFF));
}
inline int CommandId(MessageParam param) { return static_cast<int>(param & 0xFFFF); }
inline constexpr int BN_CLICKED = 0;

// Dialog results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Window styles. A top-level window's frame (and so its client area) follows from them.
enum : uint32_t {
    WS_POPUP = 1u << 0,
    WS_VISIBLE = 1u << 1,
    WS_DISABLED = 1u << 2,
    WS_CLIPCHILDREN = 1u << 3,
    WS_CAPTION = 1u << 4,
    WS_SYSMENU = 1u << 5,
    WS_SIZINGFRAME = 1u << 6,
    WS_MINIMIZEBOX = 1u << 7,
    WS_MAXIMIZEBOX = 1u << 8,
    WS_DIALOGFRAME = 1u << 9,
    WS_MINIMIZED = 1u << 10,
    DS_MODALFRAME = 1u << 11,
    DS_SHELLFONT = 1u << 12,
    WS_CHILD = 1u << 13,
    // Tree view styles.
    TVS_HASBUTTONS = 1u << 20,
    TVS_HASLINES = 1u << 21,
    TVS_LINESATROOT = 1u << 22,
};

// The record WM_GETMINMAXINFO's second parameter points to. The handler may raise the
// minimum tracking size; it starts at the layer's default.
struct CMinMaxInfo {
    CSize minTrackSize;
    CSize maxTrackSize;
};

// The record WM_WINDOWPOSCHANGING's second parameter points to, sent to a top-level window
// before it is shown or hidden. The handler may change the flags: without SWP_SHOWWINDOW a
// hidden window stays hidden.
struct CWindowPos {
    uint32_t flags = 0;
};
enum : uint32_t { SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080 };

// WM_SYSCOMMAND carries the chosen command of the window menu in the first parameter; the
// layer's own commands use the low four bits, so programs compare (command & 0xFFF0).
inline constexpr int SC_CLOSE = 0xF060;

// Every WM_NOTIFY record starts with this header.
struct CNotifyHeader {
    WindowHandle from = kNoWindow;
    int id = 0;
    int code = 0;
};

inline constexpr int NM_RCLICK = -5;
inline constexpr int TVN_SELCHANGED = -402;

class CTreeItem;

// TVN_SELCHANGED: the item that lost and the item that gained the selection (none when the
// selection was cleared), with their item data.
struct CTreeSelectionNotify {
    CNotifyHeader header;
    CTreeItem* oldItem = nullptr;
    CTreeItem* newItem = nullptr;
    uintptr_t newItemData = 0;
};

// Keys that WM_KEYDOWN and WM_KEYUP carry in the first parameter.
enum : MessageParam {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_MENU = 18,
    VK_ESCAPE = 27,
    VK_DELETE = 46,
    VK_INSERT = 45,
    // Letters and digits are their upper-case ASCII codes.
};

struct CMessage {
    WindowHandle window = kNoWindow;
    uint32_t message = WM_NULL;
    MessageParam wParam = 0;
    MessageData lParam = 0;
};
