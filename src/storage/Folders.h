#pragma once

// The working folders under the roaming folder, the installed folder under the program-files
// folder, and the small file services every part of the program uses. Paths are narrow text
// in the ANSI code page, with "/" as the separator.

#include "platform/Result.h"

#include <cstddef>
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

// Creates the path and every missing ancestor; errors are left for the caller to find.
void MakeFolderTree(const std::string& path);

// Removes everything under the path, and the folder itself when asked. A symbolic link is
// removed as a link; what it points to is never touched.
enum class ClearMode { KeepFolder, RemoveFolder };
void ClearFolder(const std::string& path, ClearMode mode);

// The whole file up to its first zero byte, or the empty text.
std::string ReadTextFile(const std::string& path);
// The same with a cap of the caller's: TooLarge when the file holds more than maxLength
// bytes, NotFound when it cannot be opened.
Result<std::string> ReadTextFileUpTo(const std::string& path, size_t maxLength);

// UTF-8 text converted to the ANSI code page.
std::string Utf8ToAnsi(const std::string& text);

// "a/b/" and "c.zip" for "a/b/c.zip".
std::string GetFolderPart(const std::string& path);
std::string GetFileNamePart(const std::string& path);

// The configured password of a content archive kind ("examtext", "exam", "concept").
std::string GetArchivePassword(const std::string& kind);

// True when the text can be used as one path component: not empty, not "." or "..", and
// free of "/", "\", NUL and control characters.
bool IsSafePathComponent(const std::string& name);

bool FileExists(const std::string& path);
