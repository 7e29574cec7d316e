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
