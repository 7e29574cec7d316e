/*
 * Unit tests that drive the chapter commands directly on the fixture's run state, view, status
 * control and packed book folder. They check the status text for each kind and launch mode,
 * opening a packed chapter alone, the save prompt and its answers, the cases where saving does
 * nothing, and the item-order check on test sections. Message boxes are answered from m_answers,
 * and the texts shown are gathered in m_messages. Select must come before any edit or save
 * command, because the commands act on m_state.currentChapter.
 */
#include "CommandFixture.h"

#include "app/ChapterCommands.h"
#include "book/BookKinds.h"
#include "docengine/Document.h"

#include <filesystem>

namespace {

// Every save of a changed chapter shows this first, and the tests compare the recorded messages
// with it exactly.
const char* kSavePrompt = "변경된 내용을 저장하시겠습니까?";
// Shown after the save prompt when a test section's item keys no longer match. The embedded
// newline must match too.
const char* kTestSectionRefusal =
    "시험지로 생성된 소단원은 임의로 문항를 추가, 삭제하거나\n문항순서를 변경할수 없습니다.";

// Adds ownership of the selected entry and two steps that most save tests repeat.
class ChapterCommandsTest : public CCommandTest {
protected:
    // Makes the entry the current chapter, as selecting it in the tree does.
    CChapterInfo& Select(const std::string& fileName, const std::string& kind, const std::string& extraText = "",
                         int32_t secondNumber = 0)
    {
        // Replacing m_entry destroys the previous entry, so the state pointer must be set again on
        // the next line or it would dangle.
        m_entry = std::make_unique<CChapterInfo>("label", fileName, kind, extraText, secondNumber, 0);
        m_state.currentChapter = m_entry.get();
        return *m_entry;
    }

    // Opens the packed chapter on its own in the view and types into it.
    void EditAndType(const std::string& utf8Text)
    {
        // The view then holds only this chapter, so the text typed next changes that chapter
        // alone.
        EditCurrentChapter(m_state, m_store);
        // Going to the end makes the typed text append: "표지" with " 고침" becomes "표지 고침", as the
        // save test expects.
        m_view.RunAction("MoveDocEnd");
        PutText(Utf8ToAnsiText(utf8Text), m_view);
    }

    // Owns the entry that m_state.currentChapter points at, until the next Select or the end of
    // the test.
    std::unique_ptr<CChapterInfo> m_entry;
};

TEST_F(ChapterCommandsTest, StatusTextFollowsTheKindAndIsReadOnlyInTheReadOnlyMode)
{
    struct Case {
        const char* mode;
        const char* kind;
        const char* text;
    };
    // "Cover" with a capital letter gives an empty text like "sunit", so the kind is matched
    // case-sensitively. In the readonly mode the same text shows whatever the kind is.
    const Case cases[] = {
        {"modify_velmora", "all", "* 스마트북 전체 모드에서는 편집이 불가합니다. 편집하시려는 챕터를 선택하세요."},
        {"create_velmora", "cover", "* 표지 챕터 입니다.(편집가능)"},
        {"modify_velmora", "answer",
         "* 정답지 전체 모드에서는 편집이 불가합니다. 편집하시려는 소단원 정답지를 선택하세요.)"},
        {"modify_chapter", "s-test", "* 시험지로 구성된 소단원 입니다. (편집가능)"},
        {"modify_velmora", "s-memo", "* 소단원 메모 챕터 입니다.(편집가능)"},
        {"modify_velmora", "sunit", ""},
        {"modify_velmora", "Cover", ""},
        {"readonly_velmora", "cover", "본인이 제작한 스마트북만 수정할수 있습니다."},
        {"readonly_velmora", "sunit", "본인이 제작한 스마트북만 수정할수 있습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.kind);
        m_state.run.launch.mode = c.mode;
        // Seeding the control makes an expected empty text prove that the command cleared the
        // status rather than left it as it was.
        m_status.SetWindowText("before");
        ShowChapterStatus(m_state, c.kind);
        EXPECT_EQ(AnsiToUtf8Text(m_status.GetWindowText()), c.text);
    }
}

TEST_F(ChapterCommandsTest, EditOpensThePackedChapterAloneOrLeavesTheViewAsItWas)
{
    PackText("cover", "표지 글");
    PutText(Utf8ToAnsiText("책 전체"), m_view);

    // A small-unit group has no file name and no packed file: the view stays.
    Select("", kKindSmallUnit);
    // With an empty file name there is nothing to unpack, so the whole-book text and an empty
    // status stay.
    EditCurrentChapter(m_state, m_store);
    EXPECT_EQ(Text(m_view), "책 전체");
    EXPECT_EQ(AnsiToUtf8Text(m_status.GetWindowText()), "");

    Select("cover", kKindCover);
    EditCurrentChapter(m_state, m_store);
    EXPECT_EQ(Text(m_view), "표지 글");
    EXPECT_EQ(AnsiToUtf8Text(m_status.GetWindowText()), "* 표지 챕터 입니다.(편집가능)");
    // The unpacked working document is not left in the book folder after the edit opens.
    EXPECT_FALSE(PathExists(BookFolder() + "/cover.hwp"));
    EXPECT_TRUE(m_state.storedChapters.empty()) << "reopening for the author is not a stored chapter of the run";

    // With no current chapter the command changes nothing, and the cover stays shown.
    m_state.currentChapter = nullptr;
    EditCurrentChapter(m_state, m_store);
    EXPECT_EQ(Text(m_view), "표지 글");
}

TEST_F(ChapterCommandsTest, SavePromptStoresOnOkAndKeepsTheChangeUnsavedOnCancel)
{
    PackText("cover", "표지");
    Select("cover", kKindCover);
    EditAndType(" 고침");
    ASSERT_EQ(m_view.ModifiedFlag(), 1);

    // Cancel leaves the modified flag at 1 and the packed text as it was. Closing would then ask
    // again.
    m_answers = {MessageBoxAnswer::Cancel};
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(m_messages, std::vector<std::string>{kSavePrompt});
    // The caption is checked on the last prompt shown.
    EXPECT_EQ(m_captions.back(), "확인");
    EXPECT_EQ(m_view.ModifiedFlag(), 1) << "so that closing asks again";
    EXPECT_EQ(PackedText("cover"), "표지");

    // Asked again (as closing does), and stored this time.
    m_answers = {MessageBoxAnswer::Ok};
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(PackedText("cover"), "표지 고침");
    EXPECT_EQ(Text(m_view), "표지 고침") << "the view goes on with the stored chapter";
    EXPECT_EQ(m_view.ModifiedFlag(), 0);
    EXPECT_FALSE(PathExists(BookFolder() + "/cover.hwp"));

    // Nothing changed since: no question.
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(m_messages.size(), 2u);
}

TEST_F(ChapterCommandsTest, SaveDoesNothingForTheBookRootTheAnswerChapterOrAViewThatShowsTheBook)
{
    PackText("cover", "표지");
    PackText("answer", "정답");
    for (const char* kind : {kKindBookRoot, kKindAnswer}) {
        SCOPED_TRACE(kind);
        Select(kind == std::string(kKindAnswer) ? "answer" : "", kind);
        // A fresh document, so the "changed" text below is the only content and the flag becomes
        // 1.
        m_view.ResetDocument(1);
        PutText("changed", m_view);
        ASSERT_EQ(m_view.ModifiedFlag(), 1);
        SaveCurrentChapter(m_state, m_view);
        EXPECT_TRUE(m_messages.empty());
        EXPECT_EQ(m_view.ModifiedFlag(), 1);
    }
    EXPECT_EQ(PackedText("answer"), "정답");

    // The cover selected in the book, which the view still shows: writing the view back
    // would make the whole book the cover. The author is told why nothing was saved.
    Select("cover", kKindCover);
    SaveCurrentChapter(m_state, m_view);
    ASSERT_EQ(m_messages.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks a prefix. The rest of the
    // message names the chapter being edited.
    EXPECT_EQ(m_messages[0].rfind("선택하신 챕터는 파일 수정으로 열려 있지 않아 저장하지 않았습니다.", 0), 0u)
        << m_messages[0];
    EXPECT_EQ(m_view.ModifiedFlag(), 1);
    EXPECT_EQ(PackedText("cover"), "표지");
    m_messages.clear();

    // In a single-chapter mode the view holds the one chapter.
    m_state.run.launch.mode = "modify_chapter";
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(m_messages, std::vector<std::string>{kSavePrompt});
    EXPECT_EQ(PackedText("cover"), "changed");
}

TEST_F(ChapterCommandsTest, SavingASectionAnswerSheetDropsTheBookAnswerChapter)
{
    PackText("S1_answer", "답");
    PackText("answer", "정답 전체");
    // Naming the book answer chapter here is what makes the section sheet's save remove
    // answer.qxe.
    m_state.answerChapterFileName = "answer";
    Select("S1_answer", kKindAnswerSheet);
    EditAndType("2");
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(PackedText("S1_answer"), "답2");
    EXPECT_FALSE(PathExists(BookFolder() + "/answer.qxe"));
}

// A test section whose hidden areas hold the item keys it was made with.
void WriteTestSection(CHwpctrl& view, const std::vector<std::string>& hiddenTexts)
{
    // Each key becomes its own paragraph: the visible text "문항 ", then a HIDDEN_AREA field holding
    // the key. Moving to the end after the key leaves the field before the paragraph break.
    view.ResetDocument(1);
    CDocument& document = view.GetDocument();
    for (const std::string& text : hiddenTexts) {
        document.InsertText("문항 ");
        document.InsertField("HIDDEN_AREA");
        document.InsertText(text);
        document.MoveDocEnd();
        document.BreakParagraph();
    }
    // The document is built through CDocument, not typed, so the flag is set by hand to make the
    // save prompt appear.
    view.SetModifiedFlag(1);
}

TEST_F(ChapterCommandsTest, TestSectionWhoseItemsChangedIsNotStored)
{
    struct Case {
        const char* name;
        std::vector<std::string> hiddenTexts;
        bool stored;
    };
    // The entry is made with "1001,1002,1003", and keys are compared in order with a leading s or
    // S ignored. The case with no hidden areas at all is still stored.
    const Case cases[] = {
        {"items as made, s letters ignored", {"s1001", "1002", "S1003"}, true},
        {"two items swapped", {"1002", "1001", "1003"}, false},
        {"an item removed", {"1001", "1003"}, false},
        {"an item added", {"1001", "1002", "1003", "1004"}, false},
        {"every item removed", {}, true},
    };
    PackText("T1", "처음");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.clear();
        // Second number 1 marks the entry as generated from a test, which turns the check on. Each
        // case selects and opens again because the previous save changed the view.
        Select("T1", kKindTestSection, "1001,1002,1003", 1);
        EditCurrentChapter(m_state, m_store);
        WriteTestSection(m_view, c.hiddenTexts);
        // Taken per case, since a stored case changes the packed text that later cases start from.
        const std::string before = PackedText("T1");
        SaveCurrentChapter(m_state, m_view);
        ASSERT_FALSE(m_messages.empty());
        EXPECT_EQ(m_messages.front(), kSavePrompt);
        if (c.stored) {
            EXPECT_EQ(m_messages.size(), 1u);
            EXPECT_NE(PackedText("T1"), before);
        } else {
            EXPECT_EQ(m_messages, (std::vector<std::string>{kSavePrompt, kTestSectionRefusal}));
            EXPECT_EQ(PackedText("T1"), before);
            EXPECT_NE(Text(m_view).find("문항"), std::string::npos) << "the author's document stays";
        }
        // The flag is cleared even on refusal, so closing does not offer the refused edits again.
        EXPECT_EQ(m_view.ModifiedFlag(), 0);
    }

    // Entries made without the number (exam sections) are not checked.
    m_messages.clear();
    // Second number 0 leaves the check off: two keys, out of order, still save with only the
    // prompt.
    Select("T1", kKindExamSection, "1001,1002,1003", 0);
    WriteTestSection(m_view, {"1003", "1001"});
    SaveCurrentChapter(m_state, m_view);
    EXPECT_EQ(m_messages, std::vector<std::string>{kSavePrompt});
}

} // namespace
