// tessaly on the gtk backend under a private Xvfb server: batch mode converts without its
// window ever being mapped, and the manual dialog shows the document it opened.

#include "converter/TessalyNames.h"

#include "ConverterFixtures.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "XvfbServer.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/shell/Shell.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

bool ToolsPresent()
{
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"}) {
        if (!std::filesystem::exists(tool))
            return false;
    }
    return true;
}

class TessalyGtkTest : public CIsolatedFolderTest {
protected:
    TessalyGtkTest() { (void)CSharedBlock::Remove(kTessalyBlockName); }
    ~TessalyGtkTest() override { (void)CSharedBlock::Remove(kTessalyBlockName); }
    CTempFolder m_folder;
};

} // namespace

TEST_F(TessalyGtkTest, BatchModeNeverMapsItsWindowAndTheManualDialogShowsTheDocument)
{
    if (!ToolsPresent())
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is missing";
    CXvfb server;
    ASSERT_TRUE(server.Start(1280, 1000));
    CScopedEnvironment display("DISPLAY", server.Display());
    CScopedEnvironment windows("KESTRIN_HEADLESS", std::nullopt);
    WriteSampleDocument(m_folder / "Report.hwp");

    // Batch mode: the window is looked for over and over while the host waits for tessaly.
    auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "tessaly", m_folder / "Report.hwp"},
                             SpawnWindow::Normal);
    ASSERT_TRUE(host.IsOk());
    int sightings = 0;
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        int waitStatus = 0;
        if (waitpid(*host, &waitStatus, WNOHANG) == *host) {
            status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
            break;
        }
        sightings += FindWindowByName("Tessaly") ? 1 : 0;
    }
    if (status == -1) {
        kill(*host, SIGKILL);
        WaitWithWatchdog(*host, 10s);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sightings, 0) << "the batch window was mapped";
    EXPECT_EQ(ReadPngPicture(m_folder / "Report.png").width, 794);

    // Manual mode: the dialog opens the document through its open button.
    WriteFile(m_folder / "script.txt", "timeout 30\nclick 1004\nanswer-file \"" + m_folder / "Report.hwp" +
                                           "\"\nexpect pages 2\ntype 1001 \"" + m_folder.Path() + "\"\n");
    CScopedEnvironment automation("KESTRIN_AUTOMATION", m_folder / "script.txt");
    auto tessaly = SpawnProgram({BinaryFolder() + "/tessaly"}, SpawnWindow::Normal);
    ASSERT_TRUE(tessaly.IsOk());
    std::optional<CWindowGeometry> window;
    WaitUntil([&] { return (window = FindWindowByName("Tessaly")).has_value(); }, 15s, 50ms);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->width, 1045); // 597 x 521 dialog units
    EXPECT_EQ(window->height, 912);
    // The page shows in the control (7,36 583 x 478 dialog units): white paper with text.
    const int left = window->x + 12;
    const int top = window->y + 63;
    const auto paper = [&](const CScreenshot& shot) {
        return shot.Share(left, top, 1020, 837, [](uint32_t pixel) { return pixel == 0xFFFFFF; });
    };
    const auto text = [&](const CScreenshot& shot) {
        return shot.Share(left, top, 1020, 837, [](uint32_t pixel) { return (pixel & 0xFF) < 0x60; });
    };
    const auto shot = WaitForScreen(
        m_folder / "manual.png", [&](const CScreenshot& now) { return paper(now) > 0.4 && text(now) > 0.002; }, 20s);
    ASSERT_TRUE(shot->IsValid());
    EXPECT_GT(paper(*shot), 0.4);
    EXPECT_GT(text(*shot), 0.002);
    kill(*tessaly, SIGTERM);
    EXPECT_NE(WaitWithWatchdog(*tessaly, 30s), -1);
}
