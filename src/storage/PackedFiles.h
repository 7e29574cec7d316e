#pragma once

// Packed chapter files ("{name}.qxe"), the packed book file ("{name}.qxb"), the upload bundle
// ("{book code}_{update version}.zip") and chapter backups. A packed file is a ZIP archive
// whose one entry "dump.dat" is the document, encrypted with the chapter or book password of
// the settings. Everything here runs on the user-interface thread, which owns the one shared
// ZIP component; failures are written to the action log.

#include <chrono>
#include <string>
#include <vector>

class CZipArchive;

// The program's one ZIP component. Pack, unpack and bundle steps and the content archive
// steps all use it, one at a time, on the user-interface thread.
CZipArchive& GetSharedZipArchive();

enum class SourceDocument { Keep, Delete };

// "{folder}/{name}.qxe", where a chapter's packed file lives.
std::string GetPackedChapterPath(const std::string& bookFolder, const std::string& chapterFileName);

// Packs "{folder}/{name}.hwp" into "{folder}/{name}.qxe". A failed pack leaves any earlier
// packed file as it was. With SourceDocument::Delete the document goes once it is packed.
bool PackChapter(const std::string& bookFolder, const std::string& chapterFileName, SourceDocument afterPack);

// Unpacks "{folder}/{name}.qxe" and returns "{folder}/{name}.hwp", or the empty text. A
// document of that name that already exists is kept and the unpacked copy is dropped.
std::string UnpackChapter(const std::string& bookFolder, const std::string& chapterFileName);

// Packs "{folder}/{document name}" into the same name with every ".hwp" made ".qxb".
bool PackBook(const std::string& bookFolder, const std::string& bookDocumentName);

// Unpacks "{folder}/{code}.qxb" into "{folder}/{code}.hwp" and returns that path; the empty
// text when the packed book is missing or fails to unpack.
std::string UnpackBook(const std::string& bookFolder, const std::string& bookCode);

// Gathers the packed chapters (falling back to their backups in the backup folder) and then
// the answer chapters into "{folder}/{code}_{version}.zip", unencrypted. Returns its path, or
// the empty text when a chapter was found neither in the book folder nor in the backup
// folder.
std::string MakeUploadBundle(const std::vector<std::string>& chapterFileNames, const std::string& bookFolder,
                             const std::string& backupFolder, const std::string& bookCode, int updateVersion,
                             const std::vector<std::string>& answerChapterFileNames);

// Copies a packed chapter file into the book's backup folder, over an older backup; nothing
// happens without a backup folder.
void BackupChapterFile(const std::string& packedChapterPath, const std::string& backupFolder);
