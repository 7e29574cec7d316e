/*
 * Turns a plain object name into the form with one leading "/" that POSIX named objects use. It
 * rejects names that are empty, refer to a folder, hold a separator or control character, or are
 * too long.
 */
#include "platform/kernel/ObjectName.h"

Result<std::string> MakePosixObjectName(const std::string& name)
{
    std::string plain = name;
    if (!plain.empty() && plain.front() == '/')
        plain.erase(0, 1);

    // A lone "/" becomes empty after the strip and is refused here. "//x" keeps its second "/" and
    // fails in the loop below.
    if (plain.empty() || plain == "." || plain == "..")
        return MakeError(ErrorKind::Invalid, "object name is empty or a folder reference");
    if (plain.size() > kMaxObjectNameLength)
        return MakeError(ErrorKind::Invalid, "object name is too long");
    for (unsigned char c : plain) {
        if (c == '/' || c < 0x20 || c == 0x7f)
            return MakeError(ErrorKind::Invalid, "object name holds a separator or control character");
    }
    return "/" + plain;
}
