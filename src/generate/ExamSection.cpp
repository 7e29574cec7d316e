#include "generate/ExamSection.h"

#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/AnswerSheet.h"
#include "generate/FrontMatter.h"
#include "generate/Generation.h"
#include "generate/ItemLayout.h"
#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialogs.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

namespace {

struct CSectionKindTraits {
    const char* templateKind;
    const char* examDownloadError; // UTF-8
};

CSectionKindTraits GetTraits(SectionKind kind)
{
    if (kind == SectionKind::Exam)
        return {kKindExamSection, "한글 파일 다운로드중 ERROR 발생"};
    return {kKindTestSection, "문항 파일 다운로드중 ERROR 발생"};
}

// "[{format file name}] {section name}({item count}문제)".
std::string MakeSectionLabel(const CSectionRecord& section)
{
    return "[" + section.formatFileName + "] " + section.sectionName + "(" +
           std::to_string(section.examList.size()) + Utf8ToAnsi("문제)");
}

// Writes the text into the field of every page; a page without that field is skipped.
void WritePageFields(CHwpctrl& control, const std::vector<std::pair<const char*, const std::string*>>& fields)
{
    for (int32_t page = 0; page < control.DocumentPageCount(); ++page) {
        for (const auto& [name, text] : fields) {
            if (control.GoToField(GetNumberedFieldName(name, page), kIntoFieldText, kFieldStart, kReplaceFieldText))
                PutText(*text, control);
        }
    }
}

// Writes the running headers and footers of every page. A one-page section gets a page
// break for the time of the writing, so that both the odd-page and the even-page fields have
// a page to be written on, and loses it again afterwards.
void WriteRunningHeaders(CHwpctrl& control, const CSectionRecord& section, const std::string& gradeName)
{
    const bool temporaryBreak = control.DocumentPageCount() / 2 == 0;
    if (temporaryBreak) {
        control.RunAction("MoveDocEnd");
        control.RunAction("BreakPage");
    }
    WritePageFields(control, {{"section_name", &section.sectionName}});
    WritePageFields(control, {{"page_bunit_name", &section.bunitName},
                              {"odd_section_name", &section.subTitle},
                              {"even_section_name", &section.subTitle},
                              {"page_grade_name", &gradeName}});
    if (temporaryBreak) {
        control.RunAction("MoveDocEnd");
        control.RunAction("DeleteBack");
    }
}

// Fetches the template and the archives and builds the section in the work control; false
// when a download failed (the message has been shown).
bool BuildSectionDocument(CSectionContext& context, const CSectionRecord& section, SectionKind kind)
{
    const CSectionKindTraits traits = GetTraits(kind);
    const std::string templatePath =
        GetFormatFile(context.run.launch.formatSetName, traits.templateKind, section.formatFileKey);
    const AdvanceProgressStep advance = [&context] { AdvanceProgress(context.state, 1); };
    if (!DownloadExamArchives(context.examJobs, advance)) {
        ShowMessageBox(Utf8ToAnsi(traits.examDownloadError));
        return false;
    }
    if (!DownloadPassageArchives(context.passageJobs, advance)) {
        ShowMessageBox(Utf8ToAnsi("지문 파일 다운로드중 ERROR 발생"));
        return false;
    }

    CHwpctrl& control = context.workControl;
    OpenChapterTemplate(control, templatePath);
    AddBookmark(section.fileName, control);
    LayoutExamItems(context, section.isExamKey, section.isDifficulty);
    WriteRunningHeaders(control, section, context.run.launch.gradeName);
    if (context.storeChapter)
        context.storeChapter(section.fileName, control);
    AdvanceProgress(context.state, 1);
    return true;
}

// The answer entry of an exam section; its answer sheet is made unless its packed answer
// chapter is already in the book folder.
void AddAnswerEntry(CSectionContext& context, const CSectionRecord& section)
{
    auto entry = std::make_unique<CChapterInfo>("[" + section.sectionName + "] " + section.formatFileName,
                                                section.fileName + "_answer", kKindAnswerSheet, "");
    const std::string label = entry->label;
    const std::string answerFile = entry->fileName;
    context.state.answerEntries.push_back(std::move(entry));
    if (!FileExists(GetPackedChapterPath(context.run.bookFolder, answerFile)))
        BuildSectionAnswerSheet(context, label, section.fileName);
}

int32_t BuildItemSection(CSectionContext& context, const JsonObject& record, CTreeItem* smallUnitEntry,
                         SectionKind kind)
{
    const CSectionRecord section = ReadSectionRecord(record);
    const std::string examKeys = LoadItemJobs(context, section.examList);
    const std::string& mode = context.run.launch.mode;
    // A test section's entry carries its item keys and a number above 0: saving it checks
    // that the author kept its items and their order.
    const int32_t keepsItems = kind == SectionKind::Test ? 1 : 0;
    AddChapterEntry(context.state, mode, smallUnitEntry, MakeSectionLabel(section), section.fileName,
                    section.sectionTypeId, examKeys, keepsItems, 0);
    const auto itemCount = static_cast<int32_t>(section.examList.size());

    // Without a usable file name there is nowhere to store the section or its answer sheet:
    // it keeps its tree entry and counts its items, like a section that is already built,
    // but nothing is made and it is left out of the contents.
    if (section.fileName.empty()) {
        WriteActionLog("section \"" + section.sectionName + "\" has no usable file name and is not built");
        AdvanceProgress(context.state, itemCount);
        FreeItemJobs(context);
        return kSectionHandled;
    }

    if (!context.state.bookFilePresent) {
        if (FileExists(GetPackedChapterPath(context.run.bookFolder, section.fileName))) {
            if (context.openExistingChapter)
                context.openExistingChapter(section.fileName, mode, section.testCode);
            AdvanceProgress(context.state, itemCount);
        } else if (!BuildSectionDocument(context, section, kind)) {
            FreeItemJobs(context);
            return kSectionAbandoned;
        }
        context.state.sectionNames.push_back(section.sectionName);
    }

    if (kind == SectionKind::Exam)
        AddAnswerEntry(context, section);
    FreeItemJobs(context);
    return kSectionHandled;
}

} // namespace

int32_t BuildExamSection(CSectionContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry)
{
    return BuildItemSection(context, sectionRecord, smallUnitEntry, SectionKind::Exam);
}

int32_t BuildTestSection(CSectionContext& context, const JsonObject& sectionRecord, CTreeItem* smallUnitEntry)
{
    return BuildItemSection(context, sectionRecord, smallUnitEntry, SectionKind::Test);
}
