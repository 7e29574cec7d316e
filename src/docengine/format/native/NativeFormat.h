#pragma once

// The first document format of our own: a ZIP container holding "mimetype", the XML part
// "document.xml" and the embedded pictures under "pictures/"; docs/document-format.md
// describes it. The reader fills a document model and the writer walks one; neither knows
// about editing or layout. Reading checks everything it reads and fails with a result on
// damaged, truncated or foreign files; it never trusts a size, count or reference found in
// the file.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr char kDocumentMimeType[] = "application/x-kestrin-document";
inline constexpr int kDocumentFormatVersion = 2;

// Caps on what a file may make the reader read into memory.
inline constexpr size_t kMaxDocumentXmlSize = 64u << 20;
inline constexpr size_t kMaxPictureSize = 64u << 20;
inline constexpr size_t kMaxPictureCount = 100000;

Result<void> WriteNativeFile(const CDocumentModel& model, const std::string& path);
Result<CReadModel> ReadNativeFile(const std::string& path);

// The XML part on its own. Pictures are named by the entry they are stored under.
struct CDocumentXml {
    std::string xml;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>> pictures;
};
CDocumentXml WriteNativeXml(const CDocumentModel& model);
using PictureReader = std::function<Result<std::vector<uint8_t>>(const std::string& entry)>;
// The model is read, not yet checked as a whole (CheckDocumentModel does that).
Result<CReadModel> ParseNativeXml(std::string_view xml, const PictureReader& readPicture);
