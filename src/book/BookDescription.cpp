#include "book/BookDescription.h"

#include "app/LaunchValues.h"
#include "platform/text/Text.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"

#include <filesystem>
#include <utility>

namespace {

SchoolInfoRequester& InstalledSchoolInfoRequester()
{
    static SchoolInfoRequester requester;
    return requester;
}


} // namespace

CBookDescription::CBookDescription(std::unique_ptr<JsonValue> root, BookShape shape,
                                   JsonRecordList chapterRecords)
    : m_root(std::move(root)), m_shape(shape), m_chapterRecords(std::move(chapterRecords))
{
}

Result<std::string> ReadBookDescriptionText(const std::string& path)
{
    Result<std::string> text = ReadTextFileUpTo(path, kMaxBookDescriptionSize);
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
    if (index < m_chapterRecords.size())
        record->swap(*const_cast<JsonObject*>(m_chapterRecords[index]));
    return record;
}

Result<CBookDescription> CBookDescription::CreateFromAnsiText(std::string_view ansiText)
{
    if (ansiText.empty())
        return MakeError(ErrorKind::NotFound, "book description is empty");
    std::unique_ptr<JsonValue> root = ParseJson(AnsiToUtf16(ansiText));
    if (!root)
        return MakeError(ErrorKind::Invalid, "book description is not JSON");
    if (root->kind != JsonKind::Object)
        return MakeError(ErrorKind::Invalid, "book description root is not an object");

    // The shape, not the mode, decides how the description is walked.
    JsonRecordList chapters = GetRecordList(root->object, "chapter_list");
    BookShape shape = BookShape::WholeBook;
    if (chapters.empty()) {
        shape = BookShape::SingleChapter;
        chapters.push_back(&root->object);
    }
    return CBookDescription(std::move(root), shape, std::move(chapters));
}

std::string LocateBookDescription()
{
    CLaunchValues& launch = GetLaunchValues();
    const bool codeIsSafe = IsSafeBookCode(launch.bookCode);
    if (!codeIsSafe) {
        WriteActionLog("Book description: refused book code \"" + ShowValueInLog(launch.bookCode) +
                       "\", which is not a single folder name; no book folder is used");
    }

    if (codeIsSafe) {
        const std::string backupFolder = GetSystemFolder("ROAMING") + "/smart_back/" + launch.bookCode;
        SetBookBackupFolder(backupFolder);
        MakeFolderTree(backupFolder);
    }

    if (const SchoolInfoRequester& requester = InstalledSchoolInfoRequester())
        requester();

    if (launch.updateVersion == 0)
        launch.updateVersion = 1;

    if (!codeIsSafe)
        return {};
    const std::string bookFolder = GetBookFolder("");
    if (bookFolder.empty())
        return {};
    return bookFolder + "/" + kBookDescriptionFileName;
}

void SetSchoolInfoRequester(SchoolInfoRequester requester)
{
    InstalledSchoolInfoRequester() = std::move(requester);
}
