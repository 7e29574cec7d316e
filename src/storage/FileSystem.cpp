#include "storage/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A description or answer larger than this is not text we can use.
constexpr size_t kMaxTextFileSize = 256u * 1024 * 1024;

// Empties the open folder, never following a symbolic link: links are removed as entries
// and sub-folders are opened with O_NOFOLLOW relative to their parent.
void ClearOpenFolder(int folder)
{
    const int listing = dup(folder);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (!entries) {
        close(listing);
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(entries);

    for (const auto& name : names) {
        struct stat status {};
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            const int child = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                ClearOpenFolder(child);
                close(child);
            }
            unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folder, name.c_str(), 0);
        }
    }
}

} // namespace

void MakeFolderTree(const std::string& path)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return;
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0)
        return;
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolderTree(folder.substr(0, slash));
    mkdir(folder.c_str(), 0755);
}

void ClearFolder(const std::string& path, ClearMode mode)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (!S_ISDIR(status.st_mode)) {
        // A link standing where the folder should be is removed, never followed.
        if (mode == ClearMode::RemoveFolder && S_ISLNK(status.st_mode))
            unlink(path.c_str());
        return;
    }
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    ClearOpenFolder(folder);
    close(folder);
    if (mode == ClearMode::RemoveFolder)
        rmdir(path.c_str());
}

Result<std::string> ReadTextFileUpTo(const std::string& path, size_t maxLength)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return MakeError(ErrorKind::NotFound, "cannot open " + path);
    // A file over the cap is refused before any of it is read.
    struct stat status {};
    if (fstat(file, &status) == 0 && static_cast<uint64_t>(status.st_size) > maxLength) {
        close(file);
        return MakeError(ErrorKind::TooLarge, path + " is larger than " + std::to_string(maxLength) + " bytes");
    }
    std::string text;
    char block[1024];
    for (;;) {
        const ssize_t count = read(file, block, sizeof block);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        const std::string_view piece(block, static_cast<size_t>(count));
        const size_t zero = piece.find('\0');
        text.append(piece.substr(0, zero));
        // The text ends at its first zero byte; what follows is not part of it.
        if (zero != std::string_view::npos)
            break;
        // A file that grows while it is read is held to the same cap.
        if (text.size() > maxLength) {
            close(file);
            return MakeError(ErrorKind::TooLarge, path + " is larger than " + std::to_string(maxLength) + " bytes");
        }
    }
    close(file);
    return text;
}

std::string ReadTextFile(const std::string& path)
{
    Result<std::string> text = ReadTextFileUpTo(path, kMaxTextFileSize);
    return text ? std::move(*text) : std::string();
}

bool FileExists(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}
