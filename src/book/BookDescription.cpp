/*
 * Locates, reads and parses the book description. LocateBookDescription prepares the run's folders
 * and gives the path; CreateFromFile then reads it through ReadBookDescriptionText and hands the
 * text to CreateFromAnsiText. The parse keeps the JSON root and a list of pointers to chapter
 * records inside that root, so the description must outlive every record it hands out.
 * TakeChapterRecord moves one record out and leaves an empty object in its place.
 */
#include "book/BookDescription.h"

#include "platform/text/Text.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/RunValues.h"

#include <filesystem>
#include <utility>

CBookDescription::CBookDescription(std::unique_ptr<JsonValue> root, BookShape shape,
                                   JsonRecordList chapterRecords)
    : m_root(std::move(root)), m_shape(shape), m_chapterRecords(std::move(chapterRecords))
{
}

Result<std::string> ReadBookDescriptionText(const std::string& path)
{
    Result<std::string> text = ReadTextFileUpTo(path, kMaxBookDescriptionSize);
    // Only an oversized file is logged and passed on with its own error. Every other read failure,
    // and an empty file, becomes NotFound.
    if (!text && text.GetError().kind == ErrorKind::TooLarge) {
        WriteActionLog("Book description: " + path + " is larger than " + std::to_string(kMaxBookDescriptionSize) +
                       " bytes and is not read");
        return text.GetError();
    }
    if (!text || text->empty())
        return MakeError(ErrorKind::NotFound, "no book description at " + path);
    return text;
}

Result<CBookDescription> CBookDescription::CreateFromFile(const std::string& path)
{
    Result<std::string> utf8Text = ReadBookDescriptionText(path);
    if (!utf8Text)
        return utf8Text.GetError();
    return CreateFromAnsiText(Utf8ToAnsi(*utf8Text));
}

std::unique_ptr<JsonObject> CBookDescription::TakeChapterRecord(size_t index)
{
    auto record = std::make_unique<JsonObject>();
    // An index out of range gives a new empty record. Otherwise swap exchanges the stored record
    // with the empty one. The const_cast is needed because the list holds const pointers.
    if (index < m_chapterRecords.size())
        record->swap(*const_cast<JsonObject*>(m_chapterRecords[index]));
    return record;
}

Result<CBookDescription> CBookDescription::CreateFromAnsiText(std::string_view ansiText)
{
    if (ansiText.empty())
        return MakeError(ErrorKind::NotFound, "book description is empty");
    // The text is converted to UTF-16 before parsing.
    std::unique_ptr<JsonValue> root = ParseJson(AnsiToUtf16(ansiText));
    if (!root)
        return MakeError(ErrorKind::Invalid, "book description is not JSON");
    if (root->kind != JsonKind::Object)
        return MakeError(ErrorKind::Invalid, "book description root is not an object");

    // The shape, not the mode, decides how the description is walked.
    JsonRecordList chapters = GetRecordList(root->object, "chapter_list");
    BookShape shape = BookShape::WholeBook;
    // With no usable chapter list, the root object itself becomes the one record, so the list
    // points into m_root.
    if (chapters.empty()) {
        shape = BookShape::SingleChapter;
        chapters.push_back(&root->object);
    }
    // Moving the unique_ptr does not move the JSON value it owns, so the record pointers stay
    // valid inside the new description.
    return CBookDescription(std::move(root), shape, std::move(chapters));
}

std::string LocateBookDescription(CRunValues& run, const SchoolInfoRequester& requester)
{
    CLaunchValues& launch = run.launch;
    // The book code is checked once, and both later folder steps depend on this result.
    const bool codeIsSafe = IsSafeBookCode(launch.bookCode);
    if (!codeIsSafe) {
        WriteActionLog("Book description: refused book code \"" + ShowValueInLog(launch.bookCode) +
                       "\", which is not a single folder name; no book folder is used");
    }

    if (codeIsSafe) {
        run.backupFolder = GetBackupFolder(launch.bookCode);
        MakeFolderTree(run.backupFolder);
    }

    // The requester runs even for a refused book code, before the update version is raised, so it
    // can still see a version of 0.
    if (requester)
        requester(run);

    if (launch.updateVersion == 0)
        launch.updateVersion = 1;

    if (!codeIsSafe)
        return {};
    run.bookFolder = GetBookFolder(launch.bookCode);
    // An empty book folder also gives the empty path, which reads as a missing description.
    if (run.bookFolder.empty())
        return {};
    return run.bookFolder + "/" + kBookDescriptionFileName;
}
