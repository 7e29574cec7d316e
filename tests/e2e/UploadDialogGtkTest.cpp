// The save-and-upload button on the gtk backend under a private Xvfb: the file-transfer
// dialog shows its picture, its text and a file bar that moves while the local service reads
// the bundle slowly. The screenshot is kept in the build tree's screenshots folder.

#include "KestrinRun.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// The progress bars' fill and the picture's title band are blue; the bar's trough is grey.
bool IsBlue(uint32_t pixel)
{
    return Channel(pixel, 0) > Channel(pixel, 16) + 60;
}

bool IsDark(uint32_t pixel)
{
    return Channel(pixel, 16) + Channel(pixel, 8) + Channel(pixel, 0) < 3 * 90;
}

// The highest percentage of the file bar in the log so far, or -1.
int LastFilePercent(const std::string& log)
{
    int last = -1;
    for (size_t at = log.find("파일 전송: "); at != std::string::npos; at = log.find("파일 전송: ", at + 1)) {
        int percent = 0;
        if (std::sscanf(log.c_str() + at, "파일 전송: %d%%", &percent) == 1)
            last = percent;
    }
    return last;
}

class UploadDialogGtkTest : public CKestrinRunTest {};

} // namespace

TEST_F(UploadDialogGtkTest, DialogShowsThePictureAndMovingBars)
{
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/import"})
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is needed (scripts/setup-debian installs it)";
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));
    CScopedEnvironment headless("KESTRIN_HEADLESS", std::nullopt);
    // The slow reading leaves the connection quiet for longer than the tests' usual limit.
    CScopedEnvironment lowSpeed("KESTRIN_LOW_SPEED_TIMEOUT", "60");
    Service().SetFaults(R"([{"server": "web", "path": "UploadWorBookFile", "fault": "upload_slow", "seconds": 20}])");

    // The sample book: its bundle is larger than what the sending side buffers on loopback,
    // so the file bar follows the service's reading.
    CKestrinLaunch launch;
    launch.description = "data/books/sample.json";
    std::atomic<int> status = -2;
    std::thread run([&] {
        status = Run("timeout 400\nwait-layout working\nclick 1011\ntimeout 120\nwait upload 1000\n", launch);
    });
    struct CJoin {
        std::thread& thread;
        ~CJoin()
        {
            if (thread.joinable())
                thread.join();
        }
    } join{run};

    // Once the log shows the file bar under way, the dialog is photographed.
    std::optional<CWindowGeometry> dialog;
    int percent = -1;
    WaitUntil(
        [&] {
            if (status != -2)
                return true;
            percent = LastFilePercent(Log());
            return percent >= 5 && percent <= 85 && (dialog = FindWindowByName("파일 전송 관리자")).has_value();
        },
        400s, 100ms);
    ASSERT_NE(Log().find("화면: gtk"), std::string::npos) << "kestrin did not open the display " << screen.Display();
    ASSERT_TRUE(dialog) << "the dialog was never seen with its bar under way; last " << percent << "%\n" << Log();
    // The dialog's client area: 193 x 130 pixels, the picture at its top left. The screen is
    // taken until the picture and both bars are drawn.
    EXPECT_EQ(dialog->width, 193);
    EXPECT_EQ(dialog->height, 130);
    const int x = dialog->x;
    const int y = dialog->y;
    const std::string shotPath = m_folder / "upload-dialog.png";
    const auto drawn = WaitForScreen(
        shotPath,
        [&](const CScreenshot& now) {
            return now.Share(x + 2, y + 2, 185, 15, IsBlue) > 0.9 && now.Share(x + 25, y + 93, 5, 12, IsBlue) > 0.2 &&
                   now.Share(x + 160, y + 110, 8, 12, IsBlue) > 0.2;
        },
        20s);
    const CScreenshot& shot = *drawn;
    ASSERT_TRUE(shot.IsValid());
    EXPECT_GT(shot.Share(x + 2, y + 2, 185, 15, IsBlue), 0.9) << "the picture's title band";
    EXPECT_GT(shot.Share(x + 10, y + 30, 175, 13, IsDark), 0.05) << "the message text";
    EXPECT_GT(shot.Share(x + 30, y + 50, 35, 35, [](uint32_t pixel) { return Channel(pixel, 16) > 200 && Channel(pixel, 8) < 140; }),
              0.3)
        << "the book of the picture";
    // The file bar (23, 93, 147 x 12) part-filled from the left; the overall bar full.
    EXPECT_GT(shot.Share(x + 25, y + 93, 5, 12, IsBlue), 0.2) << "file bar started";
    EXPECT_EQ(shot.Share(x + 160, y + 93, 8, 12, IsBlue), 0.0) << "file bar not done";
    EXPECT_GT(shot.Share(x + 160, y + 110, 8, 12, IsBlue), 0.2) << "overall bar full";

    std::filesystem::create_directories(BinaryFolder() + "/../screenshots");
    std::filesystem::copy_file(shotPath, BinaryFolder() + "/../screenshots/upload-dialog.png",
                               std::filesystem::copy_options::overwrite_existing);
    run.join();
    EXPECT_EQ(status, 0) << Log();
    EXPECT_FALSE(PathExists(BookFolder())) << "the upload succeeded at its own pace";
}
