/*
 * Scans only the folder's top level, keying each packed file's last-write time by its bare file
 * name.
 */
#include "PackedFileTimes.h"

std::map<std::string, std::filesystem::file_time_type> PackedFileTimes(const std::string& bookFolder)
{
    std::map<std::string, std::filesystem::file_time_type> times;
    // Without an error_code, this iterator throws filesystem_error when the folder cannot be
    // opened.
    for (const auto& entry : std::filesystem::directory_iterator(bookFolder))
        if (entry.path().extension() == ".qxe" || entry.path().extension() == ".qxb")
            times[entry.path().filename().string()] = entry.last_write_time();
    return times;
}
