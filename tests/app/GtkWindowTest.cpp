// kestrin on the gtk backend under a private Xvfb server: the test starts the server,
// starts kestrin through velmora-host, watches the window with xdotool and checks
// screenshots taken with ImageMagick's import.

#include "app/KestrinResources.h"
#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "KestrinRun.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <cairo.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

std::optional<CWindowGeometry> FindKestrinWindow()
{
    return FindWindowByName(kMainWindowCaption);
}

bool IsWhite(uint32_t pixel)
{
    return pixel == 0xFFFFFF;
}

class GtkWindowTest : public CIsolatedFolderTest {
protected:
    GtkWindowTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", std::nullopt),
          m_automation("KESTRIN_AUTOMATION", std::nullopt)
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    }
    ~GtkWindowTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    CTempFolder m_folder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_automation;
};

} // namespace

TEST_F(GtkWindowTest, ProgressThenWorkingLayoutWithTreeAndVisiblePage)
{
    for (const char* program : {"Xvfb", "xdotool", "import"})
        ASSERT_TRUE(ProgramExists(program)) << program << " is needed (scripts/setup-debian installs it)";
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));

    // Enough chapter records that the progress layout stays up while the test looks at it;
    // each memo page is built and packed (without a content server, from an empty template).
    std::string description = R"({"chapter_list":[)";
    for (int i = 0; i < 400; ++i)
        description += std::string(i ? "," : "") + R"({"chapter_type_id":"memo","format_file_name":"메모 )" +
                       std::to_string(i + 1) + R"(","file_name":"m)" + std::to_string(i) + R"("})";
    description += "]}";
    WriteFile(m_folder / "description.json", description);
    auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book",
                              "AB12", "--mode", "create_velmora", "--title", "수학 스마트북", "--grade", "G",
                              "--version", "0", "--format-set", "set", "--description",
                              m_folder / "description.json"},
                             SpawnWindow::Normal);
    ASSERT_TRUE(host.IsOk());
    CStopOnExit stopHost{*host};

    // The progress layout: the dialog's resource size, 240 x 116 client pixels.
    std::optional<CWindowGeometry> progress;
    std::optional<CWindowGeometry> working;
    std::unique_ptr<CScreenshot> progressShot;
    WaitUntil(
        [&] {
            auto geometry = FindKestrinWindow();
            if (geometry && geometry->width == 240 && !progressShot) {
                progressShot = std::make_unique<CScreenshot>(m_folder / "progress.png");
                progress = FindKestrinWindow();
            }
            if (geometry && geometry->width > 240)
                working = geometry;
            return working.has_value();
        },
        90s, 50ms);
    ASSERT_NE(ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log").find("화면: gtk"), std::string::npos)
        << "kestrin did not open the display " << screen.Display();
    ASSERT_TRUE(progressShot && progress) << "the progress layout was never seen";
    EXPECT_EQ(progress->width, 240);
    EXPECT_EQ(progress->height, 116);
    ASSERT_TRUE(progressShot->IsValid());
    // Texts 1003 and 1004 at (21, 28) and (21, 47), the bars at (19, 67) and (19, 84).
    EXPECT_GT(progressShot->Share(progress->x + 21, progress->y + 28, 200, 33, IsDarkOnScreen), 0.02) << "texts";
    EXPECT_LT(progressShot->Share(progress->x, progress->y, 240, 116, IsWhite), 0.9) << "not a blank window";

    // The working layout of a book mode: 1400 x 995 outside, 1384 x 956 inside the frame.
    ASSERT_TRUE(working) << "the working layout was never seen";
    // The view control at (422, 54): grey around a white page; the tree at (4, 39) shows
    // labels. The screen is taken again until the pages are drawn.
    const auto pageDrawn = [](const CScreenshot& shot, const CWindowGeometry& window) {
        return shot.Share(window.x + 422, window.y + 54, 955, 900, IsWhite) > 0.6 &&
               shot.Share(window.x + 422, window.y + 54, 955, 900, IsViewBackground) > 0.005 &&
               shot.Share(window.x + 4, window.y + 39, 400, 200, IsDarkOnScreen) > 0.005;
    };
    WaitUntil([&] { return (working = FindKestrinWindow()) && working->width == 1384; }, 30s);
    ASSERT_TRUE(working);
    const auto drawn = WaitForScreen(
        m_folder / "working.png", [&](const CScreenshot& now) { return pageDrawn(now, *working); }, 30s);
    EXPECT_EQ(working->width, 1384);
    EXPECT_EQ(working->height, 956);
    EXPECT_EQ(working->x, kScreenWidth / 2 - 700);
    EXPECT_EQ(working->y, 5);
    ASSERT_TRUE(drawn->IsValid());
    const CScreenshot& shot = *drawn;
    const int viewX = working->x + 422;
    const int viewY = working->y + 54;
    EXPECT_GT(shot.Share(viewX, viewY, 955, 900, IsWhite), 0.6) << "a page fills the view's width";
    EXPECT_GT(shot.Share(viewX, viewY, 955, 900, IsViewBackground), 0.005) << "the view's background shows";
    // The tree at (4, 39) shows labels.
    EXPECT_GT(shot.Share(working->x + 4, working->y + 39, 400, 200, IsDarkOnScreen), 0.005) << "tree labels";

    // A right click on the second row ("메모 1") selects it and opens the chapter menu;
    // the keyboard chooses its second command, "파일 저장" (32775), which reaches the window.
    const int rowX = working->x + 4 + 70;
    const int rowY = working->y + 39 + 33;
    RunAndRead("xdotool mousemove " + std::to_string(rowX) + " " + std::to_string(rowY) + " click 3");
    const auto changedAtPointer = [&](const CScreenshot& now) {
        int changed = 0;
        for (int y = rowY; y < rowY + 60; ++y) {
            for (int x = rowX; x < rowX + 80; ++x)
                changed += now.Pixel(x, y) != shot.Pixel(x, y) ? 1 : 0;
        }
        return changed;
    };
    const auto menuShot = WaitForScreen(
        m_folder / "menu.png", [&](const CScreenshot& now) { return changedAtPointer(now) > 200; }, 20s);
    EXPECT_GT(changedAtPointer(*menuShot), 200) << "a menu opened at the pointer";
    // The keyboard chooses the third command, "파일 재생성" (32774): its question opens for
    // the memo chapter and is cancelled with Escape.
    RunAndRead("xdotool key Down Down Down Return");
    const std::string log = Roaming() + "/drennick/sorvane/workbook_action.log";
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadFile(log).find("[message] 선택하신 메모 챕터 를 재생성 합니다.") != std::string::npos; },
        20s))
        << ReadFile(log);
    RunAndRead("xdotool key Escape");

    std::filesystem::create_directories(BinaryFolder() + "/../screenshots");
    for (const char* name : {"progress.png", "working.png", "menu.png"})
        std::filesystem::copy_file(m_folder / name, BinaryFolder() + "/../screenshots/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
}

TEST_F(GtkWindowTest, DesktopClipboardOwnerChangesAndCtrlCEmptiesIt)
{
    for (const char* program : {"Xvfb", "xdotool"})
        ASSERT_TRUE(ProgramExists(program)) << program << " is needed (scripts/setup-debian installs it)";
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));
    const std::string holder = BinaryFolder() + "/../tests/clipboard-holder";
    const auto clipboard = [&](const std::string& what) { return RunAndRead("'" + holder + "' " + what); };

    // Kestrin takes the clipboard with Ctrl+C, sees another program take it, empties it with
    // Ctrl+C again, and ends once another program has taken it once more.
    WriteFile(m_folder / "script.txt", R"(timeout 60
wait-layout working
key ctrl+c
wait clipboard-foreign 0
wait clipboard-foreign 1
key ctrl+c
wait clipboard-foreign 0
wait clipboard-foreign 1
close
)");
    CScopedEnvironment script("KESTRIN_AUTOMATION", m_folder / "script.txt");
    WriteFile(m_folder / "description.json",
              R"({"chapter_list":[{"chapter_type_id":"memo","format_file_name":"Memo","file_name":"m1"}]})");
    auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book",
                              "AB12", "--mode", "modify_velmora", "--title", "Title", "--grade", "G", "--version",
                              "0", "--format-set", "set", "--description", m_folder / "description.json"},
                             SpawnWindow::Normal);
    ASSERT_TRUE(host.IsOk());
    CStopOnExit stopHost{*host};

    ASSERT_TRUE(WaitUntil([&] { return clipboard("owner") == "owned"; }, 30s, 50ms))
        << "kestrin's first Ctrl+C took the clipboard";
    EXPECT_EQ(clipboard("get"), "");

    // Another program sets the clipboard; kestrin's second Ctrl+C takes it from that program.
    auto first = SpawnProgram({holder, "set", "바깥 글", m_folder / "ready"}, SpawnWindow::Normal);
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*first, 60s), 0) << "the other program lost the clipboard to kestrin";
    EXPECT_TRUE(PathExists(m_folder / "ready"));
    EXPECT_EQ(clipboard("owner"), "owned");
    EXPECT_EQ(clipboard("get"), "") << "Ctrl+C leaves the clipboard empty";

    auto second = SpawnProgram({holder, "set", "다시", m_folder / "ready2"}, SpawnWindow::Normal);
    ASSERT_TRUE(second.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*host, 60s), 0) << ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log");
    stopHost.pid = -1;
    StopProgram(*second);
}
