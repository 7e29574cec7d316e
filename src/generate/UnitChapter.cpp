/*
 * Builds one unit chapter of the book and the sections of its small units. BuildUnitChapter first
 * resets the chapter progress to the unit's step total and adds the unit's tree entry under the
 * book root. Unless the book file is already present, it then reopens the unit's packed chapter or
 * builds its page from the unit format document. Each small unit then gets its own entry under the
 * unit, and its sections are dispatched by "section_type_id": concept and memo sections share
 * BuildTemplateSection, while exam and test sections go to their own builders. Pages are built in
 * the context's work control and handed to its storeChapter hook under their file name.
 */
#include "generate/UnitChapter.h"

#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/ExamSection.h"
#include "generate/FrontMatter.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

#include <limits>
#include <string>

namespace {

// Each item of a unit counts four steps: its archive, its passage, its layout and its
// answer block.
constexpr int32_t kStepsPerItem = 4;

// The unit's step total: four steps per item, or one for a unit without items. The item
// count comes from the book description; one too large for a total is held at the largest
// total there is.
int32_t GetUnitStepTotal(int32_t examCount)
{
    // A count of zero or less gives a total of one step, so the chapter progress never has an
    // empty total.
    if (examCount <= 0)
        return 1;
    constexpr int32_t kLargestTotal = std::numeric_limits<int32_t>::max();
    // The count is compared with the largest total divided by four, so the multiplication below
    // cannot overflow. For example, 536870912 items exceed 2147483647 / 4 = 536870911, so the
    // total is held at 2147483647 instead of wrapping.
    if (examCount > kLargestTotal / kStepsPerItem) {
        WriteActionLog("exam_count " + std::to_string(examCount) + " is too large; the unit counts " +
                       std::to_string(kLargestTotal) + " progress steps");
        return kLargestTotal;
    }
    return kStepsPerItem * examCount;
}

// Opens the unit's format document, bookmarks its start with the chapter file name, fills the name
// and big-unit fields and stores the page.
void BuildUnitPage(CBuildContext& context, const CChapterRecord& unit)
{
    (void)GetIntValue(*unit.source, "order_no"); // carried by the description, not used
    const std::string templatePath = GetFormatFile(context.run.launch.formatSetName, kKindUnit, unit.formatFileKey);
    // GetFormatFile returns empty text when the format document is not cached and cannot be
    // fetched; in that case the work control is left untouched.
    if (templatePath.empty())
        return;
    CHwpctrl& control = context.workControl;
    OpenChapterTemplate(control, templatePath);
    AddBookmark(unit.fileName, control);
    FillField(control, "chapter_name", unit.chapterName);
    FillField(control, "bunit_list", MakeBigUnitText(unit.bunitNames));
    // Without a file name the page cannot be stored; it stays in the work control.
    if (!unit.fileName.empty())
        context.storeChapter(unit.fileName, control);
}

// Concept and memo sections: the template with a bookmark at its start.
int32_t BuildTemplateSection(CBuildContext& context, const JsonObject& record, CTreeItem* smallUnitEntry,
                             const char* templateKind)
{
    CMainWindowState& state = context.state;
    const CSectionRecord section = ReadSectionRecord(record);
    const std::string& mode = context.run.launch.mode;
    // The tree entry is added before any check, so the section is listed even when it has no file
    // name or when the book file is already present.
    AddChapterEntry(state, mode, smallUnitEntry, section.formatFileName, section.fileName, section.sectionTypeId, "",
                    0, 0);

    if (section.fileName.empty()) {
        WriteActionLog("section \"" + section.formatFileName + "\" has no usable file name and is not built");
    } else if (!state.bookFilePresent) {
        // A packed chapter already in the book folder is reopened instead of being built again
        // from its template.
        if (FileExists(GetPackedChapterPath(context.run.bookFolder, section.fileName))) {
            context.openExistingChapter(section.fileName, mode, "");
        } else {
            const std::string templatePath =
                GetFormatFile(context.run.launch.formatSetName, templateKind, section.formatFileKey);
            (void)GetIntValue(record, "order_no"); // carried by the description, not used
            CHwpctrl& control = context.workControl;
            OpenChapterTemplate(control, templatePath);
            AddBookmark(section.fileName, control);
            context.storeChapter(section.fileName, control);
        }
    }
    // Every section counts exactly one progress step and returns 1, whether it was built, reopened
    // or skipped.
    AdvanceProgress(state, 1);
    return 1;
}

} // namespace

// Example: {"A", "B"} gives "A\r\nB\r\n". An empty list gives empty text.
std::string MakeBigUnitText(const std::vector<std::string>& bigUnitNames)
{
    std::string text;
    for (const std::string& name : bigUnitNames)
        text += name + "\r\n";
    return text;
}

std::string MakeUnitLabel(const std::string& formatFileName, const std::string& chapterName)
{
    // Example: ("F1", "Algebra") gives "[F1] Algebra". An empty chapter name gives an empty label,
    // whatever the format name is.
    return chapterName.empty() ? "" : "[" + formatFileName + "] " + chapterName;
}

std::string MakeSmallUnitLabel(const std::string& chapterTypeId, const std::string& chapterName)
{
    // Unit-test small units are labelled even when their name is empty. Only the fixed prefix is
    // converted from UTF-8 to the ANSI code page; the name is appended as it is.
    if (IsUnitTestSmallUnit(chapterTypeId))
        return Utf8ToAnsi("[단원평가] ") + chapterName;
    return chapterName.empty() ? "" : Utf8ToAnsi("[소단원] ") + chapterName;
}

int32_t BuildUnitChapter(CBuildContext& context, const JsonObject& record)
{
    CMainWindowState& state = context.state;
    const CChapterRecord unit = ReadChapterRecord(record);
    (void)GetIntValue(record, "unit_create"); // carried by the description, not used
    // The total must be set before any step is counted, because the opening and the section
    // builders advance against it.
    ResetChapterProgress(state, GetUnitStepTotal(unit.examCount));

    const std::string& mode = context.run.launch.mode;
    CTreeItem* unitEntry = AddChapterEntry(state, mode, GetBookRootItem(state),
                                           MakeUnitLabel(unit.formatFileName, unit.chapterName), unit.fileName,
                                           kKindUnit, "", 0, 0);

    // With the book file present, neither the packed chapter nor the page is touched; only the
    // tree entry above is made.
    if (!state.bookFilePresent) {
        if (!unit.fileName.empty() && FileExists(GetPackedChapterPath(context.run.bookFolder, unit.fileName)))
            context.openExistingChapter(unit.fileName, mode, "");
        else
            BuildUnitPage(context, unit);
    }
    // This counts the single step that GetUnitStepTotal gives a unit whose exam count is 0.
    if (unit.examCount == 0)
        AdvanceProgress(state, 1);

    // Small units are built in description order, each under this unit's entry, whether or not the
    // unit page was built or stored.
    for (const JsonObject* smallUnit : unit.sunitList)
        BuildUnitSections(context, *smallUnit, unitEntry);
    return 1;
}

void BuildUnitSections(CBuildContext& context, const JsonObject& smallUnitRecord, CTreeItem* unitEntry)
{
    const CSmallUnitRecord smallUnit = ReadSmallUnitRecord(smallUnitRecord);
    CTreeItem* smallUnitEntry =
        AddChapterEntry(context.state, context.run.launch.mode, unitEntry,
                        MakeSmallUnitLabel(smallUnit.chapterTypeId, smallUnit.chapterName), "",
                        smallUnit.chapterTypeId, "", 0, 0);

    for (const JsonObject* section : smallUnit.sectionList) {
        // Section kinds that map to None are passed over without a tree entry or a progress step.
        switch (GetSectionKind(GetTextValue(*section, "section_type_id"))) {
        case SectionKind::Concept:
            BuildConceptSection(context, *section, smallUnitEntry);
            break;
        case SectionKind::Exam:
            BuildExamSection(context, *section, smallUnitEntry);
            break;
        case SectionKind::Test:
            BuildTestSection(context, *section, smallUnitEntry);
            break;
        case SectionKind::Memo:
            BuildMemoSection(context, *section, smallUnitEntry);
            break;
        case SectionKind::None:
            break;
        }
    }
}

// Concept and memo sections differ only in the format-document kind passed on to
// BuildTemplateSection.
int32_t BuildConceptSection(CBuildContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry)
{
    return BuildTemplateSection(context, sectionRecord, smallUnitEntry, kKindConceptSection);
}

int32_t BuildMemoSection(CBuildContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry)
{
    return BuildTemplateSection(context, sectionRecord, smallUnitEntry, kKindMemoSection);
}
