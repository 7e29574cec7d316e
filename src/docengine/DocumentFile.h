#pragma once

// Loading and saving a whole document: the file is read into a model by the reader of its
// format, checked and made into a document; saving writes the document's model as HWPX. The
// format is chosen here, by the file's content, not by its name: the word processor's
// HWPX package (docengine/format/hwpx/), its binary compound file (docengine/format/hwp5/)
// or our own (docengine/format/native/).

#include "docengine/Document.h"
#include "docengine/format/native/NativeFormat.h"
#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>

// Saves as an HWPX package with the first page's preview and the running texts of every
// page, which takes the document's layout.
Result<void> SaveDocumentFile(CDocument& document, const std::string& path);
inline Result<void> SaveDocumentFile(CDocument&& document, const std::string& path)
{
    return SaveDocumentFile(document, path);
}
Result<CDocument> LoadDocumentFile(const std::string& path);
// The same as LoadDocumentFile for a file that is already in memory.
Result<CDocument> LoadDocumentBytes(std::span<const uint8_t> bytes);
// Reads the word processor's document at `path` now, on the calling thread (any thread), for
// the next load of the same file: a document read ahead while the one before is worked on.
void ReadDocumentAhead(const std::string& path);
// The whole content of a document file, for LoadDocumentFileContent.
Result<std::vector<uint8_t>> ReadDocumentFileBytes(const std::string& path);
// LoadDocumentFile for the content of the file at `path` read before (the file may be gone
// since): the documents read lately are looked up by that path and content.
Result<CDocument> LoadDocumentFileContent(const std::string& path, std::span<const uint8_t> bytes);
enum class DocumentFileFormat : uint8_t {
    Native, // our own, and anything not recognised, which its reader refuses
    Hwpx,   // a ZIP container whose mimetype names the word processor's package
    Hwp5,   // a compound file (the word processor's binary documents)
};
// The one place where a document file's format is told from its content.
DocumentFileFormat SniffDocumentFormat(std::span<const uint8_t> bytes);

// The document of what a reader read, or the reader's error.
Result<CDocument> CreateDocumentFromRead(Result<CReadModel> read);
