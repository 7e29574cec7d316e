/*
 * Exercises editing through CDocument's public calls: InsertText splitting paragraphs, caret
 * movement, deletion, page breaks, selections, fields addressed by name or by an instance suffix,
 * and bookmarks listed as controls. Each test drives one document whose caret and selection carry
 * over from call to call, so the order of MoveDocEnd, MoveCaretTo and Select before an insert or
 * delete decides where it acts. Fields and bookmarks occupy caret offsets of their own, which the
 * offsets used below count.
 */
#include "docengine/Document.h"

#include <gtest/gtest.h>

namespace {

// GetPlainText joins paragraphs with a bare "\n", whatever break the text was typed with.
std::string TextOf(const CDocument& document)
{
    return document.GetPlainText();
}

// The caret ends after the inserted text, so later calls act from there.
CDocument MakeDocument(std::string_view text)
{
    CDocument document;
    document.InsertText(text);
    return document;
}

} // namespace

TEST(Editing, InsertTextSplitsParagraphsAndKeepsTabs)
{
    struct Case {
        const char* input;
        size_t paragraphs;
        const char* plain;
    } cases[] = {
        {"가나다", 1, "가나다"},
        {"첫째\r\n둘째", 2, "첫째\n둘째"},
        {"a\rb\nc", 3, "a\nb\nc"},
        {"\r\n", 2, "\n"},
        {"번호\t100p", 1, "번호\t100p"},
        {"bad \xff byte", 1, "bad \xEF\xBF\xBD byte"},
    };
    for (const Case& test : cases) {
        CDocument document = MakeDocument(test.input);
        EXPECT_EQ(document.GetParagraphCount(), test.paragraphs) << test.input;
        EXPECT_EQ(TextOf(document), test.plain) << test.input;
    }
    CDocument tabbed = MakeDocument("a\tb");
    // A tab is stored as a Tab cell, at index 1 right after 'a', not as a text cell.
    EXPECT_EQ(tabbed.GetParagraph(0).cells[1].kind, InlineKind::Tab);
}

TEST(Editing, CaretFollowsInsertionAndDeletion)
{
    CDocument document = MakeDocument("abc\r\ndef");
    // After "abc\r\ndef" the caret stands at the end of paragraph 1, offset 3.
    EXPECT_EQ(document.GetCaret(), (CPosition{1, 3}));
    EXPECT_TRUE(document.DeleteBackward());
    EXPECT_EQ(TextOf(document), "abc\nde");
    document.MoveCaretTo({1, 0});
    // At offset 0 a backward delete removes the paragraph break, and the caret lands at the old
    // end of paragraph 0, offset 3.
    EXPECT_TRUE(document.DeleteBackward()); // joins the paragraphs
    EXPECT_EQ(TextOf(document), "abcde");
    EXPECT_EQ(document.GetCaret(), (CPosition{0, 3}));
    EXPECT_TRUE(document.DeleteForward());
    EXPECT_EQ(TextOf(document), "abce");
    document.MoveDocEnd();
    // Deleting past either end of the document does nothing and returns false.
    EXPECT_FALSE(document.DeleteForward());
    document.MoveDocBegin();
    EXPECT_FALSE(document.DeleteBackward());
    // Failed deletes leave the modified flag as the earlier edits set it.
    EXPECT_TRUE(document.IsModified());
}

TEST(Editing, PageBreakIsAParagraphThatDeleteBackRemoves)
{
    CDocument document = MakeDocument("one");
    document.MoveDocEnd();
    // BreakPage starts a new paragraph flagged pageBreakBefore rather than inserting a cell.
    document.BreakPage();
    EXPECT_EQ(document.GetParagraphCount(), 2u);
    EXPECT_TRUE(document.GetParagraph(1).shape.pageBreakBefore);
    document.MoveDocEnd();
    // The caret is at the start of the empty break paragraph, so the backward delete removes it,
    // and its flag does not pass to paragraph 0.
    EXPECT_TRUE(document.DeleteBackward());
    EXPECT_EQ(document.GetParagraphCount(), 1u);
    EXPECT_FALSE(document.GetParagraph(0).shape.pageBreakBefore);
}

TEST(Editing, SelectionIsReplacedByTheNextInsert)
{
    CDocument document = MakeDocument("hello world");
    document.Select({0, 0}, {0, 5});
    document.InsertText("goodbye");
    EXPECT_EQ(TextOf(document), "goodbye world");
    // Reversed ends still select "goodbye", offsets 0 to 7, and a delete removes the selection
    // whole.
    document.Select({0, 7}, {0, 0}); // the anchor may stand after the caret
    EXPECT_TRUE(document.DeleteForward());
    EXPECT_EQ(TextOf(document), " world");
}

TEST(Fields, AddressedByInstanceNumber)
{
    CDocument document;
    // InsertField leaves the caret inside the new field, so MoveDocEnd is needed to step past its
    // end before breaking the paragraph.
    for (int i = 0; i < 3; ++i) {
        document.MoveDocEnd();
        document.InsertText("item ");
        document.InsertField("AREA");
        document.MoveDocEnd();
        document.BreakParagraph();
    }
    for (int i = 0; i < 3; ++i) {
        std::string name = "AREA{{" + std::to_string(i) + "}}";
        // "{{i}}" picks the i-th field named AREA in document order, counting from 0.
        ASSERT_TRUE(document.GoToField(name, FieldCaret::Start, FieldSelect::None)) << name;
        document.InsertText(std::to_string(i * 10));
    }
    // Only instances 0 to 2 exist.
    EXPECT_FALSE(document.GoToField("AREA{{3}}", FieldCaret::Start, FieldSelect::None));
    EXPECT_FALSE(document.GoToField("MISSING", FieldCaret::Start, FieldSelect::None));
    // A bare name reads instance 0.
    EXPECT_EQ(document.ReadFieldText("AREA"), "0");
    EXPECT_EQ(document.ReadFieldText("AREA{{1}}"), "10");
    EXPECT_EQ(document.ReadFieldText("AREA{{2}}"), "20");
    EXPECT_EQ(document.ReadFieldText("AREA{{9}}"), std::nullopt);
}

TEST(Fields, StartEndAndSelectFlags)
{
    CDocument document;
    document.InsertField("F");
    document.InsertText("middle");
    ASSERT_TRUE(document.GoToField("F", FieldCaret::Start, FieldSelect::None));
    document.InsertText("<");
    ASSERT_TRUE(document.GoToField("F", FieldCaret::End, FieldSelect::None));
    document.InsertText(">");
    EXPECT_EQ(document.ReadFieldText("F"), "<middle>");
    // FieldSelect::Content selects the field's text, so the insert replaces "<middle>".
    ASSERT_TRUE(document.GoToField("F", FieldCaret::Start, FieldSelect::Content));
    document.InsertText("new");
    EXPECT_EQ(document.ReadFieldText("F"), "new");
    // Typing again goes on after the replacement instead of replacing once more.
    document.InsertText("er");
    EXPECT_EQ(document.ReadFieldText("F"), "newer");
}

TEST(Fields, HoldSeveralParagraphsAndSurviveDeletes)
{
    CDocument document = MakeDocument("before ");
    document.InsertField("AREA");
    document.InsertText("one\r\ntwo\r\nthree");
    document.MoveDocEnd();
    document.InsertText(" after");
    // Breaks typed inside the field stay inside it, and ReadFieldText joins its paragraphs with
    // "\r\n", unlike GetPlainText.
    EXPECT_EQ(document.ReadFieldText("AREA"), "one\r\ntwo\r\nthree");
    // Deleting across a boundary keeps the field whole.
    document.Select({0, 2}, {1, 1});
    // The field's begin mark lies inside the range but is kept, so the field now starts at "wo".
    EXPECT_TRUE(document.DeleteForward());
    EXPECT_EQ(document.ReadFieldText("AREA"), "wo\r\nthree");
    // Deleting backwards right after a field's end steps into it, never over its end.
    ASSERT_TRUE(document.GoToField("AREA", FieldCaret::End, FieldSelect::None));
    // One step past the caret at the field's end is the offset just after the end mark.
    document.MoveCaretTo({document.GetCaret().paragraph, document.GetCaret().offset + 1});
    // From there the backward delete removes the last 'e' inside the field, not the mark.
    EXPECT_TRUE(document.DeleteBackward());
    EXPECT_EQ(document.ReadFieldText("AREA"), "wo\r\nthre");
    // Inside a field, deleting never reaches out of it.
    ASSERT_TRUE(document.GoToField("AREA", FieldCaret::End, FieldSelect::None));
    // At the field's end, forward deletion stops at the mark and returns false; at its start,
    // backward deletion does the same.
    EXPECT_FALSE(document.DeleteForward());
    ASSERT_TRUE(document.GoToField("AREA", FieldCaret::Start, FieldSelect::None));
    EXPECT_FALSE(document.DeleteBackward());
    EXPECT_EQ(document.GetPlainText(), "bewo\nthre after");
    // A selection holding the whole field removes it with its content.
    document.Select({0, 0}, {1, 5});
    document.DeleteForward();
    EXPECT_EQ(TextOf(document), " after");
    EXPECT_FALSE(document.GoToField("AREA", FieldCaret::Start, FieldSelect::None));
}

TEST(Fields, NameSuffixParsing)
{
    struct Case {
        const char* name;
        const char* base;
        size_t instance;
    } cases[] = {
        {"EXAM_AREA{{12}}", "EXAM_AREA", 12}, {"chapter_list", "chapter_list", 0},
        {"X{{}}", "X{{}}", 0},                {"X{{1a}}", "X{{1a}}", 0},
        {"{{3}}", "", 3},
    };
    // A suffix counts only when digits fill the braces and end the name; otherwise the whole name
    // is the base with instance 0, and an empty base is allowed.
    for (const Case& test : cases) {
        auto [base, instance] = SplitFieldName(test.name);
        EXPECT_EQ(base, test.base) << test.name;
        EXPECT_EQ(instance, test.instance) << test.name;
    }
}

TEST(Controls, BookmarksAreWalkedJumpedToAndRemoved)
{
    CDocument document = MakeDocument("abc");
    document.MoveDocBegin();
    // InsertBookmark returns the new bookmark's id, which ListControls and RemoveControl use.
    uint32_t first = document.InsertBookmark("chapter1");
    document.MoveDocEnd();
    document.InsertText("\r\nxyz");
    uint32_t second = document.InsertBookmark("__GOTO__");
    auto controls = document.ListControls();
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].id, first);
    EXPECT_EQ(controls[0].kind, ControlKind::Bookmark);
    EXPECT_EQ(controls[0].name, "chapter1");
    // ListControls reports each bookmark at the caret offset where it was placed, here after
    // "xyz".
    EXPECT_EQ(controls[1].position, (CPosition{1, 3}));

    EXPECT_TRUE(document.JumpToBookmark("__GOTO__"));
    EXPECT_EQ(document.GetCaret(), (CPosition{1, 3}));
    EXPECT_FALSE(document.JumpToBookmark("nothing"));

    EXPECT_TRUE(document.RemoveControl(second));
    // A second removal of the same id finds nothing and returns false.
    EXPECT_FALSE(document.RemoveControl(second));
    EXPECT_EQ(document.ListControls().size(), 1u);
    // Bookmarks add no text.
    EXPECT_EQ(TextOf(document), "abc\nxyz");
}

TEST(Controls, PasteAtCaretWithATemporaryBookmark)
{
    // The guarded paste: a space and a bookmark after it mark where the author was, the
    // block goes in before the space, and the space is removed from the bookmark's place.
    CDocument document = MakeDocument("AB");
    document.MoveCaretTo({0, 1});
    // The caret before the space, where the block must go.
    CPosition caret = document.GetCaret();
    document.InsertSpace();
    document.InsertBookmark("__GOTO__");
    document.MoveCaretTo(caret);
    CDocument block = MakeDocument("xy");
    // The block goes in with default options, before the space, so the space and its bookmark move
    // right by the block's length.
    ASSERT_TRUE(document.InsertDocument(block, {}));
    for (const auto& control : document.ListControls()) {
        if (control.kind == ControlKind::Bookmark && control.name == "__GOTO__") {
            document.MoveCaretTo(control.position);
            // The bookmark stands right after the space, so a backward delete from there removes
            // the space.
            document.DeleteBackward();
            document.RemoveControl(control.id);
        }
    }
    EXPECT_EQ(TextOf(document), "AxyB");
    EXPECT_TRUE(document.ListControls().empty());
}

TEST(Fields, NumberedNamesAreFoundLiterallyFirst)
{
    // Hidden areas 0, 1 and 3 named with their numbers: 2 is missing, whatever 3 holds.
    CDocument document;
    for (int n : {0, 1, 3}) {
        document.MoveDocEnd();
        document.InsertField("HIDDEN_AREA{{" + std::to_string(n) + "}}");
        document.InsertText("s" + std::to_string(10 + n));
    }
    // A name that literally carries a suffix is found as written before being read as an instance
    // number.
    EXPECT_EQ(document.ReadFieldText("HIDDEN_AREA{{1}}"), "s11");
    EXPECT_EQ(document.ReadFieldText("HIDDEN_AREA{{3}}"), "s13");
    // No field is literally named with 2, and the base name has no instances, so both lookups
    // fail.
    EXPECT_FALSE(document.GoToField("HIDDEN_AREA{{2}}", FieldCaret::Start, FieldSelect::None));
    EXPECT_FALSE(document.GoToField("HIDDEN_AREA", FieldCaret::Start, FieldSelect::None));
}
