/*
 * Tests the answer chapter of exam sections. DeclareAnswerChapter remembers the file name and
 * template, LoadItemJobs loads the exam items, BuildSectionAnswerSheet packs one sheet per section
 * with a numbered block for each item, and RegisterAnswerChapter hangs the sheets in the chapter
 * tree. The fixture builds item lists as JSON and counts file-server requests from NewRequests,
 * which shows whether each QR picture was probed and fetched. Sheets are checked through their
 * field texts against the plain text of each item's answer and explanation documents.
 */
#include "SectionFixture.h"

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "generate/AnswerSheet.h"
#include "generate/Generation.h"
#include "generate/ItemLayout.h"
#include "hwp/HwpPrimitives.h"
#include "platform/text/Text.h"
#include "storage/Folders.h"

#include <cstdlib>

namespace {

// Item(1001, "obj") gives {"exam_key": 1001, "exam_type": "obj", "difficulty": 2}, and the
// difficulty is always 2.
std::string Item(int key, const std::string& type)
{
    return "{\"exam_key\": " + std::to_string(key) + ", \"exam_type\": \"" + type + "\", \"difficulty\": 2}";
}

// Opens the document with an empty password and returns its whole text, the expected start of a
// sheet field.
std::string PlainText(const std::string& path)
{
    CHwpctrl control;
    EXPECT_TRUE(control.OpenDocument(path, "", kDocumentOptions)) << path;
    return control.GetDocument().GetPlainText();
}

class AnswerSheetTest : public CSectionTest {
protected:
    // Declares the chapter named "answer" with the given template key and add_info 1. Key 120
    // yields a template path; the record with key 999 does not.
    void Declare(int templateKey)
    {
        DeclareAnswerChapter(*m_context, Record(R"({"file_name": "answer", "format_file_key": )" +
                                                std::to_string(templateKey) + ", \"add_info\": 1}"));
    }

    void LoadItems(const std::vector<std::string>& items)
    {
        std::string list;
        // Joins the items with commas and no leading comma, so three items give "a,b,c".
        for (const std::string& item : items)
            list += (list.empty() ? "" : ",") + item;
        LoadItemJobs(*m_context, GetRecordList(Record("{\"exam_list\": [" + list + "]}"), "exam_list"));
    }

    size_t FileRequestsFor(const std::string& path)
    {
        size_t count = 0;
        // Counts only requests to the file server whose head holds the path, so one picture name
        // counts both its probe and its download.
        for (const auto& request : NewRequests())
            count += request.server == "file" && request.head.find(path) != std::string::npos ? 1 : 0;
        return count;
    }
};

// Items 1001 (explanation, QR picture), 1003 (neither) and 1004 (a written-answer item with
// both): one block each, in list order.
TEST_F(AnswerSheetTest, SheetHasOneFilledBlockPerItem)
{
    Declare(120);
    LoadItems({Item(1001, "obj"), Item(1003, "obj"), Item(1004, "sub")});
    ResetChapterProgress(State(), 100);
    const std::string label = Utf8ToAnsiText("[기출 문제] 기출");
    BuildSectionAnswerSheet(*m_context, label, "unit1_s-exam");

    // Three items give six steps. The sheet is packed but not added to storedChapters.
    EXPECT_EQ(State().stepsDone, 3 + 3);
    EXPECT_TRUE(State().storedChapters.empty());
    EXPECT_TRUE(m_messages.empty());
    CHwpctrl sheet;
    ASSERT_TRUE(OpenPackedChapter("unit1_s-exam_answer", sheet));
    // Setting KESTRIN_SECTION_PAGES to a folder saves each page of the sheet there as a PNG for
    // inspection. Save failures are ignored.
    if (const char* folder = std::getenv("KESTRIN_SECTION_PAGES")) {
        for (int page = 0; page < sheet.DocumentPageCount(); ++page)
            if (auto frame = sheet.GetDocument().BuildPageFrame(page))
                (void)SavePageFramePng(*frame, std::string(folder) + "/answer-" + std::to_string(page) + ".png", 100);
    }

    EXPECT_EQ(FieldText(sheet, "section_name"), "[기출 문제] 기출");
    const std::vector<std::pair<int, std::string>> items = {{1001, "obj"}, {1003, "obj"}, {1004, "sub"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Field names carry the block index in double braces. Block 0 has NO_AREA{{0}}, and its
        // number is the one-based index with a leading zero, "01".
        const std::string n = "{{" + std::to_string(i) + "}}";
        const auto& [key, type] = items[i];
        const std::string folder = GetExamItemFolder(State().run.launch, key);
        EXPECT_EQ(FieldText(sheet, "NO_AREA" + n), "0" + std::to_string(i + 1));
        EXPECT_EQ(FieldText(sheet, "EXAM_KEY_AREA" + n), "◈강의번호 " + std::to_string(key));
        // The answer document is named after the item type: item 1004, of type sub, reads
        // sub-answer.hwp from its item folder.
        const std::string answer = PlainText(folder + "/" + type + "-answer.hwp");
        ASSERT_FALSE(answer.empty());
        EXPECT_TRUE(FieldText(sheet, "ANSWER_AREA" + n).starts_with(answer)) << answer;
        const std::string explanationPath = folder + "/" + type + "-explain.hwp";
        // Only the first 30 bytes of the explanation are compared. An item without an explanation
        // file must leave its field empty.
        if (PathExists(explanationPath))
            EXPECT_TRUE(FieldText(sheet, "EXPLAIN_AREA" + n).starts_with(PlainText(explanationPath).substr(0, 30)));
        else
            EXPECT_EQ(FieldText(sheet, "EXPLAIN_AREA" + n), "");
    }
    // Item 1003 has no explanation, so the empty-field branch above really ran.
    EXPECT_FALSE(PathExists(GetExamItemFolder(State().run.launch, 1003) + "/obj-explain.hwp"));
    EXPECT_FALSE(sheet.GoToField("NO_AREA{{3}}", kIntoField, kFieldEnd, kKeepFieldText));

    // The file server has QR pictures of 1001 and 1004; each is asked for and placed.
    EXPECT_EQ(FileRequestsFor("B000001001.png"), 2u); // the probe and the picture itself
    EXPECT_EQ(FileRequestsFor("B000001004.png"), 2u);
    // Item 1003 has no picture, so it gets its probe and nothing more.
    EXPECT_EQ(FileRequestsFor("B000001003.png"), 1u);
    // The template with the section name format inserted brings its own shapes. Subtracting their
    // gso count leaves just the two QR pictures.
    CHwpctrl bare;
    ASSERT_TRUE(bare.OpenDocument(State().answerTemplatePath, "", kDocumentOptions));
    InsertHwpFile(GetInstalledDocumentPath("section_name_format.hwp"), kInsertAdoptHostShapes, bare);
    EXPECT_EQ(CountControls(sheet, "gso") - CountControls(bare, "gso"), 2);
}

// Declared after the sections, the answer chapter has no template yet: the sheet is still
// made, on an empty document.
TEST_F(AnswerSheetTest, SheetWithoutTemplate)
{
    // Nothing is declared here, so no answer template path exists.
    LoadItems({Item(1003, "obj")});
    BuildSectionAnswerSheet(*m_context, "label", "early");
    CHwpctrl sheet;
    ASSERT_TRUE(OpenPackedChapter("early_answer", sheet));
    EXPECT_EQ(FieldText(sheet, "NO_AREA{{0}}"), "01");
    EXPECT_EQ(FieldText(sheet, "section_name"), "label");
}

TEST_F(AnswerSheetTest, FailedDownloadMakesNoSheet)
{
    Declare(120);
    LoadItems({Item(1001, "obj"), Item(1002, "obj")});
    // Every exam archive then fails to open with its password, so no item document can be read.
    Service().SetFaults(R"([{"server": "content", "path": "-exam.zip", "fault": "wrong_password"}])");
    BuildSectionAnswerSheet(*m_context, "label", "broken");
    // Faults are cleared right after the build so they reach no later request.
    Service().SetFaults("[]");
    EXPECT_EQ(m_messages, std::vector<std::string>{"한글 파일 다운로드중 ERROR 발생"});
    EXPECT_FALSE(PathExists(BookFolder() + "/broken_answer.qxe"));
}

TEST_F(AnswerSheetTest, DeclareRemembersFileNameAndTemplate)
{
    Declare(120);
    EXPECT_EQ(State().answerChapterFileName, "answer");
    EXPECT_TRUE(PathExists(State().answerTemplatePath));

    // This record returns 1 and clears both remembered values, the file name and the template
    // path.
    EXPECT_EQ(DeclareAnswerChapter(*m_context, Record(R"({"file_name": "../answer", "format_file_key": 999})")), 1);
    EXPECT_EQ(State().answerChapterFileName, "");
    EXPECT_EQ(State().answerTemplatePath, "");
}

TEST_F(AnswerSheetTest, RegisterPutsSheetsUnderTheAnswerEntry)
{
    // The preset counters show that registering with no sheets leaves stepTotal unchanged.
    State().stepTotal = 7;
    State().stepsDone = 3;
    EXPECT_EQ(RegisterAnswerChapter(*m_context), 1);
    EXPECT_EQ(DescribeChildren(nullptr).size(), 1u) << "no exam section, no answer entry";
    EXPECT_EQ(State().stepTotal, 7);

    State().answerChapterFileName = "answer";
    State().answerEntries.push_back(
        std::make_unique<CChapterInfo>(Utf8ToAnsiText("[기출 문제] 기출"), "u1_s-exam_answer", "s-answer", ""));
    State().answerEntries.push_back(
        std::make_unique<CChapterInfo>(Utf8ToAnsiText("[심화] 기출"), "u2_s-exam_answer", "s-answer", ""));
    EXPECT_EQ(RegisterAnswerChapter(*m_context), 1);
    // Two sheets set stepTotal to 2 and restart stepsDone at 0, one step per sheet.
    EXPECT_EQ(State().stepTotal, 2);
    EXPECT_EQ(State().stepsDone, 0);

    CTreeItem* root = m_context->state.tree->GetRootItem();
    const std::vector<std::string> top = DescribeChildren(root);
    ASSERT_EQ(top.size(), 2u);
    // The answer entry is the root's second child. Its description joins the name, file name and
    // kind with "|" and ends with an empty last part.
    EXPECT_EQ(top[1], "정답|answer|answer|");
    // The sheets become children of the answer entry, in the order they were pushed.
    CTreeItem* answer = m_context->state.tree->GetNextSiblingItem(m_context->state.tree->GetChildItem(root));
    EXPECT_EQ(DescribeChildren(answer), (std::vector<std::string>{"[기출 문제] 기출|u1_s-exam_answer|s-answer|",
                                                                  "[심화] 기출|u2_s-exam_answer|s-answer|"}));
}

} // namespace
