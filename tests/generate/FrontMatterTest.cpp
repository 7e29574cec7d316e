/*
 * Builds the front-matter chapters, namely cover, divider, contents and memo, with the book
 * fixture's build context, and checks rules that every chapter builder shares. Each test builds
 * from a JSON record, then opens the packed chapter to check its fields, bookmark, QR pictures and
 * text. It also checks the stored-chapter list, the tree entries, stepsDone and the action log.
 * Other cases cover reopening a chapter that is already stored, building without a template, a
 * book file already present, chapter mode, and file names that leave the book folder.
 */
#include "BookFixture.h"

#include "book/BookRecords.h"
#include "generate/AnswerSheet.h"
#include "generate/ExamSection.h"
#include "generate/FrontMatter.h"
#include "generate/Generation.h"
#include "generate/ItemLayout.h"
#include "generate/UnitChapter.h"
#include "hwp/HwpPrimitives.h"
#include "net/ServiceRequests.h"
#include "platform/text/Text.h"
#include "tree/ChapterStore.h"

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

const char* kCoverRecord = R"({"chapter_type_id": "cover", "file_name": "cover", "format_file_name": "표지",
    "format_file_key": 101, "chapter_name": "고등 국어 기출 문제집", "sub_title": "1학기 중간고사 대비"})";

class FrontMatterTest : public CBookTest {
protected:
    // Progress restarts for each test, so stepsDone counts only that test's chapters.
    FrontMatterTest() { ResetChapterProgress(State(), 1); }
};

TEST_F(FrontMatterTest, CoverFieldsAndQrCodeOnlyForFourByteBookCodes)
{
    CRunValues& run = State().run;
    // The school name is fetched once, because the cover's school_name field is filled from it.
    RequestSchoolInfo(run);
    ASSERT_FALSE(run.schoolName.empty());
    struct Case {
        const char* bookCode; // UTF-8
        bool qrCode;
    };
    // Going by the cases, the two Hangul characters count as four bytes once converted to ANSI,
    // like "K24A", while three or five bytes get no QR code.
    const Case cases[] = {{"K24A", true}, {"국어", true}, {"K24", false}, {"K24AB", false}, {"국", false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bookCode);
        run.launch.bookCode = Utf8ToAnsiText(test.bookCode);
        // The book folder is set again on each pass, so every cover is packed into the fixture's
        // folder.
        run.bookFolder = BookFolder();
        EXPECT_EQ(HasCoverQrCode(run.launch.bookCode), test.qrCode);
        EXPECT_EQ(BuildCoverChapter(Context(), Record(kCoverRecord)), 1);

        CHwpctrl cover;
        ASSERT_TRUE(OpenPackedChapter("cover", cover));
        EXPECT_EQ(FieldText(cover, "book_name"), "고등 국어 기출 문제집");
        EXPECT_EQ(FieldText(cover, "sub_title"), "1학기 중간고사 대비");
        EXPECT_EQ(FieldText(cover, "grade_name"), "고2");
        EXPECT_EQ(FieldText(cover, "school_name"), AnsiToUtf8Text(run.schoolName));
        // Without a QR code the book_code field stays empty.
        EXPECT_EQ(FieldText(cover, "book_code"), test.qrCode ? test.bookCode : "");
        // The QR code carries the book code in its ANSI form.
        EXPECT_EQ(DecodeQrPictures(cover),
                  test.qrCode ? std::vector<std::string>{run.launch.bookCode} : std::vector<std::string>{});
        EXPECT_EQ(CountControls(cover, "bokm"), 1);
        // The encoder's picture is embedded and its file removed.
        EXPECT_FALSE(PathExists(BookFolder() + "/" + run.launch.bookCode + ".png"));
    }
}

TEST_F(FrontMatterTest, PackedChapterIsReopenedNotRebuiltAndStillCounts)
{
    // A contents chapter is stored from the work control first, and the list is then cleared, so
    // the build's own registration is what gets checked.
    PutText(Utf8ToAnsiText("이미 있는 목차"), m_work);
    StoreChapter(Context().store, "index", m_work);
    m_state.storedChapters.clear();

    BuildContentsChapter(Context(), Record(R"({"file_name": "index", "format_file_name": "목차", "format_file_key": 103})"));
    // The work control now holds the reopened chapter's text, not a rebuilt template.
    EXPECT_EQ(AnsiToUtf8Text(m_work.GetDocument().GetPlainText()), "이미 있는 목차");
    EXPECT_EQ(StoredChapters(), std::vector<std::string>{"index"});
    EXPECT_EQ(m_state.stepsDone, 1);
    EXPECT_EQ(m_reopened.size(), 0u); // the run's store, not the section fixture's stand-in
}

TEST_F(FrontMatterTest, EachKindBuildsItsTemplateWithABookmark)
{
    struct Case {
        int32_t (*build)(CBuildContext&, const JsonObject&);
        const char* fileName;
        int key;
        const char* kind;
    };
    // The three builders share one signature; each case differs only in file name, template key
    // and kind.
    const Case cases[] = {{BuildDividerChapter, "inside", 102, "inside"},
                          {BuildContentsChapter, "index", 103, "index"},
                          {BuildMemoChapter, "memo", 104, "memo"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.kind);
        test.build(Context(), Record(std::string(R"({"file_name": ")") + test.fileName +
                                     R"(", "format_file_name": "쪽", "format_file_key": )" +
                                     std::to_string(test.key) + "}"));
        CHwpctrl chapter;
        ASSERT_TRUE(OpenPackedChapter(test.fileName, chapter));
        EXPECT_EQ(CountControls(chapter, "bokm"), 1);
        EXPECT_FALSE(AnsiToUtf8Text(chapter.GetDocument().GetPlainText()).empty());
    }
    EXPECT_EQ(StoredChapters(), (std::vector<std::string>{"inside", "index", "memo"}));
    EXPECT_TRUE(m_state.storedChapters.size() == 3 && fs::exists(BookFolder() + "/index.qxe"));
    // A root entry reads label|file name|kind| with an empty item-key part.
    EXPECT_EQ(DescribeChildren(m_state.tree->GetRootItem()).back(), "쪽|memo|memo|");
}

// A chapter whose template cannot be had (an unknown template number, an answer chapter
// not declared yet) is built on an empty document, not on the one the work control still
// holds, as it does after a chapter was reopened.
TEST_F(FrontMatterTest, EveryBuilderStartsFromAnEmptyDocumentWithoutItsTemplate)
{
    const std::string item = R"({"exam_key": 1003, "exam_type": "obj", "difficulty": 1})";
    struct Case {
        const char* what;
        const char* fileName;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"divider", "inside",
         [&] { BuildDividerChapter(Context(), Record(R"({"file_name": "inside", "format_file_key": 999})")); }},
        {"memo section", "unit1_memo",
         [&] {
             BuildMemoSection(Context(), Record(R"({"section_type_id": "s-memo", "file_name": "unit1_memo",
                 "format_file_name": "메모", "format_file_key": 999})"), SmallUnitItem());
         }},
        {"exam section", "unit1_s-exam",
         [&] {
             BuildExamSection(Context(), Record(R"({"section_type_id": "s-exam", "file_name": "unit1_s-exam",
                 "section_name": "기출", "format_file_key": 999, "exam_list": [)" + item + "]}"), SmallUnitItem());
         }},
        {"answer sheet", "unit2_s-exam_answer",
         [&] {
             // The answer sheet reads the loaded item jobs, so they are loaded around the call and
             // freed after it.
             LoadItemJobs(Context(), GetRecordList(Record("{\"exam_list\": [" + item + "]}"), "exam_list"));
             BuildSectionAnswerSheet(Context(), "label", "unit2_s-exam");
             FreeItemJobs(Context());
         }},
    };
    // No answer template has been declared, so the answer sheet has no template either.
    ASSERT_TRUE(m_state.answerTemplatePath.empty());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        m_work.ResetDocument(1);
        // The work control holds text from an earlier chapter, and the built chapter must not
        // contain it.
        PutText(Utf8ToAnsiText("앞서 열린 장"), m_work);
        test.build();
        CHwpctrl chapter;
        ASSERT_TRUE(OpenPackedChapter(test.fileName, chapter));
        const std::string text = AnsiToUtf8Text(chapter.GetDocument().GetPlainText());
        EXPECT_EQ(text.find("앞서 열린 장"), std::string::npos) << text;
    }
    // At least one builder must log that it started without a template.
    EXPECT_NE(ActionLog().find("no page template; the chapter starts from an empty document"), std::string::npos);
}

TEST_F(FrontMatterTest, BookFilePresentOnlyRegistersAndCounts)
{
    // With the book file present, the cover is only registered and counted, not packed.
    m_state.bookFilePresent = true;
    BuildCoverChapter(Context(), Record(kCoverRecord));
    EXPECT_FALSE(Packed("cover"));
    EXPECT_EQ(DescribeChildren(m_state.tree->GetRootItem()).back(), "표지|cover|cover|");
    EXPECT_EQ(m_state.stepsDone, 1);
}

TEST_F(FrontMatterTest, ChapterModeEntryHasNoParent)
{
    // The mode is restored right after the build so later checks run in the normal mode;
    // DescribeChildren(nullptr) lists entries without a parent.
    State().run.launch.mode = "modify_chapter";
    BuildMemoChapter(Context(), Record(R"({"file_name": "memo", "format_file_name": "메모", "format_file_key": 104})"));
    State().run.launch.mode = "create_velmora";
    EXPECT_EQ(DescribeChildren(nullptr).back(), "메모|memo|memo|");
}

TEST_F(FrontMatterTest, FileNameLeavingTheBookFolderIsRefused)
{
    // The book folder's parent is where "../escape" would land.
    const std::string outside = fs::path(BookFolder()).parent_path().string();
    BuildMemoChapter(Context(), Record(R"({"file_name": "../escape", "format_file_name": "메모", "format_file_key": 104})"));
    EXPECT_FALSE(PathExists(outside + "/escape.qxe"));
    EXPECT_FALSE(PathExists(outside + "/escape.hwp"));
    EXPECT_TRUE(StoredChapters().empty());
    // The tree entry stays, with an empty file name, and the chapter still counts one step.
    EXPECT_EQ(DescribeChildren(m_state.tree->GetRootItem()).back(), "메모||memo|");
    EXPECT_NE(ActionLog().find("memo chapter has no usable file name"), std::string::npos);
    EXPECT_EQ(m_state.stepsDone, 1);
}

} // namespace
