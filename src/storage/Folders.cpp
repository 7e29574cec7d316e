#include "storage/Folders.h"

#include "app/LaunchValues.h"
#include "platform/shell/Shell.h"
#include "storage/FileSystem.h"

#include <cstdio>

namespace {

std::string g_bookBackupFolder;

std::string Format(const char* format, auto... values)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

} // namespace

std::string GetSystemFolder(const std::string& key)
{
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

std::string GetBookFolder(const std::string& code)
{
    const std::string& bookCode = code.empty() ? GetLaunchValues().bookCode : code;
    const std::string folder = GetWorkRoot() + "/velmora/" + bookCode;
    MakeFolderTree(folder);
    return folder;
}

std::string GetItemCacheFolder()
{
    const CLaunchValues& launch = GetLaunchValues();
    const std::string folder = GetWorkRoot() + Format("/%u/%u", launch.clgNo, launch.priNo);
    MakeFolderTree(folder);
    return folder;
}

std::string GetExamItemFolder(uint32_t examKey)
{
    return GetItemCacheFolder() +
           Format("/exam/d6-%03d/d4-%02d/d2-%02d/ek-%u", static_cast<int>(examKey / 1000000),
                  static_cast<int>((examKey % 1000000) / 10000), static_cast<int>((examKey % 10000) / 100),
                  examKey);
}

std::string GetPassageFolder(uint32_t passageKey)
{
    return GetItemCacheFolder() + Format("/examtext/d4-%02d/d2-%02d/etk-%u", static_cast<int>(passageKey / 10000),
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

std::string GetBackupFolder()
{
    return GetBackupRoot() + "/" + GetLaunchValues().bookCode;
}

void SetBookBackupFolder(const std::string& folder)
{
    g_bookBackupFolder = folder;
}

std::string GetBookBackupFolder()
{
    return g_bookBackupFolder;
}
