#include "BookPreview.h"
#include "ContentFolder.h"
#include "ContentSources.h"
#include "InstalledDocuments.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "docengine/DocumentFile.h"
#include "platform/settings/Settings.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// The sample content is generated once for the whole program: every test reads it.
class ContentGeneratorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_output = new CTempFolder;
        auto sources = LoadContentSources(SourceFolder() + "/data/content");
        ASSERT_TRUE(sources) << sources.GetError().message;
        s_sources = new CContentSources(*sources);
        auto written = WriteContentFolder(*s_sources, Content(), CContentOptions{});
        ASSERT_TRUE(written) << written.GetError().message;
        auto installed = WriteInstalledDocuments(HwpFiles());
        ASSERT_TRUE(installed) << installed.GetError().message;
    }
    static void TearDownTestSuite()
    {
        delete s_sources;
        delete s_output;
    }
    static std::string Content() { return *s_output / "content"; }
    static std::string HwpFiles() { return *s_output / "hwp_file"; }
    static CPreviewSources Preview() { return CPreviewSources{Content(), HwpFiles()}; }

    static CTempFolder* s_output;
    static CContentSources* s_sources;
};
CTempFolder* ContentGeneratorTest::s_output = nullptr;
CContentSources* ContentGeneratorTest::s_sources = nullptr;

std::set<std::string> ListArchive(const std::string& archive)
{
    CProgramRun run = RunProgram({"unzip", "-Z1", archive});
    EXPECT_EQ(run.exitStatus, 0) << archive << ": " << run.errors;
    std::set<std::string> names;
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        names.insert(run.output.substr(start, end - start));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return names;
}

TEST_F(ContentGeneratorTest, SourcesHoldEnoughBelievableItems)
{
    EXPECT_GE(s_sources->items.size(), 120u);
    size_t objective = 0, withPassage = 0, withQr = 0;
    for (const auto& [key, item] : s_sources->items) {
        objective += item.type == "obj";
        withPassage += item.passage != 0;
        withQr += item.hasQr;
    }
    EXPECT_GT(objective, 80u);
    EXPECT_GT(s_sources->items.size() - objective, 15u);
    EXPECT_GT(withPassage, 40u);
    EXPECT_GT(withQr * 10, s_sources->items.size() * 9);
}

// Every archive opens with Info-ZIP and its password, and holds exactly the files the item
// layout and the answer sheets read; a wrong password does not open it.
TEST_F(ContentGeneratorTest, ArchivesOpenWithTheirPasswordsAndHoldTheExpectedFiles)
{
    const std::string examPassword = GetSetting("exam_password");
    for (const auto& [key, item] : s_sources->items) {
        const std::string archive = Content() + "/" + ExamArchivePath(key);
        std::set<std::string> expected{item.type + "-exam.hwp", item.type + "-answer.hwp"};
        if (item.type == "obj")
            expected.insert("obj-objective.hwp");
        if (!item.explain.empty())
            expected.insert(item.type + "-explain.hwp");
        EXPECT_EQ(ListArchive(archive), expected) << key;
        EXPECT_EQ(RunProgram({"unzip", "-tqq", "-P", examPassword, archive}).exitStatus, 0) << key;
        EXPECT_EQ(PathExists(Content() + "/" + QrPicturePath(key)), item.hasQr) << key;
    }
    for (const auto& [key, passage] : s_sources->passages) {
        const std::string archive = Content() + "/" + PassageArchivePath(key);
        EXPECT_EQ(ListArchive(archive), std::set<std::string>{"text.hwp"}) << key;
        EXPECT_EQ(RunProgram({"unzip", "-tqq", "-P", GetSetting("examtext_password"), archive}).exitStatus, 0);
        EXPECT_NE(RunProgram({"unzip", "-tqq", "-P", examPassword, archive}).exitStatus, 0);
    }

    // Unpacked by Info-ZIP, the documents load in the engine.
    CTempFolder unpacked;
    const std::string archive = Content() + "/" + ExamArchivePath(1001);
    ASSERT_EQ(RunProgram({"unzip", "-qq", "-P", examPassword, archive, "-d", unpacked.Path()}).exitStatus, 0);
    for (const char* name : {"obj-exam.hwp", "obj-objective.hwp", "obj-answer.hwp", "obj-explain.hwp"}) {
        auto document = LoadDocumentFile(unpacked / name);
        ASSERT_TRUE(document) << name << ": " << document.GetError().message;
    }
    auto choices = LoadDocumentFile(unpacked / "obj-objective.hwp");
    EXPECT_EQ(choices->GetParagraphCount(), 5u);
    EXPECT_EQ(choices->GetPlainText().rfind("① ", 0), 0u);
}

TEST_F(ContentGeneratorTest, QrPicturesSitAtTheFileServerPath)
{
    EXPECT_EQ(QrPicturePath(1234567), "contents/1/qr_code/1234/B001234567.png");
    EXPECT_EQ(QrPicturePath(42), "contents/1/qr_code/0/B000000042.png");
    EXPECT_EQ(ExamArchivePath(12345678), "websvr/contents/common/exam/d6-012/d4-34/d2-56/ek-12345678/12345678-exam.zip");
    EXPECT_EQ(PassageArchivePath(123456), "websvr/contents/common/examtext/d4-12/d2-34/etk-123456/123456-text.zip");
    CProgramRun run = RunProgram({"zbarimg", "--quiet", "--raw", Content() + "/" + QrPicturePath(1001)});
    EXPECT_EQ(run.output, "https://lecture.velmora.example/exam/1001\n");
}

// Each template and installed document holds the areas that the builders address; the
// item frames and answer blocks hold each of their areas exactly once, so that the n-th
// area of a name belongs to the n-th item.
TEST_F(ContentGeneratorTest, DocumentsHoldTheFieldsTheBuildersFill)
{
    struct Case {
        std::string path;
        std::vector<std::string> fields;
    };
    const std::string formats = Content() + "/websvr/contents/common/velmoraformatfile/basic/";
    const Case cases[] = {
        {formats + "cover/101.hwp", {"book_name", "sub_title", "grade_name", "school_name", "book_code", "book_qr_code"}},
        {formats + "index/103.hwp", {"chapter_list"}},
        {formats + "unit/105.hwp", {"chapter_name", "bunit_list"}},
        {formats + "unit/106.hwp", {"chapter_name", "bunit_list"}},
        {formats + "unit/107.hwp", {"chapter_name", "bunit_list"}},
        {HwpFiles() + "/obj_format.hwp", {"EXAM_AREA", "OBJ_AREA", "EXAM_NO_AREA", "HIDDEN_AREA", "EXAM_KEY_AREA", "QR_CODE_AREA"}},
        {HwpFiles() + "/sub_format.hwp", {"EXAM_AREA", "EXAM_NO_AREA", "HIDDEN_AREA", "EXAM_KEY_AREA", "QR_CODE_AREA"}},
        {HwpFiles() + "/section_name_format.hwp", {"section_name"}},
        {HwpFiles() + "/all_answer_line.hwp", {"NO_AREA", "QR_CODE_AREA", "EXAM_KEY_AREA", "ANSWER_AREA", "EXPLAIN_AREA"}},
        {HwpFiles() + "/all_answer_line1.hwp", {"NO_AREA", "QR_CODE_AREA", "EXAM_KEY_AREA", "ANSWER_AREA", "EXPLAIN_AREA"}},
    };
    for (const Case& c : cases) {
        auto document = LoadDocumentFile(c.path);
        ASSERT_TRUE(document) << c.path << ": " << document.GetError().message;
        std::vector<std::string> names = document->ListFieldNames();
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.fields;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.path;
    }

    // The page fields of exam, test and answer-free sections are per page, in the header and
    // the odd and even footers.
    for (const char* path : {"s-exam/111.hwp", "s-test/112.hwp"}) {
        auto document = LoadDocumentFile(formats + path);
        ASSERT_TRUE(document) << path;
        EXPECT_TRUE(document->ListFieldNames().empty()) << path << ": items go in from the start";
        document->MoveDocEnd();
        document->BreakPage();
        ASSERT_EQ(document->GetPageCount(), 2);
        for (const char* field : {"section_name{{1}}", "page_bunit_name{{1}}", "page_grade_name{{1}}",
                                  "odd_section_name{{0}}", "even_section_name{{0}}"})
            EXPECT_TRUE(document->GoToField(field, FieldCaret::Start, FieldSelect::Content)) << path << " " << field;
    }
}

// "## " lines are the headings of a concept page, not comments.
TEST_F(ContentGeneratorTest, ConceptPagesKeepTheirHeadings)
{
    auto page = LoadDocumentFile(Content() + "/websvr/contents/common/velmoraformatfile/basic/s-concept/110.hwp");
    ASSERT_TRUE(page);
    const std::string text = page->GetPlainText();
    for (const char* heading : {"서정 갈래란?", "서정 갈래의 특징", "작품을 읽는 순서"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
}

TEST_F(ContentGeneratorTest, EveryTemplateKindAndKeyOfTheSampleBooksExists)
{
    const std::string formats = Content() + "/websvr/contents/common/velmoraformatfile/basic/";
    for (const char* path : {"cover/101.hwp", "inside/102.hwp", "index/103.hwp", "memo/104.hwp", "unit/105.hwp",
                             "s-concept/110.hwp", "s-concept/114.hwp", "s-concept/118.hwp", "s-exam/111.hwp",
                             "s-test/112.hwp", "s-memo/113.hwp", "answer/120.hwp"}) {
        auto document = LoadDocumentFile(formats + path);
        EXPECT_TRUE(document) << path;
    }
    // Every exam record of both sample books names an item that exists, with its type.
    for (const char* book : {"small.json", "sample.json"}) {
        const std::string text = ReadFile(SourceFolder() + "/data/books/" + book);
        size_t at = 0;
        int records = 0;
        while ((at = text.find("\"exam_key\": ", at)) != std::string::npos) {
            const uint32_t key = static_cast<uint32_t>(std::stoul(text.substr(at + 12)));
            const size_t type = text.find("\"exam_type\": \"", at);
            ASSERT_TRUE(s_sources->items.count(key)) << book << " " << key;
            EXPECT_EQ(text.substr(type + 14, 3), s_sources->items.at(key).type) << book << " " << key;
            ++records;
            at += 12;
        }
        EXPECT_GT(records, 0) << book;
    }
}

// A template or item frame that is taller than its page makes every chapter built from it
// spill onto a page of its own; each is exactly one page.
TEST_F(ContentGeneratorTest, EveryTemplateAndItemFrameFitsItsPage)
{
    int documents = 0;
    for (const std::string& folder : {Content() + "/websvr/contents/common/velmoraformatfile", HwpFiles()}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".hwp")
                continue;
            auto document = LoadDocumentFile(entry.path().string());
            ASSERT_TRUE(document) << entry.path();
            EXPECT_EQ(document->GetPageCount(), 1) << entry.path();
            ++documents;
        }
    }
    EXPECT_GE(documents, 15);
}

// Laid out the way the book generator lays them out, items and answer blocks land in the
// right areas: numbering, the choice counter that only objective items advance, the hidden
// key, and explanations after an item without one.
TEST_F(ContentGeneratorTest, ItemsAndAnswersFillTheirOwnAreasWhenLaidOut)
{
    CPreviewSection section;
    section.itemKeys = {1001, 1004, 1003};
    auto exam = ComposeExamSection(Preview(), section, 111);
    ASSERT_TRUE(exam) << exam.GetError().message;
    EXPECT_EQ(exam->ReadFieldText("EXAM_NO_AREA{{2}}").value_or(""), "03");
    EXPECT_EQ(exam->ReadFieldText("HIDDEN_AREA{{1}}").value_or(""), "1004");
    EXPECT_NE(exam->ReadFieldText("OBJ_AREA{{1}}").value_or("").find("서술자가 인물과 사건을"), std::string::npos);
    EXPECT_NE(exam->ReadFieldText("EXAM_AREA{{1}}").value_or("").find("표현 방법"), std::string::npos);
    EXPECT_EQ(exam->ReadFieldText("QR_CODE_AREA{{0}}").value_or(""), "난이도 : ★★☆☆");
    EXPECT_EQ(exam->ReadFieldText("section_name{{0}}").value_or(""), section.sectionName);

    // The question of a later item starts its own paragraph in the frame's shape instead of
    // joining the right-aligned line of the item before it.
    ASSERT_TRUE(exam->GoToField("EXAM_AREA{{2}}", FieldCaret::Start, FieldSelect::None));
    EXPECT_EQ(exam->GetParagraphShape().alignment, Alignment::Justify);
    // The hidden key takes the hidden shape.
    ASSERT_TRUE(exam->GoToField("HIDDEN_AREA{{0}}", FieldCaret::Start, FieldSelect::None));
    const CPosition caret = exam->GetCaret();
    const CCell& digit = exam->GetParagraph(caret.paragraph).cells[caret.offset];
    EXPECT_EQ(exam->GetCharShape(digit.charShape).color, 0xFFFFFFu);

    CPreviewSection answers;
    answers.itemKeys = {1003, 1001};
    auto sheet = ComposeAnswerSheet(Preview(), answers);
    ASSERT_TRUE(sheet) << sheet.GetError().message;
    EXPECT_EQ(sheet->ReadFieldText("NO_AREA{{1}}").value_or(""), "02");
    // The line break after a block goes in where filling left the caret, at the end of
    // the last area filled.
    EXPECT_EQ(sheet->ReadFieldText("ANSWER_AREA{{0}}").value_or("").rfind("④", 0), 0u);
    EXPECT_EQ(sheet->ReadFieldText("EXPLAIN_AREA{{0}}").value_or("x"), "");
    EXPECT_NE(sheet->ReadFieldText("EXPLAIN_AREA{{1}}").value_or("").find("사랑과 헌신"), std::string::npos);
}

TEST(ContentSourcesTest, RefusesBrokenSources)
{
    const std::string item = "[2001]\npattern: p\ntype: obj\ndifficulty: 2\nquestion:\nQ\nchoices:\na\nb\nc\nd\ne\nanswer: 3\n";
    struct Case {
        std::string items;
        std::string passages;
        std::string message; // a part of the error
    };
    const Case cases[] = {
        {item, "", ""},
        {"# a comment\n" + item, "", ""},
        {"stray line\n" + item, "", "before the first"},
        {item + item, "", "used twice"},
        {item.substr(0, item.find("e\nanswer")) + "answer: 3\n", "", "five choices"},
        {item.substr(0, item.find("answer")) + "answer: 6\n", "", "1 to 5"},
        {item.substr(0, item.find("difficulty")) + "difficulty: 9\n" + item.substr(item.find("question")), "", "difficulty"},
        {"[2002]\npattern: p\ntype: essay\ndifficulty: 1\nquestion:\nQ\nanswer: A\n", "", "obj or sub"},
        {"[2003]\npattern: p\ntype: sub\npassage: 77\ndifficulty: 1\nquestion:\nQ\nanswer: A\n", "", "passage 77"},
        {item, "[77]\nsource: nothing\n", "needs text"},
    };
    for (const Case& c : cases) {
        CTempFolder folder;
        WriteFile(folder / "items/a.txt", c.items);
        WriteFile(folder / "passages.txt", c.passages);
        WriteFile(folder / "concepts.txt", "");
        auto sources = LoadContentSources(folder.Path());
        if (c.message.empty()) {
            EXPECT_TRUE(sources) << sources.GetError().message;
        } else {
            ASSERT_FALSE(sources) << c.message;
            EXPECT_NE(sources.GetError().message.find(c.message), std::string::npos) << sources.GetError().message;
        }
    }
}

} // namespace
