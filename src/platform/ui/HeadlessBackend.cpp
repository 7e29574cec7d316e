// The headless backend keeps the state that CWindow already holds and draws nothing. Modal
// boxes, dialogs and popups are answered by the installed answerers (the automation script),
// polled from a modal loop so that sent and posted messages keep being handled meanwhile.

#include "platform/ui/Menu.h"
#include "platform/ui/UiBackend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The work area leaves this many pixels free at the bottom of the screen. For example, a 1920x1080
// screen gives a work area of 1920x1040.
constexpr int kTaskBarHeight = 40;

// Parses the environment variable as WIDTHxHEIGHT, for example "1280x720". The default of
// 1920x1080 stays when the variable is unset, does not yield two numbers, or gives a width outside
// 320–16384 or a height outside 240–16384.
CSize ReadScreenSize()
{
    CSize size{1920, 1080};
    if (const char* text = std::getenv("KESTRIN_SCREEN_SIZE")) {
        int width = 0;
        int height = 0;
        if (std::sscanf(text, "%dx%d", &width, &height) == 2 && width >= 320 && height >= 240 && width <= 16384 &&
            height <= 16384)
            size = CSize{width, height};
    }
    return size;
}

// The screen size is read once, when the backend is constructed. Window creation, destruction and
// change hooks do nothing here. Every modal request is answered by polling an answerer inside
// RunModalLoop, so messages keep flowing between polls.
class CHeadlessBackend : public CUiBackend {
public:
    CHeadlessBackend() : m_screen(ReadScreenSize()) {}

    std::string_view GetName() const override { return "headless"; }
    void AttachToThread() override {}
    void OnCreate(CWindow&) override {}
    void OnDestroy(CWindow&) override {}
    void OnChange(CWindow&, int) override {}

    CRect GetDesktopRect() override { return MakeRect(0, 0, m_screen.width, m_screen.height); }
    CRect GetWorkArea() override { return MakeRect(0, 0, m_screen.width, m_screen.height - kTaskBarHeight); }

    // The cursor position is only stored, never drawn. The mutex lets any thread read or move it.
    CPoint GetCursorPos() override
    {
        std::lock_guard lock(m_mutex);
        return m_cursor;
    }
    void SetCursorPos(CPoint point) override
    {
        std::lock_guard lock(m_mutex);
        m_cursor = point;
    }
    void SetWaitCursor(bool) override {}

    // With no answerer installed, the box is answered OK at once. Otherwise the answerer is called
    // on each pass of the modal loop until it returns a value.
    MessageBoxAnswer RunMessageBox(CWindow*, const CMessageBoxRequest& request) override
    {
        LogMessageBoxText(request.text);
        const MessageBoxAnswerer answerer = GetMessageBoxAnswerer();
        if (!answerer)
            return MessageBoxAnswer::Ok;
        std::optional<MessageBoxAnswer> answer;
        RunModalLoop([&] {
            answer = answerer(request);
            return answer.has_value();
        });
        // The answer falls back when the loop ended on a quit before any answer, or when an
        // OK-only box got anything but OK. The fallback is OK for an OK-only box and Cancel for
        // other boxes. For example, Cancel returned for an OK-only box becomes OK.
        if (!answer || (request.buttons == MessageBoxButtons::Ok && *answer != MessageBoxAnswer::Ok))
            return request.buttons == MessageBoxButtons::Ok ? MessageBoxAnswer::Ok : MessageBoxAnswer::Cancel;
        return *answer;
    }

    // The outer optional being empty means "keep polling". Once it holds a value, the inner
    // optional is returned as is, either a path or no file.
    std::optional<std::string> RunFileDialog(CWindow*, const CFileDialogRequest& request) override
    {
        const FileDialogAnswerer answerer = GetFileDialogAnswerer();
        if (!answerer)
            return std::nullopt;
        std::optional<std::optional<std::string>> answer;
        RunModalLoop([&] {
            answer = answerer(request);
            return answer.has_value();
        });
        // A quit that ends the loop before any answer gives no file, the same as having no
        // answerer.
        return answer ? *answer : std::nullopt;
    }

    // A return of 0 means dismissed: it is given without an answerer and when a quit ends the loop
    // first. TrackPopupMenu and TrackSystemMenu check the command against the menu's items
    // themselves.
    int RunPopupMenu(const CMenu& popup, CPoint, CWindow&) override
    {
        const PopupMenuAnswerer answerer = GetPopupMenuAnswerer();
        if (!answerer)
            return 0;
        std::optional<int> answer;
        RunModalLoop([&] {
            answer = answerer(popup);
            return answer.has_value();
        });
        return answer.value_or(0);
    }

private:
    CSize m_screen;
    std::mutex m_mutex;
    CPoint m_cursor;
};

} // namespace

std::unique_ptr<CUiBackend> MakeHeadlessBackend()
{
    return std::make_unique<CHeadlessBackend>();
}
