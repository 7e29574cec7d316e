#include "platform/ui/Desktop.h"

#include "platform/shell/Shell.h"
#include "platform/ui/MessageCore.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/Window.h"

#include "PumpUntil.h"
#include "TestSupport.h"
#include "XvfbServer.h"

#include <csignal>
#include <future>
#include <sys/wait.h>

using namespace std::chrono_literals;

namespace {

// The answer that a worker thread gets, while this thread keeps taking its messages.
bool AskFromWorker(WindowHandle window)
{
    auto answer = std::async(std::launch::async, [window] { return IsActiveOnDesktop(window); });
    EXPECT_TRUE(PumpUntil([&] { return answer.wait_for(0ms) == std::future_status::ready; }));
    return answer.get();
}

} // namespace

// Another program's window in front is seen: the desktop, not the program's own list of
// windows, says which window is active.
TEST(DesktopGtkTest, AnotherProgramInFrontIsSeenAndTheWindowComesForward)
{
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(800, 600));
    CScopedEnvironment headless("KESTRIN_HEADLESS", std::nullopt);
    ASSERT_EQ(GetUiBackendName(), "gtk");
    GetUiBackend().AttachToThread();

    CWindow window;
    ASSERT_TRUE(window.Create(WindowKind::TopLevel, nullptr, 0, MakeRect(20, 20, 300, 200), WS_POPUP | WS_VISIBLE,
                              "desktop test window"));
    BringToForeground(window.GetHandle());
    ASSERT_TRUE(PumpUntil([&] { return IsActiveOnDesktop(window.GetHandle()); })) << "the window never became active";
    EXPECT_TRUE(AskFromWorker(window.GetHandle()));

    // Another program takes the input focus.
    auto other = SpawnProgram({"/usr/bin/xlogo", "-geometry", "200x200+400+300", "-title", "other program"},
                              SpawnWindow::Normal);
    ASSERT_TRUE(other.IsOk());
    const std::string focused = RunAndRead("xdotool search --sync --name '^other program$' windowfocus --sync 2>&1");
    EXPECT_TRUE(PumpUntil([&] { return !IsActiveOnDesktop(window.GetHandle()); })) << focused;
    EXPECT_FALSE(AskFromWorker(window.GetHandle()));
    EXPECT_EQ(GetForegroundWindow(), window.GetHandle()) << "the program's own list still has it in front";

    // Brought forward, it is the active window again.
    BringToForeground(window.GetHandle());
    EXPECT_TRUE(PumpUntil([&] { return IsActiveOnDesktop(window.GetHandle()); }));

    window.DestroyWindow();
    kill(*other, SIGTERM);
    EXPECT_GE(WaitWithWatchdog(*other, 30s), 0);
}
