/*
 * Builds the single-template chapters at the front of a book. Each builder resets progress to one
 * step and adds a tree entry under the book root. It then either logs a missing file name, does
 * nothing more when a book file is present, reopens a packed chapter left by an earlier run, or
 * opens the template, bookmarks its start, optionally fills the cover fields and stores the
 * chapter. Whatever branch runs, it counts one step and returns 1. For the cover's QR code, the
 * encoder is started first, the book_code field is filled while it runs, and the picture is placed
 * once its file appears.
 */
#include "generate/FrontMatter.h"

#include "book/BookKinds.h"
#include "book/BookRecords.h"
#include "generate/Generation.h"
#include "generate/QrImage.h"
#include "hwp/HwpPrimitives.h"
#include "net/ContentDownloads.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/settings/FixedPauses.h"
#include "platform/text/Text.h"
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PackedFiles.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The cover looks for the encoder's picture this many times, this far apart.
constexpr int kQrImageTests = 3;
constexpr auto kQrImageTestPause = std::chrono::milliseconds(1000);
constexpr int kQrPictureSize = 9; // millimetres

// Waits for the encoder's picture; false when it has not appeared. The encoder writes the
// picture under its final name before it ends, so its end is what the wait is for; an encoder
// that hangs is given up after as long as the fixed tests, a second apart, would take.
bool WaitForQrImage(const std::string& imagePath, const std::shared_future<void>& encoderEnded)
{
    // In fixed pause timing the future is never consulted: the file is tested three times with a
    // one-second sleep after each miss, so the wait lasts about three seconds at most.
    if (GetPauseTiming() == PauseTiming::Fixed) {
        for (int test = 0; test < kQrImageTests; ++test) {
            if (FileExists(imagePath))
                return true;
            std::this_thread::sleep_for(kQrImageTestPause);
        }
        return false;
    }
    (void)encoderEnded.wait_for(kQrImageTests * kQrImageTestPause);
    return FileExists(imagePath);
}

void PlaceBookQrCode(CHwpctrl& control, const std::string& bookFolder, const std::string& bookCode)
{
    // The encoder is started before the text field is filled so that the picture can be made while
    // the control is busy.
    const std::shared_future<void> encoderEnded = MakeQrImage(bookCode, bookFolder);
    // The picture is looked for as <bookFolder>/<bookCode>.png; WaitForQrImage tests only this
    // path.
    const std::string imagePath = bookFolder + "/" + bookCode + ".png";
    FillField(control, "book_code", bookCode);
    if (!WaitForQrImage(imagePath, encoderEnded))
        return;
    // The picture file is removed only after it has been placed, so a cover template without a
    // book_qr_code field leaves the file in the book folder.
    if (control.GoToField("book_qr_code", kIntoFieldText, kFieldStart, kReplaceFieldText)) {
        // The picture is placed as a square, kQrPictureSize by kQrPictureSize millimetres.
        PlaceFloatingPicture(imagePath, kQrPictureSize, kQrPictureSize, control);
        std::remove(imagePath.c_str());
    }
}

void FillCoverFields(CBuildContext& context, const JsonObject& record)
{
    CHwpctrl& control = context.workControl;
    const CLaunchValues& launch = context.run.launch;
    FillField(control, "book_name", GetTextValue(record, "chapter_name"));
    FillField(control, "sub_title", GetTextValue(record, "sub_title"));
    FillField(control, "grade_name", launch.gradeName);
    FillField(control, "school_name", context.run.schoolName);
    // A book code that fails the four-byte test gets only its text field and no picture.
    if (HasCoverQrCode(launch.bookCode))
        PlaceBookQrCode(control, context.run.bookFolder, launch.bookCode);
}

enum class CoverFields { None, Fill };

int32_t BuildFrontMatterChapter(CBuildContext& context, const JsonObject& record, const char* kind,
                                CoverFields coverFields)
{
    CMainWindowState& state = context.state;
    ResetChapterProgress(state, 1);
    const std::string fileName = ReadChapterFileName(record);
    const std::string label = GetTextValue(record, "format_file_name");
    const std::string& mode = context.run.launch.mode;
    // Outside the book modes GetBookRootItem gives null, so the entry is added with no parent.
    AddChapterEntry(state, mode, GetBookRootItem(state), label, fileName, kind, "", 0, 0);

    if (fileName.empty()) {
        // Nowhere to store it: the chapter keeps its tree entry and is left out of the book.
        WriteActionLog(std::string(kind) + " chapter has no usable file name and is not built");
    } else if (!state.bookFilePresent) {
        // When bookFilePresent is set, neither branch runs and only the tree entry and the
        // progress step remain. A reopened packed chapter is used as it is, so its cover fields
        // and QR code are not written again.
        if (FileExists(GetPackedChapterPath(context.run.bookFolder, fileName))) {
            context.openExistingChapter(fileName, mode, "");
        } else {
            (void)GetIntValue(record, "order_no"); // carried by the description, not used
            const std::string templatePath =
                GetFormatFile(context.run.launch.formatSetName, kind, GetIntValue(record, "format_file_key"));
            CHwpctrl& control = context.workControl;
            OpenChapterTemplate(control, templatePath);
            // OpenChapterTemplate has left the caret at the document start, so the bookmark named
            // after the file name marks the beginning of the chapter.
            AddBookmark(fileName, control);
            if (coverFields == CoverFields::Fill)
                FillCoverFields(context, record);
            context.storeChapter(fileName, control);
        }
    }
    // Because the chapter's total is 1, this single step reaches the total and moves the run bar
    // one chapter on.
    AdvanceProgress(state, 1);
    return 1;
}

} // namespace

bool HasCoverQrCode(const std::string& bookCode)
{
    // Bytes are counted, not characters: two Korean characters (2 × 2 bytes) qualify, and so does
    // a four-letter ASCII code such as "AB12".
    return Cp949ByteLength(bookCode) == 4;
}

void OpenChapterTemplate(CHwpctrl& control, const std::string& templatePath)
{
    if (!control.OpenDocument(templatePath, "", kDocumentOptions)) {
        control.ResetDocument(1);
        WriteActionLog((templatePath.empty() ? std::string("no page template") : templatePath + " cannot be opened") +
                       "; the chapter starts from an empty document");
    }
    // The move runs after both a successful open and a reset, so the bookmark and field writes
    // that follow always start from the top.
    control.RunAction("MoveDocBegin");
}

void FillField(CHwpctrl& control, const char* field, const std::string& text)
{
    if (control.GoToField(field, kIntoFieldText, kFieldStart, kReplaceFieldText))
        PutText(text, control);
}

int32_t BuildCoverChapter(CBuildContext& context, const JsonObject& record)
{
    // The cover is the only kind that fills fields, and through FillCoverFields the only one that
    // may get a QR code.
    return BuildFrontMatterChapter(context, record, kKindCover, CoverFields::Fill);
}

int32_t BuildDividerChapter(CBuildContext& context, const JsonObject& record)
{
    return BuildFrontMatterChapter(context, record, kKindInside, CoverFields::None);
}

int32_t BuildContentsChapter(CBuildContext& context, const JsonObject& record)
{
    return BuildFrontMatterChapter(context, record, kKindIndex, CoverFields::None);
}

int32_t BuildMemoChapter(CBuildContext& context, const JsonObject& record)
{
    return BuildFrontMatterChapter(context, record, kKindMemo, CoverFields::None);
}
