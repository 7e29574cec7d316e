#include "storage/PackedFiles.h"

#include "platform/settings/FixedPauses.h"
#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/PathNames.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

constexpr const char* kDocumentEntry = "dump.dat";

// The extracted document is complete and closed when the extraction returns; this pause is
// taken only when the fixed pauses are restored.
constexpr auto kUnpackPause = std::chrono::milliseconds(100);

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Packs one document as the encrypted entry "dump.dat". The archive replaces the target only
// when it is complete, so a failure leaves an earlier packed file in place.
bool PackDocument(const std::string& source, const std::string& target, const std::string& password)
{
    CZipArchive& zip = GetSharedZipArchive();
    if (!zip.Open(target, ZipOpenMode::Create))
        return false;
    zip.SetPassword(password);
    if (!zip.AddNewFile(source, kDocumentEntry, kZipDefaultLevel, kZipBufferSize)) {
        zip.Discard();
        return false;
    }
    return zip.Close().IsOk();
}

// Moves the file to a name that must not exist yet; an existing file there stays.
void MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || errno == EEXIST)
        return;
    std::error_code ignored;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::skip_existing, ignored);
}

// Extracts every entry of a packed file into the folder and makes "{folder}/{name}.hwp" of
// its "dump.dat". Returns the document path, or the empty text after logging the failure.
std::string UnpackDocument(const std::string& folder, const std::string& name, const std::string& extension,
                           const std::string& password)
{
    std::string document;
    if (IsSafePathComponent(name)) {
        CZipArchive& zip = GetSharedZipArchive();
        bool extracted = zip.Open(JoinPath(folder, name + extension), ZipOpenMode::Open).IsOk();
        if (extracted) {
            zip.SetPassword(password);
            for (size_t i = 0; i < zip.GetCount() && extracted; ++i)
                extracted = zip.ExtractFile(i, folder, kZipBufferSize).IsOk();
        }
        (void)zip.Close();
        if (extracted) {
            // An archive whose "dump.dat" is missing or not a file brings no document.
            const std::string dumped = JoinPath(folder, kDocumentEntry);
            const std::string target = JoinPath(folder, name + ".hwp");
            std::error_code error;
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dumped, error))) {
                MoveWithoutReplacing(dumped, target);
                if (FileExists(target))
                    document = target;
            }
            std::filesystem::remove_all(dumped, error);
        }
    }
    if (document.empty())
        WriteActionLog(folder + Utf8ToAnsi("압축 해제 실패"));
    TakeFixedPause(kUnpackPause);
    return document;
}

// Adds a packed chapter file under its own name; unsafe names are never looked up.
bool AddPackedChapter(CZipArchive& zip, const std::string& folder, const std::string& name)
{
    if (folder.empty() || !IsSafePathComponent(name))
        return false;
    const std::string entry = name + ".qxe";
    return zip.AddNewFile(JoinPath(folder, entry), entry, kZipDefaultLevel, kZipBufferSize).IsOk();
}

} // namespace

CZipArchive& GetSharedZipArchive()
{
    static CZipArchive archive;
    return archive;
}

std::string GetPackedChapterPath(const std::string& bookFolder, const std::string& chapterFileName)
{
    return JoinPath(bookFolder, chapterFileName + ".qxe");
}

bool PackChapter(const std::string& bookFolder, const std::string& chapterFileName, SourceDocument afterPack)
{
    const std::string source = JoinPath(bookFolder, chapterFileName + ".hwp");
    const std::string target = GetPackedChapterPath(bookFolder, chapterFileName);
    if (!IsSafePathComponent(chapterFileName) || !PackDocument(source, target, GetSetting("chapter_password"))) {
        WriteActionLog(JoinPath(bookFolder, ShowValueInLog(chapterFileName) + ".qxe") + Utf8ToAnsi("압축 실패"));
        return false;
    }
    if (afterPack == SourceDocument::Delete)
        ::unlink(source.c_str());
    return true;
}

std::string UnpackChapter(const std::string& bookFolder, const std::string& chapterFileName)
{
    return UnpackDocument(bookFolder, chapterFileName, ".qxe", GetSetting("chapter_password"));
}

bool PackBook(const std::string& bookFolder, const std::string& bookDocumentName)
{
    const std::string packedName = ReplaceAll(bookDocumentName, ".hwp", ".qxb");
    // A name without ".hwp" would make the packed file replace the document itself.
    if (!IsSafePathComponent(bookDocumentName) || packedName == bookDocumentName)
        return false;
    return PackDocument(JoinPath(bookFolder, bookDocumentName), JoinPath(bookFolder, packedName),
                        GetSetting("book_password"));
}

std::string UnpackBook(const std::string& bookFolder, const std::string& bookCode)
{
    if (!IsSafePathComponent(bookCode) || !FileExists(JoinPath(bookFolder, bookCode + ".qxb")))
        return "";
    return UnpackDocument(bookFolder, bookCode, ".qxb", GetSetting("book_password"));
}

std::string MakeUploadBundle(const std::vector<std::string>& chapterFileNames, const std::string& bookFolder,
                             const std::string& backupFolder, const std::string& bookCode, int updateVersion,
                             const std::vector<std::string>& answerChapterFileNames)
{
    std::string bundle = JoinPath(bookFolder, bookCode + "_" + std::to_string(updateVersion) + ".zip");
    if (!IsSafePathComponent(bookCode))
        return "";
    CZipArchive& zip = GetSharedZipArchive();
    // Opening forgets any earlier password: the packed chapters are encrypted already.
    if (!zip.Open(bundle, ZipOpenMode::Create))
        return "";

    std::string result = bundle;
    for (const std::string& name : chapterFileNames) {
        if (AddPackedChapter(zip, bookFolder, name))
            continue;
        WriteActionLog(ShowValueInLog(name) + " addzip fail");
        if (AddPackedChapter(zip, backupFolder, name)) {
            WriteActionLog(ShowValueInLog(name) + Utf8ToAnsi(" backup 파일 add"));
            continue;
        }
        WriteActionLog(ShowValueInLog(name) + Utf8ToAnsi(" backup 파일도 없음"));
        result.clear();
        break;
    }
    for (const std::string& name : answerChapterFileNames)
        (void)AddPackedChapter(zip, bookFolder, name);
    if (!zip.Close())
        return "";
    return result;
}

void BackupChapterFile(const std::string& packedChapterPath, const std::string& backupFolder)
{
    const std::string& folder = backupFolder;
    if (folder.empty())
        return;
    const std::string target = JoinPath(folder, GetFileNamePart(packedChapterPath));
    if (!FileExists(packedChapterPath)) {
        WriteActionLog(packedChapterPath + Utf8ToAnsi(" backup 불가"));
        return;
    }
    std::error_code error;
    std::filesystem::copy_file(packedChapterPath, target, std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        WriteActionLog(packedChapterPath + Utf8ToAnsi(" backup 실패"));
}
