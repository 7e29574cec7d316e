// Editing a chapter in kestrin's real window under a private Xvfb server, with the keys and
// the pointer that xdotool sends through the X server (Korean letters arrive as keysyms and
// go through the view's input method): typing, undo, cut and paste within the chapter, Ctrl+S
// with its prompt, and the stored chapter found again when kestrin runs a second time on the
// same book.

#include "../../tree/PackedChapterText.h"

#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "TestSupport.h"
#include "XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr const char* kWindowName = "스마트북 생성 관리자";

const std::string kBook =
    R"({"chapter_list":[{"chapter_type_id":"cover","format_file_name":"Cover","file_name":"c1"},)"
    R"({"chapter_type_id":"inside","format_file_name":"Divider","file_name":"c2"}]})";

// Runs xdotool with the arguments (no shell between) and waits for it.
void Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/xdotool");
    auto started = SpawnProgram(arguments, SpawnWindow::Normal);
    ASSERT_TRUE(started.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*started, 20s), 0) << arguments[1];
    // The program handles each event before the next one arrives.
    std::this_thread::sleep_for(150ms);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

class GtkEditingTest : public CIsolatedFolderTest {
protected:
    GtkEditingTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", std::nullopt),
          m_automation("KESTRIN_AUTOMATION", std::nullopt)
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        std::filesystem::create_directories(BookFolder());
        WriteFile(m_folder / "book.json", kBook);
    }
    ~GtkEditingTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    std::string BookFolder() const { return Roaming() + "/drennick/sorvane/velmora/AB12"; }
    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    Result<pid_t> StartKestrin()
    {
        return SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book", "AB12",
                             "--mode", "modify_velmora", "--title", "국어 1", "--grade", "고1", "--version", "0",
                             "--format-set", "set", "--description", m_folder / "book.json"},
                            SpawnWindow::Normal);
    }

    CTempFolder m_folder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_automation;
};

} // namespace

TEST_F(GtkEditingTest, TypeUndoCutPasteAndSaveAChapterThenFindItAfterARestart)
{
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is needed (scripts/setup-debian installs it)";
    PackChapterText(BookFolder(), "c1", "표지 글");
    PackChapterText(BookFolder(), "c2", "간지 글");

    CXvfb server;
    ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight));
    {
        CScopedEnvironment display("DISPLAY", server.Display());
        CScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
        auto host = StartKestrin();
        ASSERT_TRUE(host.IsOk());
        struct CStopOnExit {
            pid_t pid;
            ~CStopOnExit() { kill(pid, SIGTERM), (void)WaitWithWatchdog(pid, 30s); }
        } stopHost{*host};

        std::optional<CWindowGeometry> window;
        ASSERT_TRUE(WaitFor(
            [&] {
                window = FindWindowByName(kWindowName);
                return window && window->width > 1000;
            },
            90s))
            << "the working layout was never seen\n" << Log();
        std::this_thread::sleep_for(1s);

        // "Cover" is the tree's second row: its menu's first command edits it alone in the view.
        const int rowX = window->x + 4 + 60;
        const int rowY = window->y + 39 + 33;
        Xdotool({"mousemove", std::to_string(rowX), std::to_string(rowY), "click", "3"});
        std::this_thread::sleep_for(500ms);
        Xdotool({"key", "Down", "Return"});
        std::this_thread::sleep_for(1s);

        // Into the page, to the end of the chapter's text, then the author's typing.
        const int viewX = window->x + 422 + 400;
        const int viewY = window->y + 85 + 300;
        Xdotool({"mousemove", std::to_string(viewX), std::to_string(viewY), "click", "1"});
        Xdotool({"key", "ctrl+End"});
        Xdotool({"type", "--delay", "40", " Latin 한글"});
        Xdotool({"key", "Return"});
        Xdotool({"type", "--delay", "40", "UNDONE"});
        Xdotool({"key", "ctrl+z"});
        // Cut a word from the new line and paste it before the first line's text.
        Xdotool({"type", "--delay", "40", "CUT"});
        Xdotool({"key", "shift+Home", "ctrl+x", "ctrl+Home", "ctrl+v"});
        // Ctrl+S asks whether to save; the prompt's OK button (its right half) answers.
        Xdotool({"key", "ctrl+s"});
        std::optional<CWindowGeometry> prompt;
        ASSERT_TRUE(WaitFor([&] { return (prompt = FindWindowByName("확인")).has_value(); }, 10s)) << Log();
        Xdotool({"mousemove", std::to_string(prompt->x + prompt->width * 3 / 4),
                 std::to_string(prompt->y + prompt->height - 15), "click", "1"});
        ASSERT_TRUE(WaitFor([&] { return ReadPackedChapterText(BookFolder(), "c1").find("한글") != std::string::npos; },
                            20s))
            << ReadPackedChapterText(BookFolder(), "c1") << "\n" << Log();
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
