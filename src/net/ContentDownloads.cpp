/*
 * Fetches exam and passage archives and format documents from the "content_host" server into local
 * caches. Each archive job goes through FetchAndUnpack. A missing archive is downloaded and
 * unpacked. An archive already on disk is unpacked again only when its proof file, the document
 * extraction would produce, is absent. RunJob turns the outcome into a progress step and a
 * continue-or-stop answer, and the two list loops stop at the first archive that fails to unpack.
 * Extraction uses the shared ZIP component with the password of the content kind, and an archive
 * that fails to unpack is deleted.
 */
#include "net/ContentDownloads.h"

#include "net/HttpClient.h"
#include "platform/inet/Inet.h"
#include "platform/settings/FixedPauses.h"
#include "platform/settings/Settings.h"
#include "platform/zip/ZipArchive.h"
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/Passwords.h"
#include "storage/PathNames.h"
#include "storage/PackedFiles.h"

#include <cinttypes>
#include <cstdio>

namespace {

// The buffer size passed to every ExtractFile call: 64 KiB.
constexpr size_t kUnpackBufferSize = 65536;

// Every entry is written and closed when the extraction returns; this pause is taken only
// when the fixed pauses are restored.
constexpr auto kUnpackPause = std::chrono::milliseconds(10);

// snprintf writes at most 511 characters plus the terminator, so a longer result is cut off.
std::string Format(const char* format, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Extracts every entry into the archive's own folder, keeping the stored entry paths. An
// archive that cannot be opened or fully extracted (a wrong password, a partial download,
// damage) is deleted, so that the next run fetches it again.
bool UnpackContentArchive(const std::string& archivePath, const char* passwordKind)
{
    CZipArchive& zip = GetSharedZipArchive();
    Result<void> result = zip.Open(archivePath, ZipOpenMode::Open);
    if (result) {
        zip.SetPassword(GetArchivePassword(passwordKind));
        const std::string folder = GetFolderPart(archivePath);
        // The loop tests `result`, so extraction stops at the first entry that fails. Close runs
        // in either case, and its own outcome is ignored.
        for (size_t index = 0; index < zip.GetCount() && result; ++index)
            result = zip.ExtractFile(index, folder, kUnpackBufferSize);
        (void)zip.Close();
    }
    // This covers both an archive that could not be opened and one whose extraction failed; the
    // component's error message is logged.
    if (!result) {
        WriteActionLog("content archive failed to unpack and is deleted: " + archivePath + " (" +
                       result.GetError().message + ")");
        std::remove(archivePath.c_str());
        return false;
    }
    // The pause is taken only after a successful unpack.
    TakeFixedPause(kUnpackPause);
    return true;
}

// archivePath refers to the job's own string, so a CContentJob must not outlive the job it was
// made from; the loops use it only within one iteration.
struct CContentJob {
    const std::string& archivePath;
    std::string serverPath;
    std::string proofPath;
};

// Ready means the archive is on disk, Skipped means its download failed, and UnpackFailed means
// its unpacking failed.
enum class JobResult { Ready, Skipped, UnpackFailed };

// Steps 1 and 2 of a job; the caller advances the progress for a ready job.
JobResult FetchAndUnpack(const CContentJob& job, const char* passwordKind)
{
    if (!FileExists(job.archivePath)) {
        MakeFolderTree(GetFolderPart(job.archivePath));
        const uint32_t code = HttpDownloadToFile(GetSetting("content_host"), job.serverPath, "", job.archivePath);
        if (code != kTransferOk) {
            WriteActionLog(Format("content download failed (%u): %s", code, job.serverPath.c_str()));
            return JobResult::Skipped;
        }
        if (!FileExists(job.archivePath))
            return JobResult::Ready;
        return UnpackContentArchive(job.archivePath, passwordKind) ? JobResult::Ready : JobResult::UnpackFailed;
    }
    // Example: a cached exam archive whose "obj-exam.hwp" already sits beside it is not unpacked
    // again.
    if (FileExists(job.proofPath))
        return JobResult::Ready;
    return UnpackContentArchive(job.archivePath, passwordKind) ? JobResult::Ready : JobResult::UnpackFailed;
}

bool RunJob(const CContentJob& job, const char* passwordKind, const AdvanceProgressStep& advanceProgress)
{
    // Only Ready counts a progress step. Skipped lets the list go on, and UnpackFailed stops it.
    switch (FetchAndUnpack(job, passwordKind)) {
    case JobResult::Ready:
        if (advanceProgress)
            advanceProgress();
        return true;
    case JobResult::Skipped:
        return true;
    case JobResult::UnpackFailed:
        return false;
    }
    return false;
}

} // namespace

std::string GetExamArchiveServerPath(uint32_t examKey)
{
    // Example: exam key 12345678 gives ".../d6-012/d4-34/d2-56/ek-12345678/12345678-exam.zip",
    // because 12345678 / 1000000 = 12, 345678 / 10000 = 34 and 5678 / 100 = 56.
    return Format("/websvr/contents/common/exam/d6-%03d/d4-%02d/d2-%02d/ek-%u/%u-exam.zip",
                  static_cast<int>(examKey / 1000000), static_cast<int>((examKey % 1000000) / 10000),
                  static_cast<int>((examKey % 10000) / 100), examKey, examKey);
}

std::string GetPassageArchiveServerPath(uint32_t passageKey)
{
    // Example: passage key 123456 gives ".../d4-12/d2-34/etk-123456/123456-text.zip".
    return Format("/websvr/contents/common/examtext/d4-%02d/d2-%02d/etk-%u/%u-text.zip",
                  static_cast<int>(passageKey / 10000), static_cast<int>((passageKey % 10000) / 100), passageKey,
                  passageKey);
}

std::string GetFormatFileServerPath(const std::string& formatSetName, const std::string& kind, int32_t number)
{
    // The number is printed as unsigned, so -1 becomes "4294967295".
    return "/websvr/contents/common/velmoraformatfile/" + EscapeUrlSegment(formatSetName) + "/" +
           EscapeUrlSegment(kind) + "/" + std::to_string(static_cast<uint32_t>(number)) + ".hwp";
}

std::string GetFormatFileLocalPath(int32_t number)
{
    // The cache file name depends on the number alone, not on the format set or the kind.
    return GetWorkRoot() + "/velmora/format_file/" + std::to_string(number) + ".hwp";
}

bool DownloadExamArchives(const CExamJobList& jobs, const AdvanceProgressStep& advanceProgress)
{
    for (const auto& job : jobs) {
        // The item type names the proof file; a value that is not one file name is refused
        // like an item whose download failed.
        if (!IsSafePathComponent(job->itemType + "-exam.hwp")) {
            // A refused item is skipped without a progress step and does not stop the rest of the
            // list.
            WriteActionLog(Format("exam item %u refused: its type is not a file name", job->examKey));
            continue;
        }
        const CContentJob content{job->archivePath, GetExamArchiveServerPath(job->examKey),
                                  GetFolderPart(job->archivePath) + job->itemType + "-exam.hwp"};
        if (!RunJob(content, "exam", advanceProgress))
            return false;
    }
    return true;
}

bool DownloadPassageArchives(const CTextJobList& jobs, const AdvanceProgressStep& advanceProgress)
{
    for (const auto& job : jobs) {
        // The signed passage key is converted to unsigned for the server path.
        const uint32_t key = static_cast<uint32_t>(job->passageKey);
        const CContentJob content{job->archivePath, GetPassageArchiveServerPath(key),
                                  GetFolderPart(job->archivePath) + "text.hwp"};
        if (!RunJob(content, "examtext", advanceProgress))
            return false;
    }
    return true;
}

std::string GetFormatFile(const std::string& formatSetName, const std::string& kind, int32_t number)
{
    const std::string localPath = GetFormatFileLocalPath(number);
    // A cached file is returned without being checked. After a failed fetch, the empty text tells
    // the caller that nothing can be opened.
    if (FileExists(localPath))
        return localPath;
    MakeFolderTree(GetFolderPart(localPath));
    const std::string serverPath = GetFormatFileServerPath(formatSetName, kind, number);
    const uint32_t code = HttpDownloadToFile(GetSetting("content_host"), serverPath, "", localPath);
    if (code != kTransferOk) {
        WriteActionLog(Format("format document download failed (%u): %s", code, serverPath.c_str()));
        return {};
    }
    return localPath;
}

