/*
 * Builds one answer sheet per exam section in the work control and registers the sheets in the
 * chapter tree. DeclareAnswerChapter must run first, because it stores the answer chapter's file
 * name and template path in the run state. BuildSectionAnswerSheet then reads that template path.
 * It downloads the items' archives, opens the template and writes the section label. For each exam
 * job it calls FillAnswerBlock, which appends a block and fills that block's numbered fields. It
 * then passes the document to the storeAnswerChapter hook. RegisterAnswerChapter later reads
 * answerEntries to build the tree entries.
 */
#include "generate/AnswerSheet.h"

#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/FrontMatter.h"
#include "generate/Generation.h"
#include "generate/ItemLayout.h"
#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialogs.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"

namespace {

// Paragraph spacing of the answer sheet: a percentage of the font size.
constexpr int32_t kAnswerLineSpacingType = 0;
constexpr int32_t kAnswerLineSpacing = 60;

// Moves the caret to the end of the numbered area of an answer block; false when the block
// has no such area.
bool GoToAnswerArea(CHwpctrl& control, const char* name, int32_t itemPosition)
{
    // Field names are numbered by item position, so every appended block has its own fields and
    // the caret reaches only this item's block.
    return control.GoToField(GetNumberedFieldName(name, itemPosition), kIntoField, kFieldEnd, kKeepFieldText);
}

} // namespace

int32_t DeclareAnswerChapter(CSectionContext& context, const JsonObject& answerChapterRecord)
{
    context.state.answerChapterFileName = ReadChapterFileName(answerChapterRecord);
    // The template depends on the run's format set and on the record's format_file_key.
    context.state.answerTemplatePath = GetFormatFile(context.run.launch.formatSetName, kKindAnswer,
                                                     GetIntValue(answerChapterRecord, "format_file_key"));
    (void)GetIntValue(answerChapterRecord, "add_info"); // carried by the description, not used
    return 1;
}

void SetAnswerLineSpacing(CHwpctrl& control)
{
    const CHwpActionPtr action = control.NewAction("ParagraphShape");
    const CHwpSetPtr set = control.NewParameterSet("ParaShape");
    // When the action or parameter set cannot be made, the paragraphs keep the template's spacing.
    if (!action || !set)
        return;
    // The set starts from the filled-in values, so only the two spacing items differ when it is
    // applied.
    action->FillDefaults(set);
    set->PutItemValue("LineSpacingType", kAnswerLineSpacingType);
    set->PutItemValue("LineSpacing", kAnswerLineSpacing);
    action->ApplyParameters(set);
}

void InsertAnswerLine(CSectionContext& context, int32_t /*itemPosition*/, bool hasExplanation)
{
    CHwpctrl& control = context.workControl;
    // Blocks are always appended at the document end, so they follow in item order.
    control.RunAction("MoveDocEnd");
    InsertHwpFile(GetInstalledDocumentPath(hasExplanation ? "all_answer_line.hwp" : "all_answer_line1.hwp"),
                  kInsertAdoptHostShapes, control);
}

void FillAnswerBlock(CSectionContext& context, const CExamFileDownInfo& job, int32_t itemPosition)
{
    CHwpctrl& control = context.workControl;
    const std::string explanationPath = GetItemDocumentPath(context.run.launch, job, "-explain.hwp");
    // This one check decides both which block document is inserted and whether the explanation
    // area is filled.
    const bool hasExplanation = FileExists(explanationPath);
    InsertAnswerLine(context, itemPosition, hasExplanation);

    // Each area is optional; a block without that field simply skips that step.
    if (GoToAnswerArea(control, "NO_AREA", itemPosition))
        PutText(GetItemNumberText(itemPosition), control);
    // The hook may be empty. It receives the same item position, so the QR picture lands in this
    // block.
    if (context.placeItemQrImage)
        context.placeItemQrImage(job.examKey, itemPosition);
    if (GoToAnswerArea(control, "EXAM_KEY_AREA", itemPosition))
        PutText(Utf8ToAnsi("◈강의번호 ") + std::to_string(job.examKey), control);
    if (GoToAnswerArea(control, "ANSWER_AREA", itemPosition))
        InsertHwpFile(GetItemDocumentPath(context.run.launch, job, "-answer.hwp"), kInsertAdoptHostShapes, control);
    if (hasExplanation && GoToAnswerArea(control, "EXPLAIN_AREA", itemPosition)) {
        InsertHwpFile(explanationPath, kInsertAdoptHostShapes, control);
        if (GoToAnswerArea(control, "EXPLAIN_AREA", itemPosition))
            control.RunAction("Delete");
    }
}

void BuildSectionAnswerSheet(CSectionContext& context, const std::string& label, const std::string& sectionFileName)
{
    const AdvanceProgressStep advance = [&context] { AdvanceProgress(context.state, 1); };
    // A failed download returns before the template opens, so nothing is stored for this section.
    if (!DownloadExamArchives(context.examJobs, advance)) {
        ShowMessageBox(Utf8ToAnsi("한글 파일 다운로드중 ERROR 발생"));
        return;
    }

    CHwpctrl& control = context.workControl;
    OpenChapterTemplate(control, context.state.answerTemplatePath);
    InsertHwpFile(GetInstalledDocumentPath("section_name_format.hwp"), kInsertAdoptHostShapes, control);
    SetAnswerLineSpacing(control);
    if (control.GoToField("section_name", kIntoField, kFieldEnd, kKeepFieldText))
        PutText(label, control);
    control.RunAction("MoveDocEnd");
    AddLineBreaks(1, control);

    // The job index is the item position. For example, the third job fills the fields numbered 2.
    for (size_t index = 0; index < context.examJobs.size(); ++index) {
        control.RunAction("MoveDocEnd");
        FillAnswerBlock(context, *context.examJobs[index], static_cast<int32_t>(index));
        AddLineBreaks(1, control);
        // One progress step per item, added to the steps the download took.
        AdvanceProgress(context.state, 1);
    }

    // Without the hook, the sheet stays only in the work control.
    if (context.storeAnswerChapter)
        context.storeAnswerChapter(sectionFileName, control);
}

int32_t RegisterAnswerChapter(CSectionContext& context)
{
    CMainWindowState& state = context.state;
    const auto count = static_cast<int32_t>(state.answerEntries.size());
    // A book with no exam section gets no "정답" entry, but still returns 1.
    if (count == 0)
        return 1;
    ResetChapterProgress(state, count);
    const std::string& mode = context.run.launch.mode;
    CTreeItem* answerItem = AddChapterEntry(state, mode, GetBookRootItem(state), Utf8ToAnsi("정답"),
                                            state.answerChapterFileName, kKindAnswer, "", 0, 0);
    for (const auto& entry : state.answerEntries)
        AddChapterEntry(state, mode, answerItem, entry->label, entry->fileName, kKindAnswerSheet, "", 0, 0);
    return 1;
}
