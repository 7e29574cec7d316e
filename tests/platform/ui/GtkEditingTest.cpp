// Editing a chapter in kestrin's real window under a private Xvfb server, with the keys and
// the pointer that xdotool sends through the X server (Korean letters arrive as keysyms and
// go through the view's input method): typing, undo, cut and paste within the chapter, Ctrl+S
// with its prompt, and the stored chapter found again when kestrin runs a second time on the
// same book.

#include "../../tree/PackedChapterText.h"

#include "GtkKestrinSession.h"

#include <algorithm>

using namespace gtk_session;

namespace {

class GtkEditingTest : public CGtkKestrinTest {};

} // namespace

TEST_F(GtkEditingTest, TypeUndoCutPasteAndSaveAChapterThenFindItAfterARestart)
{
    ASSERT_TRUE(ToolsPresent());
    PackChapterText(BookFolder(), "c1", "표지 글");
    PackChapterText(BookFolder(), "c2", "간지 글");

    CXvfb server;
    ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight));
    {
        CScopedEnvironment display("DISPLAY", server.Display());
        CScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
        auto host = StartKestrin();
        ASSERT_TRUE(host.IsOk());
        CStopOnExit stopHost{*host, 30s};
        std::optional<CWindowGeometry> window = WaitForWorkingWindow();
        ASSERT_TRUE(window) << "the working layout was never seen\n" << Log();

        // "Cover" is the tree's second row: its menu's first command edits it alone in the view.
        const int rowX = RowX(*window);
        const int rowY = RowY(*window, 1);
        const auto anyShot = [](const CScreenshot&) { return true; };
        const auto before = WaitForScreen(m_folder / "before-menu.png", anyShot, 0s);
        Xdotool({"mousemove", std::to_string(rowX), std::to_string(rowY), "click", "3"});
        const auto menu = WaitForScreen(
            m_folder / "menu.png",
            [&](const CScreenshot& shot) { return Changed(*before, shot, rowX, rowY, 80, 60) > 200; }, 10s);
        ASSERT_GT(Changed(*before, *menu, rowX, rowY, 80, 60), 200) << "no menu opened\n" << Log();
        Xdotool({"key", "Down", "Return"});
        // The menu goes once its command has run: the rows it covered below show as before.
        const auto closed = WaitForScreen(
            m_folder / "menu-closed.png",
            [&](const CScreenshot& shot) {
                return Changed(*before, shot, rowX, rowY + kTreeRowHeight, 80, 40) == 0;
            },
            10s);
        ASSERT_EQ(Changed(*before, *closed, rowX, rowY + kTreeRowHeight, 80, 40), 0) << "the menu stayed open\n"
                                                                                     << Log();

        // Into the page, to the end of the chapter's text, then the author's typing.
        const int viewX = window->x + kViewLeft + 400;
        const int viewY = window->y + kViewTop + 330;
        Xdotool({"mousemove", std::to_string(viewX), std::to_string(viewY), "click", "1"});
        Xdotool({"key", "ctrl+End"});
        Xdotool({"type", "--delay", "40", " Latin 한글"});
        Xdotool({"key", "Return"});
        Xdotool({"type", "--delay", "40", "UNDONE"});
        Xdotool({"key", "ctrl+z"});
        // Cut a word from the new line and paste it before the first line's text.
        Xdotool({"type", "--delay", "40", "CUT"});
        Xdotool({"key", "shift+Home", "ctrl+x", "ctrl+Home", "ctrl+v"});
        // Ctrl+S asks whether to save. The prompt's two buttons share its bottom row, OK and
        // Cancel in the order of the desktop's convention: one half and then the other is
        // clicked until the chapter is stored (Cancel keeps the edits in the view).
        const auto stored = [&] { return ReadPackedChapterText(BookFolder(), "c1").find("한글") != std::string::npos; };
        for (const double at : {0.75, 0.25}) {
            Xdotool({"key", "ctrl+s"});
            std::optional<CWindowGeometry> prompt;
            ASSERT_TRUE(WaitUntil([&] { return (prompt = FindWindowByName("확인")).has_value(); }, 10s)) << Log();
            Xdotool({"mousemove", std::to_string(prompt->x + static_cast<int>(prompt->width * at)),
                     std::to_string(prompt->y + prompt->height - 15), "click", "1"});
            ASSERT_TRUE(WaitUntil([&] { return !FindWindowByName("확인"); }, 10s)) << "the prompt stayed open";
            if (WaitUntil(stored, 5s))
                break;
        }
        ASSERT_TRUE(stored()) << ReadPackedChapterText(BookFolder(), "c1") << "\n" << Log();
    }

    const std::string stored = ReadPackedChapterText(BookFolder(), "c1");
    EXPECT_NE(stored.find("표지 글 Latin 한글"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("UNDONE"), std::string::npos) << "undo removed it: " << stored;
    EXPECT_EQ(stored.find("CUT"), 0u) << "cut from the end, pasted at the start: " << stored;
    EXPECT_EQ(stored.find("CUT", 1), std::string::npos) << stored;

    // A second run on the same book (headless) reopens the stored chapter: the edit command
    // shows it in the view with the author's text.
    std::string viewText = stored;
    std::replace(viewText.begin(), viewText.end(), '\n', '|');
    WriteFile(m_folder / "check.txt", "wait-layout working\nselect-tree \"Cover\"\nmenu 32777\n"
                                      "wait view-chapter c1\nexpect view-text \"" + viewText + "\"\nclose\n");
    CScopedEnvironment headless("KESTRIN_HEADLESS", "1");
    CScopedEnvironment automation("KESTRIN_AUTOMATION", m_folder / "check.txt");
    auto again = StartKestrin();
    ASSERT_TRUE(again.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*again, 120s), 0) << Log();
}
