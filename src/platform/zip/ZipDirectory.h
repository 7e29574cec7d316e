#pragma once

// Reads and checks the central directory of an archive. An archive is refused as a whole
// when its directory is damaged, needs ZIP64 or spans volumes, names an entry twice, or
// places entries so that their data would overlap each other or the directory.

#include "platform/Result.h"
#include "platform/zip/ZipFormat.h"

#include <vector>

// The largest central directory read into memory.
inline constexpr size_t kMaxCentralDirectorySize = 16 * 1024 * 1024;

Result<std::vector<CZipEntryInfo>> ReadZipDirectory(int fd);
