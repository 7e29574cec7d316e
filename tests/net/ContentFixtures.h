#pragma once

// Content archives for the download tests, made with Info-ZIP zip as the content server's
// archives are: documents of incompressible bytes so that every archive is well over the
// 1024 bytes below which a download is refused.

#include <string>
#include <utility>
#include <vector>

// Entries as (stored path, bytes).
using CArchiveEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries under a scratch folder and zips them with the password; returns the
// archive's bytes, or the empty text when zip failed.
std::string MakeZipArchive(const CArchiveEntries& entries, const std::string& password);

// Bytes that do not compress.
std::string NoiseBytes(size_t count, unsigned seed);
