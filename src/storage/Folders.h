#pragma once

// The working folders under the roaming folder and the installed folder under the
// program-files folder. Paths are narrow text in the ANSI code page, with "/" as the
// separator.

#include <cstdint>
#include <string>

// "ROAMING" or "PROGRAMFILES"; any other key gives the empty text. No trailing separator.
std::string GetSystemFolder(const std::string& key);

// {roaming}/drennick/sorvane; not created.
std::string GetWorkRoot();

struct CLaunchValues;

// {root}/velmora/{book code}, created.
std::string GetBookFolder(const std::string& bookCode);

// {root}/{clg_no}/{pri_no} of the launch values, created.
std::string GetItemCacheFolder(const CLaunchValues& launch);

// The folder of one exam item or passage in the item cache of the launch values; the item
// cache is created, the item's own folder is not.
std::string GetExamItemFolder(const CLaunchValues& launch, uint32_t examKey);
std::string GetPassageFolder(const CLaunchValues& launch, uint32_t passageKey);

// {program files}/drennick/sorvane/velmora: the installed templates and programs.
std::string GetInstallFolder();

// {roaming}/smart_back and {roaming}/smart_back/{book code}; not created.
std::string GetBackupRoot();
std::string GetBackupFolder(const std::string& bookCode);
