// The record readers over a whole nine-level description, values of the wrong kind, and the
// names that are refused before they can reach a path.

#include "book/BookRecords.h"

#include "BookFolderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using CBookRecordsTest = CBookFolderTest;

// One cover and one unit. The unit is built to hit edge cases: a fractional format_file_key, a
// number inside bunit_list, a section whose p_no is 0 but which still has a bunit_name, and a
// small unit whose section_list is text.
const char* const kUnitBook = R"({
  "chapter_list": [
    {"chapter_type_id": "cover", "file_name": "cover01", "format_file_name": "Cover",
     "format_file_key": 3, "chapter_name": "Book", "sub_title": "Sub"},
    {"chapter_type_id": "unit", "file_name": "unit01", "format_file_name": "Unit",
     "format_file_key": 7.9, "chapter_name": "Numbers", "exam_count": 3,
     "bunit_list": [{"bunit_name": "Big A"}, 4, {"bunit_name": "Big B"}],
     "sunit_list": [
       {"chapter_name": "Small 1", "chapter_type_id": "sunit", "section_list": [
         {"section_type_id": "s-exam", "file_name": "s-exam_01", "format_file_name": "Exam",
          "format_file_key": 21, "section_name": "Practice", "sub_title": "Header",
          "p_no": 2, "bunit_name": "Big A", "test_code": "T9", "is_exam_key": 1,
          "is_difficulty": 0,
          "exam_list": [
            {"pat_name": "P1", "exam_key": 1001, "examtext_key": 0, "exam_type": "obj",
             "difficulty": 2, "answer_type": 1},
            {"pat_name": "P2", "exam_key": 1002, "examtext_key": 55, "exam_type": "sub",
             "difficulty": 3, "answer_type": 2}]},
         {"section_type_id": "s-concept", "file_name": "s-concept_01", "p_no": 0,
          "bunit_name": "not read when p_no is 0"}]},
       {"chapter_name": "Review", "chapter_type_id": "unit-test", "section_list": "none"}]}]
})";

TEST_F(CBookRecordsTest, ReadsEveryLevelOfAUnit)
{
    auto description = CBookDescription::CreateFromAnsiText(kUnitBook);
    ASSERT_TRUE(description.IsOk());
    ASSERT_EQ(description->GetChapterRecords().size(), 2u);

    // Keys that a record lacks read as empty text or zero, and absent lists read as empty.
    const CChapterRecord cover = ReadChapterRecord(*description->GetChapterRecords()[0]);
    EXPECT_EQ(cover.chapterTypeId, "cover");
    EXPECT_EQ(cover.fileName, "cover01");
    EXPECT_EQ(cover.formatFileName, "Cover");
    EXPECT_EQ(cover.formatFileKey, 3);
    EXPECT_EQ(cover.chapterName, "Book");
    EXPECT_EQ(cover.subTitle, "Sub");
    EXPECT_EQ(cover.examCount, 0);
    EXPECT_TRUE(cover.sunitList.empty());
    EXPECT_TRUE(cover.bunitNames.empty());

    const CChapterRecord unit = ReadChapterRecord(*description->GetChapterRecords()[1]);
    // The record keeps a pointer to the JSON object it was read from, here the very element held
    // by the description.
    EXPECT_EQ(unit.source, description->GetChapterRecords()[1]);
    // 7.9 is read as 7: the fraction is dropped.
    EXPECT_EQ(unit.formatFileKey, 7);
    EXPECT_EQ(unit.examCount, 3);
    // The element 4 is not an object, so its slot reads as an empty name instead of being skipped,
    // which keeps the positions of Big A and Big B.
    EXPECT_EQ(unit.bunitNames, (std::vector<std::string>{"Big A", "", "Big B"}));
    ASSERT_EQ(unit.sunitList.size(), 2u);

    // sunitList holds the raw objects; each level is read only when its own reader is called on
    // them.
    const CSmallUnitRecord small = ReadSmallUnitRecord(*unit.sunitList[0]);
    EXPECT_EQ(small.chapterName, "Small 1");
    EXPECT_EQ(small.chapterTypeId, "sunit");
    ASSERT_EQ(small.sectionList.size(), 2u);

    const CSmallUnitRecord review = ReadSmallUnitRecord(*unit.sunitList[1]);
    EXPECT_EQ(review.chapterTypeId, "unit-test");
    // A section_list given as text reads as no sections rather than as a failure.
    EXPECT_TRUE(review.sectionList.empty());

    const CSectionRecord exam = ReadSectionRecord(*small.sectionList[0]);
    EXPECT_EQ(exam.sectionTypeId, "s-exam");
    EXPECT_EQ(exam.fileName, "s-exam_01");
    EXPECT_EQ(exam.formatFileName, "Exam");
    EXPECT_EQ(exam.formatFileKey, 21);
    EXPECT_EQ(exam.sectionName, "Practice");
    EXPECT_EQ(exam.subTitle, "Header");
    EXPECT_EQ(exam.pNo, 2);
    EXPECT_EQ(exam.bunitName, "Big A");
    EXPECT_EQ(exam.testCode, "T9");
    EXPECT_EQ(exam.isExamKey, 1);
    EXPECT_EQ(exam.isDifficulty, 0);
    ASSERT_EQ(exam.examList.size(), 2u);

    const CSectionRecord conceptSection = ReadSectionRecord(*small.sectionList[1]);
    EXPECT_EQ(conceptSection.pNo, 0);
    // With p_no 0 the bunit_name is not read, even though the record has one.
    EXPECT_EQ(conceptSection.bunitName, "");
    EXPECT_TRUE(conceptSection.examList.empty());

    const CExamRecord first = ReadExamRecord(*exam.examList[0]);
    EXPECT_EQ(first.patName, "P1");
    EXPECT_EQ(first.examKey, 1001);
    EXPECT_EQ(first.examtextKey, 0);
    EXPECT_EQ(first.examType, "obj");
    EXPECT_EQ(first.difficulty, 2);
    EXPECT_EQ(first.answerType, 1);
    const CExamRecord second = ReadExamRecord(*exam.examList[1]);
    EXPECT_EQ(second.examtextKey, 55);
    EXPECT_EQ(second.examType, "sub");
    EXPECT_EQ(second.answerType, 2);
}

TEST_F(CBookRecordsTest, ValuesOfTheWrongKindReadAsEmpty)
{
    auto description = CBookDescription::CreateFromAnsiText(
        R"({"chapter_type_id": 5, "file_name": null, "format_file_key": "12", "exam_count": true,
            "chapter_name": ["x"], "sunit_list": {"a": 1}, "bunit_list": "Big"})");
    ASSERT_TRUE(description.IsOk());
    const CChapterRecord chapter = ReadChapterRecord(description->GetRoot());
    // Each field of the wrong JSON kind gives the empty default. A number or null stands where
    // text belongs, the text "12" where a number belongs (it is not converted), true where a count
    // belongs, an array where text belongs, and an object or a text where a list belongs.
    EXPECT_EQ(chapter.chapterTypeId, "");
    EXPECT_EQ(chapter.fileName, "");
    EXPECT_EQ(chapter.formatFileKey, 0);
    EXPECT_EQ(chapter.examCount, 0);
    EXPECT_EQ(chapter.chapterName, "");
    EXPECT_TRUE(chapter.sunitList.empty());
    EXPECT_TRUE(chapter.bunitNames.empty());
    // None of these is a refusal.
    EXPECT_EQ(ActionLog().find("refused"), std::string::npos);
}

TEST_F(CBookRecordsTest, NamesThatAreNotOneFileNameAreRefusedAndLogged)
{
    struct Case {
        const char* json; // the value as written in the description
        std::string expected;
        bool logged;
    };
    // Dots are allowed inside a name, but . and .. alone are refused, as are both kinds of
    // separator, tab, line feed, NUL and DEL. The empty name passes without a log line. The tab
    // row puts a raw tab into the JSON, which the reader accepts inside strings, so its refusal
    // comes from the name check.
    const Case cases[] = {
        {R"("ch01")", "ch01", false},
        {R"("s-exam_01")", "s-exam_01", false},
        {R"("index")", "index", false},
        {R"("\uc81c1\uc7a5 \uc815\ub2f5")", "제1장 정답", false},
        {R"("name.with.dots")", "name.with.dots", false},
        {R"("")", "", false},
        {R"("../escape")", "", true},
        {R"("a/b")", "", true},
        {R"("/abs")", "", true},
        {R"("a\\b")", "", true},
        {R"("..")", "", true},
        {R"(".")", "", true},
        {"\"tab\there\"", "", true},
        {R"("line\nbreak")", "", true},
        {R"("nul\u0000cut")", "", true},
        {R"("del\u007f")", "", true},
    };
    for (const Case& c : cases) {
        // Takes the log so far, so only the lines this case adds are examined.
        const std::string before = ActionLog();
        // The same value goes under file_name and exam_type, so both name readers are judged on
        // identical input.
        const std::string text = std::string(R"({"file_name":)") + c.json + R"(,"exam_type":)" + c.json + "}";
        auto description = CBookDescription::CreateFromAnsiText(text);
        ASSERT_TRUE(description.IsOk()) << c.json;
        const JsonObject& record = description->GetRoot();

        // The direct readers and the whole-record readers must agree: a refused name is empty in
        // both.
        EXPECT_EQ(ReadChapterFileName(record), c.expected) << c.json;
        EXPECT_EQ(ReadChapterRecord(record).fileName, c.expected) << c.json;
        EXPECT_EQ(ReadSectionRecord(record).fileName, c.expected) << c.json;
        EXPECT_EQ(ReadExamType(record), c.expected) << c.json;
        EXPECT_EQ(ReadExamRecord(record).examType, c.expected) << c.json;

        const std::string added = ActionLog().substr(before.size());
        EXPECT_EQ(added.find("refused file_name") != std::string::npos, c.logged) << c.json;
        EXPECT_EQ(added.find("refused exam_type") != std::string::npos, c.logged) << c.json;
        // A refused value never breaks a log line: every line ends as the log's lines do and
        // no control character of the value reaches the file.
        for (size_t i = 0; i < added.size(); ++i) {
            const auto byte = static_cast<unsigned char>(added[i]);
            if (byte == '\n') {
                // Every line feed must close a space, carriage return and line feed ending. The i
                // >= 2 guard keeps the compare inside the text.
                EXPECT_TRUE(i >= 2 && added.compare(i - 2, 3, " \r\n") == 0) << c.json;
            } else if (byte != '\r') {
                // Apart from the line ends, no byte below 0x20 and no DEL may appear. Bytes of
                // 0x80 and up pass, so multibyte text may still be logged.
                EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << c.json;
            }
        }
    }
}

TEST_F(CBookRecordsTest, BookCodeMustBeOneFolderName)
{
    struct Case {
        std::string code;
        bool safe;
    };
    // Unlike a file name, the empty code is refused. The NUL case is built with an explicit length
    // of 3, since the literal alone would end at the NUL and test just a.
    const Case cases[] = {
        {"AB12", true}, {"교재01", true}, {"", false},    {".", false},        {"..", false},
        {"a/b", false}, {"a\\b", false},  {"..\\x", false}, {"x\ny", false}, {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeBookCode(c.code), c.safe) << c.code;
}

} // namespace
