#include "platform/kernel/NamedEvent.h"

#include "platform/kernel/ObjectName.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace {

// glibc keeps a named semaphore "/name" in the file /dev/shm/sem.name (sem_overview(7)).
std::string GetSemaphoreFilePath(const std::string& posixName)
{
    return "/dev/shm/sem." + posixName.substr(1);
}

struct COpenedSemaphore {
    sem_t* semaphore = SEM_FAILED;
    bool created = false;
};

Result<COpenedSemaphore> OpenOrMakeSemaphore(const std::string& posixName)
{
    // Creating exclusively first tells us whether the event is ours to set up. When another
    // process removes the event between the two calls, try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        sem_t* semaphore = ::sem_open(posixName.c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (semaphore != SEM_FAILED)
            return COpenedSemaphore{semaphore, true};
        if (errno != EEXIST)
            break;
        semaphore = ::sem_open(posixName.c_str(), 0);
        if (semaphore != SEM_FAILED)
            return COpenedSemaphore{semaphore, false};
        if (errno != ENOENT)
            break;
    }
    return MakeError(ErrorKind::Io, std::string("cannot open the event: ") + std::strerror(errno));
}

} // namespace

Result<CNamedEvent> CNamedEvent::CreateOrOpen(const std::string& name)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();

    auto opened = OpenOrMakeSemaphore(posixName.Value());
    if (!opened)
        return MakeError(opened.GetError().kind, opened.GetError().message + " (" + name + ")");
    sem_t* semaphore = opened->semaphore;
    auto refuse = [&](ErrorKind kind, const std::string& message) -> Error {
        ::sem_close(semaphore);
        return MakeError(kind, message);
    };

    // sem_open honours the umask, so a new event gets its mode explicitly. The sticky
    // /dev/shm keeps anyone else from swapping the file we just made.
    std::string path = GetSemaphoreFilePath(posixName.Value());
    if (opened->created && ::chmod(path.c_str(), 0600) != 0)
        return refuse(ErrorKind::Io, "cannot set the mode of the event " + name);

    CUniqueFd backingFile(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!backingFile.IsValid())
        return refuse(ErrorKind::Io, "cannot open the file of the event " + name + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(backingFile.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(ErrorKind::Io, "cannot inspect the event " + name);
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return refuse(ErrorKind::Refused, "the event " + name + " is not this user's own; refused");

    return CNamedEvent(semaphore, std::move(backingFile), opened->created);
}

Result<void> CNamedEvent::Remove(const std::string& name)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();
    if (::sem_unlink(posixName->c_str()) != 0) {
        if (errno == ENOENT)
            return MakeError(ErrorKind::NotFound, "no event " + name);
        return MakeError(ErrorKind::Io, "cannot remove the event " + name + ": " + std::strerror(errno));
    }
    return Ok();
}

CNamedEvent::CNamedEvent(CNamedEvent&& other) noexcept
    : m_semaphore(std::exchange(other.m_semaphore, nullptr)),
      m_backingFile(std::move(other.m_backingFile)),
      m_created(other.m_created)
{
}

CNamedEvent& CNamedEvent::operator=(CNamedEvent&& other) noexcept
{
    if (this != &other) {
        Close();
        m_semaphore = std::exchange(other.m_semaphore, nullptr);
        m_backingFile = std::move(other.m_backingFile);
        m_created = other.m_created;
    }
    return *this;
}

CNamedEvent::~CNamedEvent()
{
    Close();
}

void CNamedEvent::Close()
{
    if (m_semaphore)
        ::sem_close(m_semaphore);
    m_semaphore = nullptr;
    m_backingFile.Reset();
}

Result<void> CNamedEvent::Set()
{
    if (!m_semaphore)
        return MakeError(ErrorKind::Invalid, "the event is closed");

    // A semaphore counts; an event does not. Looking at the count and posting only from zero
    // keeps it at one, and the lock makes the look-and-post one step for every setter in
    // every process. Waiters only take the count down, so they cannot spoil it meanwhile.
    while (::flock(m_backingFile.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return MakeError(ErrorKind::Io, std::string("cannot lock the event: ") + std::strerror(errno));
    }
    Result<void> result = Ok();
    int value = 0;
    if (::sem_getvalue(m_semaphore, &value) != 0)
        result = MakeError(ErrorKind::Io, std::string("cannot read the event: ") + std::strerror(errno));
    else if (value <= 0 && ::sem_post(m_semaphore) != 0)
        result = MakeError(ErrorKind::Io, std::string("cannot signal the event: ") + std::strerror(errno));
    ::flock(m_backingFile.Get(), LOCK_UN);
    return result;
}

bool CNamedEvent::Wait(std::chrono::milliseconds timeout)
{
    if (!m_semaphore)
        return false;
    if (timeout <= std::chrono::milliseconds::zero()) {
        while (::sem_trywait(m_semaphore) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

    timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout - seconds);
    deadline.tv_sec += static_cast<time_t>(seconds.count());
    deadline.tv_nsec += static_cast<long>(nanoseconds.count());
    if (deadline.tv_nsec >= 1'000'000'000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1'000'000'000L;
    }
    // The monotonic clock keeps a change of the wall clock from stretching or cutting the wait.
    while (::sem_clockwait(m_semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
