/*
 * Exercises the control's object model through its own action and parameter-set calls, with each
 * test in a fresh control and its own temporary folder. ApplyParameters and FillDefaults report 1
 * for success and 0 for refusal. The fixture's helpers build bookmark insertion, the walk over
 * inserted controls, block saving and the bookmark-guarded paste from those calls. Tests cover
 * bookmark walking and removal, bookmark jumps, command locks, change notification and handles
 * that outlive their control. A last test covers variant and parameter-set conversions.
 */
#include "DocumentFixtures.h"

#include "docengine/DocumentFile.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class HwpctrlControlsTest : public CIsolatedFolderTest {
protected:
    CTempFolder m_folder;
    CHwpctrl m_control;

    std::string Path(const std::string& name) const { return m_folder / name; }

    // A fatal ASSERT in this void helper returns only from the helper, so the calling test keeps
    // running after a failed insert.
    void InsertText(const std::string& text)
    {
        CHwpActionPtr action = m_control.NewAction("InsertText");
        CHwpSetPtr set = action->MakeParameterSet();
        set->PutItemValue("Text", text);
        ASSERT_EQ(action->ApplyParameters(set), 1);
    }

    // "BookMark" is the parameter set this helper fills for the "Bookmark" action.
    void AddBookmark(const std::string& name)
    {
        CHwpActionPtr action = m_control.NewAction("Bookmark");
        CHwpSetPtr set = m_control.NewParameterSet("BookMark");
        set->PutItemValue("Name", name);
        ASSERT_EQ(action->ApplyParameters(set), 1);
    }

    // Bookmark names found by walking the controls as the programs do.
    std::vector<std::string> WalkBookmarks()
    {
        std::vector<std::string> names;
        // The walk ends on a null next control or on the control whose object id matches the last
        // control, whichever comes first. If FirstControl is null, `last` is never dereferenced.
        CHwpControlPtr last = m_control.LastControl();
        for (CHwpControlPtr control = m_control.FirstControl(); control; control = control->NextControl()) {
            if (control->ControlKind() == "bokm") {
                // A bookmark's name sits in the CtrlData set inside its properties, and "?"
                // records a bookmark whose data set is missing.
                CHwpSetPtr data = control->ControlProperties()->GetItemValue("CtrlData").GetSet();
                names.push_back(data ? data->GetItemValue("Name").GetText() : "?");
            }
            if (control->GetObjectId() == last->GetObjectId())
                break;
        }
        return names;
    }

    // The guarded copy and paste of the main window, through the control's operations only.
    bool SaveBlock(const std::string& path)
    {
        CHwpActionPtr action = m_control.NewAction("SaveBlockAction");
        CHwpSetPtr set = m_control.NewParameterSet("FileSaveBlock");
        action->FillDefaults(set);
        set->PutItemValue("FileName", path);
        set->PutItemValue("Format", "HWP");
        return action->ApplyParameters(set) == 1;
    }

    // The paste point is marked by adding a space and a "__GOTO__" bookmark at the caret, and the
    // file is inserted back at the remembered position, in front of them. The walk then finds the
    // bookmark, steps back over the space from its anchor and removes the bookmark. The block
    // stays where the caret was, with the caret right after it.
    void PasteBlock(const std::string& path)
    {
        CHwpPosition position = m_control.ReadCaretPosition();
        m_control.RunAction("InsertSpace");
        AddBookmark("__GOTO__");
        m_control.MoveCaretToPosition(position);
        CHwpActionPtr insert = m_control.NewAction("InsertFile");
        CHwpSetPtr set = m_control.NewParameterSet("InsertFile");
        set->PutItemValue("FileName", path);
        set->PutItemValue("FileFormat", "HWP");
        // Keep flags of 0 insert no new section and let the inserted text take the surrounding
        // shapes, as the keep-flag test checks.
        set->PutItemValue("KeepSection", 0);
        set->PutItemValue("KeepCharshape", 0);
        set->PutItemValue("KeepParashape", 0);
        insert->ApplyParameters(set);
        CHwpControlPtr last = m_control.LastControl();
        for (CHwpControlPtr control = m_control.FirstControl(); control; control = control->NextControl()) {
            if (control->ControlKind() == "bokm" &&
                control->ControlProperties()->GetItemValue("CtrlData").GetSet()->GetItemValue("Name").GetText() ==
                    "__GOTO__") {
                m_control.MoveCaretToPosition(control->AnchorPosition(0));
                m_control.RunAction("DeleteBack");
                // The walk stops at the first match. A new bookmark takes over an existing name,
                // so only one can carry it.
                m_control.RemoveControl(control);
                break;
            }
            if (control->GetObjectId() == last->GetObjectId())
                break;
        }
    }
};

} // namespace

// Two bookmarks sit on either side of a frame document whose field becomes the second control. The
// walk reports only the bookmarks.
TEST_F(HwpctrlControlsTest, BookmarksAreFoundByTheWalkAndRemoved)
{
    m_control.RunAction("MoveDocBegin");
    AddBookmark("chapter1");
    InsertText("첫 장 ");
    CDocument frame = MakeItemFrame();
    SaveFixture(frame, Path("frame.hwp"));
    EXPECT_TRUE(m_control.InsertDocument(Path("frame.hwp"), "", ""));
    m_control.RunAction("MoveDocEnd");
    AddBookmark("chapter2");
    EXPECT_EQ(WalkBookmarks(), (std::vector<std::string>{"chapter1", "chapter2"}));
    EXPECT_EQ(m_control.LastControl()->ControlKind(), "bokm");
    EXPECT_EQ(m_control.FirstControl()->NextControl()->ControlKind(), "%fld");

    CHwpControlPtr first = m_control.FirstControl();
    // The first bookmark was added at the document begin, so its anchor is {0,0,0}.
    EXPECT_EQ(first->AnchorPosition(0), (CHwpPosition{0, 0, 0}));
    ASSERT_TRUE(m_control.RemoveControl(first));
    // A second removal of the same control fails. The removed handle then reports paragraph -1 and
    // no properties.
    EXPECT_FALSE(m_control.RemoveControl(first));
    EXPECT_EQ(first->AnchorPosition(0).paragraph, -1);
    EXPECT_FALSE(first->ControlProperties());
    EXPECT_EQ(WalkBookmarks(), (std::vector<std::string>{"chapter2"}));
    // rfind with position 0 matches only at the start, so this checks that the text still begins
    // with "첫 장 ".
    EXPECT_EQ(m_control.GetDocument().GetPlainText().rfind("첫 장 ", 0), 0u);
}

// Command 1 jumps to the named bookmark. The later "here" was added after "뒤" in paragraph 1, so
// the caret lands at offset 1 there.
TEST_F(HwpctrlControlsTest, BookmarkCommandOneJumpsAndANameIsTakenOverByANewBookmark)
{
    InsertText("앞\r\n");
    AddBookmark("here");
    InsertText("뒤");
    AddBookmark("here"); // the later one wins; only one bookmark keeps the name
    EXPECT_EQ(WalkBookmarks(), (std::vector<std::string>{"here"}));

    CHwpActionPtr action = m_control.NewAction("Bookmark");
    CHwpSetPtr set = action->MakeParameterSet();
    ASSERT_EQ(action->FillDefaults(set), 1);
    set->PutItemValue("Name", "here");
    set->PutItemValue("Command", 1);
    m_control.RunAction("MoveDocBegin");
    ASSERT_EQ(action->ApplyParameters(set), 1);
    EXPECT_EQ(m_control.ReadCaretPosition(), (CHwpPosition{0, 1, 1}));
    set->PutItemValue("Name", "nowhere");
    // An unknown name makes the jump report 0 and leaves the caret where it was.
    EXPECT_EQ(action->ApplyParameters(set), 0);
    EXPECT_EQ(m_control.ReadCaretPosition(), (CHwpPosition{0, 1, 1}));
}

TEST_F(HwpctrlControlsTest, SaveBlockWritesTheSelectionToAFileThatLoadsBack)
{
    InsertText("머리 복사할 부분\r\n둘째 줄 꼬리");
    // With no selection nothing is written.
    EXPECT_FALSE(SaveBlock(Path("nothing.hwp")));
    EXPECT_FALSE(PathExists(Path("nothing.hwp")));

    // The range skips "머리 " (three characters) in paragraph 0 and ends after "둘째 줄" (four
    // characters) in paragraph 1.
    ASSERT_TRUE(m_control.SelectRange({0, 0, 3}, {0, 1, 4}));
    ASSERT_TRUE(SaveBlock(Path("block.hwp")));
    auto block = LoadDocumentFile(Path("block.hwp"));
    ASSERT_TRUE(block) << block.GetError().message;
    EXPECT_EQ(block->GetPlainText(), "복사할 부분\n둘째 줄");
    // The two-paragraph text has no paragraph 5, so this range is refused.
    EXPECT_FALSE(m_control.SelectRange({0, 5, 0}, {0, 0, 0}));
}

TEST_F(HwpctrlControlsTest, GuardedPasteLeavesTheBlockAtTheCaretWithoutSpaceOrBookmark)
{
    struct Case {
        const char* name;
        CHwpPosition caret;
        const char* expected;
    } cases[] = {
        {"middle", {0, 0, 2}, "가나[블록\n둘째]다라"},
        {"document end", {0, 0, 4}, "가나다라[블록\n둘째]"},
        {"document start", {0, 0, 0}, "[블록\n둘째]가나다라"},
    };
    // The block file is written once and loaded as HWP for each case. The brackets make its edges
    // visible in the expected text.
    SaveFixture(MakeTextDocument("[블록\r\n둘째]"), Path("dump.dat"));
    for (const Case& c : cases) {
        // Each case starts from an empty document.
        m_control.ResetDocument(1);
        InsertText("가나다라");
        ASSERT_TRUE(m_control.MoveCaretToPosition(c.caret));
        PasteBlock(Path("dump.dat"));
        EXPECT_EQ(m_control.GetDocument().GetPlainText(), c.expected) << c.name;
        // No object remains, so the guard bookmark was removed in every case.
        EXPECT_TRUE(m_control.GetDocument().GetObjects().empty()) << c.name;
        // The caret stands right after the block.
        InsertText("|");
        EXPECT_NE(m_control.GetDocument().GetPlainText().find("둘째]|"), std::string::npos) << c.name;
    }
}

// A lock refuses both RunAction and RunUserCommand for that command. After unlocking, Paste reads
// the clipboard reader at each call, so an empty clipboard makes it report false.
TEST_F(HwpctrlControlsTest, LockedCommandsAreRefusedUntilUnlocked)
{
    std::string clipboard = "붙여 넣을 글";
    m_control.SetClipboardReader([&] { return clipboard; });
    m_control.SetCommandLock("Paste", 1);
    EXPECT_TRUE(m_control.IsCommandLocked("Paste"));
    EXPECT_FALSE(m_control.RunAction("Paste"));
    EXPECT_FALSE(m_control.RunUserCommand("Paste"));
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), "");
    m_control.SetCommandLock("Paste", 0);
    EXPECT_TRUE(m_control.RunAction("Paste"));
    EXPECT_EQ(m_control.GetDocument().GetPlainText(), clipboard);
    clipboard.clear();
    EXPECT_FALSE(m_control.RunAction("Paste"));
}

// Handles taken from a control that has since been destroyed still answer. Their actions report 0,
// and their controls report no next control, no properties and paragraph -1. MakeParameterSet
// still yields a usable set.
TEST_F(HwpctrlControlsTest, ObjectsHandedOutFailCleanlyOnceTheControlIsGone)
{
    CHwpActionPtr action;
    CHwpControlPtr control;
    {
        CHwpctrl temporary;
        temporary.GetDocument().InsertBookmark("b");
        action = temporary.NewAction("InsertText");
        control = temporary.FirstControl();
        ASSERT_TRUE(control);
    }
    CHwpSetPtr set = action->MakeParameterSet();
    set->PutItemValue("Text", "x");
    EXPECT_EQ(action->ApplyParameters(set), 0);
    EXPECT_EQ(action->FillDefaults(set), 0);
    EXPECT_FALSE(control->NextControl());
    EXPECT_FALSE(control->ControlProperties());
    EXPECT_EQ(control->AnchorPosition(0).paragraph, -1);
    EXPECT_EQ(action->ApplyParameters(nullptr), 0);
}

// Text edits, a line break and a caret move each notify the callback once, giving three.
TEST_F(HwpctrlControlsTest, TheViewIsToldOfChanges)
{
    int changes = 0;
    m_control.SetDocumentChangedCallback([&] { ++changes; });
    InsertText("x");
    m_control.RunAction("BreakLine");
    m_control.MoveCaret(27, 0, 0);
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(m_control.MoveCaret(99, 0, 0));
    // A refused move reports false, and this accepted move puts the caret at {0,0,0}.
    EXPECT_TRUE(m_control.MoveCaret(2, 0, 0));
    EXPECT_EQ(m_control.ReadCaretPosition(), (CHwpPosition{0, 0, 0}));
}

// Integer and text convert both ways, and text that is not a number reads as 0. An empty variant
// reads as "". GetSet is null for a non-set value. PutItemValue replaces an item's value together
// with its type.
TEST(HwpVariant, ConvertsBetweenIntegersAndTexts)
{
    EXPECT_EQ(CHwpVariant(12).GetText(), "12");
    EXPECT_EQ(CHwpVariant("34").GetInteger(), 34);
    EXPECT_EQ(CHwpVariant("abc").GetInteger(), 0);
    EXPECT_TRUE(CHwpVariant().IsEmpty());
    EXPECT_EQ(CHwpVariant().GetText(), "");
    auto set = std::make_shared<CHwpParameterSet>("BookMark");
    EXPECT_EQ(CHwpVariant(set).GetSet(), set);
    EXPECT_FALSE(CHwpVariant(1).GetSet());
    set->PutItemValue("Name", "a");
    set->PutItemValue("Name", 5);
    EXPECT_EQ(set->GetItemValue("Name").GetInteger(), 5);
    set->RemoveItem("Name");
    EXPECT_FALSE(set->HasItem("Name"));
}
