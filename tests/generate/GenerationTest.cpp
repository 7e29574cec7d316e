/*
 * Checks how the run's progress reaches the screen: AdvanceProgress moves a chapter bar and a run
 * bar, OnSetChapterCount starts the run bar, and AdvanceProgress pumps sent and posted messages
 * while a builder works. CProgressWindow is a headless window with two progress bars that
 * implements IRunProgress and puts itself into its own CMainWindowState, so each call on that
 * state lands on the bars the tests read back. In the first test OnSetChapterCount runs before
 * ResetChapterProgress, and the chapter bar is checked at zero before any step.
 */
#include "generate/Generation.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

namespace {

// A program-defined message that the window counts and answers with wParam + 1, so a sender can
// tell that this handler produced the result.
constexpr uint32_t kProbe = kFirstProgramMessage + 7;

// A window with the two progress bars, which shows the run's progress on them, answering
// kProbe from whatever thread sends it.
class CProgressWindow : public CWindow, public IRunProgress {
public:
    CMainWindowState state;
    CProgressBar chapterBar;
    CProgressBar runBar;
    // Atomic because the pump test's loop polls it while a send from another thread is being
    // handled.
    std::atomic<int> probes{0};
    // Holds the wParam of each kProbe that arrives with lParam 1, which the pump test uses only
    // for its posted messages, in arrival order.
    std::vector<MessageParam> posted;

    CProgressWindow()
    {
        // Set before Create, as the section fixture also does, so the window is made in headless
        // mode.
        setenv("KESTRIN_HEADLESS", "1", 1);
        Create(WindowKind::TopLevel, nullptr, 102, MakeRect(0, 0, 246, 144), WS_POPUP | WS_VISIBLE, "progress");
        chapterBar.Create(WindowKind::ProgressBar, this, 1000, MakeRect(19, 66, 203, 14), WS_VISIBLE, "");
        runBar.Create(WindowKind::ProgressBar, this, 1001, MakeRect(19, 84, 203, 14), WS_VISIBLE, "");
        // The generation functions reach the window and its bars only through the state, so both
        // links must be set before any progress call.
        state.mainWindow = GetHandle();
        state.progress = this;
    }
    ~CProgressWindow() override
    {
        // The child bars are destroyed here, before the base class tears down the top-level window
        // that holds them.
        chapterBar.DestroyWindow();
        runBar.DestroyWindow();
    }

    void ShowChapterSteps(int32_t percent) override { chapterBar.SetPos(percent); }
    void ShowRunChapters(int32_t percent) override { runBar.SetPos(percent); }
    void ShowStatus(const std::string&) override {}

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        if (message == kProbe) {
            ++probes;
            if (lParam == 1)
                posted.push_back(wParam);
            // A send with wParam 41 answers 42.
            return static_cast<MessageResult>(wParam + 1);
        }
        return CWindow::WindowProc(message, wParam, lParam);
    }
};

} // namespace

// Case 1: four steps, five chapters. The chapter bar goes 25, 50, 75, 100, and the run bar stays
// at 20 (one chapter of five) until the fourth step ends the chapter and it reaches 40. Case 2
// goes past its three steps, so each further call counts a chapter. Case 4 moves 150 of 200 steps
// (75) and then 300 of 200, which stops at 100.
TEST(GenerationTest, AdvanceProgressMovesBothBars)
{
    struct Case {
        int32_t stepTotal;
        int32_t chaptersTotal; // after OnSetChapterCount
        int32_t step;
        std::vector<int> chapterBar; // after each call
        std::vector<int> runBar;
    };
    const std::vector<Case> cases = {
        {4, 5, 1, {25, 50, 75, 100}, {20, 20, 20, 40}},
        {3, 4, 1, {33, 66, 100, 100}, {25, 25, 50, 75}},       // past the total every call counts
        {0, 5, 1, {0, 0}, {40, 60}},                             // no steps: every call ends a chapter
        {200, 2, 150, {75, 100}, {50, 100}},                     // positions stop at 100
        {4, 0, 4, {100}, {100}},                                 // no chapter count: treated as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepTotal);
        CProgressWindow window;
        OnSetChapterCount(window.state, c.chaptersTotal);
        ResetChapterProgress(window.state, c.stepTotal);
        EXPECT_EQ(window.chapterBar.GetPos(), 0);
        std::vector<int> chapterBar;
        std::vector<int> runBar;
        for (size_t i = 0; i < c.chapterBar.size(); ++i) {
            AdvanceProgress(window.state, c.step);
            chapterBar.push_back(window.chapterBar.GetPos());
            runBar.push_back(window.runBar.GetPos());
        }
        EXPECT_EQ(chapterBar, c.chapterBar);
        EXPECT_EQ(runBar, c.runBar);
    }
}

TEST(GenerationTest, ChapterCountStartsTheRunBar)
{
    CProgressWindow window;
    // Each call resets chaptersDone to 1 and shows 1/total as a truncated percent, so 1 of 3 shows
    // 33.
    for (auto [total, position] : {std::pair{5, 20}, std::pair{3, 33}, std::pair{2, 50}}) {
        OnSetChapterCount(window.state, total);
        EXPECT_EQ(window.state.chaptersDone, 1);
        EXPECT_EQ(window.runBar.GetPos(), position);
        EXPECT_EQ(window.runBar.GetUpper(), 100);
    }
}

// The test runs under std::async with a 20-second watchdog, so a pump that never returns fails the
// test instead of hanging it. The window is created on that async thread, so its messages wait for
// that thread's pump.
TEST(GenerationTest, ProgressPumpHandlesSentAndPostedMessages)
{
    auto done = std::async(std::launch::async, [] {
        CProgressWindow window;
        ResetChapterProgress(window.state, 1000);
        MessageResult result = 0;
        // SendMessage blocks the worker until the window's thread handles the probe, which happens
        // only inside AdvanceProgress.
        std::thread worker([&] { result = SendMessage(window.GetHandle(), kProbe, 41); });
        // A builder between two steps: the worker's send is handled by the pump.
        while (window.probes == 0)
            AdvanceProgress(window.state, 1);
        worker.join();
        EXPECT_EQ(result, 42);

        for (MessageParam i = 0; i < 3; ++i)
            PostMessage(window.GetHandle(), kProbe, i, 1);
        // Posted after the three probes, so the single AdvanceProgress call below must dispatch
        // all three in order and stop at the quit, leaving it queued with exit code 5.
        PostQuitMessage(5);
        AdvanceProgress(window.state, 1);
        EXPECT_EQ(window.posted, (std::vector<MessageParam>{0, 1, 2}));
        CMessage message;
        EXPECT_TRUE(PeekMessage(message, PeekMode::Remove));
        EXPECT_EQ(message.message, WM_QUIT) << "the pump leaves a quit for the loop";
        EXPECT_EQ(message.wParam, 5u);
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    done.get();
}
