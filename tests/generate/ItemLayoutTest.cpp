/*
 * Tests the step from an exam_list to a laid-out exam. LoadItemJobs turns the item records into
 * exam and passage download jobs, GetDifficultyStars maps a difficulty to stars, and
 * LayoutExamItems fills the template's fields, which carry the item's position as a {{n}} suffix.
 * LayOut runs the whole path: record, jobs, archive downloads from the local service, the s-exam
 * template, then layout. PaddingTest writes its own "pad" frame and question documents, so that it
 * can measure the line breaks and page moves between two items without downloading anything.
 */
#include "SectionFixture.h"

#include "DocBuilder.h"
#include "generate/ItemLayout.h"
#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "platform/text/Text.h"
#include "storage/Folders.h"

#include <filesystem>

namespace {

// One exam_list entry in UTF-8 JSON, always with pattern name "p" and answer type 1.
std::string Item(int key, int passage, const std::string& type, int difficulty)
{
    return "{\"pat_name\": \"p\", \"exam_key\": " + std::to_string(key) + ", \"examtext_key\": " +
           std::to_string(passage) + ", \"exam_type\": \"" + type + "\", \"difficulty\": " +
           std::to_string(difficulty) + ", \"answer_type\": 1}";
}

// Opens the document in a fresh control, so the text can be compared with what layout copied into
// a field.
std::string PlainText(const std::string& path)
{
    CHwpctrl control;
    EXPECT_TRUE(control.OpenDocument(path, "", kDocumentOptions)) << path;
    return control.GetDocument().GetPlainText();
}

class ItemLayoutTest : public CSectionTest {
protected:
    // Loads the items, fetches their archives and lays them out in the exam template.
    void LayOut(const std::vector<std::string>& items, int32_t isExamKey, int32_t isDifficulty)
    {
        std::string list;
        for (const std::string& item : items)
            list += (list.empty() ? "" : ",") + item;
        // Record keeps the parsed value for the whole test, so the list that GetRecordList returns
        // stays valid during the layout.
        const JsonObject& record = Record("{\"exam_list\": [" + list + "]}");
        LoadItemJobs(*m_context, GetRecordList(record, "exam_list"));
        ASSERT_TRUE(DownloadExamArchives(m_context->examJobs, nullptr));
        ASSERT_TRUE(DownloadPassageArchives(m_context->passageJobs, nullptr));
        // The template is looked up by the format set, the section type and key 111; an empty path
        // means none is installed.
        const std::string templatePath = GetFormatFile(State().run.launch.formatSetName, "s-exam", 111);
        ASSERT_FALSE(templatePath.empty());
        ASSERT_TRUE(m_work.OpenDocument(templatePath, "", kDocumentOptions));
        m_work.RunAction("MoveDocBegin");
        // Reset so that stepsDone afterwards counts only the layout's steps, one per item.
        State().stepsDone = 0;
        LayoutExamItems(*m_context, isExamKey, isDifficulty);
    }
};

TEST_F(ItemLayoutTest, LoadItemJobsMakesOneJobPerItemAndPassage)
{
    const JsonObject& record = Record("{\"exam_list\": [" + Item(12, 0, "obj", 1) + "," + Item(345, 7, "sub", 2) +
                                      "," + Item(6, -3, "obj", 3) + "," + Item(99, 7, "obj", 4) + "]}");
    // Jobs of an earlier section are gone first.
    m_context->passageJobs.push_back(std::make_unique<CTextFileDownInfo>());

    // Keys come back comma-joined in input order. The pre-existing passage job must be gone, and
    // passage keys 0 and -3 make no passage job.
    EXPECT_EQ(LoadItemJobs(*m_context, GetRecordList(record, "exam_list")), "12,345,6,99");
    ASSERT_EQ(m_context->examJobs.size(), 4u);
    const CExamFileDownInfo& second = *m_context->examJobs[1];
    EXPECT_EQ(second.archivePath, GetExamItemFolder(State().run.launch, 345) + "/345.zip");
    EXPECT_EQ(second.examKey, 345u);
    EXPECT_EQ(second.passageKey, 7);
    EXPECT_EQ(second.itemType, "sub");
    EXPECT_EQ(second.difficulty, 2);
    EXPECT_EQ(second.answerType, 1);
    EXPECT_EQ(second.patternName, "p");
    // One passage job per item with a passage, even when two items share it.
    ASSERT_EQ(m_context->passageJobs.size(), 2u);
    EXPECT_EQ(m_context->passageJobs[0]->archivePath, GetPassageFolder(State().run.launch, 7) + "/7.zip");
    EXPECT_EQ(m_context->passageJobs[1]->passageKey, 7);

    // An empty list returns an empty key string and clears both job lists.
    EXPECT_EQ(LoadItemJobs(*m_context, {}), "");
    EXPECT_TRUE(m_context->examJobs.empty());
    EXPECT_TRUE(m_context->passageJobs.empty());
}

TEST_F(ItemLayoutTest, DifficultyStars)
{
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {1, "★☆☆☆"}, {2, "★★☆☆"}, {3, "★★★☆"}, {4, "★★★★"}, {0, "★★☆☆"}, {5, "★★☆☆"}, {-1, "★★☆☆"}};
    for (const auto& [difficulty, stars] : cases) {
        EXPECT_EQ(GetDifficultyStars(difficulty), stars) << difficulty;
        // Each result is four two-byte characters in CP949, eight bytes.
        EXPECT_EQ(Cp949ByteLength(Utf8ToAnsiText(stars)), 8u);
    }
}

// Items of the types "obj", "sub" and "obj": the second multiple-choice item fills the
// second choices area while its other areas are those of the third item.
TEST_F(ItemLayoutTest, AreasAreFilledByPositionAndChoicesByObjectiveCount)
{
    struct Case {
        int32_t isExamKey;
        int32_t isDifficulty;
    };
    // Run once with both flags set and once with both clear; when a flag is clear its field is
    // left empty.
    for (const Case c : {Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.isExamKey);
        LayOut({Item(1003, 0, "obj", 0), Item(1004, 0, "sub", 5), Item(1001, 501, "obj", 3)}, c.isExamKey,
               c.isDifficulty);
        EXPECT_EQ(State().stepsDone, 3);

        const std::vector<std::string> keys = {"1003", "1004", "1001"};
        const std::vector<std::string> stars = {"★★☆☆", "★★☆☆", "★★★☆"};
        for (int i = 0; i < 3; ++i) {
            const std::string n = "{{" + std::to_string(i) + "}}";
            // Numbers are two digits with a leading zero, counted from 1.
            EXPECT_EQ(FieldText(m_work, "EXAM_NO_AREA" + n), "0" + std::to_string(i + 1));
            EXPECT_EQ(FieldText(m_work, "HIDDEN_AREA" + n), keys[i]);
            EXPECT_EQ(FieldText(m_work, "EXAM_KEY_AREA" + n), c.isExamKey ? "◈강의번호 : " + keys[i] : "");
            // Difficulties 0 and 5 show two stars, as GetDifficultyStars gives for values outside
            // 1 to 4.
            EXPECT_EQ(FieldText(m_work, "QR_CODE_AREA" + n), c.isDifficulty ? "난이도 : " + stars[i] : "");
        }
        const std::string firstChoices = PlainText(GetExamItemFolder(State().run.launch, 1003) + "/obj-objective.hwp");
        const std::string thirdChoices = PlainText(GetExamItemFolder(State().run.launch, 1001) + "/obj-objective.hwp");
        ASSERT_FALSE(firstChoices.empty());
        EXPECT_EQ(FieldText(m_work, "OBJ_AREA{{0}}").substr(0, 30), firstChoices.substr(0, 30));
        // The third item's choices land in OBJ_AREA{{1}} because it is the second objective item;
        // the subjective item takes no choices area, so no third area exists.
        EXPECT_EQ(FieldText(m_work, "OBJ_AREA{{1}}").substr(0, 30), thirdChoices.substr(0, 30));
        EXPECT_FALSE(m_work.GoToField("OBJ_AREA{{2}}", kIntoField, kFieldStart, kKeepFieldText));
        const std::string question = PlainText(GetExamItemFolder(State().run.launch, 1001) + "/obj-exam.hwp");
        EXPECT_EQ(FieldText(m_work, "EXAM_AREA{{2}}").substr(0, 30), question.substr(0, 30));

        // The passage stands once, before the item that has it.
        const std::string passage = PlainText(GetPassageFolder(State().run.launch, 501) + "/text.hwp").substr(0, 40);
        const std::string text = m_work.GetDocument().GetPlainText();
        const size_t passageAt = text.find(passage);
        ASSERT_NE(passageAt, std::string::npos);
        EXPECT_EQ(text.find(passage, passageAt + 1), std::string::npos);
        EXPECT_LT(passageAt, text.find(question.substr(0, 30)));
        const std::string lastQuestion = PlainText(GetExamItemFolder(State().run.launch, 1004) + "/sub-exam.hwp");
        EXPECT_GT(passageAt, text.find(lastQuestion.substr(0, 30)));
    }
}

TEST_F(ItemLayoutTest, TenthItemIsNumberedTen)
{
    std::vector<std::string> items;
    for (int key = 1005; key <= 1014; ++key)
        items.push_back(Item(key, 0, key == 1008 || key == 1012 ? "sub" : "obj", 2));
    LayOut(items, 1, 1);
    EXPECT_EQ(FieldText(m_work, "EXAM_NO_AREA{{0}}"), "01");
    // Position 9 is the tenth item, so its number reaches two digits on its own.
    EXPECT_EQ(FieldText(m_work, "EXAM_NO_AREA{{9}}"), "10");
    EXPECT_EQ(FieldText(m_work, "HIDDEN_AREA{{9}}"), "1014");
    EXPECT_EQ(State().stepsDone, 10);
}

struct CCaretPlace {
    int32_t page = 0;
    int32_t line = 0;
};

// QueryCaretStatus fills eight outputs; only the page and line are kept.
CCaretPlace CaretPlace(CHwpctrl& control)
{
    int32_t sectionCount = 0, section = 0, column = 0, position = 0;
    int16_t overwrite = 0;
    std::string field;
    CCaretPlace place;
    control.QueryCaretStatus(sectionCount, section, place.page, column, place.line, position, overwrite, field);
    return place;
}

// A plain frame of the item type "pad" and item questions of a given number of lines, all in
// the default shapes, so that a line break and a question line take the same height.
class PaddingTest : public ItemLayoutTest {
protected:
    // Saved into the installed documents as pad_format.hwp, the frame that item type "pad" lays
    // out. It is a single paragraph holding the number field, a space, the question field and the
    // hidden field.
    PaddingTest()
    {
        CDocBuilder frame;
        frame.Paragraph(CParaShape{});
        frame.Field("EXAM_NO_AREA", CCharShape{});
        frame.Text(" ", CCharShape{});
        frame.Field("EXAM_AREA", CCharShape{});
        frame.Field("HIDDEN_AREA", CCharShape{});
        EXPECT_TRUE(frame.Save(GetInstalledDocumentPath("pad_format.hwp")));
    }

    // Each line is its own paragraph in the default shape, saved straight into the item's folder
    // as pad-exam.hwp, so no download runs.
    void WriteQuestion(uint32_t key, int lines)
    {
        CDocBuilder question;
        for (int line = 0; line < lines; ++line) {
            question.Paragraph(CParaShape{});
            question.Text("line " + std::to_string(line + 1), CCharShape{});
        }
        std::filesystem::create_directories(GetExamItemFolder(State().run.launch, key));
        EXPECT_TRUE(question.Save(GetExamItemFolder(State().run.launch, key) + "/pad-exam.hwp"));
    }

    // Lays the two items out on an empty document.
    void LayOutTwo()
    {
        // Items 1 and 2 have no passage, and both flags are off, so only the frame and the
        // questions take lines.
        const JsonObject& record = Record("{\"exam_list\": [" + Item(1, 0, "pad", 1) + "," + Item(2, 0, "pad", 1) + "]}");
        LoadItemJobs(*m_context, GetRecordList(record, "exam_list"));
        // ResetDocument(1) gives an empty document to lay the items into.
        m_work.ResetDocument(1);
        LayoutExamItems(*m_context, 0, 0);
    }

    // The lines of the first page, counted with line breaks in the default shape.
    int LinesPerPage()
    {
        CHwpctrl control;
        for (int lines = 1; lines < 500; ++lines) {
            AddLineBreaks(1, control);
            if (CaretPlace(control).line == 1)
                return lines;
        }
        return 0;
    }
};

TEST_F(PaddingTest, AtMostSixLineBreaksBetweenItems)
{
    // A two-line question then a one-line one: the second item starts six lines below the end of
    // the first, on the same page.
    WriteQuestion(1, 2);
    WriteQuestion(2, 1);
    LayOutTwo();
    ASSERT_TRUE(m_work.GoToField("HIDDEN_AREA{{0}}", kIntoField, kFieldStart, kKeepFieldText));
    const CCaretPlace firstEnd = CaretPlace(m_work);
    ASSERT_TRUE(m_work.GoToField("EXAM_NO_AREA{{1}}", kIntoField, kFieldStart, kKeepFieldText));
    const CCaretPlace second = CaretPlace(m_work);
    EXPECT_EQ(second.page, firstEnd.page);
    EXPECT_EQ(second.line, firstEnd.line + 6);
}

TEST_F(PaddingTest, NextItemStartsAtTopOfNextColumn)
{
    const int lines = LinesPerPage();
    ASSERT_GT(lines, 10);
    // Leaves fewer than six lines after the first item, so the second cannot get its full padding
    // on that page.
    WriteQuestion(1, lines - 3);
    WriteQuestion(2, 1);
    LayOutTwo();
    ASSERT_TRUE(m_work.GoToField("HIDDEN_AREA{{0}}", kIntoField, kFieldStart, kKeepFieldText));
    const CCaretPlace firstEnd = CaretPlace(m_work);
    ASSERT_TRUE(m_work.GoToField("EXAM_NO_AREA{{1}}", kIntoField, kFieldStart, kKeepFieldText));
    const CCaretPlace second = CaretPlace(m_work);
    EXPECT_GT(firstEnd.line, lines - 6);
    EXPECT_EQ(second.page, firstEnd.page + 1);
    EXPECT_EQ(second.line, 1);
    EXPECT_EQ(FieldText(m_work, "EXAM_NO_AREA{{1}}"), "02");
}

} // namespace
