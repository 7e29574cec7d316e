#pragma once

// ZIP archives with deflate and traditional PKWARE encryption, written on zlib. One
// instance is opened on one archive at a time. A created archive replaces the file of that
// name only when Close completes, so a failed pack leaves any previous file untouched.
// Extraction refuses unsafe entries and never leaves a partial file behind.

#include "platform/Result.h"
#include "platform/zip/ZipPreparedEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ZipOpenMode {
    Create, // a new archive that replaces any file of that name on Close
    Open,   // an existing archive, for reading its entries
};

inline constexpr int kZipDefaultLevel = -1;
inline constexpr size_t kZipBufferSize = 65536;

class CZipArchive {
public:
    CZipArchive();
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Opening forgets any password set before. An archive still open is discarded first
    // (a created one is not put in place).
    Result<void> Open(const std::string& path, ZipOpenMode mode);
    bool IsOpen() const;

    // Applies to every entry added or extracted until the next Open; empty means none.
    void SetPassword(const std::string& password);

    // Create mode: adds a file, or bytes, under the entry name.
    Result<void> AddNewFile(const std::string& sourcePath, const std::string& entryName,
                            int level = kZipDefaultLevel, size_t bufferSize = kZipBufferSize);
    Result<void> AddData(const std::string& entryName, std::span<const uint8_t> data,
                         int level = kZipDefaultLevel);
    // Create mode: adds an entry made by PrepareZipEntry. Prepared entries are not encrypted,
    // so this fails while a password is set.
    Result<void> AddPrepared(const std::string& entryName, const CZipPreparedEntry& prepared);

    // Open mode: the entries in index order.
    size_t GetCount() const;
    std::vector<std::string> GetEntryNames() const;

    // Extracts one entry into the folder, keeping its stored path.
    Result<void> ExtractFile(size_t index, const std::string& targetFolder,
                             size_t bufferSize = kZipBufferSize);

    // Reads one entry into memory; fails when its size exceeds maxSize.
    Result<std::vector<uint8_t>> ReadEntry(const std::string& entryName, size_t maxSize);

    // Create mode: writes the central directory and puts the archive in place. Open mode:
    // releases the archive. Closing an instance that is not open does nothing.
    Result<void> Close();

    // Create mode: drops the archive being made, so any file of that name stays as it was.
    // Open mode: the same as Close.
    void Discard();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
