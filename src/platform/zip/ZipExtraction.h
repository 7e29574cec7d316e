#pragma once

// Writes one archive entry below a target folder without ever leaving it: the name must be
// a plain relative path, no existing symbolic link is followed, and the file appears under
// its name only once all of it was written and its CRC matched.

#include "platform/Result.h"
#include "platform/zip/ZipFormat.h"

#include <string>
#include <string_view>
#include <vector>

// The path components of a safe entry name. Refused: empty names, absolute paths, drive
// letters, backslashes, control characters and empty, "." or ".." components.
Result<std::vector<std::string>> SplitSafeEntryName(const std::string& name);

struct CExtractionLimits {
    uint64_t maxEntrySize = 0;
    size_t bufferSize = 0;
};

Result<void> ExtractEntry(int archiveFd, const CZipEntryInfo& entry, std::string_view password,
                          const std::string& targetFolder, const CExtractionLimits& limits);
