// kestrin's window as an author meets it, with the real mouse and keys that xdotool sends
// through a private Xvfb server: the view follows the caret and keeps the page being read
// when the window changes size, the first click into the page leaves the window's content
// where it is, a script that has ended leaves the tree's menu to the author, the view's tool
// bar puts what does not fit into an overflow menu, zooming in from fit-to-width makes the
// page larger, and the controls follow the size the window really has.

#include "../../tree/PackedChapterText.h"

#include "GtkKestrinSession.h"

#include <algorithm>
#include <cmath>

using namespace gtk_session;

namespace {

// The cover chapter opens with a band of black squares and runs over several pages of text
// lines; the divider chapter is one short line. What the view shows can then be told from a
// screenshot. Each chapter starts with a bookmark named after its file, as the builders
// leave it.
std::string CoverText()
{
    std::string text;
    for (int i = 0; i < 24; ++i)
        text += "■";
    for (int i = 0; i < 150; ++i)
        text += "\n가나다라마바사아자차카타파하 " + std::to_string(i + 1);
    return text;
}

enum class Shown { CoverTop, CoverText, DividerPage };

const char* NameOf(Shown shown)
{
    switch (shown) {
    case Shown::CoverTop: return "the cover's top";
    case Shown::CoverText: return "the cover's text below its top";
    case Shown::DividerPage: return "the divider's page";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, Shown shown)
{
    return out << NameOf(shown);
}

class GtkWindowInputTest : public CGtkKestrinTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ToolsPresent());
        PackChapter("c1", CoverText());
        PackChapter("c2", "간지 글");
        ASSERT_TRUE(m_server.Start(kScreenWidth, kScreenHeight));
        m_display.emplace("DISPLAY", m_server.Display());
        m_wayland.emplace("WAYLAND_DISPLAY", std::nullopt);
    }

    void PackChapter(const std::string& name, const std::string& text)
    {
        CHwpctrl control;
        AddBookmark(name, control);
        PutText(Utf8ToAnsiText(text), control);
        ASSERT_TRUE(control.SaveDocument(BookFolder() + "/" + name + ".hwp", "HWP"));
        ASSERT_TRUE(::PackChapter(BookFolder(), name, SourceDocument::Delete));
    }

    // Starts kestrin (with the automation script, if any) and waits for its working layout.
    void Start(const std::optional<std::string>& script = std::nullopt)
    {
        if (script) {
            WriteFile(m_folder / "script.txt", *script);
            m_script.emplace("KESTRIN_AUTOMATION", m_folder / "script.txt");
        }
        auto host = StartKestrin();
        ASSERT_TRUE(host.IsOk());
        m_stop.pid = *host;
        m_window = WaitForWorkingWindow();
        ASSERT_TRUE(m_window) << "the working layout was never seen\n" << Log();
    }

    std::unique_ptr<CScreenshot> Shot(const std::function<bool(const CScreenshot&)>& until = nullptr,
                                      std::chrono::seconds limit = 10s)
    {
        const std::string path = m_folder / ("shot" + std::to_string(m_shots++) + ".png");
        return WaitForScreen(path, until ? until : [](const CScreenshot&) { return true; }, until ? limit : 0s);
    }

    // The inside of the view's pages area, clear of the tool bar, the page edges and the
    // scroll bar, in screen pixels.
    int AreaLeft() const { return m_window->x + kViewLeft + 40; }
    int AreaTop() const { return m_window->y + kViewTop + 60; }
    static constexpr int kAreaWidth = 820;
    static constexpr int kAreaHeight = 780;

    Shown WhatTheViewShows(const CScreenshot& shot) const
    {
        // The band: rows mostly dark, many in a row (a page's shadow is 3 pixels high).
        int darkRows = 0;
        for (int y = AreaTop(); y < AreaTop() + kAreaHeight; ++y) {
            darkRows = shot.Share(AreaLeft(), y, kAreaWidth, 1, IsDarkOnScreen) > 0.2 ? darkRows + 1 : 0;
            if (darkRows >= 8)
                return Shown::CoverTop;
        }
        const double dark = shot.Share(AreaLeft(), AreaTop(), kAreaWidth, kAreaHeight, IsDarkOnScreen);
        return dark < 0.004 ? Shown::DividerPage : Shown::CoverText;
    }

    // How wide the cover's band of squares shows, in pixels (0 when it does not show).
    int BandWidth(const CScreenshot& shot) const
    {
        int widest = 0;
        for (int y = AreaTop(); y < AreaTop() + kAreaHeight; ++y) {
            if (shot.Share(AreaLeft(), y, kAreaWidth, 1, IsDarkOnScreen) <= 0.2)
                continue;
            // The squares from the first on, to the first wide gap (the page's shadow is
            // further right).
            int first = -1;
            int last = -1;
            for (int x = AreaLeft(); x < AreaLeft() + kAreaWidth && (last < 0 || x - last < 12); ++x) {
                if (IsDarkOnScreen(shot.Pixel(x, y))) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            widest = std::max(widest, last - first);
        }
        return widest;
    }

    // Waits until the view shows that; what it shows in the end.
    Shown WaitUntilShown(Shown wanted, std::chrono::seconds limit = 10s)
    {
        auto shot = Shot([&](const CScreenshot& s) { return WhatTheViewShows(s) == wanted; }, limit);
        return WhatTheViewShows(*shot);
    }

    void Key(const std::string& keys) { Xdotool({"key", keys}); }
    void ClickAt(int x, int y, const std::string& button = "1")
    {
        Xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", button});
    }
    void ClickInPage() { ClickAt(AreaLeft() + 300, AreaTop() + 300); }

    // Right-clicks tree row n; true once the chapter menu shows at the pointer.
    bool OpenChapterMenu(int row)
    {
        const int x = RowX(*m_window);
        const int y = RowY(*m_window, row);
        auto before = Shot();
        ClickAt(x, y, "3");
        auto menu = Shot([&](const CScreenshot& shot) { return Changed(*before, shot, x, y, 80, 60) > 200; });
        return Changed(*before, *menu, x, y, 80, 60) > 200;
    }
    // Turns the mouse wheel down over the page (X button 5).
    void ScrollDown(int notches)
    {
        Xdotool({"mousemove", std::to_string(AreaLeft() + 300), std::to_string(AreaTop() + 300), "click", "--repeat",
                 std::to_string(notches), "--delay", "30", "5"});
    }

    CXvfb m_server;
    std::optional<CScopedEnvironment> m_display;
    std::optional<CScopedEnvironment> m_wayland;
    std::optional<CScopedEnvironment> m_script;
    CStopOnExit m_stop{-1, 30s};
    std::optional<CWindowGeometry> m_window;
    int m_shots = 0;
};

} // namespace

TEST_F(GtkWindowInputTest, TheViewShowsTheSelectedChapterFollowsTheCaretAndKeepsThePageBeingRead)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(WaitUntilShown(Shown::CoverTop), Shown::CoverTop);

    // Selecting "Divider" (the tree's third row) shows its page.
    ClickAt(RowX(*m_window), RowY(*m_window, 2));
    EXPECT_EQ(WaitUntilShown(Shown::DividerPage), Shown::DividerPage) << "selecting a chapter shows its place";

    // The keys move the caret and the view with it.
    ClickInPage();
    const struct {
        const char* keys;
        Shown shown;
    } steps[] = {
        {"ctrl+Home", Shown::CoverTop},
        {"Page_Down", Shown::CoverText},
        {"ctrl+End", Shown::DividerPage},
        {"ctrl+Home", Shown::CoverTop},
    };
    for (const auto& step : steps) {
        Key(step.keys);
        EXPECT_EQ(WaitUntilShown(step.shown), step.shown) << "after " << step.keys;
    }
    Xdotool({"key", "--delay", "20", "--repeat", "60", "Down"});
    EXPECT_EQ(WaitUntilShown(Shown::CoverText), Shown::CoverText) << "sixty lines down";

    // Scrolled away from the caret with the wheel, a key brings the caret back into sight.
    Key("ctrl+Home");
    ASSERT_EQ(WaitUntilShown(Shown::CoverTop), Shown::CoverTop);
    ScrollDown(10);
    ASSERT_EQ(WaitUntilShown(Shown::CoverText), Shown::CoverText);
    Key("End");
    EXPECT_EQ(WaitUntilShown(Shown::CoverTop), Shown::CoverTop) << "the caret's line comes back";

    // Reading further down with the caret left at the top: a narrower window keeps that page.
    ScrollDown(10);
    ASSERT_EQ(WaitUntilShown(Shown::CoverText), Shown::CoverText);
    const auto pageWidth = [&](const CScreenshot& shot) {
        return shot.Share(m_window->x + kViewLeft, AreaTop() + 5, kViewWidth, 1, [](uint32_t p) { return p == 0xFFFFFF; });
    };
    const double wideRow = pageWidth(*Shot());
    Xdotool({"search", "--onlyvisible", "--name", std::string("^") + kWindowName + "$", "windowsize", "1250", "900"});
    auto narrower = Shot([&](const CScreenshot& shot) { return std::abs(pageWidth(shot) - wideRow) > 0.05; });
    EXPECT_NE(pageWidth(*narrower), wideRow) << "the view was measured again for its new width";
    EXPECT_EQ(WhatTheViewShows(*narrower), Shown::CoverText) << "the resize kept the page being read";

    // Zooming in from fit-to-width makes the page larger than it was shown: the band too.
    Key("ctrl+Home");
    ASSERT_EQ(WaitUntilShown(Shown::CoverTop), Shown::CoverTop);
    const int fitted = BandWidth(*Shot());
    Key("ctrl+equal");
    auto zoomed = Shot([&](const CScreenshot& shot) { return std::abs(BandWidth(shot) - fitted) > 20; });
    EXPECT_GT(BandWidth(*zoomed), fitted + 20) << "zooming in from fit-to-width";
}

// As in the demo, a script brings the window to its working layout and ends there. The
// author's first click into the page then leaves the buttons and the tree where they are, and
// the tree's menu opens and acts on the row under the pointer.
TEST_F(GtkWindowInputTest, AfterTheScriptAndAClickIntoThePageTheTreeMenuActsOnTheRowUnderThePointer)
{
    ASSERT_NO_FATAL_FAILURE(Start("wait-layout working\n"));
    auto before = Shot();
    ClickInPage();
    // The caret shows where the page was clicked; the buttons and the tree's rows above the
    // view stay as they were drawn.
    auto after = Shot([&](const CScreenshot& shot) {
        return Changed(*before, shot, AreaLeft(), AreaTop(), kAreaWidth, kAreaHeight) > 0;
    });
    EXPECT_EQ(Changed(*before, *after, m_window->x, m_window->y, m_window->width, kViewTop), 0)
        << "the window's content moved";

    // A right click on "Divider" opens the chapter menu at the pointer.
    ASSERT_TRUE(OpenChapterMenu(2)) << "no menu opened\n" << Log();
    // Its first command, "파일 수정", opens the divider chapter alone in the view.
    Key("Down");
    Key("Return");
    EXPECT_EQ(WaitUntilShown(Shown::DividerPage), Shown::DividerPage) << "the command acted on another row\n" << Log();
}

// The view's tool bar is wider than the view: the buttons that do not fit go into the tool
// bar's overflow menu, whose last entry is "양쪽 정렬"; choosing it changes the chapter being
// edited, and Ctrl+S then asks to save it.
TEST_F(GtkWindowInputTest, ToolBarButtonsThatDoNotFitAreInItsOverflowMenu)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(OpenChapterMenu(1)) << Log();
    Key("Down");
    Key("Return");
    ClickInPage();
    // The tool bar runs from the view's top to the grey of the pages area; its overflow
    // button, at its right end, shows a dark arrow.
    auto shot = Shot();
    const int viewX = m_window->x + kViewLeft;
    int toolBarBottom = m_window->y + kViewTop;
    while (toolBarBottom < m_window->y + kViewTop + 80 && !IsViewBackground(shot->Pixel(viewX + 3, toolBarBottom)))
        ++toolBarBottom;
    const int arrowX = viewX + kViewWidth - 14;
    const int arrowY = (m_window->y + kViewTop + toolBarBottom) / 2;
    shot = Shot([&](const CScreenshot& now) { return now.Share(arrowX - 8, arrowY - 8, 16, 16, IsDarkOnScreen) > 0.05; });
    ASSERT_GT(shot->Share(arrowX - 8, arrowY - 8, 16, 16, IsDarkOnScreen), 0.05) << "no overflow button at the tool bar's end";
    ClickAt(arrowX, arrowY);
    const auto menuShown = [&](const CScreenshot& now) {
        return Changed(*shot, now, arrowX - 150, toolBarBottom + 2, 160, 58) > 500;
    };
    ASSERT_TRUE(menuShown(*Shot(menuShown))) << "the tool bar's end opened no overflow menu";
    Key("Up");
    Key("Return");
    Key("ctrl+s");
    EXPECT_TRUE(WaitUntil([&] { return FindWindowByName("확인").has_value(); }, 10s))
        << "the overflow menu's last command changed nothing\n" << Log();
    Key("Escape");
}

// Sizing the window below its minimum leaves it at the minimum, laid out for that size; the
// sizes after it are laid out for themselves, not one step behind. The view's pages area
// ends 4 pixels above the client area's bottom edge.
TEST_F(GtkWindowInputTest, TheControlsFollowTheSizeTheWindowReallyHas)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string name = std::string("^") + kWindowName + "$";
    const int x = m_window->x + kViewLeft + 3;
    const auto laidOutFor = [&](int height) {
        return [this, x, height](const CScreenshot& shot) {
            return IsViewBackground(shot.Pixel(x, m_window->y + height - 8)) &&
                   !IsViewBackground(shot.Pixel(x, m_window->y + height - 2));
        };
    };
    const struct {
        int width, height;         // asked for
        int realWidth, realHeight; // what the window gets
    } sizes[] = {{900, 400, 1034, 461}, {1200, 800, 1200, 800}, {1300, 850, 1300, 850}};
    for (const auto& size : sizes) {
        Xdotool({"search", "--onlyvisible", "--name", name, "windowsize", std::to_string(size.width),
                 std::to_string(size.height)});
        std::optional<CWindowGeometry> window;
        EXPECT_TRUE(WaitUntil(
            [&] {
                window = FindWindowByName(kWindowName);
                return window && window->width == size.realWidth && window->height == size.realHeight;
            },
            10s))
            << size.width << " x " << size.height;
        auto shot = Shot(laidOutFor(size.realHeight));
        EXPECT_TRUE(laidOutFor(size.realHeight)(*shot)) << "laid out for another size than " << size.realWidth
                                                        << " x " << size.realHeight;
    }
}
