#pragma once

// Names of the system-wide objects. The programs know their shared blocks, events and the
// single-instance lock by plain names ("__VELMORA_MEM_SHARE_MAPPING_NAME__", "KESTRIN_MUTEX");
// the POSIX calls want the same name behind one leading "/".

#include "platform/Result.h"

#include <string>

// The longest plain name accepted. Named semaphores live in a file "sem.<name>", which must
// fit in one file-name component.
constexpr size_t kMaxObjectNameLength = 200;

// "/" + the name. A name that already has its leading "/" is taken as it stands. Refused
// (Invalid): an empty name, a name with another "/", a NUL or a control character, "." and
// "..", and names longer than kMaxObjectNameLength.
Result<std::string> MakePosixObjectName(const std::string& name);
