/*
 * Finds the folder for per-user runtime files. It uses XDG_RUNTIME_DIR when that holds an absolute
 * path; otherwise it uses /tmp/kestrin-<uid>, which PreparePrivateFolder creates or checks as a
 * real folder owned by this user and closed to others. GetRuntimeFilePath joins that folder with a
 * checked object name and a suffix.
 */
#include "platform/kernel/RuntimeFolder.h"

#include "platform/kernel/ObjectName.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<void> PreparePrivateFolder(const std::string& path)
{
    // mkdir reports EEXIST for any existing entry, including a plain file or a link; the open
    // below sorts those out.
    bool created = ::mkdir(path.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        return MakeError(ErrorKind::Io, "cannot make the runtime folder " + path + ": " + std::strerror(errno));

    // O_NOFOLLOW refuses a symbolic link planted under the name; the checks below then work
    // on the very folder that was opened.
    CUniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsValid())
        return MakeError(ErrorKind::Refused, "the runtime folder " + path + " is not a plain folder");

    struct stat info {};
    if (::fstat(folder.Get(), &info) != 0)
        return MakeError(ErrorKind::Io, "cannot inspect the runtime folder " + path);
    if (info.st_uid != ::geteuid())
        return MakeError(ErrorKind::Refused, "the runtime folder " + path + " belongs to another user");

    // mkdir honours the umask, which may have taken the owner's own rights away.
    if (created && ::fchmod(folder.Get(), 0700) != 0)
        return MakeError(ErrorKind::Io, "cannot set the mode of the runtime folder " + path);
    // A folder made just now gets 0700 above. One found already must have no group or other bits,
    // so for example a mode of 0755 is Refused.
    if (!created && (info.st_mode & 077) != 0)
        return MakeError(ErrorKind::Refused, "the runtime folder " + path + " is open to other users");
    return Ok();
}

Result<std::string> GetRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to the /tmp folder.
    if (runtime && runtime[0] == '/') {
        std::string path = runtime;
        // Trims trailing slashes but keeps a lone "/"; for example "/run/user/1000//" becomes
        // "/run/user/1000".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    std::string path = "/tmp/kestrin-" + std::to_string(::geteuid());
    if (auto prepared = PreparePrivateFolder(path); !prepared)
        return prepared.GetError();
    return path;
}

Result<std::string> GetRuntimeFilePath(const std::string& name, const std::string& suffix)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();
    // Called on every lookup, so the fallback folder is checked again for each file path.
    auto folder = GetRuntimeFolder();
    if (!folder)
        return folder.GetError();
    // The POSIX name's leading "/" doubles as the separator.
    return folder.Value() + posixName.Value() + suffix;
}
