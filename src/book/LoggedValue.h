#pragma once

// Private to the book folder: how a refused outside value is shown in the action log.

#include <string>

// The value as it may appear inside one log line: control characters become "?" so that a
// refused value cannot break the line or forge another one, and a long value is cut.
std::string ShowValueInLog(const std::string& value);
