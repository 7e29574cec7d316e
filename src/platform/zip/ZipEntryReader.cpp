/*
 * Streams one entry's data out of the archive. Create checks the entry against the directory and
 * its local header, reads the header and the first stretch of data in one read, and for encrypted
 * entries decrypts and checks the encryption header. Run then pulls compressed bytes through
 * NextInput, which first hands out the buffered run and then reads on from m_nextOffset. Run
 * decrypts those bytes if a cipher is set, inflates deflated data, and feeds each piece to the
 * sink while keeping a CRC. The CRC and the declared size are checked only at the end.
 */
#include "platform/zip/ZipEntryReader.h"

#include "platform/zip/ZipIo.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMinimumBufferSize = 4096;
constexpr size_t kMaximumBufferSize = 16 * 1024 * 1024;

// Owns an inflate stream for the length of one entry.
class CInflateStream {
public:
    // Negative window bits make zlib inflate raw deflate data with no zlib header or trailer. A
    // failed init leaves m_ready false, so the destructor skips inflateEnd.
    CInflateStream() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~CInflateStream()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    CInflateStream(const CInflateStream&) = delete;
    CInflateStream& operator=(const CInflateStream&) = delete;

    bool IsReady() const { return m_ready; }
    z_stream& Get() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

Result<CZipEntryReader> CZipEntryReader::Create(int fd, const CZipEntryInfo& entry, std::string_view password,
                                                uint64_t maxSize, size_t bufferSize)
{
    if (entry.flags & kFlagStrongEncryption)
        return MakeError(ErrorKind::Unsupported, entry.name + ": strong encryption is not supported");
    if (entry.method != kMethodStored && entry.method != kMethodDeflated)
        return MakeError(ErrorKind::Unsupported, entry.name + ": compression method " + std::to_string(entry.method) + " is not supported");
    if (entry.uncompressedSize > maxSize)
        return MakeError(ErrorKind::TooLarge, entry.name + ": the entry is larger than allowed");
    // Entries above kCompressionRatioFloor may not expand more than kMaxCompressionRatio times
    // their compressed size; smaller entries are not checked.
    if (entry.uncompressedSize > kCompressionRatioFloor &&
        entry.uncompressedSize > uint64_t{entry.compressedSize} * kMaxCompressionRatio)
        return MakeError(ErrorKind::Refused, entry.name + ": the compression ratio is implausible");

    CZipEntryReader reader;
    reader.m_fd = fd;
    reader.m_crc = entry.crc;
    reader.m_uncompressedSize = entry.uncompressedSize;
    reader.m_method = entry.method;
    // For example, a bufferSize of 0 becomes 4096 and 64 MiB becomes 16 MiB. The same size serves
    // as both the input buffer and the inflate output.
    reader.m_outputSize = std::clamp(bufferSize, kMinimumBufferSize, kMaximumBufferSize);
    reader.m_input.resize(reader.m_outputSize);

    // One read brings the local header and, for small entries, all of the data.
    const uint64_t room = entry.dataLimit - entry.localHeaderOffset;
    // dataLimit comes from CheckPlacement, and room is only used after this check rules out a
    // limit below the header offset.
    if (entry.dataLimit < entry.localHeaderOffset || room < kLocalHeaderSize)
        return MakeError(ErrorKind::Invalid, entry.name + ": the local header lies outside the entry's room");
    auto got = ReadAtMost(fd, reader.m_input.data(), static_cast<size_t>(std::min<uint64_t>(room, reader.m_input.size())), entry.localHeaderOffset);
    if (!got)
        return got.GetError();
    if (got.Value() < kLocalHeaderSize)
        return MakeError(ErrorKind::Invalid, entry.name + ": the archive is truncated");
    const uint8_t* p = reader.m_input.data();
    if (ReadLe32(p) != kLocalHeaderSignature)
        return MakeError(ErrorKind::Invalid, entry.name + ": bad local header");
    const uint16_t localFlags = ReadLe16(p + 6);
    const uint16_t localMethod = ReadLe16(p + 8);
    const size_t nameSize = ReadLe16(p + 26);
    const size_t extraSize = ReadLe16(p + 28);
    // Only the method and the encrypted bit must agree with the directory; the other local fields,
    // sizes included, are not used.
    if (localMethod != entry.method || ((localFlags ^ entry.flags) & kFlagEncrypted) != 0)
        return MakeError(ErrorKind::Invalid, entry.name + ": the local header contradicts the directory");
    // The data position uses the local header's own name and extra lengths, which may differ from
    // the directory's, so the overlap check is repeated with the exact value.
    const uint64_t dataStart = uint64_t{entry.localHeaderOffset} + kLocalHeaderSize + nameSize + extraSize;
    if (dataStart + entry.compressedSize > entry.dataLimit)
        return MakeError(ErrorKind::Invalid, entry.name + ": entries overlap each other or the central directory");
    if (nameSize != entry.name.size())
        return MakeError(ErrorKind::Invalid, entry.name + ": the local header names another entry");
    std::vector<uint8_t> localName(nameSize);
    const size_t nameInBuffer = std::min(nameSize, got.Value() - kLocalHeaderSize);
    std::memcpy(localName.data(), p + kLocalHeaderSize, nameInBuffer);
    if (nameInBuffer < nameSize)
        if (auto read = ReadExactly(fd, localName.data() + nameInBuffer, nameSize - nameInBuffer, entry.localHeaderOffset + kLocalHeaderSize + nameInBuffer); !read)
            return read.GetError();
    if (std::memcmp(localName.data(), entry.name.data(), nameSize) != 0)
        return MakeError(ErrorKind::Invalid, entry.name + ": the local header names another entry");

    const uint64_t headerEnd = dataStart - entry.localHeaderOffset;
    // Marks the part of the first read that already holds entry data. With got 4096, a header end
    // of 40 and a compressed size of 100, the run is [40, 140) and m_nextOffset is dataStart +
    // 100. With a compressed size of 10000, the run is [40, 4096) and reading resumes at dataStart
    // + 4056.
    reader.m_bufferedStart = static_cast<size_t>(std::min<uint64_t>(headerEnd, got.Value()));
    reader.m_bufferedEnd = static_cast<size_t>(std::min<uint64_t>(got.Value(), headerEnd + entry.compressedSize));
    reader.m_bufferedEnd = std::max(reader.m_bufferedEnd, reader.m_bufferedStart);
    reader.m_nextOffset = dataStart + (reader.m_bufferedEnd - reader.m_bufferedStart);
    reader.m_remaining = entry.compressedSize;

    if (entry.IsEncrypted()) {
        if (password.empty())
            return MakeError(ErrorKind::WrongPassword, entry.name + ": the entry is encrypted and no password is set");
        if (entry.compressedSize < kEncryptionHeaderSize)
            return MakeError(ErrorKind::Invalid, entry.name + ": the encryption header is missing");
        uint8_t header[kEncryptionHeaderSize];
        size_t filled = 0;
        while (filled < sizeof header) {
            uint8_t* data = nullptr;
            auto n = reader.NextInput(data);
            if (!n)
                return n.GetError();
            // NextInput may return more than the header needs. With a buffered run of 4056 bytes,
            // 12 are copied; moving m_bufferedStart back by 4044 and restoring m_remaining makes
            // the next call return the other 4044. This also works after a fresh read, which
            // leaves both ends at want.
            const size_t take = std::min(n.Value(), sizeof header - filled);
            std::memcpy(header + filled, data, take);
            filled += take;
            // Give back what belongs to the data; NextInput handed out a buffered run.
            reader.m_bufferedStart -= n.Value() - take;
            reader.m_remaining += n.Value() - take;
        }
        // The cipher is created only once the header is in hand. Decrypting the header advances
        // its keys, so the data that follows continues the same stream.
        reader.m_cipher.emplace(password);
        reader.m_cipher->Decrypt(header, sizeof header);
        // The check byte is the CRC's high byte; entries written with a data descriptor may
        // use the high byte of the time instead.
        const uint8_t check = header[kEncryptionHeaderSize - 1];
        const bool matches = check == static_cast<uint8_t>(entry.crc >> 24) ||
                             ((entry.flags & kFlagDataDescriptor) && check == static_cast<uint8_t>(entry.dosTime >> 8));
        if (!matches)
            return MakeError(ErrorKind::WrongPassword, entry.name + ": wrong password");
    }
    return reader;
}

Result<size_t> CZipEntryReader::NextInput(uint8_t*& data)
{
    if (m_remaining == 0)
        return size_t{0};
    if (m_bufferedStart < m_bufferedEnd) {
        const size_t n = m_bufferedEnd - m_bufferedStart;
        data = m_input.data() + m_bufferedStart;
        m_bufferedStart = m_bufferedEnd;
        m_remaining -= n;
        return n;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(m_remaining, m_input.size()));
    if (auto read = ReadExactly(m_fd, m_input.data(), want, m_nextOffset); !read)
        return read.GetError();
    m_nextOffset += want;
    m_remaining -= want;
    // Setting both ends to want leaves no buffered run, but it lets Create give back unused bytes
    // of this read by lowering m_bufferedStart.
    m_bufferedStart = m_bufferedEnd = want;
    data = m_input.data();
    return want;
}

Result<void> CZipEntryReader::Run(const Sink& sink)
{
    return m_method == kMethodStored ? RunStored(sink) : RunDeflated(sink);
}

Result<void> CZipEntryReader::RunStored(const Sink& sink)
{
    // Stored data is copied out unchanged, so the compressed bytes left after any encryption
    // header must equal the declared size.
    if (m_remaining != m_uncompressedSize)
        return MakeError(ErrorKind::Invalid, "a stored entry's sizes disagree");
    uint32_t crc = crc32(0, nullptr, 0);
    for (;;) {
        uint8_t* data = nullptr;
        auto n = NextInput(data);
        if (!n)
            return n.GetError();
        if (n.Value() == 0)
            break;
        if (m_cipher)
            m_cipher->Decrypt(data, n.Value());
        // The CRC covers the decrypted bytes. The sink sees each piece before the CRC is compared
        // at the end, so a caller must discard what it received when Run fails.
        crc = crc32_z(crc, data, n.Value());
        if (auto sunk = sink(data, n.Value()); !sunk)
            return sunk;
    }
    if (crc != m_crc)
        return MakeError(ErrorKind::Invalid, "CRC mismatch: the data is damaged or the password is wrong");
    return Ok();
}

Result<void> CZipEntryReader::RunDeflated(const Sink& sink)
{
    CInflateStream inflater;
    if (!inflater.IsReady())
        return MakeError(ErrorKind::Io, "cannot start inflate");
    z_stream& stream = inflater.Get();
    std::vector<uint8_t> output(m_outputSize);
    uint64_t total = 0;
    uint32_t crc = crc32(0, nullptr, 0);
    for (;;) {
        // Input is refilled only after inflate has used all of it. Running out of compressed bytes
        // before the stream ends is an error.
        if (stream.avail_in == 0) {
            uint8_t* data = nullptr;
            auto n = NextInput(data);
            if (!n)
                return n.GetError();
            if (n.Value() == 0)
                return MakeError(ErrorKind::Invalid, "the compressed data ends early");
            if (m_cipher)
                m_cipher->Decrypt(data, n.Value());
            stream.next_in = data;
            stream.avail_in = static_cast<uInt>(n.Value());
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress was possible this round and is not fatal. Other codes
        // mean corrupt data, which includes decrypting with a wrong password.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return MakeError(ErrorKind::Invalid, "the compressed data is damaged or the password is wrong");
        const size_t produced = output.size() - stream.avail_out;
        total += produced;
        // This is checked before the sink is called, so a caller never receives more than the
        // declared size.
        if (total > m_uncompressedSize)
            return MakeError(ErrorKind::Refused, "the entry expands beyond its declared size");
        if (produced > 0) {
            crc = crc32_z(crc, output.data(), produced);
            if (auto sunk = sink(output.data(), produced); !sunk)
                return sunk;
        }
        // Compressed bytes after the end of the deflate stream are not read.
        if (status == Z_STREAM_END)
            break;
    }
    if (total != m_uncompressedSize)
        return MakeError(ErrorKind::Invalid, "the entry is shorter than its declared size");
    if (crc != m_crc)
        return MakeError(ErrorKind::Invalid, "CRC mismatch: the data is damaged or the password is wrong");
    return Ok();
}
