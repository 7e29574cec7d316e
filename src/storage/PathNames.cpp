/*
 * Splits a "/" path at its last separator and checks a single name; a path with no "/" has an
 * empty folder part and is its own file name.
 */
#include "storage/PathNames.h"

std::string GetFolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetFileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsSafePathComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        // With unsigned char, bytes from 0x80 upward pass this test, so multi-byte UTF-8 names are
        // accepted.
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}
