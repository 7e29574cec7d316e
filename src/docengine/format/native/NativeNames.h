#pragma once

// Names shared by the reader and the writer of the XML part and its container.

#include <cstddef>

namespace native {

inline constexpr char kXmlEntry[] = "document.xml";
inline constexpr char kMimeEntry[] = "mimetype";
inline constexpr char kRootName[] = "kestrin-document";
// Every cell costs memory; a file cannot ask for more than this many in all.
inline constexpr size_t kMaxCells = 16u << 20;

} // namespace native
