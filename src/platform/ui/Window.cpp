/*
 * Keeps the state of windows and controls and reports each change to the backend as a WindowChange
 * code. Create registers a window with the message core and links it into its parent's children
 * or, for a top-level window, into a process-wide front-to-back order that decides the foreground
 * window; DestroyWindow undoes this in reverse. Setters store state first and call the backend
 * only while the window is created. Messages pass through HandleMessage, then WindowProc and
 * DefWindowProc.
 */
#include "platform/ui/Window.h"

#include "platform/text/Text.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiBackend.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// The foreground window: the top-level window made or brought to the top last. When it
// goes, the one that was in front before it takes its place, as the owner of a closed
// modal dialog becomes active again.
std::atomic<WindowHandle> g_foreground{kNoWindow};
// Guards g_zOrder; g_foreground is written only while it is held, so both change together.
std::mutex g_zOrderMutex;
std::vector<WindowHandle> g_zOrder; // top-level windows, front last

// Removing before appending keeps each window in the list at most once: [A, B] and A gives [B, A].
void MoveToFront(WindowHandle window)
{
    std::lock_guard lock(g_zOrderMutex);
    g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), window), g_zOrder.end());
    g_zOrder.push_back(window);
    g_foreground = window;
}

void ForgetTopLevel(WindowHandle window)
{
    std::lock_guard lock(g_zOrderMutex);
    g_zOrder.erase(std::remove(g_zOrder.begin(), g_zOrder.end(), window), g_zOrder.end());
    WindowHandle expected = window;
    // The foreground passes on only when the window that went was in front: with [A, B] and B in
    // front, closing B makes A foreground, while closing A leaves B.
    g_foreground.compare_exchange_strong(expected, g_zOrder.empty() ? kNoWindow : g_zOrder.back());
}

// Asks the owning thread to bring its window to the top (posted by other threads).
constexpr uint32_t kBringToTopRequest = kFirstProgramMessage - 1;

} // namespace

WindowHandle GetForegroundWindow()
{
    return g_foreground;
}

void BringToForeground(WindowHandle window)
{
    // On the owning thread the raise happens at once; other threads post it, so only the owner
    // touches the window.
    if (GetWindowThread(window) == std::this_thread::get_id()) {
        if (auto* target = dynamic_cast<CWindow*>(FindWindowTarget(window)))
            target->BringWindowToTop();
        return;
    }
    PostMessage(window, kBringToTopRequest);
}

CFrameInsets GetFrameInsets(uint32_t style)
{
    int border = 0;
    if (style & WS_SIZINGFRAME)
        border = kSizingFrameWidth;
    else if (style & (WS_DIALOGFRAME | WS_CAPTION | DS_MODALFRAME))
        border = kDialogFrameWidth;
    const int caption = (style & WS_CAPTION) ? kCaptionHeight : 0;
    // Example: WS_SIZINGFRAME | WS_CAPTION gives {8, 31, 8, 8}; WS_CAPTION alone gives 3 on each
    // side and 26 on top.
    return CFrameInsets{border, border + caption, border, border};
}

CWindow* GetActiveTopLevel()
{
    return dynamic_cast<CWindow*>(FindWindowTarget(g_foreground));
}

CWindow::~CWindow()
{
    DestroyWindow();
}

bool CWindow::Create(WindowKind kind, CWindow* parent, int id, const CRect& rect, uint32_t style,
                     const std::string& text)
{
    if (IsCreated())
        return false;
    m_kind = kind;
    m_parent = parent;
    m_id = id;
    m_rect = rect;
    m_style = parent ? (style | WS_CHILD) : style;
    m_text = text;
    m_handle = RegisterWindow(this);
    if (parent)
        parent->m_children.push_back(this);
    else
        MoveToFront(m_handle);
    // The handle is in place and the window linked before OnCreate, so the backend can find its
    // parent or the new foreground.
    GetUiBackend().OnCreate(*this);
    return true;
}

void CWindow::DestroyWindow()
{
    if (!IsCreated())
        return;
    // Children go first, while their parent still exists for the backend.
    while (!m_children.empty())
        m_children.back()->DestroyWindow();
    // Each child's DestroyWindow removes it from m_children, which ends the loop; m_handle is
    // cleared last, so IsCreated holds during OnDestroy.
    GetUiBackend().OnDestroy(*this);
    UnregisterWindow(m_handle);
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    if (!m_parent)
        ForgetTopLevel(m_handle);
    m_handle = kNoWindow;
}

CWindow* CWindow::GetDlgItem(int id) const
{
    for (CWindow* child : m_children) {
        if (child->m_id == id)
            return child;
    }
    return nullptr;
}

CFrameInsets CWindow::GetFrame() const
{
    return m_parent ? CFrameInsets{} : GetFrameInsets(m_style);
}

CRect CWindow::GetClientRect() const
{
    const CFrameInsets frame = GetFrame();
    // Example: 400 x 300 outer with a sizing frame and caption gives a 384 x 261 client area; too
    // small a window gives 0, never negative.
    return CRect{0, 0, std::max(0, m_rect.Width() - frame.left - frame.right),
                 std::max(0, m_rect.Height() - frame.top - frame.bottom)};
}

CRect CWindow::GetOuterRectInClient() const
{
    const CFrameInsets frame = GetFrame();
    return CRect{-frame.left, -frame.top, m_rect.Width() - frame.left, m_rect.Height() - frame.top};
}

void CWindow::MoveWindow(int x, int y, int width, int height, RepaintMode repaint)
{
    MoveWindow(MakeRect(x, y, width, height), repaint);
}

void CWindow::MoveWindow(const CRect& rect, RepaintMode repaint)
{
    const bool resized = rect.Width() != m_rect.Width() || rect.Height() != m_rect.Height();
    m_rect = rect;
    if (IsCreated())
        GetUiBackend().OnChange(*this, kChangeGeometry);
    if (repaint == RepaintMode::Repaint)
        Invalidate();
    // WM_SIZE comes after the rectangle is stored, packing height high and width low: 384 x 261
    // gives (261 << 16) | 384.
    if (resized && IsCreated()) {
        const CRect client = GetClientRect();
        SendMessage(m_handle, WM_SIZE, SIZE_RESTORED,
                    static_cast<MessageData>((client.Height() << 16) | (client.Width() & 0xFFFF)));
    }
}

CSize CWindow::ResizeByUser(int width, int height)
{
    if (!(m_style & WS_SIZINGFRAME))
        return CSize{m_rect.Width(), m_rect.Height()};
    // The maximum starts at 65536 both ways; a handler's minimum of 300 x 200 turns a request of
    // 100 x 500 into 300 x 500.
    CMinMaxInfo limits{CSize{0, 0}, CSize{1 << 16, 1 << 16}};
    SendMessage(m_handle, WM_GETMINMAXINFO, 0, reinterpret_cast<MessageData>(&limits));
    width = std::clamp(width, limits.minTrackSize.width, limits.maxTrackSize.width);
    height = std::clamp(height, limits.minTrackSize.height, limits.maxTrackSize.height);
    MoveWindow(m_rect.left, m_rect.top, width, height);
    return CSize{m_rect.Width(), m_rect.Height()};
}

void CWindow::ShowWindow(ShowCommand command)
{
    uint32_t flags = command == ShowCommand::Hide ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
    if (!m_parent && IsCreated()) {
        CWindowPos position{flags};
        SendMessage(m_handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<MessageData>(&position));
        // The handler's flags decide: showing wins when both bits are set, and with neither the
        // style stays as it was.
        flags = position.flags;
    }
    const uint32_t before = m_style;
    if (flags & SWP_SHOWWINDOW) {
        m_style |= WS_VISIBLE;
        if (command == ShowCommand::Minimize)
            m_style |= WS_MINIMIZED;
        else if (command == ShowCommand::Restore)
            m_style &= ~WS_MINIMIZED;
    } else if (flags & SWP_HIDEWINDOW) {
        m_style &= ~WS_VISIBLE;
    }
    // The backend hears only of a real change, so showing a visible window is silent.
    if (before != m_style && IsCreated())
        GetUiBackend().OnChange(*this, kChangeVisibility);
}

void CWindow::EnableWindow(bool enable)
{
    const uint32_t before = m_style;
    m_style = enable ? (m_style & ~WS_DISABLED) : (m_style | WS_DISABLED);
    if (before != m_style && IsCreated())
        GetUiBackend().OnChange(*this, kChangeEnabled);
}

void CWindow::SetWindowText(const std::string& text)
{
    m_text = text;
    if (IsCreated())
        GetUiBackend().OnChange(*this, kChangeText);
}

void CWindow::SetStyle(uint32_t style)
{
    // WS_CHILD is kept too, so a control never loses its child bit.
    constexpr uint32_t kKept = WS_VISIBLE | WS_DISABLED | WS_MINIMIZED | WS_CHILD;
    m_style = (style & ~kKept) | (m_style & kKept);
    if (IsCreated())
        GetUiBackend().OnChange(*this, kChangeStyle);
}

void CWindow::Invalidate(EraseMode)
{
    // Counted even before Create; the erase mode is not used.
    ++m_invalidations;
    if (IsCreated())
        GetUiBackend().OnChange(*this, kChangeContent);
}

void CWindow::BringWindowToTop()
{
    // Only top-level windows enter the front-to-back order; a child still gets the raise change.
    if (!m_parent && IsCreated())
        MoveToFront(m_handle);
    if (IsCreated())
        GetUiBackend().OnChange(*this, kChangeRaise);
}

void CWindow::SetIconPath(const std::string& path)
{
    m_iconPath = path;
    NotifyBackend(kChangeIcon);
}

CMenu& CWindow::GetSystemMenu()
{
    // Made once on first use, with a single SC_CLOSE item.
    if (!m_systemMenu)
        m_systemMenu = std::make_shared<CMenu>("", std::vector<CMenuItem>{{SC_CLOSE, Utf8ToAnsiText("닫기"), false}});
    return *m_systemMenu;
}

void CWindow::NotifyBackend(int change)
{
    if (IsCreated())
        GetUiBackend().OnChange(*this, change);
}

MessageResult CWindow::HandleMessage(uint32_t message, MessageParam wParam, MessageData lParam)
{
    // kBringToTopRequest sits one below kFirstProgramMessage, so no program message shares it;
    // taken here, WindowProc overrides never see it.
    if (message == kBringToTopRequest) {
        BringWindowToTop();
        return 0;
    }
    return WindowProc(message, wParam, lParam);
}

MessageResult CWindow::WindowProc(uint32_t message, MessageParam wParam, MessageData lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

MessageResult CWindow::DefWindowProc(uint32_t message, MessageParam wParam, MessageData)
{
    if (message == WM_CLOSE && !m_parent)
        DestroyWindow();
    // The low four bits are masked off; WM_CLOSE goes through WindowProc, so an override can
    // refuse the close.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
        SendMessage(m_handle, WM_CLOSE);
    return 0;
}

bool CPushButton::Click()
{
    if (!IsCreated() || !IsWindowVisible() || !IsWindowEnabled() || !GetParent())
        return false;
    // The result is whether the post succeeded; the second parameter carries the button's handle.
    return PostMessage(GetParent()->GetHandle(), WM_COMMAND, MakeCommandParam(GetDlgCtrlID(), BN_CLICKED),
                       static_cast<MessageData>(GetHandle()));
}

void CProgressBar::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // min and max accept a reversed range: after SetRange(100, 0) a position of 150 becomes 100.
    m_position = std::clamp(m_position, std::min(lower, upper), std::max(lower, upper));
    NotifyBackend(kChangeProgress);
}

void CProgressBar::SetPos(int position)
{
    m_position = std::clamp(position, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    NotifyBackend(kChangeProgress);
}

void CControlHost::SetPageSource(CPageSource* source)
{
    m_source = source;
    NotifyBackend(kChangePages);
}

void CControlHost::RefreshPages()
{
    NotifyBackend(kChangePages);
}
