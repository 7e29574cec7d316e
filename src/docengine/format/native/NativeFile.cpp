// The container of the format: a ZIP archive whose first entry, "mimetype", is stored
// uncompressed and names the format, followed by the XML part and the pictures.

#include "docengine/format/native/NativeFormat.h"
#include "docengine/format/native/NativeNames.h"

#include "platform/zip/ZipArchive.h"

// Adds the entries in a fixed order: mimetype, then document.xml, then each picture under the
// entry name WriteNativeXml gave it. The first step that fails returns its error, and Close
// finishes the archive.
Result<void> WriteNativeFile(const CDocumentModel& model, const std::string& path)
{
    CDocumentXml parts = WriteNativeXml(model);
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Create); !opened)
        return opened.GetError();
    std::string_view mime = kDocumentMimeType;
    // mimetype alone is given 0 as the third argument, while the other entries take the default;
    // the container keeps it first and uncompressed.
    if (auto added = archive.AddData(native::kMimeEntry, {reinterpret_cast<const uint8_t*>(mime.data()), mime.size()}, 0); !added)
        return added.GetError();
    if (auto added = archive.AddData(native::kXmlEntry, {reinterpret_cast<const uint8_t*>(parts.xml.data()), parts.xml.size()});
        !added)
        return added.GetError();
    for (const auto& [entry, bytes] : parts.pictures) {
        if (auto added = archive.AddData(entry, *bytes); !added)
            return added.GetError();
    }
    return archive.Close();
}

Result<CReadModel> ReadNativeFile(const std::string& path)
{
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Open); !opened)
        return MakeError(opened.GetError().kind, "not a document file: " + opened.GetError().message);
    // Reading at most 256 bytes keeps a foreign archive from forcing a large read; a missing entry
    // and any other content both end as "not a document file".
    auto mime = archive.ReadEntry(native::kMimeEntry, 256);
    if (!mime || std::string_view(reinterpret_cast<const char*>(mime->data()), mime->size()) != kDocumentMimeType)
        return MakeError(ErrorKind::Invalid, "not a document file: the container holds something else");
    auto xml = archive.ReadEntry(native::kXmlEntry, kMaxDocumentXmlSize);
    if (!xml)
        return MakeError(xml.GetError().kind, "the XML part cannot be read: " + xml.GetError().message);
    // The lambda captures the archive by reference, so it stays usable only while ParseNativeXml
    // runs, inside this function's scope.
    PictureReader readPicture = [&archive](const std::string& entry) { return archive.ReadEntry(entry, kMaxPictureSize); };
    return ParseNativeXml({reinterpret_cast<const char*>(xml->data()), xml->size()}, readPicture);
}
