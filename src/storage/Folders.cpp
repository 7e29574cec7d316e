/*
 * Maps the two system folder keys to the platform's program-data and user-data folders, and builds
 * every working path from them. Book and item-cache folders are created on each call through
 * MakeFolderTree. The exam and passage paths create only the item cache beneath them, and the
 * install and backup paths are only joined.
 */
#include "storage/Folders.h"

#include "platform/shell/Shell.h"
#include "storage/FileSystem.h"
#include "storage/RunValues.h"

#include <cstdio>

namespace {

std::string Format(const char* format, auto... values)
{
    // A formatted piece longer than 63 characters is cut short by snprintf.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

} // namespace

std::string GetSystemFolder(const std::string& key)
{
    // Keys are matched exactly, case included.
    if (key == "PROGRAMFILES")
        return GetProgramDataFolder();
    if (key == "ROAMING")
        return GetUserDataFolder();
    return {};
}

std::string GetWorkRoot()
{
    return GetSystemFolder("ROAMING") + "/drennick/sorvane";
}

std::string GetBookFolder(const std::string& bookCode)
{
    const std::string folder = GetWorkRoot() + "/velmora/" + bookCode;
    MakeFolderTree(folder);
    return folder;
}

std::string GetItemCacheFolder(const CLaunchValues& launch)
{
    const std::string folder = GetWorkRoot() + Format("/%u/%u", launch.clgNo, launch.priNo);
    MakeFolderTree(folder);
    return folder;
}

std::string GetExamItemFolder(const CLaunchValues& launch, uint32_t examKey)
{
    // The key is split into digit groups: 12345678 gives /exam/d6-012/d4-34/d2-56/ek-12345678.
    return GetItemCacheFolder(launch) +
           Format("/exam/d6-%03d/d4-%02d/d2-%02d/ek-%u", static_cast<int>(examKey / 1000000),
                  static_cast<int>((examKey % 1000000) / 10000), static_cast<int>((examKey % 10000) / 100),
                  examKey);
}

std::string GetPassageFolder(const CLaunchValues& launch, uint32_t passageKey)
{
    // Key 123456 gives /examtext/d4-12/d2-34/etk-123456.
    return GetItemCacheFolder(launch) + Format("/examtext/d4-%02d/d2-%02d/etk-%u", static_cast<int>(passageKey / 10000),
                                         static_cast<int>((passageKey % 10000) / 100), passageKey);
}

std::string GetInstallFolder()
{
    return GetSystemFolder("PROGRAMFILES") + "/drennick/sorvane/velmora";
}

std::string GetBackupRoot()
{
    return GetSystemFolder("ROAMING") + "/smart_back";
}

std::string GetBackupFolder(const std::string& bookCode)
{
    return GetBackupRoot() + "/" + bookCode;
}
