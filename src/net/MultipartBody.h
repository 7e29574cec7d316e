#pragma once

// The parts of the upload's multipart body, in the service's own spelling (lower-case
// "content-disposition", the file part's type "multipart/formed-data"). The body is, in
// order: the field parts, the file part header, the file's bytes, "\r\n", the closing line.

#include <optional>
#include <string>

inline constexpr const char* kMultipartBoundary = "---------------------------7d16d3vexdoma";

// One part per "name=value" pair of the "&"-joined field text, or nothing when a pair has
// no "=".
std::optional<std::string> BuildFieldParts(const std::string& fields);

// The header of the file part; the file name is the full local path.
std::string BuildFilePartHeader(const std::string& localPath);

// "--", the boundary, "--\r\n".
std::string BuildClosingLine();
