#pragma once

// The vocabulary of the book description: the kind keys of chapters and sections, the modes
// that the launch values carry, and the labels that prompts show for each kind.

#include <string>
#include <string_view>

// Chapter kinds: values of a chapter record's "chapter_type_id".
inline constexpr const char* kKindCover = "cover";
inline constexpr const char* kKindInside = "inside";
inline constexpr const char* kKindIndex = "index";
inline constexpr const char* kKindMemo = "memo";
inline constexpr const char* kKindUnit = "unit";
inline constexpr const char* kKindAnswer = "answer";

// Section kinds: values of a section record's "section_type_id". "unit-test" is also the
// "chapter_type_id" of a small unit that is a unit review test.
inline constexpr const char* kKindConceptSection = "s-concept";
inline constexpr const char* kKindExamSection = "s-exam";
inline constexpr const char* kKindTestSection = "s-test";
inline constexpr const char* kKindUnitTest = "unit-test";
inline constexpr const char* kKindMemoSection = "s-memo";

// Kinds that occur only in chapter entries: the book root, an ordinary small unit and the
// answer sheet of one exam section.
inline constexpr const char* kKindBookRoot = "all";
inline constexpr const char* kKindSmallUnit = "sunit";
inline constexpr const char* kKindAnswerSheet = "s-answer";

// The builder that a chapter record selects. Keys are compared exactly; any other value
// (other letter case included) is None and builds nothing.
enum class ChapterKind { None, Cover, Inside, Index, Memo, Unit, Answer };
ChapterKind GetChapterKind(std::string_view chapterTypeId);

// The builder that a section record selects; "s-test" and "unit-test" both select the test
// section builder.
enum class SectionKind { None, Concept, Exam, Test, Memo };
SectionKind GetSectionKind(std::string_view sectionTypeId);

// True for a small unit whose "chapter_type_id" marks a unit review test; every other value
// is an ordinary small unit.
bool IsUnitTestSmallUnit(std::string_view chapterTypeId);

// The label that prompts show for a kind, in the ANSI code page; the empty text for a key
// without a label ("sunit" and "unit-test" included). The comparison is exact.
std::string GetKindLabel(std::string_view kindKey);

// The five modes of the fourth launch value.
inline constexpr const char* kModeCreateVelmora = "create_velmora";
inline constexpr const char* kModeModifyVelmora = "modify_velmora";
inline constexpr const char* kModeReadonlyVelmora = "readonly_velmora";
inline constexpr const char* kModeCreateChapter = "create_chapter";
inline constexpr const char* kModeModifyChapter = "modify_chapter";

// The book modes work on a whole book and show the chapter tree.
bool IsBookMode(std::string_view mode);
// The chapter modes work on one chapter; the tree is not shown.
bool IsChapterMode(std::string_view mode);
// The book mode in which the author may look but not upload.
bool IsReadOnlyMode(std::string_view mode);
// Every mode but "create_chapter" puts chapter entries into the tree (hidden in
// "modify_chapter"); in "create_chapter" the one entry becomes the current chapter.
bool PutsEntriesIntoTree(std::string_view mode);
