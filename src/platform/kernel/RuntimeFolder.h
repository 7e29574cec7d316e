#pragma once

// The user's private runtime folder, which holds the single-instance lock file and the
// socket on which a running instance listens for "bring forward" requests.

#include "platform/Result.h"

#include <string>

// $XDG_RUNTIME_DIR when it is set to an absolute path; otherwise /tmp/kestrin-<uid>, made
// for the user with mode 0700 when missing. A fallback folder that is a symbolic link,
// is not a folder, belongs to another user or is open to group or others is refused: anyone
// can make a name in /tmp first.
Result<std::string> GetRuntimeFolder();

// Makes the folder (mode 0700, whatever the umask) or accepts an existing one that is a
// real folder of this user closed to everybody else; anything else is Refused.
Result<void> PreparePrivateFolder(const std::string& path);

// <runtime folder>/<name><suffix>, with the name checked to be one plain file-name component.
Result<std::string> GetRuntimeFilePath(const std::string& name, const std::string& suffix);
