#pragma once

// Streams the uncompressed bytes of one entry out of an open archive: local header checks,
// decryption, inflate, size and CRC checks. Everything that can be decided before the first
// byte comes out is decided in Create, so a caller creates nothing for a refused entry.

#include "platform/Result.h"
#include "platform/zip/PkwareCipher.h"
#include "platform/zip/ZipFormat.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Entries above the floor that claim to expand more than the ratio are refused as bombs.
inline constexpr uint64_t kMaxCompressionRatio = 1000;
inline constexpr uint64_t kCompressionRatioFloor = 1024 * 1024;

class CZipEntryReader {
public:
    using Sink = std::function<Result<void>(const uint8_t* data, size_t size)>;

    // maxSize caps the declared uncompressed size; bufferSize is the transfer buffer.
    static Result<CZipEntryReader> Create(int fd, const CZipEntryInfo& entry, std::string_view password,
                                          uint64_t maxSize, size_t bufferSize);

    // Gives every uncompressed byte to the sink, in pieces of at most the buffer size. The
    // sink never receives more than the declared size; a failure after some pieces means
    // that what the sink received must be thrown away.
    Result<void> Run(const Sink& sink);

private:
    CZipEntryReader() = default;

    Result<size_t> NextInput(uint8_t*& data);
    Result<void> RunStored(const Sink& sink);
    Result<void> RunDeflated(const Sink& sink);

    int m_fd = -1;
    uint32_t m_crc = 0;
    uint32_t m_uncompressedSize = 0;
    uint16_t m_method = 0;
    std::optional<CPkwareCipher> m_cipher;

    std::vector<uint8_t> m_input;
    size_t m_bufferedStart = 0; // data bytes already read into m_input
    size_t m_bufferedEnd = 0;
    uint64_t m_nextOffset = 0;  // archive offset of the first data byte not yet read
    uint64_t m_remaining = 0;   // data bytes not yet handed out, buffered ones included
    size_t m_outputSize = 0;
};
