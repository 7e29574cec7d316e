// FIXME: these builders only register the chapter entry and count one step. Building the
// documents (templates, items, answer sheets) replaces each function body here with the
// builder of its kind; OnBuildChapter and the progress operations stay as they are.

#include "generate/GenerationBuilders.h"

#include "app/LaunchValues.h"
#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/Generation.h"

namespace {

// The label a chapter's tree item shows: its name, or the kind's label when it has none.
std::string ChapterLabel(const JsonObject& record, const char* kind)
{
    std::string label = GetTextValue(record, "chapter_name");
    return label.empty() ? GetKindLabel(kind) : label;
}

void RegisterChapter(CMainWindowState& state, const JsonObject& record, const char* kind)
{
    ResetChapterProgress(state, 1);
    AddChapterEntry(state, GetLaunchValues().mode, GetBookRootItem(state), ChapterLabel(record, kind),
                    ReadChapterFileName(record), kind, "", 0, 0);
    AdvanceProgress(state, 1);
}

} // namespace

void BuildCoverChapter(CMainWindowState& state, const JsonObject& record)
{
    RegisterChapter(state, record, kKindCover);
}

void BuildDividerChapter(CMainWindowState& state, const JsonObject& record)
{
    RegisterChapter(state, record, kKindInside);
}

void BuildContentsChapter(CMainWindowState& state, const JsonObject& record)
{
    RegisterChapter(state, record, kKindIndex);
}

void BuildMemoChapter(CMainWindowState& state, const JsonObject& record)
{
    RegisterChapter(state, record, kKindMemo);
}

void BuildUnitChapter(CMainWindowState& state, const JsonObject& record)
{
    RegisterChapter(state, record, kKindUnit);
}

void DeclareAnswerChapter(CMainWindowState& state, const JsonObject& record)
{
    // The answer chapter gets its entry when the answer part is built at the end of the run.
    ResetChapterProgress(state, 1);
    state.answerChapterFileName = ReadChapterFileName(record);
    AdvanceProgress(state, 1);
}

void RegisterAnswerChapter(CMainWindowState& state)
{
    ResetChapterProgress(state, 1);
    if (!state.answerChapterFileName.empty())
        AddChapterEntry(state, GetLaunchValues().mode, GetBookRootItem(state), GetKindLabel(kKindAnswer),
                        state.answerChapterFileName, kKindAnswer, "", 0, 0);
    AdvanceProgress(state, 1);
}
