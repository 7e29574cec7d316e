/*
 * Saves a control's document as "{book folder}/{name}.hwp", then either packs it into the
 * chapter's packed file or opens it in the view control. Reopening goes the other way: it unpacks
 * the packed file and opens the document in the work or view control. The target supplies the
 * run's folder and mode, both controls and the stored-chapter list. Every pointer in it except run
 * is checked before use. The temporary document is removed by each path except StoreViewChapter,
 * which hands it to its caller.
 */
#include "tree/ChapterStore.h"

#include "book/BookKinds.h"
#include "hwp/HwpPrimitives.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/PackedFiles.h"
#include "storage/RunValues.h"

#include <algorithm>
#include <cstdio>

namespace {

void LogSaveFailure(const std::string& documentPath)
{
    WriteActionLog(documentPath + Utf8ToAnsi(" 파일 저장 실패"));
}

// Saves the control's document at the path; on success the control lets go of it.
bool SaveChapterDocument(const std::string& documentPath, CHwpctrl& control)
{
    // The reset below runs only after a successful save, so a failing path never discards the
    // control's content.
    if (!control.SaveDocument(documentPath, kDocumentFormat)) {
        LogSaveFailure(documentPath);
        return false;
    }
    control.ResetDocument(0);
    return true;
}

void ShowView(CChapterStoreTarget& target)
{
    if (target.showViewControl)
        target.showViewControl();
}

} // namespace

std::string GetChapterDocumentPath(const std::string& bookFolder, const std::string& fileName)
{
    return bookFolder + "/" + fileName + ".hwp";
}

// A linear search: the list keeps first-stored order and holds each name at most once.
void AddStoredChapter(std::list<std::string>& storedChapters, const std::string& fileName)
{
    if (std::find(storedChapters.begin(), storedChapters.end(), fileName) == storedChapters.end())
        storedChapters.push_back(fileName);
}

void StoreChapter(CChapterStoreTarget& target, const std::string& fileName, CHwpctrl& control)
{
    const CRunValues& run = *target.run;
    const std::string documentPath = GetChapterDocumentPath(run.bookFolder, fileName);
    if (SaveChapterDocument(documentPath, control)) {
        if (run.launch.mode == kModeCreateChapter) {
            // The one chapter of this mode is not packed: the author works on it in the view.
            if (target.viewControl) {
                ShowView(target);
                target.viewControl->OpenDocument(documentPath, "", kDocumentOptions);
            }
            // Removed in either branch, so without a view control the saved document does not stay
            // in the book folder.
            std::remove(documentPath.c_str());
        } else {
            // Delete, unlike the Keep in StoreViewChapter, whose caller reopens the returned path
            // and removes it itself.
            PackChapter(run.bookFolder, fileName, SourceDocument::Delete);
            if (target.storedChapters)
                AddStoredChapter(*target.storedChapters, fileName);
        }
    }
    // Runs after a failed save as well, so the builder's control is reset before it makes the next
    // chapter.
    control.ResetDocument(1);
}

void StoreAnswerChapter(CChapterStoreTarget& target, const std::string& sectionFileName, CHwpctrl& control)
{
    const std::string& bookFolder = target.run->bookFolder;
    // For example, section "s3" is saved as "{book folder}/s3_answer.hwp" before it is packed
    // under "s3_answer".
    const std::string fileName = sectionFileName + "_answer";
    if (SaveChapterDocument(GetChapterDocumentPath(bookFolder, fileName), control))
        PackChapter(bookFolder, fileName, SourceDocument::Delete);
}

bool OpenExistingChapter(CChapterStoreTarget& target, const std::string& fileName, const std::string& mode,
                         const std::string& /*extraText*/)
{
    const std::string& bookFolder = target.run->bookFolder;
    // Checked before unpacking, so a chapter that was never stored returns false at once.
    if (!FileExists(GetPackedChapterPath(bookFolder, fileName)))
        return false;
    const std::string documentPath = UnpackChapter(bookFolder, fileName);
    // An empty path means the unpack failed; returning here leaves both controls as they were.
    if (documentPath.empty())
        return false;
    if (IsBookMode(mode)) {
        // Nothing reads the result, and the builder that comes next mostly opens a document
        // of its own in the work control: the chapter is read now and opened only when used.
        if (target.workControl)
            target.workControl->OpenDocumentWhenUsed(documentPath, "", kDocumentOptions);
        std::remove(documentPath.c_str());
        if (target.storedChapters)
            AddStoredChapter(*target.storedChapters, fileName);
        return true;
    }
    // Outside the book modes, the result is whether a view control exists. EditCurrentChapter
    // records the chapter as the view's chapter only when this is true.
    const bool opened = target.viewControl != nullptr;
    if (opened) {
        // The view's current document is reset before the view is shown and the chapter opened.
        target.viewControl->ResetDocument(1);
        ShowView(target);
        target.viewControl->OpenDocument(documentPath, "", kDocumentOptions);
    }
    std::remove(documentPath.c_str());
    return opened;
}

std::string StoreViewChapter(const std::string& bookFolder, const std::string& fileName, CHwpctrl& control)
{
    const std::string documentPath = GetChapterDocumentPath(bookFolder, fileName);
    if (!SaveChapterDocument(documentPath, control))
        return "";
    // Keep leaves the document at the returned path for the caller.
    PackChapter(bookFolder, fileName, SourceDocument::Keep);
    return documentPath;
}
