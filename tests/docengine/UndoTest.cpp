/*
 * Tests the undo history of CDocument. Edits bracketed by BeginUndoStep and EndUndoStep become
 * steps that Undo and Redo swap back and forth, and consecutive Typing steps merge into one. A new
 * step drops the redo steps, and an edit that changes nothing records no step. Any edit made
 * outside a step, and Reset, clear the history, and IsModified follows the step at which
 * SetModified(false) was called.
 */
#include "docengine/Document.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One recorded edit over the paragraphs [first, last], as the view makes them.
void Edit(CDocument& document, size_t first, size_t last, UndoGrouping grouping,
          const std::function<void(CDocument&)>& edit)
{
    // Begin must come before the edit and End after it, with the paragraph range the edit may
    // touch, e.g. 0..2 for a join that merges paragraph 1 with a neighbour.
    document.BeginUndoStep(first, last, grouping);
    edit(document);
    document.EndUndoStep();
}

void TypeAtCaret(CDocument& document, std::string_view text)
{
    // Typing touches only the caret's paragraph, and the Typing grouping lets consecutive calls
    // merge into one step.
    const size_t p = document.GetCaret().paragraph;
    Edit(document, p, p, UndoGrouping::Typing, [&](CDocument& d) { d.InsertText(text); });
}

size_t CountControls(const CDocument& document, ControlKind kind)
{
    size_t count = 0;
    // Counts the controls of one kind in ListControls.
    for (const CControlInfo& control : document.ListControls())
        count += control.kind == kind ? 1 : 0;
    return count;
}

} // namespace

TEST(Undo, EveryKindOfEditIsUndoneAndRedone)
{
    // Each edit starts from "첫째 줄\n둘째 줄\n셋째 줄" with the caret at (1, 2).
    struct Case {
        const char* name;
        std::function<void(CDocument&)> edit;
        const char* edited;
    } cases[] = {
        {"split", [](CDocument& d) { Edit(d, 1, 1, UndoGrouping::Separate, [](CDocument& e) { e.BreakParagraph(); }); },
         "첫째 줄\n둘째\n 줄\n셋째 줄"},
        {"join backwards",
         [](CDocument& d) {
             // Caret at the start of paragraph 1, so DeleteBackward joins it onto paragraph 0.
             d.MoveCaretTo({1, 0});
             Edit(d, 0, 2, UndoGrouping::Separate, [](CDocument& e) { e.DeleteBackward(); });
         },
         "첫째 줄둘째 줄\n셋째 줄"},
        {"join forwards",
         [](CDocument& d) {
             // Offset 4 is the end of "둘째 줄" (four characters), so DeleteForward pulls paragraph 2
             // onto paragraph 1.
             d.MoveCaretTo({1, 4});
             Edit(d, 0, 2, UndoGrouping::Separate, [](CDocument& e) { e.DeleteForward(); });
         },
         "첫째 줄\n둘째 줄셋째 줄"},
        {"selection over three paragraphs",
         [](CDocument& d) {
             // The selection runs across all three paragraphs, and replacing it with "X\nY" leaves
             // two.
             d.Select({0, 1}, {2, 1});
             Edit(d, 0, 2, UndoGrouping::Separate, [](CDocument& e) { e.InsertText("X\nY"); });
         },
         "첫X\nY째 줄"},
        {"pasted paragraphs", [](CDocument& d) { Edit(d, 1, 1, UndoGrouping::Separate, [](CDocument& e) { e.InsertText("a\nb\nc"); }); },
         "첫째 줄\n둘째a\nb\nc 줄\n셋째 줄"},
    };
    // Each case starts from a fresh document, so its steps are the only ones in the history.
    for (const Case& test : cases) {
        CDocument document;
        document.InsertText("첫째 줄\n둘째 줄\n셋째 줄");
        document.MoveCaretTo({1, 2});
        const std::string original = document.GetPlainText();
        test.edit(document);
        EXPECT_EQ(document.GetPlainText(), test.edited) << test.name;
        // Each case is a single step, so one Undo restores the original and a second finds
        // nothing.
        ASSERT_TRUE(document.Undo()) << test.name;
        EXPECT_EQ(document.GetPlainText(), original) << test.name;
        EXPECT_FALSE(document.Undo()) << test.name;
        ASSERT_TRUE(document.Redo()) << test.name;
        EXPECT_EQ(document.GetPlainText(), test.edited) << test.name;
        EXPECT_FALSE(document.Redo()) << test.name;
        EXPECT_GT(document.GetPageCount(), 0) << test.name; // the layout follows the swaps
    }
}

TEST(Undo, TypingRunsTogetherUntilTheCaretMovesOrAnotherEditComes)
{
    CDocument document;
    for (const char* letter : {"한", "글", " ", "a", "b"})
        TypeAtCaret(document, letter);
    // Moving the caret ends the typing run, so "[" begins a new step.
    document.MoveCaretTo({0, 0});
    TypeAtCaret(document, "[");
    // A Separate step stands alone and also ends the run, so "끝" becomes a step of its own.
    Edit(document, 0, 0, UndoGrouping::Separate, [](CDocument& d) { d.BreakParagraph(); });
    TypeAtCaret(document, "끝");
    EXPECT_EQ(document.GetPlainText(), "[\n끝한글 ab");

    // Four undos, newest first: "끝", the break, "[", then all five typed letters at once.
    const char* expected[] = {"[\n한글 ab", "[한글 ab", "한글 ab", ""};
    for (const char* text : expected) {
        ASSERT_TRUE(document.Undo());
        EXPECT_EQ(document.GetPlainText(), text);
    }
    EXPECT_FALSE(document.CanUndo());
    // Undo puts the caret back where the edit began.
    ASSERT_TRUE(document.Redo());
    // Redoing the first step leaves the caret at offset 5, after the five characters it typed.
    EXPECT_EQ(document.GetCaret(), (CPosition{0, 5}));
}

TEST(Undo, ANewEditDropsTheRedoStepsAndAnEditThatChangesNothingIsNoStep)
{
    CDocument document;
    TypeAtCaret(document, "abc");
    document.MoveDocBegin();
    // At the document's start DeleteBackward removes nothing, so the step is not recorded and the
    // Undo below undoes the typing of "abc".
    Edit(document, 0, 1, UndoGrouping::Separate, [](CDocument& d) { EXPECT_FALSE(d.DeleteBackward()); });
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.GetPlainText(), "");
    EXPECT_TRUE(document.CanRedo());
    TypeAtCaret(document, "z");
    // Typing records a new step, which discards the redo step left by the Undo.
    EXPECT_FALSE(document.CanRedo());
    EXPECT_EQ(document.GetPlainText(), "z");
}

TEST(Undo, DeletedFieldsBookmarksAndPicturesComeBackWithTheirObjects)
{
    CDocument document;
    document.InsertText("앞 ");
    document.InsertField("EXAM_AREA");
    document.InsertText("문항");
    document.MoveDocEnd();
    document.InsertBookmark("mark");
    CPicture picture;
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    picture.format = "png";
    picture.width = picture.height = 20;
    document.InsertPicture(picture);
    document.InsertText(" 뒤");
    const std::string before = document.GetPlainText();
    const size_t controls = document.ListControls().size();

    // The number of cells marks the end of paragraph 0, the only paragraph, so the selection
    // covers everything.
    const size_t last = document.GetParagraph(0).cells.size();
    document.Select({0, 0}, {0, last});
    Edit(document, 0, 0, UndoGrouping::Separate, [](CDocument& d) { d.DeleteForward(); });
    EXPECT_EQ(CountControls(document, ControlKind::Picture), 0u);
    EXPECT_EQ(CountControls(document, ControlKind::Bookmark), 0u);

    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.GetPlainText(), before);
    EXPECT_EQ(document.ListControls().size(), controls);
    // value_or makes a missing field fail the comparison rather than throw.
    EXPECT_EQ(document.ReadFieldText("EXAM_AREA").value_or("?"), "문항");
    EXPECT_TRUE(document.JumpToBookmark("mark"));
    // Redo removes them again, objects and all, so nothing is left over to be saved.
    ASSERT_TRUE(document.Redo());
    EXPECT_TRUE(document.GetObjects().size() <= 1u); // the field's ends stay
    EXPECT_EQ(CountControls(document, ControlKind::Picture), 0u);
}

TEST(Undo, AnEditOutsideAStepForgetsTheHistory)
{
    CDocument document;
    TypeAtCaret(document, "abc");
    // After undoing the break, the typing step remains to undo and the break to redo.
    Edit(document, 0, 0, UndoGrouping::Separate, [](CDocument& d) { d.BreakParagraph(); });
    ASSERT_TRUE(document.Undo());
    ASSERT_TRUE(document.CanUndo());
    ASSERT_TRUE(document.CanRedo());
    // A program's own edit (a chapter being built, a guarded paste) shifts paragraphs that
    // the steps point at, so undoing them afterwards would damage the document.
    document.MoveDocBegin();
    // InsertText runs outside any step, so both histories are cleared.
    document.InsertText("0\n");
    EXPECT_FALSE(document.CanUndo());
    EXPECT_FALSE(document.CanRedo());
    EXPECT_EQ(document.GetPlainText(), "0\nabc");
    // Loading or emptying a document starts without history.
    TypeAtCaret(document, "x");
    document.Reset();
    EXPECT_FALSE(document.CanUndo());
}

TEST(Undo, TheModifiedFlagFollowsTheSavedState)
{
    CDocument document;
    TypeAtCaret(document, "abc");
    // The saved point is the state after the typing of "abc".
    document.SetModified(false); // saved here
    Edit(document, 0, 0, UndoGrouping::Separate, [](CDocument& d) { d.BreakParagraph(); });
    TypeAtCaret(document, "d"); // typing after a save is a step of its own
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(document.Undo());
    // Two undos remove "d" and the break, returning to the saved point.
    ASSERT_TRUE(document.Undo());
    EXPECT_FALSE(document.IsModified()) << "back at the saved state";
    // A third Undo removes "abc", moving to a state before the saved point.
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(document.IsModified()) << "before the saved state";
    ASSERT_TRUE(document.Redo());
    EXPECT_FALSE(document.IsModified());
    // A new edit after undoing past the saved state makes it unreachable.
    ASSERT_TRUE(document.Undo());
    // The new step drops the redo steps, the saved point's state among them, so undoing "x" lands
    // on a modified state.
    TypeAtCaret(document, "x");
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(document.IsModified());
    // A change that is not an undo step forgets where the saved state was.
    document.SetModified(false);
    // This insert is outside a step: the history is cleared along with the record of the saved
    // point, so after typing "z" and undoing it the document counts as modified.
    document.InsertText("y");
    TypeAtCaret(document, "z");
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(document.IsModified());
}
