#pragma once

// Making, emptying and reading files and folders. Paths are narrow text in the ANSI code
// page, with "/" as the separator.

#include "platform/Result.h"

#include <cstddef>
#include <string>

// Creates the path and every missing ancestor; errors are left for the caller to find.
void MakeFolderTree(const std::string& path);

// Removes everything under the path, and the folder itself when asked. A symbolic link is
// removed as a link; what it points to is never touched.
enum class ClearMode { KeepFolder, RemoveFolder };
void ClearFolder(const std::string& path, ClearMode mode);

// The whole file up to its first zero byte, or the empty text.
std::string ReadTextFile(const std::string& path);
// The same with a cap of the caller's: TooLarge when the file holds more than maxLength
// bytes, NotFound when it cannot be opened.
Result<std::string> ReadTextFileUpTo(const std::string& path, size_t maxLength);

bool FileExists(const std::string& path);
