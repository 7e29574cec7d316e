/*
 * Extracts one archive entry below a target folder. ExtractEntry checks the name and refuses
 * symbolic links, and for files creates the entry reader, all before any folder is opened. It then
 * opens the target, walks or creates the parent folders through CFolderChain without following
 * links, streams the data into a hidden CPartFile in the last folder and renames that file over
 * the final name. Both helpers undo their own work in their destructors. Keep and the rename
 * happen only after everything else succeeded, so any earlier failure removes the part file and
 * any folders this call created.
 */
#include "platform/zip/ZipExtraction.h"

#include "platform/UniqueFd.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipIo.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

namespace {

// Reads errno, so it must be called straight after the failing openat or mkdirat. With O_NOFOLLOW
// on a link, or O_DIRECTORY on a plain file, openat fails with ELOOP or ENOTDIR; those are
// reported as Refused, and every other error as Io with the system message.
Error FolderError(const std::string& name)
{
    if (errno == ELOOP || errno == ENOTDIR)
        return MakeError(ErrorKind::Refused, name + ": a symbolic link or file stands where a folder belongs");
    return MakeError(ErrorKind::Io, name + ": " + std::strerror(errno));
}

// The chain of folders from the target down to an entry's parent, each opened without
// following links. Folders it had to create are removed again unless it is kept.
class CFolderChain {
public:
    explicit CFolderChain(CUniqueFd root) { m_folders.push_back(std::move(root)); }
    // Created folders are removed newest first, so a child goes before its parent. Each record
    // names its parent by index into m_folders; those descriptors are still open here because
    // members are destroyed only after this body runs. AT_REMOVEDIR fails on a folder that is no
    // longer empty, so a folder that gained other content stays.
    ~CFolderChain()
    {
        if (m_keep)
            return;
        for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
            unlinkat(m_folders[it->parent].Get(), it->name.c_str(), AT_REMOVEDIR);
    }
    CFolderChain(const CFolderChain&) = delete;
    CFolderChain& operator=(const CFolderChain&) = delete;

    // The descriptor of the deepest folder entered so far, or the root before the first Enter.
    int Current() const { return m_folders.back().Get(); }
    void Keep() { m_keep = true; }

    // Opens the named child of the current folder and pushes it, so the next call goes one level
    // deeper. A missing child is created and recorded with its parent's index. EEXIST from mkdirat
    // means the folder appeared between the two calls; it is used but not recorded, so it is never
    // removed. The second openat also uses O_NOFOLLOW, so a link put there in that gap is refused
    // too.
    Result<void> Enter(const std::string& name)
    {
        const int parent = Current();
        int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // The mode is narrowed by the process umask, as with mkdir.
            if (mkdirat(parent, name.c_str(), 0777) == 0)
                m_created.push_back({m_folders.size() - 1, name});
            else if (errno != EEXIST)
                return FolderError(name);
            fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0)
            return FolderError(name);
        m_folders.emplace_back(fd);
        return Ok();
    }

private:
    // The parent is an index into m_folders rather than a descriptor, so m_folders alone owns
    // every descriptor.
    struct CCreated {
        size_t parent;
        std::string name;
    };
    std::vector<CUniqueFd> m_folders;
    std::vector<CCreated> m_created;
    bool m_keep = false;
};

// An empty target means the current folder. Unlike the folders below it, the target path is opened
// following links and is created together with all missing parents. The error from
// create_directories is dropped; the second open reports any failure with its own errno.
Result<CUniqueFd> OpenTargetFolder(const std::string& targetFolder)
{
    const std::string path = targetFolder.empty() ? "." : targetFolder;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(path, error);
        fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        return MakeError(ErrorKind::Io, "cannot open the target folder " + path + ": " + std::strerror(errno));
    return CUniqueFd(fd);
}

// A hidden file beside the final one, removed again unless it was renamed into place.
class CPartFile {
public:
    // Tries up to 100 random names of the form .unzip-<16 hex digits>.part. O_EXCL makes an
    // existing file or link of that name fail with EEXIST instead of being opened, and only EEXIST
    // leads to another attempt.
    static Result<CPartFile> Create(int folder)
    {
        // The names only need to be unlikely to collide; O_EXCL settles the rest. Seeding once
        // keeps this to one system call per process.
        static thread_local std::mt19937_64 generator = [] {
            uint64_t seed = 0;
            // Without a full seed from getrandom, the seed is made from the process id and the
            // current time instead.
            if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
                seed = static_cast<uint64_t>(getpid()) * 2654435761u ^ static_cast<uint64_t>(time(nullptr));
            return std::mt19937_64(seed);
        }();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[40];
            std::snprintf(name, sizeof name, ".unzip-%016llx.part", static_cast<unsigned long long>(generator()));
            const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0)
                return CPartFile(folder, name, CUniqueFd(fd));
            if (errno != EEXIST)
                return MakeError(ErrorKind::Io, std::string("cannot create a file in the target folder: ") + std::strerror(errno));
        }
        return MakeError(ErrorKind::Io, "cannot find a free temporary name in the target folder");
    }
    // The moved-from object is marked placed, so its destructor leaves alone the file the new
    // object now owns.
    CPartFile(CPartFile&& other) noexcept
        : m_folder(other.m_folder), m_name(std::move(other.m_name)), m_fd(std::move(other.m_fd)),
          m_placed(std::exchange(other.m_placed, true))
    {
    }
    // The descriptor is closed before the name is removed. m_folder is borrowed and must outlive
    // this object; in ExtractEntry the chain is declared before the part file, so it is destroyed
    // after it.
    ~CPartFile()
    {
        if (m_placed)
            return;
        m_fd.Reset();
        unlinkat(m_folder, m_name.c_str(), 0);
    }

    int Get() const { return m_fd.Get(); }

    // Both timestamps are set through the still open descriptor. It is then closed before the
    // rename, so a failing close, which can report a delayed write error, keeps the file from
    // appearing under its final name.
    Result<void> PlaceAs(const std::string& finalName, time_t modified)
    {
        const struct timespec times[2] = {{modified, 0}, {modified, 0}};
        futimens(m_fd.Get(), times);
        if (!m_fd.Close())
            return MakeError(ErrorKind::Io, finalName + ": " + std::strerror(errno));
        // rename replaces a file or a symbolic link of that name itself, never its target.
        if (renameat(m_folder, m_name.c_str(), m_folder, finalName.c_str()) != 0)
            return MakeError(ErrorKind::Io, "cannot put " + finalName + " in place: " + std::strerror(errno));
        m_placed = true;
        return Ok();
    }

private:
    CPartFile(int folder, std::string name, CUniqueFd fd) : m_folder(folder), m_name(std::move(name)), m_fd(std::move(fd)) {}

    int m_folder;
    std::string m_name;
    CUniqueFd m_fd;
    bool m_placed = false;
};

} // namespace

// Every byte is checked first, then the name is split on '/'. One trailing slash, as folder
// entries have, is dropped before splitting; a second one leaves an empty last part and is
// refused. For example "a/b/" gives {"a", "b"}, "a//b" and "a/../b" are refused, and "c:x" is
// refused as a drive letter while "1:x" passes.
Result<std::vector<std::string>> SplitSafeEntryName(const std::string& name)
{
    if (name.empty())
        return MakeError(ErrorKind::Refused, "empty entry name");
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 and other 8-bit names are kept unchanged.
        if (byte < 0x20 || byte == 0x7f)
            return MakeError(ErrorKind::Refused, "entry name with a control character");
        if (c == '\\')
            return MakeError(ErrorKind::Refused, name + ": entry name with a backslash");
    }
    if (name.front() == '/')
        return MakeError(ErrorKind::Refused, name + ": absolute entry name");
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return MakeError(ErrorKind::Refused, name + ": entry name with a drive letter");

    std::string_view rest(name);
    // rest is not empty here, because empty names were refused above and "/" was refused as
    // absolute.
    if (rest.back() == '/')
        rest.remove_suffix(1);
    std::vector<std::string> parts;
    for (;;) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return MakeError(ErrorKind::Refused, name + ": entry name leaves its folder or has an empty part");
        parts.emplace_back(part);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return parts;
}

Result<void> ExtractEntry(int archiveFd, const CZipEntryInfo& entry, std::string_view password,
                          const std::string& targetFolder, const CExtractionLimits& limits)
{
    auto parts = SplitSafeEntryName(entry.name);
    if (!parts)
        return parts.GetError();
    if (entry.IsSymbolicLink())
        return MakeError(ErrorKind::Refused, entry.name + ": symbolic links are not extracted");

    std::optional<CZipEntryReader> reader;
    if (!entry.IsFolder()) {
        auto created = CZipEntryReader::Create(archiveFd, entry, password, limits.maxEntrySize, limits.bufferSize);
        if (!created)
            return created.GetError();
        reader.emplace(std::move(created.Value()));
    }

    auto root = OpenTargetFolder(targetFolder);
    if (!root)
        return root.GetError();
    CFolderChain chain(std::move(root.Value()));
    // For a folder entry every part is a folder. For a file the last part is the file name, so a
    // file at the top level enters no folder. parts is never empty, so the subtraction cannot
    // wrap.
    const size_t folderCount = entry.IsFolder() ? parts->size() : parts->size() - 1;
    for (size_t i = 0; i < folderCount; ++i)
        if (auto entered = chain.Enter((*parts)[i]); !entered)
            return entered;
    // A folder entry is complete once its folders exist, so the ones created are kept.
    if (entry.IsFolder()) {
        chain.Keep();
        return Ok();
    }

    auto part = CPartFile::Create(chain.Current());
    if (!part)
        return part.GetError();
    const int out = part->Get();
    // The sink writes at the part file's current position. When Run or a write fails, the early
    // return lets the destructors remove the part file and any created folders.
    auto streamed = reader->Run([out](const uint8_t* data, size_t size) { return WriteAll(out, data, size); });
    if (!streamed)
        return streamed;
    // The file is renamed to the last name part within the deepest folder. Its time is the entry's
    // DOS date and time read as local time.
    if (auto placed = part->PlaceAs(parts->back(), FromDosDateTime({entry.dosTime, entry.dosDate})); !placed)
        return placed;
    chain.Keep();
    return Ok();
}
