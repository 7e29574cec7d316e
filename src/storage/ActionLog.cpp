/*
 * Appends timestamped lines to a per-user log file, but only after EnableActionLog has set the
 * shared flag. Each call reopens the file in append mode, writes the whole line at once and closes
 * it again. ShowValueInLog prepares outside values for use inside such a line.
 */
#include "storage/ActionLog.h"

#include "storage/Folders.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_logEnabled{false};

// Long enough to recognise a logged value, short enough to keep one log line readable.
constexpr size_t kLoggedValueLimit = 80;

} // namespace

void EnableActionLog()
{
    g_logEnabled = true;
}

std::string GetActionLogPath()
{
    return GetSystemFolder("ROAMING") + "/drennick/sorvane/workbook_action.log";
}

bool WriteActionLog(const std::string& message)
{
    if (!g_logEnabled)
        return true;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string line = std::string(stamp) + " -- " + message + " \r\n";

    const int file = open(GetActionLogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    // One write per line, so lines from several threads never interleave.
    const ssize_t written = write(file, line.data(), line.size());
    close(file);
    return written >= 0;
}

std::string ShowValueInLog(const std::string& value)
{
    std::string shown;
    // Bytes from 0x80 up pass unchanged, so multibyte text stays intact; a 100-byte value becomes
    // its first 80 bytes, each with any control byte replaced, followed by "...".
    for (char c : value.substr(0, kLoggedValueLimit)) {
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    if (value.size() > kLoggedValueLimit)
        shown += "...";
    return shown;
}
