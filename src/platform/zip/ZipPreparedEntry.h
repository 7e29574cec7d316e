#pragma once

// An entry whose data is compressed ahead of adding it, so that the compressing can run on
// any thread while the archive is written on another. Prepared entries are never encrypted.

#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct CZipPreparedEntry {
    std::vector<uint8_t> data;     // the entry's data as it goes into the archive (raw deflate)
    uint32_t crc = 0;              // CRC-32 of the uncompressed bytes
    uint32_t uncompressedSize = 0;
    uint16_t method = 0;           // stored or deflated, as the ZIP method field names it
};

// Compresses the bytes with the level semantics of adding data: 0 stores them, -1 and 1 to 9
// deflate them exactly as the archive's own writer would. Touches no shared state.
Result<CZipPreparedEntry> PrepareZipEntry(std::span<const uint8_t> bytes, int level);

// The same for many entries one after another on one thread: the deflate state and its
// output room are kept between them instead of being made again for each entry.
class CZipEntryPreparer {
public:
    CZipEntryPreparer();
    ~CZipEntryPreparer();
    CZipEntryPreparer(const CZipEntryPreparer&) = delete;
    CZipEntryPreparer& operator=(const CZipEntryPreparer&) = delete;

    Result<CZipPreparedEntry> Prepare(std::span<const uint8_t> bytes, int level);

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};
