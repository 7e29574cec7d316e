// The in-process clipboard of the headless backend: opening, emptying, ownership and the
// notices of the viewer chain.

#include "platform/clipboard/Clipboard.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A viewer that records its notices and, unlike a real viewer, passes nothing on.
class CRecordingViewer : public CWindow {
public:
    std::vector<CMessage> notices;

    CRecordingViewer()
    {
        setenv("KESTRIN_HEADLESS", "1", 1);
        Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 100, 100), WS_POPUP, "viewer");
    }
    ~CRecordingViewer() override { DestroyWindow(); }

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        if (message == WM_DRAWCLIPBOARD || message == WM_CHANGECBCHAIN)
            notices.push_back(CMessage{GetHandle(), message, wParam, lParam});
        return CWindow::WindowProc(message, wParam, lParam);
    }
};

TEST(ClipboardTest, EmptyingMakesTheOpenerTheOwnerAndTellsTheHeadOnClose)
{
    CRecordingViewer first;
    CRecordingViewer second;
    EXPECT_STREQ(GetClipboardKind(), "in-process");
    EXPECT_EQ(SetClipboardViewer(first.GetHandle()), kNoWindow);
    EXPECT_EQ(SetClipboardViewer(second.GetHandle()), first.GetHandle());
    ASSERT_EQ(first.notices.size(), 1u) << "joining brings one notice";
    ASSERT_EQ(second.notices.size(), 1u);

    EXPECT_FALSE(EmptyClipboard()) << "only while open";
    ASSERT_TRUE(OpenClipboard(first.GetHandle()));
    EXPECT_FALSE(OpenClipboard(second.GetHandle())) << "open for another window";
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(second.notices.size(), 1u) << "told when the clipboard is closed";
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(second.notices.size(), 2u) << "only the head is told";
    EXPECT_EQ(first.notices.size(), 1u);
    EXPECT_EQ(GetClipboardOwner(), first.GetHandle());
    EXPECT_EQ(GetClipboardText(), "");

    // Opening and closing without a change tells nobody.
    ASSERT_TRUE(OpenClipboard(second.GetHandle()));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(second.notices.size(), 2u);

    EXPECT_TRUE(SetForeignClipboardText("밖"));
    EXPECT_EQ(GetClipboardOwner(), kNoWindow);
    EXPECT_EQ(GetClipboardText(), "밖");
    EXPECT_EQ(second.notices.size(), 3u);

    // The older viewer leaves: the head hears which one, with its successor.
    EXPECT_TRUE(ChangeClipboardChain(first.GetHandle(), kNoWindow));
    ASSERT_EQ(second.notices.size(), 4u);
    EXPECT_EQ(second.notices.back().message, WM_CHANGECBCHAIN);
    EXPECT_EQ(second.notices.back().wParam, first.GetHandle());
    EXPECT_EQ(static_cast<WindowHandle>(second.notices.back().lParam), kNoWindow);
    // The head leaves: the chain starts at its successor (here nobody), told to no one.
    EXPECT_TRUE(ChangeClipboardChain(second.GetHandle(), kNoWindow));
    EXPECT_EQ(second.notices.size(), 4u);
    EXPECT_FALSE(ChangeClipboardChain(second.GetHandle(), kNoWindow)) << "the chain is empty";

    // An owner window that is gone owns nothing.
    {
        CRecordingViewer gone;
        ASSERT_TRUE(OpenClipboard(gone.GetHandle()));
        EmptyClipboard();
        CloseClipboard();
        EXPECT_EQ(GetClipboardOwner(), gone.GetHandle());
    }
    EXPECT_EQ(GetClipboardOwner(), kNoWindow);
}

} // namespace
