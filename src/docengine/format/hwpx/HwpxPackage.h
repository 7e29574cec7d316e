#pragma once

// An HWPX package held in memory: the ZIP container read through the platform ZIP layer
// (its directory checks, size caps and bomb refusal apply), the "mimetype" entry checked,
// the section parts listed in reading order and the binary items (pictures) found by id.

#include "platform/Result.h"
#include "platform/UniqueFd.h"
#include "platform/zip/ZipFormat.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

inline constexpr char kHwpxMimeType[] = "application/hwp+zip";

// Caps on what a package may make the reader hold in memory.
inline constexpr size_t kMaxHwpxXmlSize = 64u << 20;
inline constexpr size_t kMaxHwpxBinaryItemSize = 64u << 20;
inline constexpr size_t kMaxHwpxSectionCount = 1000;

// Whether the bytes are a ZIP container whose "mimetype" entry names HWPX.
bool LooksLikeHwpxPackage(std::span<const uint8_t> bytes);

class CHwpxPackage {
public:
    static Result<CHwpxPackage> Open(std::span<const uint8_t> bytes);
    // Only the container and its mimetype, without the manifest: enough to tell the format.
    static Result<CHwpxPackage> OpenContainer(std::span<const uint8_t> bytes);

    Result<std::vector<uint8_t>> ReadEntry(const std::string& name, size_t maxSize) const;
    bool HasEntry(const std::string& name) const;

    // The section parts in reading order, as entry names.
    const std::vector<std::string>& GetSectionEntries() const { return m_sections; }
    // The entry that holds the binary item with this manifest id.
    Result<std::string> FindBinaryItem(const std::string& id) const;

private:
    CHwpxPackage() = default;

    Result<void> ReadManifest();
    void ListSectionsByName();
    const CZipEntryInfo* FindEntry(const std::string& name) const;

    CUniqueFd m_fd; // a memory file holding the package bytes
    std::vector<CZipEntryInfo> m_entries;
    std::vector<std::string> m_sections;
    std::map<std::string, std::string> m_binaryItems; // manifest id -> entry name
};
