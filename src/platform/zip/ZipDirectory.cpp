/*
 * Loads and validates an archive's central directory. ReadZipDirectory checks the file, and
 * FindEndOfDirectory locates the end record in the file's tail. The whole directory is read into
 * memory, and ParseCentralHeader walks it record by record. CheckPlacement then gives each entry
 * the byte range its header and data may use. Any failure rejects the whole archive, and the
 * returned entries keep directory order, with dataLimit filled in for the entry reader.
 */
#include "platform/zip/ZipDirectory.h"

#include "platform/zip/ZipIo.h"

#include <sys/stat.h>

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace {

struct CEndOfDirectory {
    uint64_t position = 0;
    uint16_t diskNumber = 0;
    uint16_t directoryDisk = 0;
    uint16_t entriesOnDisk = 0;
    uint16_t entryCount = 0;
    uint32_t directorySize = 0;
    uint32_t directoryOffset = 0;
};

Result<CEndOfDirectory> FindEndOfDirectory(int fd, uint64_t fileSize)
{
    // The tail covers the longest possible end record, its comment and a ZIP64 locator before it,
    // or the whole file if that is shorter. ReadZipDirectory has already made sure the file holds
    // at least one end record.
    const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndOfDirectorySize + kMaxCommentSize + kZip64LocatorSize));
    const uint64_t tailStart = fileSize - tailSize;
    std::vector<uint8_t> tail(tailSize);
    if (auto read = ReadExactly(fd, tail.data(), tail.size(), tailStart); !read)
        return read.GetError();

    // The record whose comment reaches exactly to the end of the file is the real one; a
    // signature inside a comment does not qualify.
    for (size_t at = tailSize - kEndOfDirectorySize + 1; at-- > 0;) {
        // The scan runs backward from the last offset where a whole record fits, so candidates
        // nearest the end of the file are tried first.
        const uint8_t* p = tail.data() + at;
        if (ReadLe32(p) != kEndOfDirectorySignature)
            continue;
        // For example, a record with a 5-byte comment qualifies only at tailSize -
        // kEndOfDirectorySize - 5.
        if (at + kEndOfDirectorySize + ReadLe16(p + 20) != tailSize)
            continue;
        CEndOfDirectory end;
        end.position = tailStart + at;
        end.diskNumber = ReadLe16(p + 4);
        end.directoryDisk = ReadLe16(p + 6);
        end.entriesOnDisk = ReadLe16(p + 8);
        end.entryCount = ReadLe16(p + 10);
        end.directorySize = ReadLe32(p + 12);
        end.directoryOffset = ReadLe32(p + 16);
        // A ZIP64 locator sits directly before the end record, so finding its signature there
        // rejects the archive.
        if (at >= kZip64LocatorSize && ReadLe32(p - kZip64LocatorSize) == kZip64LocatorSignature)
            return MakeError(ErrorKind::Unsupported, "ZIP64 archives are not supported");
        return end;
    }
    return MakeError(ErrorKind::Invalid, "not a ZIP archive (no end of central directory)");
}

Result<CZipEntryInfo> ParseCentralHeader(const std::vector<uint8_t>& directory, size_t& at)
{
    // at never exceeds the directory size, because it only grows by records already checked to
    // fit, so this subtraction cannot wrap.
    if (directory.size() - at < kCentralHeaderSize)
        return MakeError(ErrorKind::Invalid, "the central directory is truncated");
    const uint8_t* p = directory.data() + at;
    if (ReadLe32(p) != kCentralHeaderSignature)
        return MakeError(ErrorKind::Invalid, "bad central directory record");
    CZipEntryInfo entry;
    entry.versionMadeBy = ReadLe16(p + 4);
    entry.flags = ReadLe16(p + 8);
    entry.method = ReadLe16(p + 10);
    entry.dosTime = ReadLe16(p + 12);
    entry.dosDate = ReadLe16(p + 14);
    entry.crc = ReadLe32(p + 16);
    entry.compressedSize = ReadLe32(p + 20);
    entry.uncompressedSize = ReadLe32(p + 24);
    const size_t nameSize = ReadLe16(p + 28);
    const size_t extraSize = ReadLe16(p + 30);
    const size_t commentSize = ReadLe16(p + 32);
    const uint16_t diskStart = ReadLe16(p + 34);
    entry.externalAttributes = ReadLe32(p + 38);
    entry.localHeaderOffset = ReadLe32(p + 42);

    const size_t recordSize = kCentralHeaderSize + nameSize + extraSize + commentSize;
    if (directory.size() - at < recordSize)
        return MakeError(ErrorKind::Invalid, "the central directory is truncated");
    // All-ones sizes or offsets and an all-ones disk number send a reader to ZIP64 extra fields,
    // which are not parsed here.
    if (entry.compressedSize == 0xFFFFFFFFu || entry.uncompressedSize == 0xFFFFFFFFu ||
        entry.localHeaderOffset == 0xFFFFFFFFu || diskStart == 0xFFFF)
        return MakeError(ErrorKind::Unsupported, "ZIP64 entries are not supported");
    if (diskStart != 0)
        return MakeError(ErrorKind::Unsupported, "multi-volume archives are not supported");
    // Only the name is kept; the extra field and the comment are skipped by moving at past the
    // whole record.
    entry.name.assign(reinterpret_cast<const char*>(p + kCentralHeaderSize), nameSize);
    at += recordSize;
    return entry;
}

std::string NameKey(const std::string& name)
{
    // Strips one trailing slash so that a folder entry and a file with the same path collide; for
    // example, docs/ and docs both give docs.
    return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

// Every entry owns the bytes from its local header up to the next entry's header (or the
// directory). Its header and data must fit there; the exact local header is checked when
// the entry is read, here only what the directory itself tells.
Result<void> CheckPlacement(std::vector<CZipEntryInfo>& entries, uint64_t directoryOffset)
{
    // Sorting indexes rather than entries keeps the returned list in directory order while the
    // entries are walked by offset.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return entries[a].localHeaderOffset < entries[b].localHeaderOffset;
    });
    for (size_t k = 0; k < order.size(); ++k) {
        CZipEntryInfo& entry = entries[order[k]];
        entry.dataLimit = k + 1 < order.size() ? entries[order[k + 1]].localHeaderOffset : directoryOffset;
        // This is the smallest footprint the entry can have, assuming a local name as long as the
        // central one and no extra field. Two entries at the same offset fail here, because the
        // first gets a dataLimit equal to its own offset.
        const uint64_t smallestEnd = uint64_t{entry.localHeaderOffset} + kLocalHeaderSize + entry.name.size() + entry.compressedSize;
        if (smallestEnd > entry.dataLimit)
            return MakeError(ErrorKind::Invalid, "entries overlap each other or the central directory");
    }
    return Ok();
}

} // namespace

Result<std::vector<CZipEntryInfo>> ReadZipDirectory(int fd)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return MakeError(ErrorKind::Invalid, "the archive is not a regular file");
    const auto fileSize = static_cast<uint64_t>(status.st_size);
    // Archives above 4 GiB would need offsets wider than the 32-bit fields read here.
    if (fileSize > 0xFFFFFFFFull)
        return MakeError(ErrorKind::Unsupported, "archives larger than 4 GiB are not supported");
    if (fileSize < kEndOfDirectorySize)
        return MakeError(ErrorKind::Invalid, "not a ZIP archive (too short)");

    auto end = FindEndOfDirectory(fd, fileSize);
    if (!end)
        return end.GetError();
    if (end->entryCount == 0xFFFF || end->directorySize == 0xFFFFFFFFu || end->directoryOffset == 0xFFFFFFFFu)
        return MakeError(ErrorKind::Unsupported, "ZIP64 archives are not supported");
    if (end->diskNumber != 0 || end->directoryDisk != 0 || end->entriesOnDisk != end->entryCount)
        return MakeError(ErrorKind::Unsupported, "multi-volume archives are not supported");
    // Widened to 64 bits so the sum cannot wrap; the directory must end at or before the end
    // record.
    if (uint64_t{end->directoryOffset} + end->directorySize > end->position)
        return MakeError(ErrorKind::Invalid, "the central directory lies outside the archive");
    if (end->directorySize > kMaxCentralDirectorySize)
        return MakeError(ErrorKind::TooLarge, "the central directory is too large");
    // Each record takes at least kCentralHeaderSize bytes, so a count that cannot fit is refused
    // before it sizes the reserve below.
    if (uint64_t{end->entryCount} * kCentralHeaderSize > end->directorySize)
        return MakeError(ErrorKind::Invalid, "the central directory is too small for its entries");

    std::vector<uint8_t> directory(end->directorySize);
    if (auto read = ReadExactly(fd, directory.data(), directory.size(), end->directoryOffset); !read)
        return read.GetError();

    std::vector<CZipEntryInfo> entries;
    entries.reserve(end->entryCount);
    std::unordered_set<std::string> names;
    size_t at = 0;
    for (size_t i = 0; i < end->entryCount; ++i) {
        auto entry = ParseCentralHeader(directory, at);
        if (!entry)
            return entry.GetError();
        if (!names.insert(NameKey(entry->name)).second)
            return MakeError(ErrorKind::Invalid, "the archive names an entry twice: " + entry->name);
        entries.push_back(std::move(entry.Value()));
    }
    if (auto placed = CheckPlacement(entries, end->directoryOffset); !placed)
        return placed.GetError();
    return entries;
}
