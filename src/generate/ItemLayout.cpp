/*
 * Lays out a section's exam items in the work control. LoadItemJobs turns the exam records into
 * download jobs: one item job per record, plus a passage job when the record's passage key is
 * positive. It returns the item keys joined by commas. LayoutExamItems then goes through the item
 * jobs in order: it positions the caret, inserts the passage and the item frame, and fills the
 * frame's numbered areas with item documents and texts. Areas are named NAME{{n}}, where n is the
 * item's position, except for the choices area, which counts only multiple-choice items.
 * FreeItemJobs empties both job lists.
 */
#include "generate/ItemLayout.h"

#include "docengine/ColumnPadding.h"
#include "generate/Generation.h"
#include "hwp/HwpPrimitives.h"
#include "storage/CodePage.h"
#include "storage/Folders.h"

#include <cstdio>

namespace {

struct CItemArea {
    const char* name;
    int32_t start; // where GoToField puts the caret: kFieldStart or kFieldEnd
};

constexpr CItemArea kExamArea{"EXAM_AREA", kFieldStart};
constexpr CItemArea kChoicesArea{"OBJ_AREA", kFieldStart};
constexpr CItemArea kNumberArea{"EXAM_NO_AREA", kFieldStart};
constexpr CItemArea kHiddenArea{"HIDDEN_AREA", kFieldStart};
constexpr CItemArea kLectureArea{"EXAM_KEY_AREA", kFieldEnd};
// The difficulty line is written into the frame's QR_CODE_AREA field.
constexpr CItemArea kDifficultyArea{"QR_CODE_AREA", kFieldEnd};

// Moves the caret into the numbered area; false when the frame has no such area.
bool GoToItemArea(CHwpctrl& control, const CItemArea& area, int32_t number)
{
    // With kKeepFieldText the field's existing content stays, and the inserted content goes in at
    // the caret.
    return control.GoToField(GetNumberedFieldName(area.name, number), kIntoField, area.start, kKeepFieldText);
}

void InsertIntoArea(CHwpctrl& control, const CItemArea& area, int32_t number, const std::string& path)
{
    if (GoToItemArea(control, area, number))
        InsertHwpFile(path, kInsertAdoptHostShapes, control);
}

void PutTextIntoArea(CHwpctrl& control, const CItemArea& area, int32_t number, const std::string& text)
{
    if (GoToItemArea(control, area, number))
        PutText(text, control);
}

// Pads the end of the document with line breaks until the next item starts at the top of a
// column.
void PadToColumnTop(CHwpctrl& control)
{
    ::PadToColumnTop(CColumnPaddingSteps{
        [&control] { control.RunAction("MoveDocEnd"); },
        [&control] {
            // Only the line number is used; the other values are required by the query's
            // signature.
            int32_t sectionCount = 0, section = 0, page = 0, column = 0, line = 0, position = 0;
            int16_t overwrite = 0;
            std::string field;
            control.QueryCaretStatus(sectionCount, section, page, column, line, position, overwrite, field);
            return line;
        },
        [&control] {
            // Moving to the end both before and after the break keeps the caret at the document's
            // end for the next line test.
            control.RunAction("MoveDocEnd");
            AddLineBreaks(1, control);
            control.RunAction("MoveDocEnd");
        }});
}

void InsertPassage(const CLaunchValues& launch, CHwpctrl& control, int32_t passageKey)
{
    // The passage is inserted from text.hwp in its passage folder, and two line breaks separate it
    // from the item frame that follows.
    InsertHwpFile(GetPassageFolder(launch, static_cast<uint32_t>(passageKey)) + "/text.hwp", kInsertAdoptHostShapes,
                  control);
    control.RunAction("MoveDocEnd");
    AddLineBreaks(2, control);
    control.RunAction("MoveDocEnd");
}

} // namespace

std::string GetDifficultyStars(int32_t difficulty)
{
    // Difficulty 2 and any other value not listed, such as 0 or 7, get two stars.
    switch (difficulty) {
    case 1:
        return "★☆☆☆";
    case 3:
        return "★★★☆";
    case 4:
        return "★★★★";
    default:
        return "★★☆☆";
    }
}

std::string GetInstalledDocumentPath(const std::string& name)
{
    return GetInstallFolder() + "/hwp_file/" + name;
}

std::string GetItemDocumentPath(const CLaunchValues& launch, const CExamFileDownInfo& job, const std::string& suffix)
{
    // For item type T and the suffix "-exam.hwp" the path is <exam item folder>/T-exam.hwp.
    return GetExamItemFolder(launch, job.examKey) + "/" + job.itemType + suffix;
}

std::string GetNumberedFieldName(const char* name, int32_t number)
{
    // ("EXAM_AREA", 3) gives "EXAM_AREA{{3}}".
    return std::string(name) + "{{" + std::to_string(number) + "}}";
}

std::string GetItemNumberText(int32_t position)
{
    char text[16];
    // Numbers are one-based with at least two digits: position 0 gives "01", 9 gives "10" and 99
    // gives "100".
    std::snprintf(text, sizeof text, "%02d", position + 1);
    return text;
}

std::string LoadItemJobs(CSectionContext& context, const JsonRecordList& examList)
{
    // Clearing first makes a second load replace the earlier jobs instead of adding to them.
    context.examJobs.clear();
    context.passageJobs.clear();
    std::string examKeys;
    for (const JsonObject* element : examList) {
        const CExamRecord record = ReadExamRecord(*element);
        auto job = std::make_unique<CExamFileDownInfo>();
        job->examKey = static_cast<uint32_t>(record.examKey);
        job->archivePath =
            GetExamItemFolder(context.run.launch, job->examKey) + "/" + std::to_string(job->examKey) + ".zip";
        job->patternName = record.patName;
        job->passageKey = record.examtextKey;
        job->itemType = record.examType;
        job->difficulty = record.difficulty;
        job->answerType = record.answerType;
        // For keys 12, 34 and 56 the result is "12,34,56"; an empty list gives an empty string.
        if (!examKeys.empty())
            examKeys += ",";
        examKeys += std::to_string(job->examKey);
        // Passage keys are not merged, so two items with the same passage produce two passage
        // jobs.
        if (record.examtextKey > 0) {
            auto passage = std::make_unique<CTextFileDownInfo>();
            const auto passageKey = static_cast<uint32_t>(record.examtextKey);
            passage->archivePath =
                GetPassageFolder(context.run.launch, passageKey) + "/" + std::to_string(passageKey) + ".zip";
            passage->passageKey = record.examtextKey;
            context.passageJobs.push_back(std::move(passage));
        }
        context.examJobs.push_back(std::move(job));
    }
    return examKeys;
}

void LayoutExamItems(CSectionContext& context, int32_t isExamKey, int32_t isDifficulty)
{
    CHwpctrl& control = context.workControl;
    // For the items objective, subjective, objective, the choices areas are numbered 0 and 1 while
    // the positions are 0, 1 and 2.
    int32_t choicesNumber = 0; // only multiple-choice frames hold a choices area
    for (size_t index = 0; index < context.examJobs.size(); ++index) {
        const CExamFileDownInfo& job = *context.examJobs[index];
        const auto position = static_cast<int32_t>(index);

        // The first item starts at the top of the template; each later item is padded to the top
        // of a column first.
        if (position == 0)
            control.RunAction("MoveDocBegin");
        else
            PadToColumnTop(control);
        // A passage is inserted before every item that has one, so a passage shared by several
        // items appears once per item.
        if (job.passageKey > 0)
            InsertPassage(context.run.launch, control, job.passageKey);
        // The frame comes from the installed hwp_file/<item type>_format.hwp.
        InsertHwpFile(GetInstalledDocumentPath(job.itemType + "_format.hwp"), kInsertAdoptHostShapes, control);

        InsertIntoArea(control, kExamArea, position, GetItemDocumentPath(context.run.launch, job, "-exam.hwp"));
        if (job.itemType == kObjectiveItemType)
            InsertIntoArea(control, kChoicesArea, choicesNumber++,
                           GetItemDocumentPath(context.run.launch, job, "-objective.hwp"));
        PutTextIntoArea(control, kNumberArea, position, GetItemNumberText(position));
        // The item key is written into the hidden area as a decimal number.
        PutTextIntoArea(control, kHiddenArea, position, std::to_string(job.examKey));
        // Only the value 1 turns the lecture line on, and the same holds for the difficulty line
        // below; any other value leaves the area empty.
        if (isExamKey == 1)
            PutTextIntoArea(control, kLectureArea, position,
                            Utf8ToAnsi("◈강의번호 : ") + std::to_string(job.examKey));
        if (isDifficulty == 1)
            PutTextIntoArea(control, kDifficultyArea, position,
                            Utf8ToAnsi("난이도 : " + GetDifficultyStars(job.difficulty)));

        // Each item counts one step; the caller sets the chapter's step total.
        AdvanceProgress(context.state, 1);
    }
}

void FreeItemJobs(CSectionContext& context)
{
    // Both lists are emptied, as at the start of LoadItemJobs.
    context.examJobs.clear();
    context.passageJobs.clear();
}
