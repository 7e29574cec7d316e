#pragma once

// Writes a new ZIP archive into a temporary file beside its final path and puts it in place
// only on Commit. An entry that fails to be added is cut off again, so the archive stays
// valid and the entries added before it remain.

#include "platform/Result.h"
#include "platform/UniqueFd.h"
#include "platform/zip/ZipFormat.h"
#include "platform/zip/ZipPreparedEntry.h"

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CPkwareCipher;

class CZipWriter {
public:
    static Result<std::unique_ptr<CZipWriter>> Create(const std::string& path);
    // Discards the archive unless it was committed; the final path is never touched then.
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Level 0 stores the data; -1 and 1 to 9 deflate it. A non-empty password encrypts.
    Result<void> AddFile(const std::string& sourcePath, const std::string& entryName, int level,
                         size_t bufferSize, std::string_view password);
    Result<void> AddData(const std::string& entryName, std::span<const uint8_t> data, int level,
                         std::string_view password);
    // Adds an entry compressed beforehand by PrepareZipEntry, unencrypted.
    Result<void> AddPrepared(const std::string& entryName, const CZipPreparedEntry& prepared);

    // Writes the central directory and renames the archive to its final path.
    Result<void> Commit();

private:
    struct CSource;

    CZipWriter(std::string path, std::string temporaryPath, CUniqueFd fd);

    enum class EntryEncryption { None, Pkware };

    Result<void> CheckNewEntry(const std::string& entryName) const;
    CZipEntryInfo MakeEntryInfo(const std::string& entryName, uint16_t method, EntryEncryption encryption,
                                time_t modified, uint32_t mode) const;
    void Remember(CZipEntryInfo entry);
    Result<void> AddEntry(CSource& source, const std::string& entryName, int level,
                          std::string_view password);
    Result<void> WriteLocalHeader(const CZipEntryInfo& entry);
    Result<void> WriteEntry(CSource& source, CZipEntryInfo& entry, int level,
                            std::string_view password);
    Result<void> CompressStored(CSource& source, CPkwareCipher* cipher, uint32_t& crc);
    Result<void> CompressDeflated(CSource& source, int level, CPkwareCipher* cipher,
                                  uint32_t& crc);
    Result<void> PrepareDeflate(int level);
    Result<void> PatchLocalHeader(uint64_t entryStart, const CZipEntryInfo& entry);
    void RollBack(uint64_t entryStart);

    Result<void> Append(const uint8_t* data, size_t size);
    Result<void> Flush();
    uint64_t WrittenSize() const { return m_flushedSize + m_outputUsed; }

    std::string m_path;
    std::string m_temporaryPath;
    CUniqueFd m_fd;
    bool m_committed = false;

    std::vector<uint8_t> m_output;
    size_t m_outputUsed = 0;
    uint64_t m_flushedSize = 0; // bytes already in the file

    std::vector<CZipEntryInfo> m_entries;
    std::unordered_set<std::string> m_names;

    z_stream m_deflate{};
    bool m_deflateReady = false;
    int m_deflateLevel = 0;
};
