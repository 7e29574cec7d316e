// The author's editing in the control's view: keys, typing, the pointer, undo, the tool
// bars and zoom, over a real control and its document.

#include "docengine/Document.h"
#include "platform/hwpctrl/HwpView.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <gtest/gtest.h>

namespace {

class HwpViewTest : public ::testing::Test {
protected:
    HwpViewTest()
    {
        m_control.SetDocumentChangedCallback([this] { ++m_changes; });
    }

    std::string Text() { return m_control.GetDocument().GetPlainText(); }
    CPosition Caret() { return m_control.GetDocument().GetCaret(); }
    void Press(ViewKey key, CKeyModifiers modifiers = {}) { m_view.PressKey(key, modifiers); }

    CHwpctrl m_control;
    CHwpView m_view{m_control};
    int m_changes = 0;
};

constexpr CKeyModifiers kShift{true, false};
constexpr CKeyModifiers kControl{false, true};

} // namespace

// The control starts unmodified. Typing, Enter and the keys below then edit at the caret and raise
// the modified flag to 1.
TEST_F(HwpViewTest, TypingEnterBackspaceAndDeleteEditAtTheCaretAndSetTheModifiedFlag)
{
    EXPECT_EQ(m_control.ModifiedFlag(), 0);
    m_view.TypeText("국어");
    m_view.TypeText(" abc");
    Press(ViewKey::Enter);
    m_view.TypeText("둘째");
    // Enter between the two typed runs starts a second paragraph, and the plain text joins
    // paragraphs with "\n".
    EXPECT_EQ(Text(), "국어 abc\n둘째");
    EXPECT_EQ(m_control.ModifiedFlag(), 1);
    EXPECT_GT(m_changes, 0);

    // Backspace at the end removes "째". Home then puts the caret at the start of the second
    // paragraph, so the next Backspace has no character before it in that paragraph and merges the
    // two paragraphs.
    Press(ViewKey::Backspace);
    Press(ViewKey::Home);
    Press(ViewKey::Backspace); // joins the paragraphs
    EXPECT_EQ(Text(), "국어 abc둘");
    Press(ViewKey::Home);
    Press(ViewKey::Delete);
    // Home then Delete removes the first character "국" of the joined paragraph.
    EXPECT_EQ(Text(), "어 abc둘");
    Press(ViewKey::Enter, kShift); // a line break, not a new paragraph
    // The plain text shows a line break as "\n" just like a paragraph break, so the paragraph
    // count is what proves Shift+Enter stayed inside the one paragraph.
    EXPECT_EQ(m_control.GetDocument().GetParagraphCount(), 1u);
    Press(ViewKey::Tab);
    // The caret sits after the line break when Tab is pressed, so the tab lands between the break
    // and "어".
    EXPECT_EQ(Text(), "\n\t어 abc둘");
}

// Positions here are {paragraph, character offset}. Traced from the end of "def": Left from {1,0}
// goes to the end of the first paragraph, and Right from there wraps back. Up at the top row and
// Down at the last row stay put. Right at the document end does not move.
TEST_F(HwpViewTest, ArrowsHomeEndAndControlHomeEndMoveTheCaret)
{
    m_view.TypeText("abc\ndef");
    struct Step {
        ViewKey key;
        CKeyModifiers modifiers;
        CPosition caret;
    } steps[] = {
        {ViewKey::Home, {}, {1, 0}},        {ViewKey::Left, {}, {0, 3}},   {ViewKey::Right, {}, {1, 0}},
        {ViewKey::Up, {}, {0, 0}},          {ViewKey::Up, {}, {0, 0}},     {ViewKey::End, {}, {0, 3}},
        {ViewKey::Down, {}, {1, 3}},        {ViewKey::Down, {}, {1, 3}},   {ViewKey::Home, kControl, {0, 0}},
        {ViewKey::End, kControl, {1, 3}},   {ViewKey::Right, {}, {1, 3}},  {ViewKey::PageUp, {}, {0, 3}},
    };
    // Each step checks the caret after its key, so a wrong caret carries forward into later steps
    // and their failures.
    for (const Step& step : steps) {
        Press(step.key, step.modifiers);
        // The key's enum value is streamed so a failing step can be told apart from the others.
        EXPECT_EQ(Caret(), step.caret) << static_cast<int>(step.key);
    }
}

// Shift+Right twice from offset 1 selects {0,1} to {0,3}, which are "나다". The selection also shows
// as boxes on page 0.
TEST_F(HwpViewTest, ShiftAndThePointerSelectAndTypingReplacesTheSelection)
{
    m_view.TypeText("가나다라마");
    Press(ViewKey::Home);
    Press(ViewKey::Right);
    Press(ViewKey::Right, kShift);
    Press(ViewKey::Right, kShift);
    auto selection = m_control.GetDocument().GetSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->first, (CPosition{0, 1}));
    EXPECT_EQ(selection->second, (CPosition{0, 3}));
    EXPECT_FALSE(m_view.GetSelectionBoxes(0).empty());
    Press(ViewKey::Left); // collapses to the selection's start
    EXPECT_EQ(Caret(), (CPosition{0, 1}));
    EXPECT_FALSE(m_control.GetDocument().GetSelection());

    // Press at the caret box of "다", drag to the end of the line.
    auto from = m_control.GetDocument().GetCaretBox({0, 2});
    // Offset 5 is the end of the five-character paragraph, so this is the caret box at the line's
    // end.
    auto to = m_control.GetDocument().GetCaretBox({0, 5});
    ASSERT_TRUE(from && to);
    // Pressing a fraction right of the box's x resolves to offset 2, just before "다". The small
    // vertical offset keeps the point on the line.
    m_view.PressPointer(from->page, from->x + 0.3, from->top + 2, PointerSelect::Place);
    // Dragging 40 units past the last caret box still clamps the selection end to offset 5.
    m_view.DragPointer(to->page, to->x + 40, to->top + 2);
    selection = m_control.GetDocument().GetSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->first, (CPosition{0, 2}));
    EXPECT_EQ(selection->second, (CPosition{0, 5}));
    // Typing over the selection replaces "다라마" with "X".
    m_view.TypeText("X");
    EXPECT_EQ(Text(), "가나X");
    // A single Undo restores the whole replacement, so deleting the selection and typing form one
    // undo step.
    EXPECT_TRUE(m_view.Undo());
    EXPECT_EQ(Text(), "가나다라마");
}

// The typed "한" and "글" are undone together. Traced: the first Ctrl+Z undoes the Backspace, the
// second undoes "abc" whole, and the third undoes Enter. Ctrl+Y and Ctrl+Shift+Z then redo those
// two in order. Three more undos reach the empty document.
TEST_F(HwpViewTest, UndoAndRedoKeysRestoreTheText)
{
    m_view.TypeText("한");
    m_view.TypeText("글");
    Press(ViewKey::Enter);
    m_view.TypeText("abc");
    Press(ViewKey::Backspace);
    struct Step {
        char key;
        CKeyModifiers modifiers;
        const char* text;
    } steps[] = {
        {'Z', kControl, "한글\nabc"},
        {'z', kControl, "한글\n"},
        {'Z', kControl, "한글"},
        {'Y', kControl, "한글\n"},
        {'Z', {true, true}, "한글\nabc"}, // Ctrl+Shift+Z redoes as well
        {'Z', kControl, "한글\n"},
        {'Z', kControl, "한글"},
        {'Z', kControl, ""},
    };
    for (const Step& step : steps) {
        // PressShortcut returns true only when the shortcut changed something.
        EXPECT_TRUE(m_view.PressShortcut(step.key, step.modifiers));
        EXPECT_EQ(Text(), step.text);
    }
    // With nothing left to undo, the shortcut reports false.
    EXPECT_FALSE(m_view.PressShortcut('Z', kControl));
}

TEST_F(HwpViewTest, CutThroughTheDeleteActionIsOneUndoStep)
{
    // The main window's guard cuts with the control's "Delete" action on the selection.
    m_view.TypeText("첫째\n둘째\n셋째");
    // The last two values are paragraph and character offset. The range runs from just after "첫"
    // to just after "셋", so deleting it leaves "첫" followed by "째" from the third paragraph, which
    // reads "첫째".
    ASSERT_TRUE(m_control.SelectRange({0, 0, 1}, {0, 2, 1}));
    ASSERT_TRUE(m_control.RunAction("Delete"));
    EXPECT_EQ(Text(), "첫째");
    // The whole multi-paragraph deletion comes back with one undo.
    EXPECT_TRUE(m_view.Undo());
    EXPECT_EQ(Text(), "첫째\n둘째\n셋째");
}

// While "Paste" is locked, the shortcut reports false and leaves the text as it was. After
// unlocking, it inserts what the clipboard reader returns, as one undoable step.
TEST_F(HwpViewTest, ThePasteKeyRunsTheControlsPasteOnlyWhileUnlocked)
{
    // The pasted text comes from this reader.
    m_control.SetClipboardReader([] { return std::string("붙임"); });
    m_control.SetCommandLock("Paste", 1);
    EXPECT_FALSE(m_view.PressShortcut('V', kControl));
    EXPECT_EQ(Text(), "");
    m_control.SetCommandLock("Paste", 0);
    EXPECT_TRUE(m_view.PressShortcut('V', kControl));
    EXPECT_EQ(Text(), "붙임");
    EXPECT_TRUE(m_view.Undo());
    EXPECT_EQ(Text(), "");
}

TEST_F(HwpViewTest, ToolBarsOfferTheirCommandsAndTheCommandsShapeTheText)
{
    // The view offers commands only from tool bars that were added and made visible.
    EXPECT_TRUE(m_view.GetToolCommands().empty()); // nothing added, nothing shown
    ASSERT_TRUE(m_control.AddToolBar(-1, "TOOLBAR_MENU"));
    ASSERT_TRUE(m_control.AddToolBar(-1, "TOOLBAR_STANDARD"));
    EXPECT_TRUE(m_view.GetToolCommands().empty()); // still hidden
    ASSERT_TRUE(m_control.SetToolBarVisible(1));
    auto commands = m_view.GetToolCommands();
    ASSERT_FALSE(commands.empty());
    // The first command offered by the shown bars is "Undo".
    EXPECT_EQ(commands.front().command, "Undo");

    m_view.TypeText("굵은 글");
    // Each tool command returns true when it ran, and acts on the current selection.
    ASSERT_TRUE(m_view.RunToolCommand("SelectAll"));
    ASSERT_TRUE(m_view.RunToolCommand("Bold"));
    ASSERT_TRUE(m_view.RunToolCommand("FontLarger"));
    ASSERT_TRUE(m_view.RunToolCommand("AlignCenter"));
    const CDocument& document = m_control.GetDocument();
    // A cell stores an index into the document's character shapes, and GetCharShape resolves it.
    const CCharShape& shape = document.GetCharShape(document.GetParagraph(0).cells[0].charShape);
    EXPECT_TRUE(shape.bold);
    // One FontLarger leaves the size at 11.
    EXPECT_EQ(shape.size, 11);
    EXPECT_EQ(document.GetParagraph(0).shape.alignment, Alignment::Center);
    // Bold again turns it off; each command is one undo step.
    ASSERT_TRUE(m_view.RunToolCommand("Bold"));
    // The cell is looked up again rather than reusing `shape`, because a style change gives the
    // cell a different shape index.
    EXPECT_FALSE(document.GetCharShape(document.GetParagraph(0).cells[0].charShape).bold);
    ASSERT_TRUE(m_view.RunToolCommand("Undo"));
    EXPECT_TRUE(document.GetCharShape(document.GetParagraph(0).cells[0].charShape).bold);
    // "Print" is not among the commands the view runs, so it reports false.
    EXPECT_FALSE(m_view.RunToolCommand("Print"));
}

// Zoom type 2 shows as kZoomFitWidth. From the shown 1.6, one step in gives 2.0, which is also
// written back as ZoomRatio 200, and one step out gives 1.28. Ctrl+0 returns to fit-width, and the
// shown scale stays 1.6.
TEST_F(HwpViewTest, ZoomFollowsTheViewSettings)
{
    CHwpSetPtr settings = m_control.NewParameterSet("ViewProperties");
    settings->PutItemValue("ZoomType", CHwpVariant(int32_t{2}));
    m_control.SetViewSettings(settings);
    EXPECT_EQ(m_view.GetZoom(), kZoomFitWidth);
    // A page fitted to a wide view shows at 160%: zooming steps from there, in or out.
    m_view.SetShownZoom(1.6);
    ASSERT_TRUE(m_view.PressShortcut('+', kControl));
    EXPECT_DOUBLE_EQ(m_view.GetZoom(), 2.0);
    EXPECT_EQ(m_control.ViewSettings()->GetItemValue("ZoomRatio").GetInteger(), 200);
    ASSERT_TRUE(m_view.PressShortcut('0', kControl));
    ASSERT_TRUE(m_view.PressShortcut('-', kControl));
    EXPECT_DOUBLE_EQ(m_view.GetZoom(), 1.28);
    for (int i = 0; i < 20; ++i)
        m_view.RunToolCommand("ZoomOut");
    // Twenty steps out stop at 0.25 instead of going lower.
    EXPECT_DOUBLE_EQ(m_view.GetZoom(), 0.25);
    ASSERT_TRUE(m_view.PressShortcut('0', kControl));
    EXPECT_EQ(m_view.GetZoom(), kZoomFitWidth);
}

// Eighty paragraphs fill more than one page. The caret box's page index is zero-based, so at the
// document end it is one less than the page count.
TEST_F(HwpViewTest, TheCaretBoxFollowsTheCaretOntoLaterPages)
{
    for (int i = 0; i < 80; ++i) {
        m_view.TypeText("한 줄의 글입니다.");
        Press(ViewKey::Enter);
    }
    auto box = m_view.GetCaretBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->page + 1, m_control.DocumentPageCount());
    EXPECT_GT(m_control.DocumentPageCount(), 1);
    Press(ViewKey::PageUp);
    // PageUp moves the caret box back exactly one page.
    EXPECT_EQ(m_view.GetCaretBox()->page, box->page - 1);
}

TEST_F(HwpViewTest, ABookmarkedSpaceAtTheEndIsDeletedBackwardsThroughTheActions)
{
    // The main window's guarded paste: a space and a bookmark at the caret, a block inserted
    // before them, then the space deleted from the bookmark's place and the bookmark removed.
    m_view.TypeText("글");
    // InsertSpace leaves "글 " with the caret after the space, and the bookmark is then added at
    // that caret.
    ASSERT_TRUE(m_control.RunAction("InsertSpace"));
    CHwpActionPtr action = m_control.NewAction("Bookmark");
    CHwpSetPtr set = m_control.NewParameterSet("BookMark");
    set->PutItemValue("Name", CHwpVariant("__GOTO__"));
    ASSERT_EQ(action->ApplyParameters(set), 1);
    // The bookmark was just added at the document end, so it is the last control.
    CHwpControlPtr mark = m_control.LastControl();
    ASSERT_TRUE(mark);
    ASSERT_TRUE(m_control.MoveCaretToPosition(mark->AnchorPosition(0)));
    // From the bookmark's anchor, DeleteBack removes the space before it. Removing the control
    // then leaves only "글".
    EXPECT_TRUE(m_control.RunAction("DeleteBack"));
    EXPECT_TRUE(m_control.RemoveControl(mark));
    EXPECT_EQ(Text(), "글");
}
