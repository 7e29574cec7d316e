/*
 * Drives the file-transfer wait dialog without a display. RunDriven runs the modal loop on the
 * test thread while a second thread sends the upload messages, and a watchdog closes the dialog if
 * the drive never does. Tests read the file bar (201) and the overall bar (202) after each
 * message, check the dialog template and control placement, check that key and close requests
 * leave it open, and sample pixels of its prepared picture. GetFileBarPosition is tested on its
 * own as a pure function of bytes done and file size.
 */
#include "publish/WaitDlg.h"

#include "storage/CodePage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Runs a file-transfer dialog on this thread while `drive` works it from another thread
// once the dialog is ready; the dialog's result. A drive that leaves the dialog open is
// cut off by a watchdog that posts 1001 after ten seconds.
template <typename Drive>
int RunDriven(CWaitDlg& dialog, Drive drive)
{
    // Both threads capture the shared link by value, which keeps it alive for as long as they run.
    std::shared_ptr<CWaitDlgLink> link = dialog.GetLink();
    std::thread driver([link, drive] {
        // The drive starts only once the dialog reports that it is ready. It also stops waiting if
        // the dialog has already ended, and in that case it still gets the last window handle.
        while (!link->ready.load() && !link->ended.load())
            std::this_thread::sleep_for(5ms);
        drive(link->window.load());
    });
    std::thread watchdog([link] {
        // 1000 polls of 10 ms gives the ten-second limit.
        for (int i = 0; i < 1000 && !link->ended.load(); ++i)
            std::this_thread::sleep_for(10ms);
        if (!link->ended.load()) {
            ADD_FAILURE() << "the dialog was still open";
            // A posted 1001 ends RunModal, so the joins below cannot hang on a stuck drive.
            PostMessage(link->window.load(), WM_UPLOAD_DONE, 1001, 0);
        }
    });
    // Blocks until a done message arrives. The joins come after it because the driver's sends need
    // this thread's message loop.
    const int result = dialog.RunModal();
    driver.join();
    watchdog.join();
    return result;
}

CProgressBar* Bar(const CWindow& dialog, int id)
{
    return dynamic_cast<CProgressBar*>(dialog.GetDlgItem(id));
}

bool IsDark(uint32_t pixel)
{
    // A pixel is dark when its three channels sum to less than 270, that is, when they average
    // below 90.
    return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 3 * 90;
}

int CountDark(const CWaitPicture& picture, int left, int top, int right, int bottom)
{
    int dark = 0;
    // Counts over the half-open box from left to right-1 and top to bottom-1.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            dark += IsDark(picture.GetPixel(x, y)) ? 1 : 0;
    return dark;
}

class WaitDlgTest : public ::testing::Test {
protected:
    WaitDlgTest() { setenv("KESTRIN_HEADLESS", "1", 1); }
};

} // namespace

TEST(WaitDlgBarTest, FileBarMovesInWholePercentAndStopsAtHundred)
{
    struct Case {
        int64_t done;
        int64_t size;
        int position;
    };
    // Positions are whole percentages truncated toward zero and capped at 100. For example, 99 of
    // 1000 is 9.9, which becomes 9, and 1400 of 1000 becomes 100. A size of 0 counts as complete.
    // The 99-byte file shows 0 at 50 bytes and jumps to 100 only when done. The four-billion case
    // needs 64-bit arithmetic: 3e9 of 4e9 gives 75.
    const Case cases[] = {
        {400, 1000, 40}, {800, 1000, 80}, {1000, 1000, 100}, {1400, 1000, 100}, // overshoot
        {0, 1000, 0},    {99, 1000, 9},   {50, 99, 0},       {99, 99, 100},     // small files
        {120, 99, 100},  {0, 0, 100},     {1999, 200000, 0}, {3'000'000'000, 4'000'000'000, 75},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileBarPosition(c.done, c.size), c.position) << c.done << " of " << c.size;
}

TEST_F(WaitDlgTest, LayoutIsResource206WithoutACloseBox)
{
    const CDialogTemplate layout = MakeWaitDialogTemplate();
    EXPECT_EQ(layout.resourceId, 206);
    EXPECT_EQ(layout.caption, Utf8ToAnsi("파일 전송 관리자"));
    // Without WS_SYSMENU the caption has no close box.
    EXPECT_EQ(layout.style & WS_SYSMENU, 0u);
    CWaitDlg dialog("x");
    CRect client, fileBar, overallBar;
    EXPECT_EQ(RunDriven(dialog,
                        [&](WindowHandle window) {
                            // Geometry is read on the driver thread while the dialog is open,
                            // because afterwards the controls are gone.
                            client = dialog.GetClientRect();
                            fileBar = Bar(dialog, 201)->GetWindowRect();
                            overallBar = Bar(dialog, 202)->GetWindowRect();
                            PostMessage(window, WM_UPLOAD_DONE, 1000, 0);
                        }),
              1000);
    EXPECT_EQ(client, MakeRect(0, 0, 193, 130));
    EXPECT_EQ(fileBar, MakeRect(23, 93, 147, 12));
    EXPECT_EQ(overallBar, MakeRect(23, 110, 147, 12));
}

TEST_F(WaitDlgTest, BarsFollowTheMessagesOfAThousandByteFile)
{
    CWaitDlg dialog("전송");
    std::vector<std::pair<int, int>> seen; // file bar, overall bar after each message
    const int result = RunDriven(dialog, [&](WindowHandle window) {
        auto note = [&] { seen.emplace_back(Bar(dialog, 201)->GetPos(), Bar(dialog, 202)->GetPos()); };
        SendMessage(window, WM_UPLOAD_START, 1, 0);
        note();
        SendMessage(window, WM_UPLOAD_FILE_SIZE, 1000, 0);
        note();
        for (MessageParam block : {400, 400, 200}) {
            SendMessage(window, WM_UPLOAD_BLOCK_SENT, block, 0);
            note();
        }
        PostMessage(window, WM_UPLOAD_DONE, 1000, 0);
    });
    EXPECT_EQ(result, 1000);
    // One announced file puts the overall bar at 100 from the start. The file bar goes from 400 to
    // 40, then 800 to 80, then 1000 to 100.
    const std::vector<std::pair<int, int>> expected = {{0, 100}, {0, 100}, {40, 100}, {80, 100}, {100, 100}};
    EXPECT_EQ(seen, expected);
    // After the single file finishes, the file number has moved on to 2.
    EXPECT_EQ(dialog.GetFileNumber(), 2);
}

TEST_F(WaitDlgTest, TwoFilesAndAnAnnouncedTotalOfNone)
{
    CWaitDlg dialog("전송");
    std::vector<int> overall;
    RunDriven(dialog, [&](WindowHandle window) {
        SendMessage(window, WM_UPLOAD_START, 2, 0);
        overall.push_back(Bar(dialog, 202)->GetPos());
        SendMessage(window, WM_UPLOAD_FILE_SIZE, 50, 0);
        SendMessage(window, WM_UPLOAD_BLOCK_SENT, 30, 0);
        overall.push_back(Bar(dialog, 202)->GetPos());
        EXPECT_EQ(Bar(dialog, 201)->GetPos(), 0) << "a small file shows nothing until it is done";
        SendMessage(window, WM_UPLOAD_BLOCK_SENT, 20, 0);
        EXPECT_EQ(Bar(dialog, 201)->GetPos(), 100);
        overall.push_back(Bar(dialog, 202)->GetPos());
        // No files announced: counted as one instead of dividing by zero.
        SendMessage(window, WM_UPLOAD_START, 0, 0);
        overall.push_back(Bar(dialog, 202)->GetPos());
        SendMessage(window, WM_UPLOAD_FILE_SIZE, 10, 0);
        SendMessage(window, WM_UPLOAD_BLOCK_SENT, 10, 0);
        overall.push_back(Bar(dialog, 202)->GetPos());
        PostMessage(window, WM_UPLOAD_DONE, 1001, 0);
    });
    // With two files announced the overall bar reads 50 while the first is in progress and 100
    // once it completes. An announced total of 0 is treated as 1, so that round stays at 100
    // throughout.
    EXPECT_EQ(overall, (std::vector<int>{50, 50, 100, 100, 100}));
}

TEST_F(WaitDlgTest, EscapeEnterAndCloseRequestsLeaveItOpenUntilTheResult)
{
    CWaitDlg dialog("전송");
    bool openAfterRequests = false;
    const int result = RunDriven(dialog, [&](WindowHandle window) {
        for (MessageParam key : {VK_ESCAPE, VK_RETURN}) {
            // Escape and Enter would normally end a dialog; here both must be ignored.
            PostMessage(window, WM_KEYDOWN, key, 0);
            PostMessage(window, WM_KEYUP, key, 0);
        }
        // Alt+F4 and the close box reach the window as a close request.
        PostMessage(window, WM_CLOSE);
        SendMessage(window, WM_CLOSE);
        // A send is handled after the posts before it.
        SendMessage(window, WM_NULL);
        std::this_thread::sleep_for(50ms);
        // The window must still exist after every request and the 50 ms pause.
        openAfterRequests = IsWindowHandle(window);
        PostMessage(window, WM_UPLOAD_DONE, 1001, 0);
    });
    EXPECT_TRUE(openAfterRequests);
    EXPECT_EQ(result, 1001);
    // The link records the end after RunModal returns, and the watchdog relies on that flag.
    EXPECT_TRUE(dialog.GetLink()->ended.load());
}

TEST_F(WaitDlgTest, PictureHoldsTheGifAndTheWrappedBoldText)
{
    CWaitDlg dialog("스마트북 파일을 업로드 중입니다..");
    RunDriven(dialog, [&](WindowHandle window) { PostMessage(window, WM_UPLOAD_DONE, 1000, 0); });
    const CWaitPicture& picture = dialog.GetPicture();
    ASSERT_TRUE(picture.IsPrepared());
    // 302 by 147 is the size of the decoded source picture.
    EXPECT_EQ(picture.GetSourceWidth(), 302);
    EXPECT_EQ(picture.GetSourceHeight(), 147);
    // The title band of the picture is blue; the field under the text is light.
    const uint32_t band = picture.GetPixel(5, 5);
    // The band counts as blue when its blue channel exceeds its red one.
    EXPECT_GT(band & 0xFF, (band >> 16) & 0xFF) << std::hex << band;
    EXPECT_FALSE(IsDark(picture.GetPixel(5, 100)));
    // One line of text from (10, 30), about 12 pixels high, inside the visible client area.
    EXPECT_GT(CountDark(picture, 10, 30, 193, 44), 150);
    EXPECT_EQ(CountDark(picture, 0, 22, 10, 60), 0) << "the left margin";
    // Nothing below y = 46 means the short caption fits on one line.
    EXPECT_EQ(CountDark(picture, 10, 46, 230, 90), 0) << "a single line";

    // A long text wraps onto further lines inside the margins; beyond the surface it is cut.
    CWaitPicture wrapped;
    wrapped.Prepare(GetWaitPictureGif(), Utf8ToAnsi("가나다라 마바사아 자차카타 파하가나 다라마바 사아자차 카타파하 "
                                                    "가나다라 마바사아 자차카타 파하가나 다라마바 사아자차"));
    EXPECT_GT(CountDark(wrapped, 10, 44, 230, 60), 100) << "second line";
    // Even when the text wraps, the left margin of 10 pixels stays free of ink.
    EXPECT_EQ(CountDark(wrapped, 0, 30, 10, 117), 0);

    // Bytes that are not a picture leave it blank, without the text.
    CWaitPicture blank;
    // The bytes begin with a GIF signature but end after three more bytes. Prepare must then keep
    // a zero width and draw no text.
    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};
    blank.Prepare(junk, "text");
    EXPECT_EQ(blank.GetSourceWidth(), 0);
    EXPECT_EQ(CountDark(blank, 0, 0, kWaitPictureWidth, kWaitPictureHeight), 0);
}
