#include "platform/kernel/InstanceLock.h"

#include "platform/kernel/RuntimeFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Result<CInstanceLock> CInstanceLock::TryAcquire(const std::string& name)
{
    auto path = GetRuntimeFilePath(name, ".lock");
    if (!path)
        return path.GetError();

    // Read-only is enough for flock and still opens a file whose mode the umask cut down.
    // O_NOFOLLOW: a link planted under the name must not make us create or lock another
    // file. O_CLOEXEC: a started program must not inherit, and so keep, the lock.
    CUniqueFd file(::open(path->c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsValid())
        return MakeError(ErrorKind::Io, "cannot open the lock file " + path.Value() + ": " + std::strerror(errno));

    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return MakeError(ErrorKind::Io, "cannot inspect the lock file " + path.Value());
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return MakeError(ErrorKind::Refused, "the lock file " + path.Value() + " is not this user's own file");

    while (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return MakeError(ErrorKind::Busy, "another instance holds " + name);
        if (errno != EINTR)
            return MakeError(ErrorKind::Io, "cannot lock " + path.Value() + ": " + std::strerror(errno));
    }
    return CInstanceLock(name, std::move(file));
}
