/*
 * Tests the chapter store on the book fixture, which has two controls: m_work, from which chapters
 * are stored, and m_view, which displays them. Storing packs a chapter into the book folder and
 * lists it, and a create_chapter run shows it in the view instead. Answer chapters are packed
 * under a "_answer" name, reopening picks the control by mode, and a failing view save keeps the
 * old packed file. Write and Text move text between UTF-8 and the ANSI text the controls hold.
 */
#include "BookFixture.h"

#include "hwp/HwpPrimitives.h"
#include "platform/text/Text.h"
#include "tree/ChapterStore.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class ChapterStoreTest : public CBookTest {
protected:
    // A one-paragraph document in the control.
    void Write(CHwpctrl& control, const std::string& utf8Text)
    {
        // The control is reset before PutText, so each call replaces the document's text instead
        // of adding to it.
        control.ResetDocument(1);
        PutText(Utf8ToAnsiText(utf8Text), control);
    }
    std::string Text(CHwpctrl& control)
    {
        return AnsiToUtf8Text(control.GetDocument().GetPlainText());
    }
    std::string PackedText(const std::string& fileName)
    {
        CHwpctrl reader;
        EXPECT_TRUE(OpenPackedChapter(fileName, reader));
        return Text(reader);
    }
};

TEST_F(ChapterStoreTest, StoredChapterIsPackedOnceListedAndLeavesNoDocument)
{
    // Storing twice under one name must leave one packed chapter with the later text, one list
    // entry, no unpacked .hwp and an emptied work control.
    Write(m_work, "첫 판");
    StoreChapter(Context().store, "cover", m_work);
    Write(m_work, "둘째 판");
    StoreChapter(Context().store, "cover", m_work);

    EXPECT_TRUE(Packed("cover"));
    EXPECT_FALSE(PathExists(BookFolder() + "/cover.hwp"));
    EXPECT_EQ(StoredChapters(), std::vector<std::string>{"cover"});
    EXPECT_EQ(PackedText("cover"), "둘째 판");
    EXPECT_EQ(Text(m_work), "");
}

TEST_F(ChapterStoreTest, CreateChapterModeShowsTheChapterInsteadOfPackingIt)
{
    State().run.launch.mode = "create_chapter";
    Write(m_work, "한 단원");
    StoreChapter(Context().store, "unit1", m_work);
    // The mode is set back to create_velmora before the checks, the mode the other tests store in.
    State().run.launch.mode = "create_velmora";

    EXPECT_FALSE(Packed("unit1"));
    EXPECT_FALSE(PathExists(BookFolder() + "/unit1.hwp"));
    EXPECT_TRUE(StoredChapters().empty());
    EXPECT_EQ(m_viewShown, 1);
    EXPECT_EQ(Text(m_view), "한 단원");
}

TEST_F(ChapterStoreTest, AnswerChapterIsPackedUnderItsOwnNameAndNotListed)
{
    Write(m_work, "정답");
    StoreAnswerChapter(Context().store, "S1", m_work);
    EXPECT_TRUE(Packed("S1_answer"));
    EXPECT_FALSE(Packed("S1"));
    EXPECT_TRUE(StoredChapters().empty());
}

TEST_F(ChapterStoreTest, ReopeningOpensInTheControlOfTheMode)
{
    Write(m_work, "표지");
    StoreChapter(Context().store, "cover", m_work);
    // Emptying the list lets the checks below show that opening the packed chapter lists it again.
    m_state.storedChapters.clear();

    Write(m_view, "보던 문서");
    // A name with no packed file changes neither control nor the list.
    OpenExistingChapter(Context().store, "missing", "create_velmora", "");
    EXPECT_EQ(Text(m_view), "보던 문서");
    EXPECT_EQ(Text(m_work), "");
    EXPECT_TRUE(StoredChapters().empty());

    OpenExistingChapter(Context().store, "cover", "create_velmora", "x");
    EXPECT_EQ(Text(m_work), "표지");
    EXPECT_EQ(Text(m_view), "보던 문서");
    EXPECT_EQ(StoredChapters(), std::vector<std::string>{"cover"});
    EXPECT_FALSE(PathExists(BookFolder() + "/cover.hwp"));

    // In modify_chapter the chapter opens in the view and shows it once, whereas create_velmora
    // opened it in the work control. Neither mode leaves an unpacked .hwp in the book folder.
    OpenExistingChapter(Context().store, "cover", "modify_chapter", "");
    EXPECT_EQ(Text(m_view), "표지");
    EXPECT_EQ(m_viewShown, 1);
    EXPECT_EQ(StoredChapters(), std::vector<std::string>{"cover"});
    EXPECT_FALSE(PathExists(BookFolder() + "/cover.hwp"));
}

TEST_F(ChapterStoreTest, DamagedPackedChapterOpensNothing)
{
    // A .qxe that is not an archive opens nothing and leaves the work control's text as it was.
    WriteFile(BookFolder() + "/broken.qxe", "not an archive");
    Write(m_work, "그대로");
    OpenExistingChapter(Context().store, "broken", "create_velmora", "");
    EXPECT_EQ(Text(m_work), "그대로");
    EXPECT_TRUE(StoredChapters().empty());
}

TEST_F(ChapterStoreTest, ViewChapterReplacesThePackedFileOnlyAfterASuccessfulSave)
{
    Write(m_work, "처음");
    StoreChapter(Context().store, "unit1", m_work);

    Write(m_view, "고친 글");
    // On success the saved .hwp path is returned and the file stays in the folder, so it is
    // removed before the failing case reuses that name.
    EXPECT_EQ(StoreViewChapter(BookFolder(), "unit1", m_view), BookFolder() + "/unit1.hwp");
    EXPECT_EQ(PackedText("unit1"), "고친 글");
    fs::remove(BookFolder() + "/unit1.hwp");

    // A folder where the document should go makes the save fail.
    fs::create_directory(BookFolder() + "/unit1.hwp");
    Write(m_view, "실패할 글");
    // An empty result marks the failed save; the view keeps its text, the earlier packed text
    // survives and the failure is written to the action log.
    EXPECT_EQ(StoreViewChapter(BookFolder(), "unit1", m_view), "");
    EXPECT_EQ(Text(m_view), "실패할 글");
    fs::remove(BookFolder() + "/unit1.hwp");
    EXPECT_EQ(PackedText("unit1"), "고친 글");
    EXPECT_NE(ActionLog().find("unit1.hwp 파일 저장 실패"), std::string::npos);
}

} // namespace
