#pragma once

// Taking paths apart and checking names that come from outside before they go into a path.
// Paths use "/" as the separator.

#include <string>

// "a/b/" and "c.zip" for "a/b/c.zip".
std::string GetFolderPart(const std::string& path);
std::string GetFileNamePart(const std::string& path);

// True when the text can be used as one path component: not empty, not "." or "..", and
// free of "/", "\", NUL and control characters.
bool IsSafePathComponent(const std::string& name);
