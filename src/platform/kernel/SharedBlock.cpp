/*
 * Creates, opens and removes named POSIX shared-memory objects, and wraps each mapping in a
 * move-only CSharedBlock that unmaps it when it goes. One process calls Create, which makes the
 * object with O_EXCL, sets its mode and size and maps all of it, then Write. Another process calls
 * Open, which checks the object's owner, type and mode before mapping its whole current size, then
 * ReadText. The name stays until Remove, which the creator calls once the exchange is over. The
 * text is kept NUL-terminated at the start of the block, so the two sides share no length field.
 */
#include "platform/kernel/SharedBlock.h"

#include "platform/kernel/ObjectName.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// mmap rejects a length of zero, so an empty object that Open finds gives a null mapping of size 0
// instead of an error; ReadText then returns empty text.
Result<void*> MapWhole(int fd, size_t size)
{
    if (size == 0)
        return static_cast<void*>(nullptr);
    // MAP_SHARED makes the writer's bytes visible to every other process that maps the same
    // object.
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return MakeError(ErrorKind::Io, std::string("cannot map the shared block: ") + std::strerror(errno));
    return data;
}

} // namespace

Result<CSharedBlock> CSharedBlock::Create(const std::string& name, size_t size)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();
    // The size is checked after the name, so a bad name is reported first.
    if (size == 0 || size > kMaxSharedBlockSize)
        return MakeError(ErrorKind::Invalid, "a shared block needs a size between 1 byte and its cap");

    // O_EXCL makes an existing name fail with EEXIST instead of reusing a block that someone else
    // may have filled.
    CUniqueFd fd(::shm_open(posixName->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.IsValid()) {
        if (errno == EEXIST)
            return MakeError(ErrorKind::Busy, "the shared block " + name + " already exists");
        return MakeError(ErrorKind::Io, "cannot make the shared block " + name + ": " + std::strerror(errno));
    }

    // shm_open honours the umask; the mode is set explicitly so that the reader's checks pass
    // whatever the umask took away.
    auto fail = [&](const char* what) -> Error {
        // The Error is built before shm_unlink so that strerror reads the errno of the call that
        // failed, not one set by the unlink.
        Error error = MakeError(ErrorKind::Io, std::string(what) + " " + name + ": " + std::strerror(errno));
        ::shm_unlink(posixName->c_str());
        return error;
    };
    // Each failure from here on unlinks the name, so a failed Create leaves no half-made object
    // behind; the descriptor itself is closed by CUniqueFd.
    if (::fchmod(fd.Get(), 0600) != 0)
        return fail("cannot set the mode of the shared block");
    // ftruncate on a fresh object fills it with zero bytes, so ReadText on an unwritten block
    // gives empty text.
    if (::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0)
        return fail("cannot size the shared block");
    auto data = MapWhole(fd.Get(), size);
    if (!data) {
        ::shm_unlink(posixName->c_str());
        return data.GetError();
    }
    // The mapping stays valid after fd closes on return; CSharedBlock alone owns it from here.
    return CSharedBlock(data.Value(), size);
}

Result<CSharedBlock> CSharedBlock::Open(const std::string& name)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();

    // Without O_CREAT this never makes a block, and the mode argument is ignored.
    CUniqueFd fd(::shm_open(posixName->c_str(), O_RDWR | O_CLOEXEC, 0));
    if (!fd.IsValid()) {
        if (errno == ENOENT)
            return MakeError(ErrorKind::NotFound, "no shared block " + name);
        return MakeError(ErrorKind::Io, "cannot open the shared block " + name + ": " + std::strerror(errno));
    }

    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return MakeError(ErrorKind::Io, "cannot inspect the shared block " + name);
    // For example, an object with mode 0640 gives 0640 & 077 = 040, which is not zero, so it is
    // refused even though this user owns it.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return MakeError(ErrorKind::NotFound, "the shared block " + name + " is not this user's own; refused");
    // The cap is checked before mapping, so a huge object is never mapped.
    if (static_cast<unsigned long long>(info.st_size) > kMaxSharedBlockSize)
        return MakeError(ErrorKind::TooLarge, "the shared block " + name + " is larger than its cap");

    size_t size = static_cast<size_t>(info.st_size);
    auto data = MapWhole(fd.Get(), size);
    if (!data)
        return data.GetError();
    return CSharedBlock(data.Value(), size);
}

Result<void> CSharedBlock::Remove(const std::string& name)
{
    auto posixName = MakePosixObjectName(name);
    if (!posixName)
        return posixName.GetError();
    // Only the name goes; a block that is already mapped in either process stays usable until it
    // is unmapped.
    if (::shm_unlink(posixName->c_str()) != 0) {
        if (errno == ENOENT)
            return MakeError(ErrorKind::NotFound, "no shared block " + name);
        return MakeError(ErrorKind::Io, "cannot remove the shared block " + name + ": " + std::strerror(errno));
    }
    return Ok();
}

// The source is left null with size 0, so its destructor unmaps nothing.
CSharedBlock::CSharedBlock(CSharedBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CSharedBlock& CSharedBlock::operator=(CSharedBlock&& other) noexcept
{
    // Without this guard a self-move would unmap the block it is about to keep.
    if (this != &other) {
        Unmap();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

CSharedBlock::~CSharedBlock()
{
    Unmap();
}

void CSharedBlock::Unmap()
{
    // Null is the state after a move, after Unmap and for an empty object; munmap is skipped then.
    if (m_data)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

Result<void> CSharedBlock::Write(const std::string& text)
{
    // The text needs size + 1 bytes: a 16-byte block holds at most 15 characters. A moved-from
    // block has size 0, so every text is TooLarge. Bytes after the new NUL keep what was there
    // before.
    if (text.size() >= m_size)
        return MakeError(ErrorKind::TooLarge, "the text and its terminating NUL do not fit in the shared block");
    auto* bytes = static_cast<char*>(m_data);
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    return Ok();
}

std::string CSharedBlock::ReadText() const
{
    if (!m_data)
        return {};
    const auto* bytes = static_cast<const char*>(m_data);
    // memchr is bounded by m_size, so a block with no NUL is read to its end and never past it.
    // For "abc\0..." the length is 3.
    const void* nul = std::memchr(bytes, '\0', m_size);
    size_t length = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : m_size;
    return std::string(bytes, length);
}
