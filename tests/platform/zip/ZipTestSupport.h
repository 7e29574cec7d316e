#pragma once

// Helpers of the ZIP tests: a byte-level archive writer that can make every kind of broken
// or hostile archive, test data, and a way to run the Info-ZIP programs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry of a hand-made archive. Unset overrides take the honest value.
struct CRawEntry {
    std::string name;
    std::string data;              // the uncompressed content
    uint16_t method = 8;           // 0 stored, 8 deflated
    uint32_t externalAttributes = (0100644u << 16);
    std::optional<std::string> localName;
    std::optional<std::string> rawData; // written as the entry's data instead of compressing
    std::optional<uint32_t> declaredCrc;
    std::optional<uint32_t> declaredSize;
    std::optional<uint32_t> declaredCompressedSize;
    std::optional<size_t> sharesHeaderWith; // central record points at an earlier entry's header
};

// Writes a whole archive as bytes, without encryption, with a 22-byte end record.
std::string BuildRawZip(const std::vector<CRawEntry>& entries);

// Raw deflate of the text at the default level.
std::string Deflate(const std::string& data);

// Deterministic text that compresses like prose, and deterministic noise.
std::string MakeText(size_t size, uint32_t seed);
std::string MakeNoise(size_t size, uint32_t seed);

// Files (anything but folders) anywhere below the folder, hidden ones included.
size_t CountFiles(const std::string& folder);

// Runs a program found on PATH with the arguments, in the folder, with its output thrown
// away; the exit status, or -1 when it could not run or was killed.
int RunProgram(const std::vector<std::string>& arguments, const std::string& folder);
