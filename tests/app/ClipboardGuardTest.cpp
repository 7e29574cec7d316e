#include "CommandFixture.h"

#include "docengine/Document.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Desktop.h"
#include "TestSupport.h"

#include <cstdio>

namespace {

class ClipboardGuardTest : public CCommandTest {
protected:
    ClipboardGuardTest()
    {
        m_window.guard.Join(m_window.GetHandle());
        // The main window locks the control's own paste from the start.
        m_view.SetCommandLock("Paste", 1);
        m_view.SetClipboardReader([] { return GetClipboardText(); });
    }

    // A view holding the text, with the cells [from, to) of its first paragraph selected.
    void WriteAndSelect(const std::string& utf8Text, size_t from, size_t to)
    {
        m_view.ResetDocument(1);
        PutText(Utf8ToAnsiText(utf8Text), m_view);
        m_view.SelectRange({0, 0, static_cast<int32_t>(from)}, {0, 0, static_cast<int32_t>(to)});
    }

    void MoveCaret(int32_t position) { m_view.MoveCaretToPosition({0, 0, position}); }

    std::vector<std::string> BookmarkNames()
    {
        std::vector<std::string> names;
        for (const CControlInfo& control : m_view.GetDocument().ListControls())
            if (control.kind == ControlKind::Bookmark)
                names.push_back(control.name);
        return names;
    }

    CClipboardGuard& Guard() { return m_window.guard; }
};

TEST_F(ClipboardGuardTest, CopyWritesTheBlockIntoTheClipFileAndEmptiesTheClipboard)
{
    SetForeignClipboardText("another program's text");
    ASSERT_EQ(Guard().GetClipboardForeign(), 1);

    WriteAndSelect("가나다라마", 1, 3);
    Guard().CopyGuarded(m_view);

    EXPECT_EQ(GetClipboardText(), "") << "the block never reaches the clipboard";
    EXPECT_EQ(GetClipboardOwner(), m_window.GetHandle());
    EXPECT_EQ(Guard().GetClipboardForeign(), 0);
    EXPECT_FALSE(PathExists(GetClipBlockPath()));
    ASSERT_EQ(GetClipFilePath(), Roaming() + "/qxs_temp/imsi_temp/imsi_copy.ich");

    // Info-ZIP opens the clip file with the clip password, and its one entry is the block.
    const std::string quotedClip = "'" + GetClipFilePath() + "'";
    EXPECT_EQ(RunAndRead("unzip -Z1 " + quotedClip), "dump.dat\n");
    const std::string block = RunAndRead("unzip -P '" + GetSetting("clip_password") + "' -p " + quotedClip + " dump.dat");
    WriteFile(Roaming() + "/block.hwp", block);
    CHwpctrl reader;
    ASSERT_TRUE(reader.OpenDocument(Roaming() + "/block.hwp", "", kDocumentOptions));
    EXPECT_EQ(Text(reader), "나다");
    EXPECT_EQ(RunAndRead("unzip -P wrong -p " + quotedClip + " dump.dat 2>/dev/null"), "");
    EXPECT_EQ(GetSetting("clip_password"), "5A8E13D9-72C4-4e6b-9F30-D1B7E5A0934F");
}

TEST_F(ClipboardGuardTest, PasteInsertsTheBlockAtTheCaretWithTheCaretAfterIt)
{
    struct Case {
        const char* name;
        int32_t caret;
        const char* text;
    };
    // At the end the temporary bookmark is the document's last control.
    const Case cases[] = {{"middle", 2, "가나나다다라마"}, {"start", 0, "나다가나다라마"}, {"end", 5, "가나다라마나다"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAndSelect("가나다라마", 1, 3);
        Guard().CopyGuarded(m_view);
        m_view.GetDocument().ClearSelection();
        MoveCaret(c.caret);
        Guard().PasteGuarded(m_view);
        EXPECT_EQ(Text(m_view), c.text);
        EXPECT_EQ(m_view.ReadCaretPosition(), (CHwpPosition{0, 0, c.caret + 2}));
        EXPECT_TRUE(BookmarkNames().empty()) << "the temporary bookmark is gone";
        EXPECT_FALSE(PathExists(GetUnpackedBlockPath()));
    }
    // The clip file stays for the next paste, even with the clipboard emptied meanwhile.
    MoveCaret(0);
    Guard().PasteGuarded(m_view);
    EXPECT_EQ(Text(m_view), "나다가나다라마나다");
}

TEST_F(ClipboardGuardTest, ForeignClipboardIsPastedAsTextWithThePasteCommandUnlockedOnlyForIt)
{
    WriteAndSelect("가나", 0, 1);
    Guard().CopyGuarded(m_view);
    m_view.GetDocument().ClearSelection();

    SetForeignClipboardText("밖의 글");
    EXPECT_EQ(Guard().GetClipboardForeign(), 1);
    MoveCaret(2);
    Guard().PasteGuarded(m_view);
    EXPECT_EQ(Text(m_view), "가나밖의 글");
    EXPECT_TRUE(m_view.IsCommandLocked("Paste"));
    EXPECT_FALSE(m_view.RunUserCommand("Paste")) << "the control's own paste stays locked";
    EXPECT_EQ(Text(m_view), "가나밖의 글");
}

TEST_F(ClipboardGuardTest, NothingIsPastedWithoutAClipFileOrWithADamagedOne)
{
    WriteAndSelect("가나", 0, 1);
    Guard().CopyGuarded(m_view); // the clipboard is ours now
    ASSERT_EQ(Guard().GetClipboardForeign(), 0);
    std::remove(GetClipFilePath().c_str());
    MoveCaret(1);
    Guard().PasteGuarded(m_view);
    EXPECT_EQ(Text(m_view), "가나");

    WriteFile(GetClipFilePath(), "PK\x03\x04 not an archive");
    Guard().PasteGuarded(m_view);
    EXPECT_EQ(Text(m_view), "가나");
    EXPECT_TRUE(BookmarkNames().empty());

    // Copying without a selection still empties the clipboard; the clip file then holds no
    // block, and a paste inserts nothing.
    SetForeignClipboardText("밖");
    m_view.GetDocument().ClearSelection();
    Guard().CopyGuarded(m_view);
    EXPECT_EQ(GetClipboardText(), "");
    EXPECT_EQ(GetClipboardOwner(), m_window.GetHandle());
    Guard().PasteGuarded(m_view);
    EXPECT_EQ(Text(m_view), "가나");
}

TEST_F(ClipboardGuardTest, ViewersPassNoticesDownTheChainAndLeaveIt)
{
    {
        CGuardedWindow second("second");
        second.guard.Join(second.GetHandle());
        EXPECT_EQ(second.guard.GetNextViewer(), m_window.GetHandle());

        // A copy in the newest viewer: both hear that the clipboard is this program's.
        SetForeignClipboardText("밖");
        EXPECT_EQ(Guard().GetClipboardForeign(), 1);
        EXPECT_EQ(second.guard.GetClipboardForeign(), 1);
        second.guard.CopyGuarded(m_view);
        EXPECT_EQ(second.guard.GetClipboardForeign(), 0);
        EXPECT_EQ(Guard().GetClipboardForeign(), 0);

        // The older viewer leaves: the newer one skips it from now on.
        Guard().Leave();
        EXPECT_EQ(second.guard.GetNextViewer(), kNoWindow);
        SetForeignClipboardText("밖 2");
        EXPECT_EQ(second.guard.GetClipboardForeign(), 1);
        EXPECT_EQ(Guard().GetClipboardForeign(), 0);
    }
    // The newest left with its window: the chain is empty again and joining finds nobody.
    Guard().Join(m_window.GetHandle());
    EXPECT_EQ(Guard().GetNextViewer(), kNoWindow);
    EXPECT_EQ(Guard().GetClipboardForeign(), 1) << "joining brings the first notice";
}

TEST_F(ClipboardGuardTest, KeyFilterTable)
{
    struct Case {
        std::vector<MessageParam> held;
        uint32_t message;
        const char* action; // what ran, "" for nothing
        bool consumed;
    };
    const Case cases[] = {
        {{VK_CONTROL, 'C'}, WM_KEYDOWN, "copy", true},
        {{VK_CONTROL, 'V'}, WM_KEYDOWN, "paste", true},
        {{VK_CONTROL, 'X'}, WM_KEYDOWN, "cut", true},
        {{VK_CONTROL, 'S'}, WM_KEYDOWN, "save", false},
        {{VK_CONTROL, VK_SHIFT, 'V'}, WM_KEYDOWN, "paste", true},
        {{VK_CONTROL, 'C', 'V'}, WM_KEYDOWN, "copy", true}, // checked in the table's order
        {{'C'}, WM_KEYDOWN, "", false},
        {{VK_CONTROL, 'C'}, WM_KEYUP, "", false},
        {{VK_CONTROL, 'Z'}, WM_KEYDOWN, "", false},
    };
    for (const Case& c : cases) {
        std::string ran;
        const CGuardedKeys keys{[&] { ran = "copy"; }, [&] { ran = "paste"; }, [&] { ran = "cut"; },
                                [&] { ran = "save"; }};
        for (MessageParam key : c.held)
            SetKeyDown(key, true);
        const bool consumed = FilterGuardedKeys(CMessage{m_window.GetHandle(), c.message, c.held.back(), 0}, keys);
        for (MessageParam key : c.held)
            SetKeyDown(key, false);
        EXPECT_EQ(ran, c.action) << c.held.back() << " " << c.message;
        EXPECT_EQ(consumed, c.consumed) << c.held.back() << " " << c.message;
    }
}

} // namespace
