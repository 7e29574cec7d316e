#pragma once

// The document file: a ZIP container holding "mimetype", the XML part "document.xml" and
// the embedded pictures under "pictures/". docs/document-format.md describes it. Loading
// checks everything it reads and fails with a result on damaged, truncated or foreign
// files; it never trusts a size, count or reference found in the file.

#include "docengine/Document.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDocumentMimeType[] = "application/x-kestrin-document";
inline constexpr int kDocumentFormatVersion = 2;

// Caps on what a file may make the loader read into memory.
inline constexpr size_t kMaxDocumentXmlSize = 64u << 20;
inline constexpr size_t kMaxPictureSize = 64u << 20;
inline constexpr size_t kMaxPictureCount = 100000;

Result<void> SaveDocumentFile(const CDocument& document, const std::string& path);
Result<CDocument> LoadDocumentFile(const std::string& path);
// The same as LoadDocumentFile for a file that is already in memory.
Result<CDocument> LoadDocumentBytes(std::span<const uint8_t> bytes);

// The XML part on its own. Pictures are named by the entry they are stored under.
struct CDocumentXml {
    std::string xml;
    std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>> pictures;
};
CDocumentXml WriteDocumentXml(const CDocument& document);
using PictureReader = std::function<Result<std::vector<uint8_t>>(const std::string& entry)>;
Result<CDocument> ParseDocumentXml(std::string_view xml, const PictureReader& readPicture);
