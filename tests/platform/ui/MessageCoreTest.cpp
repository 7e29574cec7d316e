/*
 * Exercises the cross-thread message core. Sends from workers run on the window's owner thread and
 * return the handler's result, and posted messages keep their order. A quit ends a nested modal
 * loop and stays pending, and a pre-translate hook sees key messages before the window does. Each
 * test builds its CProbeWindow on the thread that runs the test body, so that thread is the one
 * that must retrieve messages; workers only send or post. RunWithWatchdog runs that body on its
 * own async thread, so a deadlock shows up as a failed wait instead of a stuck run.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageCore.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The three probe messages sit just above kFirstProgramMessage; every other message the probe
// receives falls through to CWindow::WindowProc.
constexpr uint32_t kAsk = kFirstProgramMessage + 1;
constexpr uint32_t kRecord = kFirstProgramMessage + 2;
constexpr uint32_t kRelay = kFirstProgramMessage + 3;

// A top-level window whose handler answers kAsk with wParam * 2 and records the order of
// kRecord messages and the thread that handled them.
class CProbeWindow : public CWindow {
public:
    // The window is created on whichever thread constructs the probe, and the tests expect sends
    // to it to be handled on that same thread.
    CProbeWindow() { Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 100, 100), WS_POPUP, "probe"); }

    std::vector<MessageParam> recorded;
    std::thread::id handlerThread;
    // Set by the kAsk handler; the owner's wait loops and the message box answerer poll it to
    // learn that the worker's send has been handled.
    std::atomic<bool> asked{false};
    // Lets a test choose the kRelay result at run time, including sending further messages from
    // inside the handler; an empty relay answers 0.
    std::function<MessageResult(MessageParam)> relay;

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        switch (message) {
        case kAsk:
            handlerThread = std::this_thread::get_id();
            asked = true;
            // A send with wParam 21 therefore returns 42, and one with 5 returns 10.
            return static_cast<MessageResult>(wParam * 2);
        case kRecord:
            recorded.push_back(wParam);
            return 0;
        case kRelay:
            return relay ? relay(wParam) : 0;
        default:
            return CWindow::WindowProc(message, wParam, lParam);
        }
    }
};

// Runs the owner side with a watchdog: a deadlock fails the test instead of hanging it.
template <typename Function>
void RunWithWatchdog(Function body)
{
    auto done = std::async(std::launch::async, body);
    // get() after a ready wait also rethrows anything the body threw, so such failures surface in
    // the calling test.
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready) << "the message core deadlocked";
    done.get();
}

} // namespace

TEST(MessageCoreTest, WorkerSendIsHandledOnTheOwnerThreadAndReturnsTheResult)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        MessageResult result = 0;
        // The worker blocks inside SendMessage until the owner retrieves the send; result is
        // written before the join and read only after it.
        std::thread worker([&] { result = SendMessage(window.GetHandle(), kAsk, 21); });
        // The owner handles the send inside its retrieval; nothing is posted, so this waits.
        while (!window.asked)
            WaitMessage(50ms);
        worker.join();
        EXPECT_EQ(result, 42);
        EXPECT_EQ(window.handlerThread, std::this_thread::get_id());
    });
}

// No WaitMessage loop runs here, so the worker's send can only be handled by the message box's own
// loop.
TEST(MessageCoreTest, SendIsHandledWhileTheOwnerSitsInAMessageBox)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        // The box stays open until the worker's message has been handled.
        SetMessageBoxAnswerer([&](const CMessageBoxRequest&) -> std::optional<MessageBoxAnswer> {
            if (window.asked)
                return MessageBoxAnswer::Cancel;
            return std::nullopt;
        });
        MessageResult result = 0;
        std::thread worker([&] { result = SendMessage(window.GetHandle(), kAsk, 5); });
        const MessageBoxAnswer answer = ShowMessageBox("waiting", MessageBoxButtons::OkCancel);
        worker.join();
        // Cleared so later tests get the default message box behaviour.
        SetMessageBoxAnswerer(nullptr);
        EXPECT_EQ(answer, MessageBoxAnswer::Cancel);
        EXPECT_EQ(result, 10);
    });
}

TEST(MessageCoreTest, PostedMessagesKeepTheirOrderAcrossThreads)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        std::thread worker([&] {
            for (MessageParam i = 0; i < 200; ++i)
                PostMessage(window.GetHandle(), kRecord, i);
        });
        // Joining before the owner's own post puts all 200 worker posts ahead of value 200, so the
        // expected order is 0 through 200.
        worker.join();
        PostMessage(window.GetHandle(), kRecord, 200);
        // The quit is queued last, so GetMessage returns false only after all 201 kRecord messages
        // have been dispatched, leaving WM_QUIT with code 7 in message.
        PostQuitMessage(7);
        CMessage message;
        while (GetMessage(message))
            DispatchMessage(message);
        EXPECT_EQ(message.message, WM_QUIT);
        EXPECT_EQ(message.wParam, 7u);
        ASSERT_EQ(window.recorded.size(), 201u);
        for (MessageParam i = 0; i <= 200; ++i)
            EXPECT_EQ(window.recorded[i], i);
    });
}

TEST(MessageCoreTest, SendingToOneselfAndToEachOtherDoesNotDeadlock)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        // Same thread: a direct call, even from inside a handler.
        window.relay = [&](MessageParam value) { return SendMessage(window.GetHandle(), kAsk, value); };
        // Same-thread trace: kRelay with 4 calls relay, whose nested send of kAsk 4 runs directly
        // and returns 8.
        EXPECT_EQ(SendMessage(window.GetHandle(), kRelay, 4), 8);

        // A worker that owns a window sends to the owner, whose handler sends back to the
        // worker's window while the worker is still waiting.
        std::promise<WindowHandle> workerWindow;
        std::atomic<bool> finished{false};
        MessageResult workerResult = 0;
        std::thread worker([&] {
            CProbeWindow own;
            workerWindow.set_value(own.GetHandle());
            // Trace: the worker sends kRelay 3 to the owner; the owner's relay sends kAsk 3 back
            // to the worker's own window. The worker must handle that while it is still blocked in
            // its send, giving 6, plus 1, so 7.
            workerResult = SendMessage(window.GetHandle(), kRelay, 3);
            finished = true;
        });
        const WindowHandle other = workerWindow.get_future().get();
        // The owner only handles the worker's send inside WaitMessage below, so this relay is
        // already in place when that send runs.
        window.relay = [&](MessageParam value) { return SendMessage(other, kAsk, value) + 1; };
        while (!finished)
            WaitMessage(50ms);
        worker.join();
        EXPECT_EQ(workerResult, 7);
    });
}

TEST(MessageCoreTest, SendToAWindowThatIsGoneReturnsZero)
{
    // The owner thread ends and destroys its window before the handle is used, so both calls meet
    // a window that no longer exists and nothing waits; that is why no watchdog is needed.
    WindowHandle stale = kNoWindow;
    std::thread owner([&] {
        CProbeWindow window;
        stale = window.GetHandle();
    });
    owner.join();
    EXPECT_EQ(SendMessage(stale, kAsk, 1), 0);
    EXPECT_FALSE(PostMessage(stale, kAsk, 1));
}

TEST(MessageCoreTest, AQuitEndsANestedModalLoopAndReachesTheOuterLoop)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        PostMessage(window.GetHandle(), kRecord, 1);
        PostQuitMessage(3);
        int quitCode = 0;
        // The predicate never asks to stop, so only the quit ends the loop: the earlier kRecord is
        // dispatched first, then RunModalLoop returns false and reports code 3.
        EXPECT_FALSE(RunModalLoop([] { return false; }, &quitCode));
        EXPECT_EQ(quitCode, 3);
        EXPECT_EQ(window.recorded, std::vector<MessageParam>{1});
        CMessage message;
        EXPECT_FALSE(GetMessage(message)) << "the quit stays pending for the outer loop";
    });
}

TEST(MessageCoreTest, PreTranslateHookTakesKeyMessagesBeforeTheWindow)
{
    RunWithWatchdog([] {
        CProbeWindow window;
        std::vector<MessageParam> seen;
        // The hook records every wParam it sees and answers true only for 'C'.
        SetPreTranslateHook([&](const CMessage& message) {
            seen.push_back(message.wParam);
            return message.wParam == 'C';
        });
        int delivered = 0;
        // Only the kRelay dispatch reaches relay; the keydowns do not, so delivered ends at 1, and
        // seen holds no 0 because kRelay never passes the hook.
        window.relay = [&](MessageParam) { return ++delivered; };
        for (MessageParam key : {MessageParam('C'), MessageParam('V')})
            DispatchMessage(CMessage{window.GetHandle(), WM_KEYDOWN, key, 0});
        DispatchMessage(CMessage{window.GetHandle(), kRelay, 0, 0});
        SetPreTranslateHook(nullptr);
        EXPECT_EQ(seen, (std::vector<MessageParam>{'C', 'V'})) << "only key messages pass the hook";
        EXPECT_EQ(delivered, 1);
    });
}
