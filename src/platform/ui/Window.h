#pragma once

// Windows and controls. A CWindow keeps the whole state that the program and its tests see
// (id, geometry in pixels, text, visibility, enabled state, styles); the backend draws that
// state (gtk) or keeps nothing more (headless). A window belongs to the thread that made it.

#include "platform/ui/MessageCore.h"
#include "platform/ui/UiTypes.h"

#include <memory>
#include <string>
#include <vector>

enum class WindowKind { TopLevel, StaticText, PushButton, ProgressBar, TreeView, ControlHost, EditBox };

class CMenu;

enum class RepaintMode { Repaint, NoRepaint };
enum class EraseMode { Erase, NoErase };
enum class ShowCommand { Hide, Show, Minimize, Restore };

// Frame sizes of a top-level window around its client area, in pixels.
struct CFrameInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The frame follows from the style: a sizing frame is 8 pixels wide, a dialog frame 3, and
// a caption adds a 23-pixel title bar above the client area. Both backends use these sizes,
// so the client area of a window of a given outer size is the same everywhere.
CFrameInsets GetFrameInsets(uint32_t style);
inline constexpr int kCaptionHeight = 23;
inline constexpr int kSizingFrameWidth = 8;
inline constexpr int kDialogFrameWidth = 3;

class CWindow : public CMessageTarget {
public:
    CWindow() = default;
    ~CWindow() override;
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Makes the window: a top-level one when parent is null (rect in screen pixels), else a
    // child control (rect in the parent's client pixels). The window is registered with the
    // message core for the calling thread and shown by the backend.
    bool Create(WindowKind kind, CWindow* parent, int id, const CRect& rect, uint32_t style, const std::string& text);
    void DestroyWindow();
    bool IsCreated() const { return m_handle != kNoWindow; }

    WindowHandle GetHandle() const { return m_handle; }
    WindowKind GetKind() const { return m_kind; }
    int GetDlgCtrlID() const { return m_id; }
    CWindow* GetParent() const { return m_parent; }
    CWindow* GetDlgItem(int id) const;
    const std::vector<CWindow*>& GetChildren() const { return m_children; }

    // Outer rectangle: screen pixels for a top-level window, parent client pixels for a child.
    CRect GetWindowRect() const { return m_rect; }
    // The client area in its own coordinates (left and top are 0).
    CRect GetClientRect() const;
    // The outer rectangle in the window's own client coordinates: a top-level window's
    // frame gives negative left and top.
    CRect GetOuterRectInClient() const;
    CFrameInsets GetFrame() const;

    // Moves and sizes the window; a changed size sends WM_SIZE to it.
    void MoveWindow(int x, int y, int width, int height, RepaintMode repaint = RepaintMode::Repaint);
    void MoveWindow(const CRect& rect, RepaintMode repaint = RepaintMode::Repaint);
    // A resize by the user dragging the frame: refused without a sizing frame, and kept at
    // least at the minimum tracking size that WM_GETMINMAXINFO gives. The new outer size.
    CSize ResizeByUser(int width, int height);

    // A top-level window is asked first (WM_WINDOWPOSCHANGING) and may veto or force showing.
    void ShowWindow(ShowCommand command);
    // The window's own visibility flag (WS_VISIBLE).
    bool IsWindowVisible() const { return (m_style & WS_VISIBLE) != 0; }
    bool IsIconic() const { return (m_style & WS_MINIMIZED) != 0; }
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const { return (m_style & WS_DISABLED) == 0; }

    void SetWindowText(const std::string& text);
    const std::string& GetWindowText() const { return m_text; }

    uint32_t GetStyle() const { return m_style; }
    // Replaces the style bits (the visibility, disabled and minimised bits stay as they are).
    void SetStyle(uint32_t style);

    void Invalidate(EraseMode erase = EraseMode::Erase);
    int GetInvalidationCount() const { return m_invalidations; }

    // Brings the top-level window in front of the others.
    void BringWindowToTop();

    // The window's big and small icon: a PNG file.
    void SetIconPath(const std::string& path);
    const std::string& GetIconPath() const { return m_iconPath; }

    // The window menu of a top-level window: it starts with the close command (SC_CLOSE) and
    // programs append their own items; TrackSystemMenu (Menu.h) opens it.
    CMenu& GetSystemMenu();

    // The backend's own record for this window.
    void* backendData = nullptr;

protected:
    MessageResult HandleMessage(uint32_t message, MessageParam wParam, MessageData lParam) final;
    virtual MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam);
    MessageResult DefWindowProc(uint32_t message, MessageParam wParam, MessageData lParam);
    void NotifyBackend(int change);

private:
    WindowHandle m_handle = kNoWindow;
    WindowKind m_kind = WindowKind::TopLevel;
    CWindow* m_parent = nullptr;
    std::vector<CWindow*> m_children;
    int m_id = 0;
    CRect m_rect;
    uint32_t m_style = 0;
    std::string m_text;
    std::string m_iconPath;
    int m_invalidations = 0;
    std::shared_ptr<CMenu> m_systemMenu; // shared_ptr: its deleter is bound where CMenu is complete
};

// What changed, for the backend.
enum WindowChange : int {
    kChangeGeometry,
    kChangeText,
    kChangeVisibility,
    kChangeEnabled,
    kChangeStyle,
    kChangeProgress,
    kChangeTreeItems,      // every item may have changed
    kChangeTreeItemAdded,  // GetLastChangedItem() was added
    kChangeTreeItemExpanded, // GetLastChangedItem() was expanded
    kChangeTreeSelection,
    kChangeTreeLook,
    kChangeContent,
    kChangePages, // a control host's document or caret changed
    kChangeRaise,
    kChangeIcon,
    kChangeTreeScroll, // a tree view's vertical scroll position was set
};

class CStaticText : public CWindow {};

// A one-line edit box: its text is the window text, which the user's typing changes.
class CEdit : public CWindow {};

class CPushButton : public CWindow {
public:
    // What a click does: the parent gets WM_COMMAND with BN_CLICKED (posted, as a click
    // arrives through the loop). False for a hidden or disabled button.
    bool Click();
};

class CProgressBar : public CWindow {
public:
    void SetRange(int lower, int upper);
    int GetLower() const { return m_lower; }
    int GetUpper() const { return m_upper; }
    // Kept inside the range.
    void SetPos(int position);
    int GetPos() const { return m_position; }

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
};

// What a control host shows: pages of a document, drawn by whoever owns the document.
class CPageSource {
public:
    virtual ~CPageSource() = default;
    // The page count and sizes may be those known so far while SettlePages still has work.
    virtual int GetPageCount() = 0;
    // Page size in points.
    virtual CSize GetPageSize(int page) = 0;
    // Does a stretch of the work that a change left for later; true once the page count and
    // sizes are final. The view calls it while idle and measures the pages again after it.
    virtual bool SettlePages() { return true; }
    // Draws the page at one unit per point onto a Cairo context (passed as void* so this
    // header needs no Cairo).
    virtual void DrawPage(int page, void* cairoContext) = 0;
    // The page the view should bring into sight, or -1.
    virtual int GetFocusPage() = 0;
};

// The place of an embedded editing control: an id, geometry and visibility. The gtk
// backend shows the pages of its page source scaled to the width of the area (zoom "fit
// width") with a scroll bar.
class CControlHost : public CWindow {
public:
    void SetPageSource(CPageSource* source);
    CPageSource* GetPageSource() const { return m_source; }
    // The document or its caret changed: redraw, with the caret brought into sight.
    void RefreshPages();

private:
    CPageSource* m_source = nullptr;
};

// Message boxes, dialogs and popups open over the foreground window: the top-level window
// made or brought to the top last. GetActiveTopLevel gives it to its own thread only.
CWindow* GetActiveTopLevel();
WindowHandle GetForegroundWindow();
// Brings the window to the top; from another thread the request goes to the owning thread.
void BringToForeground(WindowHandle window);
