/*
 * Builds exam and test sections from a JSON record with a list of items, then checks the results.
 * The checks cover the unit's tree entry, the packed chapter and its answer chapter, the section
 * names, answer entries, step count, and the header fields on every page of the stored document.
 * The fixture declares an answer chapter before each test and restarts chapter progress. The tests
 * cover a reopened existing section, a book file that is already present, archive downloads
 * failing through the service's fault injection, and file names that cannot name a chapter.
 */
#include "SectionFixture.h"

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "generate/AnswerSheet.h"
#include "generate/ExamSection.h"
#include "generate/Generation.h"
#include "platform/text/Text.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Builds one exam_list entry as JSON text; for example Item(1003, 0, "obj", 1) gives exam_key
// 1003, examtext_key 0, exam_type "obj", difficulty 1 and answer_type 1.
std::string Item(int key, int passage, const std::string& type, int difficulty)
{
    return "{\"pat_name\": \"p\", \"exam_key\": " + std::to_string(key) + ", \"examtext_key\": " +
           std::to_string(passage) + ", \"exam_type\": \"" + type + "\", \"difficulty\": " +
           std::to_string(difficulty) + ", \"answer_type\": 1}";
}

// Items 1001 and 1002 share passage 501; 1003 has none.
const std::vector<std::string> kThreeItems = {Item(1001, 501, "obj", 2), Item(1002, 501, "obj", 3),
                                              Item(1003, 0, "obj", 1)};

class ExamSectionTest : public CSectionTest {
protected:
    ExamSectionTest()
    {
        // Exam sections make their answer sheets from this declared answer chapter with template
        // key 120.
        DeclareAnswerChapter(*m_context, Record(R"({"file_name": "answer", "format_file_key": 120})"));
        // Progress is restarted here, so stepsDone counts only what the test itself builds.
        ResetChapterProgress(State(), 1000);
    }

    bool Packed(const std::string& fileName) const { return PathExists(BookFolder() + "/" + fileName + ".qxe"); }

    std::vector<std::string> SectionNames()
    {
        std::vector<std::string> names;
        for (const std::string& name : State().sectionNames)
            names.push_back(AnsiToUtf8Text(name));
        return names;
    }


    // A debugging aid: with KESTRIN_SECTION_PAGES set, the pages of the control's document
    // are written there as PNG pictures to be looked at.
    void SavePagesIfAsked(CHwpctrl& control, const std::string& name)
    {
        const char* folder = std::getenv("KESTRIN_SECTION_PAGES");
        // Without the variable nothing is written.
        if (!folder)
            return;
        for (int page = 0; page < control.DocumentPageCount(); ++page) {
            auto frame = control.GetDocument().BuildPageFrame(page);
            // Pages whose frame cannot be built are skipped; files are named "<name>-<page>.png".
            if (frame)
                (void)SavePageFramePng(*frame, std::string(folder) + "/" + name + "-" + std::to_string(page) + ".png",
                                       100);
        }
    }
};

TEST_F(ExamSectionTest, ExamSectionIsBuiltStoredAndRecorded)
{
    const JsonObject& record = SectionRecord("s-exam", "unit1_s-exam", kThreeItems);
    EXPECT_EQ(BuildExamSection(*m_context, record, SmallUnitItem()), kSectionHandled);

    // A tree entry reads label|file name|section type|item keys in record order.
    EXPECT_EQ(DescribeChildren(SmallUnitItem()),
              std::vector<std::string>{"[기출] 기출 문제(3문제)|unit1_s-exam|s-exam|1001,1002,1003"});
    EXPECT_TRUE(Packed("unit1_s-exam"));
    EXPECT_EQ(State().storedChapters, std::list<std::string>{"unit1_s-exam"});
    EXPECT_EQ(SectionNames(), std::vector<std::string>{"기출 문제"});
    ASSERT_EQ(State().answerEntries.size(), 1u);
    EXPECT_EQ(AnsiToUtf8Text(State().answerEntries[0]->label), "[기출 문제] 기출");
    EXPECT_EQ(State().answerEntries[0]->fileName, "unit1_s-exam_answer");
    EXPECT_EQ(State().answerEntries[0]->kind, "s-answer");
    EXPECT_TRUE(Packed("unit1_s-exam_answer"));
    EXPECT_TRUE(m_context->examJobs.empty());
    EXPECT_TRUE(m_context->passageJobs.empty());
    // Three exam and two passage archives, three items, the store; then the answer sheet's
    // three archives (already here, each still counts) and three blocks.
    EXPECT_EQ(State().stepsDone, 3 + 2 + 3 + 1 + 3 + 3);

    CHwpctrl stored;
    ASSERT_TRUE(OpenPackedChapter("unit1_s-exam", stored));
    SavePagesIfAsked(stored, "exam-section");
    EXPECT_EQ(CountControls(stored, "bokm"), 1);
    // Field instance 2 holds 1003, the key of the third item.
    EXPECT_EQ(FieldText(stored, "HIDDEN_AREA{{2}}"), "1003");
    const int pages = stored.DocumentPageCount();
    ASSERT_GE(pages, 1);
    // The header fields are indexed by page, "{{0}}" for the first page, and each page must carry
    // all three.
    for (int page = 0; page < pages; ++page) {
        const std::string n = "{{" + std::to_string(page) + "}}";
        SCOPED_TRACE(page);
        EXPECT_EQ(FieldText(stored, "section_name" + n), "기출 문제");
        EXPECT_EQ(FieldText(stored, "page_bunit_name" + n), "시와 노래");
        EXPECT_EQ(FieldText(stored, "page_grade_name" + n), "고2");
    }
    // The odd-page section name is checked on the first page only.
    EXPECT_EQ(FieldText(stored, "odd_section_name{{0}}"), "서정 갈래");
}

TEST_F(ExamSectionTest, TestSectionHasNoAnswerSheetAndNoUnitNameWithoutPNo)
{
    // The trailing fragment is spliced into the record, adding p_no 0 and a test code.
    const JsonObject& record = SectionRecord("unit-test", "unit1_s-test", {Item(1003, 0, "obj", 1)},
                                             R"(, "p_no": 0, "test_code": "T1")");
    EXPECT_EQ(BuildTestSection(*m_context, record, SmallUnitItem()), kSectionHandled);

    EXPECT_TRUE(Packed("unit1_s-test"));
    EXPECT_EQ(SectionNames(), std::vector<std::string>{"기출 문제"});
    EXPECT_TRUE(State().answerEntries.empty());
    EXPECT_FALSE(Packed("unit1_s-test_answer"));
    // No passage archive because item 1003 has passage 0, and no answer-sheet steps, because a
    // test section makes no sheet.
    EXPECT_EQ(State().stepsDone, 1 + 1 + 1);

    CHwpctrl stored;
    ASSERT_TRUE(OpenPackedChapter("unit1_s-test", stored));
    SavePagesIfAsked(stored, "test-section");
    EXPECT_EQ(FieldText(stored, "section_name{{0}}"), "기출 문제");
    EXPECT_EQ(FieldText(stored, "page_bunit_name{{0}}"), "");
}

// One item fits on one page: the page break that lets the headers be written is gone again,
// and the document is the one page it was. A long section keeps its page count.
TEST_F(ExamSectionTest, OnePageSectionKeepsOnePage)
{
    ASSERT_EQ(BuildExamSection(*m_context, SectionRecord("s-exam", "short_s-exam", {Item(1003, 0, "obj", 1)}),
                               SmallUnitItem()),
              kSectionHandled);
    CHwpctrl stored;
    ASSERT_TRUE(OpenPackedChapter("short_s-exam", stored));
    EXPECT_EQ(stored.DocumentPageCount(), 1);
    EXPECT_EQ(FieldText(stored, "section_name{{0}}"), "기출 문제");
    EXPECT_EQ(FieldText(stored, "odd_section_name{{0}}"), "서정 갈래");
    const CDocument& document = stored.GetDocument();
    const CParagraph& last = document.GetParagraph(document.GetParagraphCount() - 1);
    // The last paragraph has no page break before it, so the break added for writing the headers
    // was removed.
    EXPECT_FALSE(last.shape.pageBreakBefore);

    std::vector<std::string> items;
    for (int key = 1005; key <= 1016; ++key)
        items.push_back(Item(key, 0, key == 1008 || key == 1012 ? "sub" : "obj", 2));
    ASSERT_EQ(BuildExamSection(*m_context, SectionRecord("s-exam", "long_s-exam", items), SmallUnitItem()),
              kSectionHandled);
    CHwpctrl longSection;
    ASSERT_TRUE(OpenPackedChapter("long_s-exam", longSection));
    const int pages = longSection.DocumentPageCount();
    EXPECT_GE(pages, 2);
    // The last page's header uses the index pages - 1.
    EXPECT_EQ(FieldText(longSection, "section_name{{" + std::to_string(pages - 1) + "}}"), "기출 문제");
    longSection.RunAction("MoveDocEnd");
    // If a page break remained at the document end, deleting back would drop a page and the count
    // would change.
    longSection.RunAction("DeleteBack");
    EXPECT_EQ(longSection.DocumentPageCount(), pages) << "no page break was left at the end";
}

// A section whose packed chapter exists is reopened and counts its items; with the answer
// chapter packed too, nothing is fetched and no sheet is made.
TEST_F(ExamSectionTest, ExistingSectionIsReopened)
{
    const JsonObject& record = SectionRecord("s-exam", "unit1_s-exam", kThreeItems, R"(, "test_code": "T9")");
    ASSERT_EQ(BuildExamSection(*m_context, record, SmallUnitItem()), kSectionHandled);
    (void)NewRequests();
    const size_t before = NewRequests().size();
    const int32_t stepsBefore = State().stepsDone;

    EXPECT_EQ(BuildExamSection(*m_context, record, SmallUnitItem()), kSectionHandled);
    // A reopened entry reads file name|launch mode|test code.
    EXPECT_EQ(m_reopened, std::vector<std::string>{"unit1_s-exam|create_velmora|T9"});
    // The reopened section still counts one step for each of its three items.
    EXPECT_EQ(State().stepsDone - stepsBefore, 3);
    EXPECT_EQ(NewRequests().size(), before);
    // The section name and answer entry are recorded again, so each now appears twice.
    EXPECT_EQ(SectionNames(), (std::vector<std::string>{"기출 문제", "기출 문제"}));
    EXPECT_EQ(State().answerEntries.size(), 2u);
    EXPECT_EQ(DescribeChildren(SmallUnitItem()).size(), 2u);
}

// With the packed book present the section is only registered; its answer sheet is still
// made when the packed answer chapter is missing.
TEST_F(ExamSectionTest, BookFilePresentRegistersOnly)
{
    State().bookFilePresent = true;
    const JsonObject& record = SectionRecord("s-exam", "unit1_s-exam", kThreeItems);
    EXPECT_EQ(BuildExamSection(*m_context, record, SmallUnitItem()), kSectionHandled);
    EXPECT_EQ(DescribeChildren(SmallUnitItem()).size(), 1u);
    EXPECT_FALSE(Packed("unit1_s-exam"));
    EXPECT_TRUE(m_reopened.empty());
    EXPECT_TRUE(State().sectionNames.empty());
    EXPECT_EQ(State().answerEntries.size(), 1u);
    EXPECT_TRUE(Packed("unit1_s-exam_answer"));
}

TEST_F(ExamSectionTest, FailedDownloadAbandonsSection)
{
    struct Case {
        const char* type;
        const char* faultPath;
        const char* message;
        // Steps counted before the failure; the passage fault comes after the three exam archives
        // were counted.
        int32_t steps; // the archives that were ready before the failing one
    };
    const Case cases[] = {
        {"s-exam", "-exam.zip", "한글 파일 다운로드중 ERROR 발생", 0},
        {"unit-test", "-exam.zip", "문항 파일 다운로드중 ERROR 발생", 0},
        {"s-exam", "-text.zip", "지문 파일 다운로드중 ERROR 발생", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.faultPath);
        // The item cache is emptied so every archive is fetched again and the injected fault is
        // reached.
        ClearFolder(GetItemCacheFolder(State().run.launch), ClearMode::KeepFolder);
        m_messages.clear();
        ResetChapterProgress(State(), 1000);
        Service().SetFaults(std::string(R"([{"server": "content", "path": ")") + c.faultPath +
                            R"(", "fault": "wrong_password"}])");
        // Taken before the build so the check below can require exactly one new tree entry.
        const size_t entries = DescribeChildren(SmallUnitItem()).size();
        const JsonObject& record = SectionRecord(c.type, "broken", kThreeItems);
        const int32_t result = std::string(c.type) == "s-exam" ? BuildExamSection(*m_context, record, SmallUnitItem())
                                                               : BuildTestSection(*m_context, record, SmallUnitItem());
        EXPECT_EQ(result, kSectionAbandoned);
        // The message depends on the section type and on which archive failed.
        EXPECT_EQ(m_messages, std::vector<std::string>{c.message});
        EXPECT_EQ(State().stepsDone, c.steps);
        EXPECT_FALSE(Packed("broken"));
        EXPECT_FALSE(Packed("broken_answer"));
        EXPECT_TRUE(State().sectionNames.empty());
        EXPECT_TRUE(State().answerEntries.empty());
        EXPECT_TRUE(m_context->examJobs.empty());
        EXPECT_TRUE(m_context->passageJobs.empty());
        EXPECT_EQ(DescribeChildren(SmallUnitItem()).size(), entries + 1) << "the tree entry stays";
    }
    // Faults are cleared so later tests fetch normally.
    Service().SetFaults("[]");
}

// A file name that is missing or would leave the book folder names no chapter: the section
// keeps its tree entry and counts its items, and nothing is fetched or written.
TEST_F(ExamSectionTest, UnusableFileNameBuildsNothing)
{
    // An empty name, one climbing out of the book folder, and one naming a subfolder.
    for (const char* fileName : {"", "../escaped", "a/b"}) {
        SCOPED_TRACE(fileName);
        ResetChapterProgress(State(), 1000);
        (void)NewRequests();
        const size_t before = NewRequests().size();
        const JsonObject& record = SectionRecord("s-exam", fileName, kThreeItems);
        EXPECT_EQ(BuildExamSection(*m_context, record, SmallUnitItem()), kSectionHandled);
        // Only the three items are counted.
        EXPECT_EQ(State().stepsDone, 3);
        EXPECT_EQ(NewRequests().size(), before);
        EXPECT_TRUE(State().sectionNames.empty());
        EXPECT_TRUE(State().answerEntries.empty());
        EXPECT_TRUE(m_context->examJobs.empty());
    }
    EXPECT_TRUE(ListFolder(BookFolder()).empty());
    // The whole roaming tree is searched, so a file written anywhere outside the book folder is
    // also caught.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Roaming())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("escaped"), std::string::npos) << entry.path();
        EXPECT_FALSE(name.ends_with(".qxe")) << entry.path();
    }
    // Three entries, one for each file name in the loop.
    EXPECT_EQ(DescribeChildren(SmallUnitItem()).size(), 3u);
}

} // namespace
