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

// {root}/velmora/{code}, created. An empty code means the book code of the launch values.
std::string GetBookFolder(const std::string& code);

// {root}/{clg_no}/{pri_no}, created.
std::string GetItemCacheFolder();

// The folder of one exam item or passage in the item cache; the item cache is created, the
// item's own folder is not.
std::string GetExamItemFolder(uint32_t examKey);
std::string GetPassageFolder(uint32_t passageKey);

// {program files}/drennick/sorvane/velmora: the installed templates and programs.
std::string GetInstallFolder();

// {roaming}/smart_back and {roaming}/smart_back/{book code}.
std::string GetBackupRoot();
std::string GetBackupFolder();
// Remembered by the book description's start-up; empty until then.
void SetBookBackupFolder(const std::string& folder);
std::string GetBookBackupFolder();
