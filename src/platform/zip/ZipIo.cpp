/*
 * Wraps pread and write in loops that retry after EINTR and go on after short transfers, and turns
 * failures into Result values with the system message.
 */
#include "platform/zip/ZipIo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// The loop stops early only when pread returns 0 at end of file, so a count below size means the
// file ended there. Reads use explicit offsets and leave the descriptor's position unchanged.
Result<size_t> ReadAtMost(int fd, uint8_t* data, size_t size, uint64_t offset)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return MakeError(ErrorKind::Io, std::string("cannot read the archive: ") + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

Result<void> ReadExactly(int fd, uint8_t* data, size_t size, uint64_t offset)
{
    auto got = ReadAtMost(fd, data, size, offset);
    if (!got)
        return got.GetError();
    if (got.Value() != size)
        return MakeError(ErrorKind::Invalid, "the archive is truncated");
    return Ok();
}

// A write that returns 0 for a non-zero size is reported as an error, so the loop cannot spin on
// it.
Result<void> WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return MakeError(ErrorKind::Io, std::string("cannot write: ") + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    return Ok();
}
