/*
 * Checks BuildUnitChapter, which builds a unit's page, its small units and its sections, adds each
 * to the chapter tree, packs the stored chapters and counts progress. It covers the full build
 * from one record, the labels and progress of units without items, the path where the book file
 * already exists, the step total at the limits of int32_t, and a unit without a file name. The
 * fixture declares the answer chapter before every test.
 */
#include "BookFixture.h"

#include "generate/AnswerSheet.h"
#include "generate/Generation.h"
#include "generate/UnitChapter.h"
#include "platform/text/Text.h"

#include <limits>

namespace {

// One unit with two big units, a small unit with concept, puzzle and memo sections, and a
// unit-test small unit holding one test section with two items.
const char* kUnitRecord = R"({"chapter_type_id": "unit", "file_name": "unit1", "format_file_name": "1단원",
  "format_file_key": 105, "chapter_name": "문학의 갈래", "exam_count": 2,
  "bunit_list": [{"bunit_name": "시와 노래"}, {"bunit_name": "이야기와 삶"}],
  "sunit_list": [
    {"chapter_name": "서정 갈래의 이해", "chapter_type_id": "sunit", "section_list": [
      {"section_type_id": "s-concept", "file_name": "unit1_concept", "format_file_name": "개념", "format_file_key": 110},
      {"section_type_id": "s-puzzle", "file_name": "unit1_puzzle", "format_file_name": "퍼즐", "format_file_key": 110},
      {"section_type_id": "s-memo", "file_name": "unit1_memo", "format_file_name": "메모", "format_file_key": 113}]},
    {"chapter_name": "단원 평가", "chapter_type_id": "unit-test", "section_list": [
      {"section_type_id": "unit-test", "file_name": "unit1_s-test", "format_file_name": "평가", "format_file_key": 112,
       "section_name": "단원 평가", "sub_title": "문학의 갈래", "exam_list": [
         {"pat_name": "갈래", "exam_key": 1003, "examtext_key": 0, "exam_type": "obj", "difficulty": 1, "answer_type": 1},
         {"pat_name": "서술형", "exam_key": 1004, "examtext_key": 0, "exam_type": "sub", "difficulty": 4, "answer_type": 2}]}]}]})";

class UnitChapterTest : public CBookTest {
protected:
    UnitChapterTest()
    {
        // The answer chapter is declared first, so that the builders find one.
        DeclareAnswerChapter(Context(), Record(R"({"file_name": "answer", "format_file_key": 120})"));
    }
    // The root's first child is the fixture's own small unit, so a built unit is its next sibling.
    CTreeItem* Unit() const { return m_state.tree->GetChildItem(m_state.tree->GetRootItem()); }
};

TEST_F(UnitChapterTest, UnitPageSmallUnitsAndSectionsAreBuiltInOrder)
{
    EXPECT_EQ(BuildUnitChapter(Context(), Record(kUnitRecord)), 1);

    // The fixture's own small unit comes first under the root.
    std::vector<std::string> top = DescribeChildren(m_state.tree->GetRootItem());
    ASSERT_EQ(top.size(), 2u);
    // The label is the format file name in brackets followed by the chapter name.
    EXPECT_EQ(top[1], "[1단원] 문학의 갈래|unit1|unit|");
    CTreeItem* unit = m_state.tree->GetNextSiblingItem(Unit());
    EXPECT_EQ(DescribeChildren(unit),
              (std::vector<std::string>{"[소단원] 서정 갈래의 이해||sunit|", "[단원평가] 단원 평가||unit-test|"}));
    CTreeItem* first = m_state.tree->GetChildItem(unit);
    // The puzzle section gets no tree entry, and below it no packed chapter.
    EXPECT_EQ(DescribeChildren(first),
              (std::vector<std::string>{"개념|unit1_concept|s-concept|", "메모|unit1_memo|s-memo|"}));
    EXPECT_EQ(DescribeChildren(m_state.tree->GetNextSiblingItem(first)),
              (std::vector<std::string>{"[평가] 단원 평가(2문제)|unit1_s-test|unit-test|1003,1004"}));

    EXPECT_EQ(StoredChapters(),
              (std::vector<std::string>{"unit1", "unit1_concept", "unit1_memo", "unit1_s-test"}));
    EXPECT_FALSE(Packed("unit1_puzzle"));
    EXPECT_TRUE(m_state.answerEntries.empty()); // a test section has no answer sheet
    EXPECT_EQ(SectionNames(), std::vector<std::string>{"단원 평가"});

    CHwpctrl page;
    ASSERT_TRUE(OpenPackedChapter("unit1", page));
    EXPECT_EQ(FieldText(page, "chapter_name"), "문학의 갈래");
    // Every big unit name ends with CRLF, the last one included.
    EXPECT_EQ(MakeBigUnitText({"A", "B"}), "A\r\nB\r\n");
    const std::string bigUnits = FieldText(page, "bunit_list");
    EXPECT_NE(bigUnits.find("시와 노래"), std::string::npos);
    EXPECT_LT(bigUnits.find("시와 노래"), bigUnits.find("이야기와 삶"));
    EXPECT_EQ(CountControls(page, "bokm"), 1);
}

TEST_F(UnitChapterTest, LabelsAndProgressOfUnitsWithoutItems)
{
    // An empty chapter name gives an empty label whatever the format name.
    EXPECT_EQ(MakeUnitLabel("1단원", ""), "");
    EXPECT_EQ(AnsiToUtf8Text(MakeSmallUnitLabel("unit-test", Utf8ToAnsiText("X"))), "[단원평가] X");
    EXPECT_EQ(AnsiToUtf8Text(MakeSmallUnitLabel("sunit", Utf8ToAnsiText("Y"))), "[소단원] Y");
    EXPECT_EQ(MakeSmallUnitLabel("sunit", ""), "");

    // No items: the unit counts its one step itself; then each memo section counts one more.
    BuildUnitChapter(Context(), Record(R"({"file_name": "unit2", "format_file_name": "2단원", "format_file_key": 106,
        "exam_count": 0, "sunit_list": [{"chapter_name": "", "chapter_type_id": "sunit", "section_list": [
        {"section_type_id": "s-memo", "file_name": "unit2_memo", "format_file_name": "메모", "format_file_key": 113}]}]})"));
    // exam_count 0 still gives a total of 1; the unit's own step and the memo's step make
    // stepsDone 2.
    EXPECT_EQ(m_state.stepTotal, 1);
    EXPECT_EQ(m_state.stepsDone, 2);
    CTreeItem* unit = m_state.tree->GetNextSiblingItem(Unit());
    EXPECT_EQ(DescribeChildren(m_state.tree->GetRootItem())[1], "|unit2|unit|");
    EXPECT_EQ(DescribeChildren(unit), std::vector<std::string>{"||sunit|"});
}

TEST_F(UnitChapterTest, BookFilePresentRegistersTheWholeTreeAndBuildsNothing)
{
    m_state.bookFilePresent = true;
    BuildUnitChapter(Context(), Record(kUnitRecord));
    // Two items at four steps each give a total of 8.
    EXPECT_EQ(m_state.stepTotal, 8);
    // Concept and memo sections count; the test section does not.
    EXPECT_EQ(m_state.stepsDone, 2);
    EXPECT_TRUE(StoredChapters().empty());
    EXPECT_FALSE(Packed("unit1"));
    EXPECT_FALSE(Packed("unit1_concept"));
    CTreeItem* unit = m_state.tree->GetNextSiblingItem(Unit());
    EXPECT_EQ(DescribeChildren(unit).size(), 2u);
    EXPECT_EQ(DescribeChildren(m_state.tree->GetChildItem(unit)).size(), 2u);
}

// Four steps per item; an item count too large for a step total is held at the largest
// total, and the action log says so.
TEST_F(UnitChapterTest, StepTotalHoldsItemCountsTooLargeForIt)
{
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* examCount;
        int32_t total;
        const char* logged; // empty: nothing logged
    };
    // 536870911 × 4 = 2147483644 still fits; 536870912 × 4 = 2147483648 is one past the int32_t
    // maximum, so it is held at 2147483647. The 1e15 count is logged as 2147483647, so the count
    // itself is held before the multiply; -5 gives a total of 1, as 0 did above.
    const Case cases[] = {
        {"-5", 1, ""},
        {"2", 8, ""},
        {"536870911", 2147483644, ""},
        {"536870912", kLargest, "exam_count 536870912 is too large; the unit counts 2147483647 progress steps"},
        {"1e15", kLargest, "exam_count 2147483647 is too large"},
    };
    m_state.bookFilePresent = true; // the tree and the progress only
    for (const Case& test : cases) {
        SCOPED_TRACE(test.examCount);
        BuildUnitChapter(Context(), Record(std::string(R"({"file_name": "unit9", "format_file_key": 105, "exam_count": )") +
                                           test.examCount + "}"));
        EXPECT_EQ(m_state.stepTotal, test.total);
        const std::string log = ActionLog();
        // An empty expectation means no "is too large" line may appear at all.
        if (*test.logged)
            EXPECT_NE(log.find(test.logged), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("is too large"), std::string::npos) << log;
    }
}

TEST_F(UnitChapterTest, UnitWithoutFileNameIsBuiltButNotStored)
{
    // With an empty file_name the page is still filled in m_work, yet nothing is stored.
    BuildUnitChapter(Context(), Record(R"({"file_name": "", "chapter_name": "빈 이름", "format_file_name": "3단원",
        "format_file_key": 107, "bunit_list": [{"bunit_name": "문법"}]})"));
    EXPECT_TRUE(StoredChapters().empty());
    EXPECT_EQ(FieldText(m_work, "chapter_name"), "빈 이름");
}

} // namespace
