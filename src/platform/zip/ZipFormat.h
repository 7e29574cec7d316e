#pragma once

// The record layouts of a standard ZIP archive (without ZIP64) and the little-endian
// helpers that read and write them.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndOfDirectorySize = 22;
inline constexpr size_t kZip64LocatorSize = 20;
inline constexpr size_t kMaxCommentSize = 0xFFFF;
inline constexpr size_t kEncryptionHeaderSize = 12;

inline constexpr uint16_t kFlagEncrypted = 1u << 0;
inline constexpr uint16_t kFlagDataDescriptor = 1u << 3;
inline constexpr uint16_t kFlagStrongEncryption = 1u << 6;
inline constexpr uint16_t kFlagUtf8Name = 1u << 11;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// Sizes, offsets and counts beyond these need ZIP64, which this layer does not handle.
inline constexpr uint64_t kMaxZip32Value = 0xFFFFFFFEu;
inline constexpr size_t kMaxZip32Entries = 0xFFFEu;
inline constexpr size_t kMaxEntryNameSize = 0xFFFFu;

// Host system and file type kept in the upper half of the external attributes.
inline constexpr uint16_t kHostUnix = 3;
inline constexpr uint32_t kUnixTypeMask = 0170000;
inline constexpr uint32_t kUnixSymbolicLink = 0120000;
inline constexpr uint32_t kUnixRegularFile = 0100000;

inline uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void WriteLe16(uint8_t* p, uint16_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// One entry as the central directory describes it.
struct CZipEntryInfo {
    std::string name;
    uint16_t versionMadeBy = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    uint32_t localHeaderOffset = 0;
    // The first byte past this entry's room: the next entry's local header or the central
    // directory. The entry's header and data must end there or before.
    uint64_t dataLimit = 0;

    bool IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }
    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
    bool IsSymbolicLink() const
    {
        return ((externalAttributes >> 16) & kUnixTypeMask) == kUnixSymbolicLink;
    }
};

struct CDosDateTime {
    uint16_t time = 0;
    uint16_t date = 0;
};

// Local time in the two 16-bit MS-DOS fields; times before 1980 become 1980-01-01.
CDosDateTime ToDosDateTime(time_t time);
time_t FromDosDateTime(CDosDateTime value);
