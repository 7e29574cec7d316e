/*
 * Maps kind keys from the book description to chapter and section enums and to display labels in
 * the ANSI code page. It also sorts launch modes into book, chapter and read-only groups for the
 * window's layouts and commands.
 */
#include "book/BookKinds.h"

#include "platform/text/Text.h"

namespace {

struct KindLabel {
    std::string_view key;
    const char* utf8Label;
};

// The label table is searched linearly by GetKindLabel. Its texts are UTF-8 and are converted when
// they are looked up.
constexpr KindLabel kKindLabels[] = {
    {kKindBookRoot, "교재 파일"},
    {kKindCover, "표지 챕터"},
    {kKindInside, "간지 챕터"},
    {kKindIndex, "목차 챕터"},
    {kKindMemo, "메모 챕터"},
    {kKindUnit, "단원 챕터"},
    {kKindAnswer, "정답지 챕터"},
    {kKindConceptSection, "개념설명 섹션"},
    {kKindExamSection, "문제 섹션"},
    {kKindTestSection, "시험 섹션"},
    {kKindMemoSection, "메모 섹션"},
    {kKindAnswerSheet, "소단원 정답지"},
};

} // namespace

ChapterKind GetChapterKind(std::string_view chapterTypeId)
{
    if (chapterTypeId == kKindCover)
        return ChapterKind::Cover;
    if (chapterTypeId == kKindInside)
        return ChapterKind::Inside;
    if (chapterTypeId == kKindIndex)
        return ChapterKind::Index;
    if (chapterTypeId == kKindMemo)
        return ChapterKind::Memo;
    if (chapterTypeId == kKindUnit)
        return ChapterKind::Unit;
    if (chapterTypeId == kKindAnswer)
        return ChapterKind::Answer;
    // Any key not listed, including an empty one, gives ChapterKind::None.
    return ChapterKind::None;
}

SectionKind GetSectionKind(std::string_view sectionTypeId)
{
    if (sectionTypeId == kKindConceptSection)
        return SectionKind::Concept;
    if (sectionTypeId == kKindExamSection)
        return SectionKind::Exam;
    // The unit-test key counts as a test section here, and IsUnitTestSmallUnit recognises the same
    // key as a chapter type.
    if (sectionTypeId == kKindTestSection || sectionTypeId == kKindUnitTest)
        return SectionKind::Test;
    if (sectionTypeId == kKindMemoSection)
        return SectionKind::Memo;
    return SectionKind::None;
}

bool IsUnitTestSmallUnit(std::string_view chapterTypeId)
{
    return chapterTypeId == kKindUnitTest;
}

std::string GetKindLabel(std::string_view kindKey)
{
    for (const KindLabel& entry : kKindLabels) {
        if (entry.key == kindKey)
            return Utf8ToAnsiText(entry.utf8Label);
    }
    // A key without a label gives an empty string.
    return {};
}

bool IsBookMode(std::string_view mode)
{
    // The read-only mode is also a book mode, so it gets the book layout with the upload button
    // disabled.
    return mode == kModeCreateVelmora || mode == kModeModifyVelmora || mode == kModeReadonlyVelmora;
}

bool IsChapterMode(std::string_view mode)
{
    return mode == kModeCreateChapter || mode == kModeModifyChapter;
}

bool IsReadOnlyMode(std::string_view mode)
{
    return mode == kModeReadonlyVelmora;
}

bool PutsEntriesIntoTree(std::string_view mode)
{
    // Every mode except kModeCreateChapter puts entries into the tree, including modes this file
    // does not know.
    return mode != kModeCreateChapter;
}
