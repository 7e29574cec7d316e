#pragma once

// The last-write times of a book folder's packed files, so a test can tell which of them a
// run made again and which it left alone.

#include <filesystem>
#include <map>
#include <string>

// Packed chapters (".qxe") and the packed book (".qxb"), by file name.
std::map<std::string, std::filesystem::file_time_type> PackedFileTimes(const std::string& bookFolder);
