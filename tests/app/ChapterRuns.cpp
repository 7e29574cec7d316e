// Whole kestrin runs through velmora-host against the local service with the small sample
// book, driven by automation scripts: editing, copying and pasting through the clip file,
// saving, the test-section check and regenerating one chapter.

#include "KestrinRun.h"
#include "PackedFileTimes.h"

#include "../tree/PackedChapterText.h"

#include "platform/settings/Settings.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* kTestSection = "[평가] 단원 평가(2문제)";

class ChapterRunTest : public CKestrinRunTest {
protected:
    // One start of kestrin on the small sample book, in a mode that may change it; the
    // script goes on from the working layout.
    int Run(const std::string& script)
    {
        CKestrinLaunch launch;
        launch.mode = "modify_velmora";
        return CKestrinRunTest::Run("timeout 240\nwait-layout working\n" + script, launch);
    }

    // Opens a packed chapter, lets the change work on it and packs it again.
    template <typename Change>
    void ChangePackedChapter(const std::string& name, Change change)
    {
        const std::string document = UnpackChapter(BookFolder(), name);
        ASSERT_FALSE(document.empty());
        CHwpctrl control;
        ASSERT_TRUE(control.OpenDocument(document, "", kDocumentOptions));
        change(control);
        ASSERT_TRUE(control.SaveDocument(document, "HWP"));
        ASSERT_TRUE(PackChapter(BookFolder(), name, SourceDocument::Delete));
    }

    // The hidden areas of a packed test section, as the check on saving reads them.
    std::string HiddenAreas(const std::string& name)
    {
        std::string keys;
        ChangePackedChapter(name, [&](CHwpctrl& control) { keys = CollectHiddenAreas(control); });
        return keys;
    }
};

TEST_F(ChapterRunTest, EditCopyPasteSaveTheTestSectionCheckAndRegenerate)
{
    // 1. The cover edited on its own: all of it copied and pasted at its end through the clip
    //    file, another program's text pasted after it, saved with Ctrl+S.
    ASSERT_EQ(Run(R"script(select-tree "표지"
right-click-tree "표지"
menu 32777
wait view-chapter cover
expect-control 1004 text "* 표지 챕터 입니다.(편집가능)"
view-action SelectAll
key ctrl+c
expect clipboard-foreign 0
view-action Cancel
view-action MoveDocEnd
key ctrl+v
clipboard-foreign "바깥 글"
expect clipboard-foreign 1
key ctrl+v
expect view-modified 1
key ctrl+s
answer-message ok
wait view-modified 0
close
)script"),
              0)
        << Log();
    const std::string clipFile = Roaming() + "/qxs_temp/imsi_temp/imsi_copy.ich";
    const std::string block = Unzip(clipFile, GetSetting("clip_password"));
    ASSERT_FALSE(block.empty());
    WriteFile(m_folder / "block.hwp", block);
    CHwpctrl reader;
    ASSERT_TRUE(reader.OpenDocument(m_folder / "block.hwp", "", kDocumentOptions));
    const std::string copied = GetControlText(reader);
    ASSERT_NE(copied.find("고등 국어 기출 문제집"), std::string::npos) << copied;
    EXPECT_EQ(ReadPackedChapterText(BookFolder(), "cover"), copied + copied + "바깥 글");
    EXPECT_NE(Log().find("[message] 변경된 내용을 저장하시겠습니까?"), std::string::npos);

    // 2. A test section whose items were swapped is not stored.
    EXPECT_EQ(HiddenAreas("unit1_s-test"), "1003,1004");
    ChangePackedChapter("unit1_s-test", [](CHwpctrl& control) {
        ASSERT_TRUE(control.GoToField("HIDDEN_AREA{{0}}", kIntoFieldText, kFieldStart, kReplaceFieldText));
        PutText("1004", control);
        ASSERT_TRUE(control.GoToField("HIDDEN_AREA{{1}}", kIntoFieldText, kFieldStart, kReplaceFieldText));
        PutText("1003", control);
    });
    const std::string swapped = ReadFile(BookFolder() + "/unit1_s-test.qxe");
    ASSERT_EQ(Run(std::string("select-tree \"") + kTestSection + "\"\nright-click-tree \"" + kTestSection +
                  "\"\nmenu 32777\nwait view-chapter unit1_s-test\nview-type \"x\"\nmenu 32775\n"
                  "answer-message ok\nanswer-message ok\nwait view-modified 0\nclose\n"),
              0)
        << Log();
    EXPECT_NE(Log().find("[message] 시험지로 생성된 소단원은 임의로 문항를 추가, 삭제하거나\n문항순서를 변경할수 없습니다."),
              std::string::npos)
        << Log();
    EXPECT_EQ(ReadFile(BookFolder() + "/unit1_s-test.qxe"), swapped);

    // 3. Regenerating that section from the menu backs it up, builds just it again and joins
    //    the book anew.
    const auto before = PackedFileTimes(BookFolder());
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Run(std::string("select-tree \"") + kTestSection + "\"\nright-click-tree \"" + kTestSection +
                  "\"\nmenu 32774\nanswer-message ok\nwait current-chapter \"고등 국어\"\n"
                  "wait-layout working\nexpect tree \"" + kSmallBookTree +
                  "\"\nclose\n"),
              0)
        << Log();
    auto after = PackedFileTimes(BookFolder());
    for (const char* remade : {"unit1_s-test.qxe", "K24A.qxb"}) {
        SCOPED_TRACE(remade);
        ASSERT_EQ(after.count(remade), 1u);
        EXPECT_NE(after[remade], before.at(remade));
        after.erase(remade);
    }
    auto unchanged = before;
    unchanged.erase("unit1_s-test.qxe");
    unchanged.erase("K24A.qxb");
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(HiddenAreas("unit1_s-test"), "1003,1004");
    EXPECT_EQ(ReadFile(Roaming() + "/smart_back/K24A/unit1_s-test.qxe"), swapped);
}

} // namespace
