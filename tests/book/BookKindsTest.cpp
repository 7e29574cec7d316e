// Kind keys, kind labels, modes and the chapter entry.

#include "book/BookKinds.h"
#include "book/ChapterInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace {

TEST(BookKindsTest, KindLabelsAreExactMatches)
{
    // Pins the code page so that the returned label bytes are the UTF-8 forms the table compares
    // against.
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", std::string("UTF-8"));
    struct Case {
        const char* key;
        std::string label;
    };
    // Matching is exact: a change of case, a trailing space or a trailing control byte gives no
    // label. sunit and unit-test have no label at all, so an empty result stands both for unknown
    // keys and for unlabelled ones.
    const Case cases[] = {
        {"all", "교재 파일"},
        {"cover", "표지 챕터"},
        {"inside", "간지 챕터"},
        {"index", "목차 챕터"},
        {"memo", "메모 챕터"},
        {"unit", "단원 챕터"},
        {"answer", "정답지 챕터"},
        {"s-concept", "개념설명 섹션"},
        {"s-exam", "문제 섹션"},
        {"s-test", "시험 섹션"},
        {"s-memo", "메모 섹션"},
        {"s-answer", "소단원 정답지"},
        {"sunit", ""},
        {"unit-test", ""},
        {"Cover", ""},
        {"cover ", ""},
        {"", ""},
        {"s-answer\x01", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetKindLabel(c.key), c.label) << c.key;
}

TEST(BookKindsTest, KindLabelsComeInTheAnsiCodePage)
{
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", std::string("CP949"));
    // The same labels as raw CP949 bytes. An unknown key stays empty in any code page.
    EXPECT_EQ(GetKindLabel("s-answer"), "\xBC\xD2\xB4\xDC\xBF\xF8\x20\xC1\xA4\xB4\xE4\xC1\xF6");
    EXPECT_EQ(GetKindLabel("all"), "\xB1\xB3\xC0\xE7\x20\xC6\xC4\xC0\xCF");
    EXPECT_EQ(GetKindLabel("sunit"), "");
}

TEST(BookKindsTest, RecordKindsSelectTheirBuilders)
{
    struct Case {
        const char* key;
        ChapterKind chapter;
        SectionKind section;
    };
    // Each key selects at most one builder, since chapter kinds and section kinds never overlap in
    // this table. unit-test shares the Test section with s-test, while s-answer, all and sunit map
    // to neither kind.
    const Case cases[] = {
        {"cover", ChapterKind::Cover, SectionKind::None},
        {"inside", ChapterKind::Inside, SectionKind::None},
        {"index", ChapterKind::Index, SectionKind::None},
        {"memo", ChapterKind::Memo, SectionKind::None},
        {"unit", ChapterKind::Unit, SectionKind::None},
        {"answer", ChapterKind::Answer, SectionKind::None},
        {"s-concept", ChapterKind::None, SectionKind::Concept},
        {"s-exam", ChapterKind::None, SectionKind::Exam},
        {"s-test", ChapterKind::None, SectionKind::Test},
        {"unit-test", ChapterKind::None, SectionKind::Test},
        {"s-memo", ChapterKind::None, SectionKind::Memo},
        {"all", ChapterKind::None, SectionKind::None},
        {"sunit", ChapterKind::None, SectionKind::None},
        {"s-answer", ChapterKind::None, SectionKind::None},
        {"Unit", ChapterKind::None, SectionKind::None},
        {"S-EXAM", ChapterKind::None, SectionKind::None},
        {"", ChapterKind::None, SectionKind::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetChapterKind(c.key), c.chapter) << c.key;
        EXPECT_EQ(GetSectionKind(c.key), c.section) << c.key;
    }
    // Only the exact key unit-test marks the review small unit.
    EXPECT_TRUE(IsUnitTestSmallUnit("unit-test"));
    EXPECT_FALSE(IsUnitTestSmallUnit("sunit"));
    EXPECT_FALSE(IsUnitTestSmallUnit(""));
}

TEST(BookKindsTest, ModesFallIntoTheirGroups)
{
    struct Case {
        const char* mode;
        bool book;
        bool chapter;
        bool readOnly;
        bool intoTree;
    };
    // The three velmora modes are book modes, and only readonly_velmora is read-only.
    // create_chapter is the only mode here that keeps entries out of the tree. An unknown or empty
    // mode, matched case-sensitively, falls into no group but still goes into the tree.
    const Case cases[] = {
        {"create_velmora", true, false, false, true},
        {"modify_velmora", true, false, false, true},
        {"readonly_velmora", true, false, true, true},
        {"create_chapter", false, true, false, false},
        {"modify_chapter", false, true, false, true},
        {"Create_velmora", false, false, false, true},
        {"", false, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBookMode(c.mode), c.book) << c.mode;
        EXPECT_EQ(IsChapterMode(c.mode), c.chapter) << c.mode;
        EXPECT_EQ(IsReadOnlyMode(c.mode), c.readOnly) << c.mode;
        EXPECT_EQ(PutsEntriesIntoTree(c.mode), c.intoTree) << c.mode;
    }
}

TEST(ChapterInfoTest, EntriesStartEmptyAndKeepWhatTheyAreGiven)
{
    // Derived entries are deleted through std::unique_ptr<CChapterInfo>, which is undefined
    // behaviour without a virtual destructor, so this check fails the build instead.
    static_assert(std::has_virtual_destructor_v<CChapterInfo>);

    // A default entry has empty texts, zero numbers and an empty spareObject.
    const CChapterInfo empty;
    EXPECT_TRUE(empty.spareObject.empty());
    EXPECT_EQ(empty.spareNumber, 0);
    EXPECT_EQ(empty.firstNumber, 0);
    EXPECT_EQ(empty.secondNumber, 0);
    EXPECT_TRUE(empty.label.empty() && empty.fileName.empty() && empty.kind.empty() && empty.extraText.empty());

    // Lists own entries through a pointer to the base class.
    std::unique_ptr<CChapterInfo> entry =
        std::make_unique<CChapterInfo>("[문제] 1단원(3문제)", "s-exam_01", "s-exam", "11,12,13", 1, 2);
    EXPECT_EQ(entry->label, "[문제] 1단원(3문제)");
    EXPECT_EQ(entry->fileName, "s-exam_01");
    EXPECT_EQ(entry->kind, "s-exam");
    EXPECT_EQ(entry->extraText, "11,12,13");
    EXPECT_EQ(entry->firstNumber, 1);
    EXPECT_EQ(entry->secondNumber, 2);
    EXPECT_EQ(entry->spareNumber, 0);
    EXPECT_TRUE(entry->spareObject.empty());
}

} // namespace
