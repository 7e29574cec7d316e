#pragma once

// The sample content with its documents in the word processor's binary format: every
// document of a folder (templates and item frames as files, and the documents inside the
// items' and passages' password archives) read and written again as HWP 5 in its place,
// under the same name and, in an archive, under the same entry name and password.

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One document as it was found: the file, and the entry for a document in an archive.
struct CContentDocument {
    std::string path;
    std::string entry; // empty for a document that is a file of its own
    std::vector<uint8_t> bytes;
};

// Calls `visit` for every document below `folder`, in a fixed order. The archives are
// opened with the password the program uses for their kind ("…-exam.zip", "…-text.zip").
Result<void> ForEachContentDocument(const std::string& folder, const std::function<Result<void>(const CContentDocument&)>& visit);

// Rewrites every document below `folder` as HWP 5; the number of documents rewritten.
Result<size_t> ConvertContentToHwp5(const std::string& folder);
