#pragma once

// The action log, {roaming}/drennick/sorvane/workbook_action.log: one line per event,
// "YYYY-MM-DD hh:mm:ss -- message \r\n", appended only. Writing is off until the main
// window's start-up enables it.

#include <string>

void EnableActionLog();

// Appends one line; false only when the log file cannot be opened. A call made before the
// log is enabled writes nothing and returns true.
bool WriteActionLog(const std::string& message);

// The log file's path.
std::string GetActionLogPath();

// A value from outside (a launch value, a name from the book description) as it may appear
// inside one log line: control characters become "?" so that the value cannot break the line
// or forge another one, and a long value is cut. Every outside value is logged through this.
std::string ShowValueInLog(const std::string& value);
