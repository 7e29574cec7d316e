#pragma once

// kestrin's real window under a private Xvfb server, used with the keys and the pointer that
// xdotool sends through the X server: a book of two packed chapters ("Cover" c1 and
// "Divider" c2, in the mode "modify_velmora"), the host that starts kestrin on it, and
// waiting for what the screen shows.

#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "TestSupport.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gtk_session {

using namespace std::chrono_literals;

inline constexpr int kScreenWidth = 1600;
inline constexpr int kScreenHeight = 1000;
inline constexpr const char* kWindowName = "스마트북 생성 관리자";

// Where the working layout of a book mode puts things, in the window's client pixels.
inline constexpr int kTreeLeft = 4;
inline constexpr int kTreeTop = 39;
inline constexpr int kTreeRowHeight = 20;
inline constexpr int kViewLeft = 422;
inline constexpr int kViewTop = 54;
inline constexpr int kViewWidth = 955;

inline const std::string kBook =
    R"({"chapter_list":[{"chapter_type_id":"cover","format_file_name":"Cover","file_name":"c1"},)"
    R"({"chapter_type_id":"inside","format_file_name":"Divider","file_name":"c2"}]})";

// Runs xdotool with the arguments (no shell between) and waits for it.
inline void Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/xdotool");
    auto started = SpawnProgram(arguments, SpawnWindow::Normal);
    ASSERT_TRUE(started.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*started, 20s), 0) << arguments[1];
    // The program handles each event before the next one arrives.
    std::this_thread::sleep_for(150ms);
}

// Pixels that differ between two screenshots in a rectangle.
inline int Changed(const CScreenshot& before, const CScreenshot& after, int x, int y, int width, int height)
{
    int changed = 0;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column)
            changed += before.Pixel(column, row) != after.Pixel(column, row) ? 1 : 0;
    }
    return changed;
}

class CGtkKestrinTest : public CIsolatedFolderTest {
protected:
    CGtkKestrinTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", std::nullopt),
          m_automation("KESTRIN_AUTOMATION", std::nullopt)
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        std::filesystem::create_directories(BookFolder());
        WriteFile(m_folder / "book.json", kBook);
    }
    ~CGtkKestrinTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    static bool ToolsPresent()
    {
        for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"}) {
            if (!std::filesystem::exists(program)) {
                ADD_FAILURE() << program << " is needed (scripts/setup-debian installs it)";
                return false;
            }
        }
        return true;
    }

    std::string BookFolder() const { return Roaming() + "/drennick/sorvane/velmora/AB12"; }
    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    Result<pid_t> StartKestrin()
    {
        return SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book", "AB12",
                             "--mode", "modify_velmora", "--title", "국어 1", "--grade", "고1", "--version", "0",
                             "--format-set", "set", "--description", m_folder / "book.json"},
                            SpawnWindow::Normal);
    }

    // The working layout's window, once it shows with a page drawn in the view.
    std::optional<CWindowGeometry> WaitForWorkingWindow()
    {
        std::optional<CWindowGeometry> window;
        if (!WaitUntil(
                [&] {
                    window = FindWindowByName(kWindowName);
                    return window && window->width > 1000;
                },
                90s))
            return std::nullopt;
        const auto isWhite = [](uint32_t pixel) { return pixel == 0xFFFFFF; };
        WaitForScreen(
            m_folder / "start.png",
            [&](const CScreenshot& shot) {
                return shot.Share(window->x + kViewLeft, window->y + kViewTop + 100, 900, 300, isWhite) > 0.5;
            },
            30s);
        return FindWindowByName(kWindowName);
    }

    // The middle of tree row n (0 is the book's root) in screen pixels.
    static int RowX(const CWindowGeometry& window) { return window.x + kTreeLeft + 60; }
    static int RowY(const CWindowGeometry& window, int row)
    {
        return window.y + kTreeTop + 13 + row * kTreeRowHeight;
    }

    CTempFolder m_folder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_automation;
};

} // namespace gtk_session
