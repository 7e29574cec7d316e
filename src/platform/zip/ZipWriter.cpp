/*
 * Builds a ZIP archive in a temporary file beside the target path and renames it over that path
 * only in Commit. Each entry passes CheckNewEntry and gets a local header holding what is known so
 * far. Its data follows, stored or deflated and optionally encrypted with CPkwareCipher, all
 * through a 256 KiB output buffer; afterwards the CRC and sizes are patched into the header, in
 * the buffer or in the file. A failed entry rolls the output back to its start, and only entries
 * written completely are remembered for the central directory that Commit appends.
 * CZipEntryPreparer compresses data ahead of time with the same deflate settings.
 */
#include "platform/zip/ZipWriter.h"

#include "platform/zip/PkwareCipher.h"
#include "platform/zip/ZipIo.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Large writes keep the number of system calls low; the size does not depend on the data.
constexpr size_t kOutputBufferSize = 256 * 1024;
// The caller's read buffer size in AddFile is clamped into this range.
constexpr size_t kMinimumBufferSize = 4096;
constexpr size_t kMaximumBufferSize = 16 * 1024 * 1024;
// The upper byte marks a Unix host, which tells readers to take the upper half of the external
// attributes as a Unix mode.
constexpr uint16_t kVersionMadeBy = (kHostUnix << 8) | 20;
constexpr uint16_t kVersionNeededStored = 10;
constexpr uint16_t kVersionNeededDeflated = 20;

Error SystemError(ErrorKind kind, const std::string& what)
{
    return MakeError(kind, what + ": " + std::strerror(errno));
}

bool NeedsUtf8Flag(const std::string& name)
{
    // Names are ANSI code page text; only when they are valid UTF-8 with non-ASCII characters
    // is the flag set, so that readers do not take them for the old DOS code page.
    bool nonAscii = false;
    // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and
    // 11110xxx 4. Any other lead byte, a sequence cut off by the end of the name, or a following
    // byte not of the form 10xxxxxx returns false. A name of ASCII letters followed by the bytes
    // C3 A9 returns true; an all-ASCII name returns false because nonAscii stays false.
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<uint8_t>(name[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > name.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<uint8_t>(name[i + k]) & 0xC0) != 0x80)
                return false;
        nonAscii |= length > 1;
        i += length;
    }
    return nonAscii;
}

bool IsValidLevel(int level)
{
    // -1 is zlib's default level and 0 means stored; 1 to 9 are zlib's levels.
    return level >= -1 && level <= 9;
}

// Raw deflate with the window and memory settings of the common ZIP tools.
bool StartRawDeflate(z_stream& stream, int level)
{
    // Clearing the struct first leaves zalloc, zfree and opaque null, so zlib uses its own
    // allocator. The negative window bits give raw deflate without a zlib header or trailer, and 8
    // is the memory level.
    stream = z_stream{};
    return deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

std::string NameKey(const std::string& name)
{
    // One trailing slash is dropped, so a folder entry "a/" and a file entry "a" have the same key
    // and cannot both be added.
    return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

std::string MakeTemporaryPath(const std::string& path)
{
    // Without a full value from getrandom, the time and process id are mixed instead; Create
    // retries with a new name on any collision.
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        random = static_cast<uint64_t>(time(nullptr)) ^ (static_cast<uint64_t>(getpid()) << 32);
    char suffix[32];
    // The suffix is a dot, 12 hex digits from the low 48 bits and ".part". Because the file sits
    // beside the target path, the rename in Commit stays within one folder.
    std::snprintf(suffix, sizeof suffix, ".%012llx.part", static_cast<unsigned long long>(random & 0xFFFFFFFFFFFFull));
    return path + suffix;
}

} // namespace

// Where the bytes of an entry come from: an open file read with pread, or memory.
struct CZipWriter::CSource {
    int fd = -1;
    std::span<const uint8_t> memory;
    uint64_t size = 0;
    time_t modified = 0;
    uint32_t mode = 0644;
    std::vector<uint8_t> buffer;
    // Bytes already returned by Next; for files it is also the pread offset.
    uint64_t position = 0;
    // Set when the whole file was read into buffer during the CRC pass of an encrypted entry, so
    // the data pass returns that buffer without reading again.
    bool wholeFileBuffered = false;

    // The next piece of data, or an empty span at the end; fails when the file shrank.
    Result<std::span<const uint8_t>> Next()
    {
        if (position >= size)
            return std::span<const uint8_t>();
        if (fd < 0) {
            // Memory pieces are views into the caller's span, never copies. Each is as large as
            // buffer when buffer has a size, and otherwise the whole rest; AddData never sizes
            // buffer, so its data comes out as a single piece.
            const auto piece = memory.subspan(position, std::min<uint64_t>(size - position, buffer.empty() ? size : buffer.size()));
            position += piece.size();
            return piece;
        }
        if (wholeFileBuffered) {
            position = size;
            return std::span<const uint8_t>(buffer.data(), size);
        }
        // The buffer is filled completely unless the size taken from fstat ends first. A zero read
        // before that means the file became shorter.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - position, buffer.size()));
        size_t got = 0;
        while (got < want) {
            const ssize_t n = pread(fd, buffer.data() + got, want - got, static_cast<off_t>(position + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return SystemError(ErrorKind::Io, "cannot read the source file");
            if (n == 0)
                return MakeError(ErrorKind::Io, "the source file became shorter while it was added");
            got += static_cast<size_t>(n);
        }
        position += got;
        return std::span<const uint8_t>(buffer.data(), got);
    }

    // Only position is reset; wholeFileBuffered stays set, so the next Next returns the kept
    // buffer.
    void Rewind() { position = 0; }
};

// Up to 100 attempts at a fresh temporary name beside path. O_EXCL and O_NOFOLLOW make an existing
// file or link of that name fail with EEXIST rather than be opened. ENOENT, a missing folder, is
// reported as NotFound.
Result<std::unique_ptr<CZipWriter>> CZipWriter::Create(const std::string& path)
{
    if (path.empty())
        return MakeError(ErrorKind::Invalid, "empty archive path");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporaryPath = MakeTemporaryPath(path);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return std::unique_ptr<CZipWriter>(new CZipWriter(path, std::move(temporaryPath), CUniqueFd(fd)));
        if (errno != EEXIST)
            return SystemError(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io, "cannot create the archive " + path);
    }
    return MakeError(ErrorKind::Io, "cannot find a free temporary name for " + path);
}

CZipWriter::CZipWriter(std::string path, std::string temporaryPath, CUniqueFd fd)
    : m_path(std::move(path)), m_temporaryPath(std::move(temporaryPath)), m_fd(std::move(fd)),
      m_output(kOutputBufferSize)
{
}

// Without a successful Commit the temporary file is closed and removed, so an abandoned writer
// leaves no file behind.
CZipWriter::~CZipWriter()
{
    if (m_deflateReady)
        deflateEnd(&m_deflate);
    if (!m_committed) {
        m_fd.Reset();
        ::unlink(m_temporaryPath.c_str());
    }
}

// Size, time and permission bits come from one fstat on the open descriptor, so they describe the
// file that is then read. fd keeps ownership and closes the file when AddFile returns, after
// AddEntry has finished with the borrowed descriptor. Files larger than the buffer get a
// sequential read-ahead hint.
Result<void> CZipWriter::AddFile(const std::string& sourcePath, const std::string& entryName, int level,
                                 size_t bufferSize, std::string_view password)
{
    CUniqueFd fd(::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return SystemError(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io, "cannot open " + sourcePath);
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0)
        return SystemError(ErrorKind::Io, "cannot read the state of " + sourcePath);
    if (!S_ISREG(status.st_mode))
        return MakeError(ErrorKind::Invalid, sourcePath + " is not a regular file");
    CSource source;
    source.fd = fd.Get();
    source.size = static_cast<uint64_t>(status.st_size);
    source.modified = status.st_mtime;
    source.mode = status.st_mode & 0777;
    if (source.size > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, sourcePath + " is too large for an archive without ZIP64");
    source.buffer.resize(std::clamp(bufferSize, kMinimumBufferSize, kMaximumBufferSize));
    if (source.size > source.buffer.size())
        posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return AddEntry(source, entryName, level, password);
}

Result<void> CZipWriter::AddData(const std::string& entryName, std::span<const uint8_t> data, int level,
                                 std::string_view password)
{
    if (data.size() > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, "the data is too large for an archive without ZIP64");
    CSource source;
    source.memory = data;
    source.size = data.size();
    // Data from memory has no time of its own, so the entry takes the current time.
    source.modified = time(nullptr);
    return AddEntry(source, entryName, level, password);
}

Result<void> CZipWriter::AddPrepared(const std::string& entryName, const CZipPreparedEntry& prepared)
{
    if (auto usable = CheckNewEntry(entryName); !usable)
        return usable;
    if (prepared.method != kMethodStored && prepared.method != kMethodDeflated)
        return MakeError(ErrorKind::Invalid, "unknown compression method of a prepared entry");
    if (prepared.data.size() > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, "the data is too large for an archive without ZIP64");

    // Everything about the entry is known, so its local header is written complete.
    CZipEntryInfo entry = MakeEntryInfo(entryName, prepared.method, EntryEncryption::None, time(nullptr), 0644);
    entry.crc = prepared.crc;
    entry.compressedSize = static_cast<uint32_t>(prepared.data.size());
    entry.uncompressedSize = prepared.uncompressedSize;

    // CRC and sizes are already known here, so the local header is written once, with nothing to
    // patch afterwards.
    const uint64_t entryStart = WrittenSize();
    auto written = WriteLocalHeader(entry);
    if (written)
        written = Append(prepared.data.data(), prepared.data.size());
    // This check catches an entry whose data pushes the archive past the 32-bit offset limit.
    if (written && WrittenSize() > kMaxZip32Value)
        written = MakeError(ErrorKind::Unsupported, "the archive would need ZIP64");
    // The output goes back to where the entry began, and its name is not remembered, so the same
    // name can be added again.
    if (!written) {
        RollBack(entryStart);
        return written;
    }
    Remember(std::move(entry));
    return Ok();
}

Result<void> CZipWriter::CheckNewEntry(const std::string& entryName) const
{
    // A writer refuses entries once committed, or once RollBack has dropped the descriptor.
    if (m_committed || !m_fd.IsValid())
        return MakeError(ErrorKind::Invalid, "the archive is already closed");
    if (entryName.empty() || entryName.size() > kMaxEntryNameSize || entryName.find('\0') != std::string::npos)
        return MakeError(ErrorKind::Invalid, "unusable entry name");
    // Names are compared by NameKey, so "a" and "a/" collide.
    if (m_names.count(NameKey(entryName)) != 0)
        return MakeError(ErrorKind::Invalid, "the archive already holds an entry " + entryName);
    if (m_entries.size() >= kMaxZip32Entries)
        return MakeError(ErrorKind::Unsupported, "too many entries for an archive without ZIP64");
    return Ok();
}

// The entry's central record as far as it is known before its data is written.
CZipEntryInfo CZipWriter::MakeEntryInfo(const std::string& entryName, uint16_t method, EntryEncryption encryption,
                                        time_t modified, uint32_t mode) const
{
    const CDosDateTime stamp = ToDosDateTime(modified);
    CZipEntryInfo entry;
    entry.name = entryName;
    entry.versionMadeBy = kVersionMadeBy;
    entry.method = method;
    entry.flags = static_cast<uint16_t>((encryption == EntryEncryption::Pkware ? kFlagEncrypted : 0) | (NeedsUtf8Flag(entryName) ? kFlagUtf8Name : 0));
    entry.dosTime = stamp.time;
    entry.dosDate = stamp.date;
    // The file type is always regular; for mode 0644 the upper 16 bits hold 0100000 | 0644.
    entry.externalAttributes = (kUnixRegularFile | mode) << 16;
    // The offset is where the local header will begin, so this must run before the header is
    // written. Each earlier entry checked that the archive stays within the 32-bit limit, so the
    // cast keeps every bit.
    entry.localHeaderOffset = static_cast<uint32_t>(WrittenSize());
    return entry;
}

void CZipWriter::Remember(CZipEntryInfo entry)
{
    // Called only after an entry was written completely; Commit lists the entries in this order.
    m_names.insert(NameKey(entry.name));
    m_entries.push_back(std::move(entry));
}

Result<void> CZipWriter::AddEntry(CSource& source, const std::string& entryName, int level,
                                  std::string_view password)
{
    if (auto usable = CheckNewEntry(entryName); !usable)
        return usable;
    if (!IsValidLevel(level))
        return MakeError(ErrorKind::Invalid, "compression level out of range");

    // Any non-empty password turns encryption on.
    const EntryEncryption encryption = password.empty() ? EntryEncryption::None : EntryEncryption::Pkware;
    // Level 0 stores the data; every other valid level deflates it.
    CZipEntryInfo entry = MakeEntryInfo(entryName, level == 0 ? kMethodStored : kMethodDeflated, encryption,
                                        source.modified, source.mode);
    entry.uncompressedSize = static_cast<uint32_t>(source.size);

    // The start is taken before the header is written, so a rollback also removes the header.
    const uint64_t entryStart = WrittenSize();
    auto written = WriteEntry(source, entry, level, password);
    if (!written) {
        RollBack(entryStart);
        return written;
    }
    Remember(std::move(entry));
    return Ok();
}

Result<void> CZipWriter::WriteEntry(CSource& source, CZipEntryInfo& entry, int level, std::string_view password)
{
    // The check byte of an encrypted entry is the high byte of its CRC, so an encrypted
    // entry's CRC is computed before its data is written. A file that fits the buffer is
    // read once and kept.
    const bool encrypted = !password.empty();
    uint32_t expectedCrc = 0;
    if (encrypted) {
        uint32_t crc = crc32(0, nullptr, 0);
        // A file no larger than the buffer is read once here and kept for the data pass. Larger
        // files and all memory sources go through Next twice, once for the CRC and once for the
        // data.
        if (source.fd >= 0 && source.size <= source.buffer.size()) {
            auto piece = source.Next();
            if (!piece)
                return piece.GetError();
            crc = crc32_z(crc, piece->data(), piece->size());
            source.wholeFileBuffered = true;
        } else {
            for (;;) {
                auto piece = source.Next();
                if (!piece)
                    return piece.GetError();
                if (piece->empty())
                    break;
                crc = crc32_z(crc, piece->data(), piece->size());
            }
        }
        source.Rewind();
        expectedCrc = crc;
        entry.crc = crc;
    }

    if (auto headerWritten = WriteLocalHeader(entry); !headerWritten)
        return headerWritten;
    const uint64_t dataStart = WrittenSize();

    std::unique_ptr<CPkwareCipher> cipher;
    if (encrypted) {
        cipher = std::make_unique<CPkwareCipher>(password);
        // The 12-byte encryption header is written right after the local header and counts as part
        // of the entry's data.
        const auto encryptionHeader = MakeEncryptionHeader(*cipher, static_cast<uint8_t>(expectedCrc >> 24));
        if (auto appended = Append(encryptionHeader.data(), encryptionHeader.size()); !appended)
            return appended;
    }

    uint32_t crc = crc32(0, nullptr, 0);
    auto compressed = entry.method == kMethodStored ? CompressStored(source, cipher.get(), crc)
                                                    : CompressDeflated(source, level, cipher.get(), crc);
    if (!compressed)
        return compressed;
    // The check byte is already in the encryption header, so bytes that differ between the two
    // passes must fail the entry instead of leaving a header that does not match its data.
    if (encrypted && crc != expectedCrc)
        return MakeError(ErrorKind::Io, "the source file changed while it was added");
    entry.crc = crc;

    // The compressed size counts from dataStart, so it includes the 12-byte encryption header of
    // an encrypted entry.
    const uint64_t compressedSize = WrittenSize() - dataStart;
    if (compressedSize > kMaxZip32Value || WrittenSize() > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, "the archive would need ZIP64");
    entry.compressedSize = static_cast<uint32_t>(compressedSize);
    // The local header went out with the compressed size still zero, and for plain entries the CRC
    // too; they are filled in now.
    return PatchLocalHeader(entry.localHeaderOffset, entry);
}

Result<void> CZipWriter::WriteLocalHeader(const CZipEntryInfo& entry)
{
    uint8_t header[kLocalHeaderSize];
    WriteLe32(header, kLocalHeaderSignature);
    // An encrypted entry needs the deflate version even when its data is stored.
    WriteLe16(header + 4, entry.method == kMethodStored && !entry.IsEncrypted() ? kVersionNeededStored : kVersionNeededDeflated);
    WriteLe16(header + 6, entry.flags);
    WriteLe16(header + 8, entry.method);
    WriteLe16(header + 10, entry.dosTime);
    WriteLe16(header + 12, entry.dosDate);
    WriteLe32(header + 14, entry.crc);
    WriteLe32(header + 18, entry.compressedSize);
    WriteLe32(header + 22, entry.uncompressedSize);
    WriteLe16(header + 26, static_cast<uint16_t>(entry.name.size()));
    // No extra field is written, so the data starts right after the name.
    WriteLe16(header + 28, 0);
    if (auto appended = Append(header, sizeof header); !appended)
        return appended;
    return Append(reinterpret_cast<const uint8_t*>(entry.name.data()), entry.name.size());
}

Result<void> CZipWriter::CompressStored(CSource& source, CPkwareCipher* cipher, uint32_t& crc)
{
    // Each piece is copied into the output buffer and encrypted there, so the caller's source
    // bytes are never changed. The CRC covers the plain bytes.
    for (;;) {
        auto piece = source.Next();
        if (!piece)
            return piece.GetError();
        if (piece->empty())
            return Ok();
        crc = crc32_z(crc, piece->data(), piece->size());
        const uint8_t* data = piece->data();
        size_t left = piece->size();
        while (left > 0) {
            if (m_outputUsed == m_output.size())
                if (auto flushed = Flush(); !flushed)
                    return flushed;
            const size_t n = std::min(left, m_output.size() - m_outputUsed);
            uint8_t* target = m_output.data() + m_outputUsed;
            std::memcpy(target, data, n);
            if (cipher)
                cipher->Encrypt(target, n);
            m_outputUsed += n;
            data += n;
            left -= n;
        }
    }
}

Result<void> CZipWriter::PrepareDeflate(int level)
{
    // A stream already made at the same level is only reset; a change of level ends it and builds
    // a new one.
    if (m_deflateReady && m_deflateLevel == level)
        return deflateReset(&m_deflate) == Z_OK ? Ok() : MakeError(ErrorKind::Io, "deflate reset failed");
    if (m_deflateReady) {
        deflateEnd(&m_deflate);
        m_deflateReady = false;
    }
    if (!StartRawDeflate(m_deflate, level))
        return MakeError(ErrorKind::Io, "cannot start deflate");
    m_deflateReady = true;
    m_deflateLevel = level;
    return Ok();
}

Result<void> CZipWriter::CompressDeflated(CSource& source, int level, CPkwareCipher* cipher, uint32_t& crc)
{
    if (auto prepared = PrepareDeflate(level); !prepared)
        return prepared;
    bool finished = false;
    while (!finished) {
        auto piece = source.Next();
        if (!piece)
            return piece.GetError();
        // last is true for the final piece, so Z_FINISH goes with the last data rather than in a
        // separate call. An empty source gives an empty first piece and finishes at once.
        const bool last = piece->empty() || source.position >= source.size;
        crc = crc32_z(crc, piece->data(), piece->size());
        m_deflate.next_in = const_cast<Bytef*>(piece->data());
        m_deflate.avail_in = static_cast<uInt>(piece->size());
        for (;;) {
            if (m_outputUsed == m_output.size())
                if (auto flushed = Flush(); !flushed)
                    return flushed;
            uint8_t* target = m_output.data() + m_outputUsed;
            const size_t room = m_output.size() - m_outputUsed;
            m_deflate.next_out = target;
            m_deflate.avail_out = static_cast<uInt>(room);
            const int status = deflate(&m_deflate, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return MakeError(ErrorKind::Io, "deflate failed");
            const size_t produced = room - m_deflate.avail_out;
            // Exactly the bytes deflate just produced are encrypted, in output order, which keeps
            // the cipher's running state in step with the written stream.
            if (cipher)
                cipher->Encrypt(target, produced);
            m_outputUsed += produced;
            if (status == Z_STREAM_END) {
                finished = true;
                break;
            }
            // Without Z_FINISH the piece is done once all input is consumed and deflate left room
            // unused. A full room means more output may be pending, so the loop flushes and calls
            // deflate again.
            if (m_deflate.avail_in == 0 && m_deflate.avail_out != 0)
                break;
        }
    }
    return Ok();
}

Result<void> CZipWriter::PatchLocalHeader(uint64_t entryStart, const CZipEntryInfo& entry)
{
    // CRC, compressed size and uncompressed size lie 14 bytes into the local header.
    uint8_t fields[12];
    WriteLe32(fields, entry.crc);
    WriteLe32(fields + 4, entry.compressedSize);
    WriteLe32(fields + 8, entry.uncompressedSize);
    const uint64_t at = entryStart + 14;
    // If the fields start within the unflushed buffer they are simply copied there.
    if (at >= m_flushedSize) {
        std::memcpy(m_output.data() + (at - m_flushedSize), fields, sizeof fields);
        return Ok();
    }
    // The header has already gone to the file; its fields may straddle the buffer's start.
    const size_t inFile = static_cast<size_t>(std::min<uint64_t>(sizeof fields, m_flushedSize - at));
    if (pwrite(m_fd.Get(), fields, inFile, static_cast<off_t>(at)) != static_cast<ssize_t>(inFile))
        return SystemError(ErrorKind::Io, "cannot write the archive " + m_path);
    std::memcpy(m_output.data(), fields + inFile, sizeof fields - inFile);
    return Ok();
}

void CZipWriter::RollBack(uint64_t entryStart)
{
    // If the entry began inside the buffer, dropping the buffered tail is enough.
    if (entryStart >= m_flushedSize) {
        m_outputUsed = static_cast<size_t>(entryStart - m_flushedSize);
        return;
    }
    m_outputUsed = 0;
    // Otherwise the file is cut back to the entry's start and its write position moved there. If
    // either step fails the descriptor is dropped, and every later Flush and Commit then fails.
    if (ftruncate(m_fd.Get(), static_cast<off_t>(entryStart)) != 0 ||
        lseek(m_fd.Get(), static_cast<off_t>(entryStart), SEEK_SET) < 0) {
        // The archive can no longer be trusted; Commit will refuse it.
        m_fd.Reset();
        return;
    }
    m_flushedSize = entryStart;
}

Result<void> CZipWriter::Append(const uint8_t* data, size_t size)
{
    // Nothing reaches the file until the buffer is full or Flush is called.
    while (size > 0) {
        if (m_outputUsed == m_output.size())
            if (auto flushed = Flush(); !flushed)
                return flushed;
        const size_t n = std::min(size, m_output.size() - m_outputUsed);
        std::memcpy(m_output.data() + m_outputUsed, data, n);
        m_outputUsed += n;
        data += n;
        size -= n;
    }
    return Ok();
}

Result<void> CZipWriter::Flush()
{
    if (!m_fd.IsValid())
        return MakeError(ErrorKind::Io, "the archive " + m_path + " was damaged by an earlier failure");
    if (auto written = WriteAll(m_fd.Get(), m_output.data(), m_outputUsed); !written)
        return MakeError(ErrorKind::Io, m_path + ": " + written.GetError().message);
    // m_flushedSize counts the bytes already in the file; PatchLocalHeader and RollBack use it to
    // tell file from buffer.
    m_flushedSize += m_outputUsed;
    m_outputUsed = 0;
    return Ok();
}

Result<void> CZipWriter::Commit()
{
    // A second call after success does nothing.
    if (m_committed)
        return Ok();
    if (!m_fd.IsValid())
        return MakeError(ErrorKind::Io, "the archive " + m_path + " was damaged by an earlier failure");

    const uint64_t directoryStart = WrittenSize();
    // Each remembered entry is repeated with its local header offset. Extra field, comment, disk
    // number and internal attributes are all zero.
    for (const CZipEntryInfo& entry : m_entries) {
        uint8_t header[kCentralHeaderSize];
        WriteLe32(header, kCentralHeaderSignature);
        WriteLe16(header + 4, entry.versionMadeBy);
        WriteLe16(header + 6, entry.method == kMethodStored && !entry.IsEncrypted() ? kVersionNeededStored : kVersionNeededDeflated);
        WriteLe16(header + 8, entry.flags);
        WriteLe16(header + 10, entry.method);
        WriteLe16(header + 12, entry.dosTime);
        WriteLe16(header + 14, entry.dosDate);
        WriteLe32(header + 16, entry.crc);
        WriteLe32(header + 20, entry.compressedSize);
        WriteLe32(header + 24, entry.uncompressedSize);
        WriteLe16(header + 28, static_cast<uint16_t>(entry.name.size()));
        WriteLe16(header + 30, 0);
        WriteLe16(header + 32, 0);
        WriteLe16(header + 34, 0);
        WriteLe16(header + 36, 0);
        WriteLe32(header + 38, entry.externalAttributes);
        WriteLe32(header + 42, entry.localHeaderOffset);
        if (auto appended = Append(header, sizeof header); !appended)
            return appended;
        if (auto appended = Append(reinterpret_cast<const uint8_t*>(entry.name.data()), entry.name.size()); !appended)
            return appended;
    }
    const uint64_t directorySize = WrittenSize() - directoryStart;
    if (WrittenSize() > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, "the archive would need ZIP64");

    uint8_t end[kEndOfDirectorySize];
    WriteLe32(end, kEndOfDirectorySignature);
    WriteLe16(end + 4, 0);
    WriteLe16(end + 6, 0);
    // The counts fit in 16 bits because CheckNewEntry stops at kMaxZip32Entries.
    WriteLe16(end + 8, static_cast<uint16_t>(m_entries.size()));
    WriteLe16(end + 10, static_cast<uint16_t>(m_entries.size()));
    WriteLe32(end + 12, static_cast<uint32_t>(directorySize));
    WriteLe32(end + 16, static_cast<uint32_t>(directoryStart));
    WriteLe16(end + 20, 0);
    if (auto appended = Append(end, sizeof end); !appended)
        return appended;
    if (auto flushed = Flush(); !flushed)
        return flushed;
    // Everything is flushed and the file closed before the rename, so the path only ever names a
    // complete archive. When close or rename fails, m_committed stays false and the destructor
    // removes the temporary file.
    if (!m_fd.Close())
        return SystemError(ErrorKind::Io, "cannot finish the archive " + m_path);
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return SystemError(ErrorKind::Io, "cannot put the archive in place at " + m_path);
    m_committed = true;
    return Ok();
}

struct CZipEntryPreparer::CState {
    z_stream stream{};
    bool ready = false;
    int level = 0;
    // Holds the largest deflate bound seen so far.
    std::unique_ptr<uint8_t[]> room; // left uninitialised: most of it stays unused
    size_t roomSize = 0;

    ~CState()
    {
        if (ready)
            deflateEnd(&stream);
    }

    bool Start(int wanted)
    {
        // Same rule as PrepareDeflate: reset at the same level, rebuild on a change.
        if (ready && level == wanted)
            return deflateReset(&stream) == Z_OK;
        if (ready)
            deflateEnd(&stream);
        ready = StartRawDeflate(stream, wanted);
        level = wanted;
        return ready;
    }
};

CZipEntryPreparer::CZipEntryPreparer() : m_state(std::make_unique<CState>()) {}

CZipEntryPreparer::~CZipEntryPreparer() = default;

Result<CZipPreparedEntry> CZipEntryPreparer::Prepare(std::span<const uint8_t> bytes, int level)
{
    if (!IsValidLevel(level))
        return MakeError(ErrorKind::Invalid, "compression level out of range");
    if (bytes.size() > kMaxZip32Value)
        return MakeError(ErrorKind::Unsupported, "the data is too large for an archive without ZIP64");
    CZipPreparedEntry prepared;
    prepared.crc = static_cast<uint32_t>(crc32_z(crc32(0, nullptr, 0), bytes.data(), bytes.size()));
    prepared.uncompressedSize = static_cast<uint32_t>(bytes.size());
    // Level 0 copies the bytes unchanged.
    if (level == 0) {
        prepared.method = kMethodStored;
        prepared.data.assign(bytes.begin(), bytes.end());
        return prepared;
    }
    prepared.method = kMethodDeflated;
    CState& state = *m_state;
    if (!state.Start(level))
        return MakeError(ErrorKind::Io, "cannot start deflate");
    // All input in one call with room for the worst case: the same stream the writer makes
    // when it deflates the bytes from memory.
    const uLong bound = deflateBound(&state.stream, static_cast<uLong>(bytes.size()));
    // avail_out is a uInt, so a larger bound cannot be given in one call.
    if (bound > std::numeric_limits<uInt>::max())
        return MakeError(ErrorKind::Unsupported, "the data is too large to deflate in one piece");
    // The room only grows; a smaller entry reuses the larger room.
    if (state.roomSize < bound) {
        state.room.reset(new uint8_t[bound]);
        state.roomSize = bound;
    }
    state.stream.next_in = const_cast<Bytef*>(bytes.data());
    state.stream.avail_in = static_cast<uInt>(bytes.size());
    state.stream.next_out = state.room.get();
    state.stream.avail_out = static_cast<uInt>(bound);
    if (deflate(&state.stream, Z_FINISH) != Z_STREAM_END)
        return MakeError(ErrorKind::Io, "deflate failed");
    // Only the bytes deflate wrote are copied: the bound minus the room left over.
    prepared.data.assign(state.room.get(), state.room.get() + (bound - state.stream.avail_out));
    return prepared;
}

Result<CZipPreparedEntry> PrepareZipEntry(std::span<const uint8_t> bytes, int level)
{
    // A fresh preparer for each call, so calls share no state and can run on any thread.
    return CZipEntryPreparer().Prepare(bytes, level);
}
