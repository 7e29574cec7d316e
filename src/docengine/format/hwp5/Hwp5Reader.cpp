// The whole read: the container and its FileHeader, the DocInfo tables, then every section
// in turn, with the binary data items loaded as pictures on demand.

#include "docengine/format/hwp5/Hwp5Reader.h"

#include "docengine/DocumentModelCheck.h"
#include "docengine/format/hwp5/Hwp5Container.h"
#include "docengine/format/hwp5/Hwp5DocInfo.h"
#include "docengine/format/hwp5/Hwp5Inflate.h"
#include "docengine/format/hwp5/Hwp5OleObject.h"
#include "docengine/format/hwp5/Hwp5Records.h"
#include "docengine/format/hwp5/Hwp5Section.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {

// A document names its sections in order from Section0; more than this is not a real document.
constexpr int kMaxSections = 1000;
// Compared with the top byte of the FileHeader version.
constexpr uint32_t kMajorVersion = 5;

Result<void> CheckReadable(const CHwp5FileHeader& header)
{
    // A version of 0x05000300 gives 5 here; any other major version is refused before the
    // protection checks.
    if ((header.version >> 24) != kMajorVersion)
        return MakeError(ErrorKind::Unsupported, "the document is of format version " + std::to_string(header.version >> 24) +
                                                     "; only version 5 documents can be read");
    // Each protection is refused with its own message; the order only decides which one is named
    // for a document that has several.
    if (header.HasPassword())
        return MakeError(ErrorKind::Refused, "the document is protected by a password, so it cannot be opened");
    if (header.IsDistribution())
        return MakeError(ErrorKind::Refused,
                         "the document is a distribution document (read-only): its text is encrypted for the word "
                         "processor's viewer, so it cannot be opened");
    if (header.HasDrm())
        return MakeError(ErrorKind::Refused, "the document is protected by DRM, so it cannot be opened");
    return Ok();
}

std::string LowerCase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The stream that holds a binary data item: "BinData/BIN" and its id in four hex digits.
std::string BinDataPath(const CHwp5BinItem& item)
{
    char name[16];
    // A uint16 id gives at most four hex digits, so "BIN" plus them fits the buffer: id 0x1A
    // becomes "BIN001A" and the path "BinData/BIN001A.png".
    std::snprintf(name, sizeof(name), "BIN%04X", item.storageId);
    return std::string("BinData/") + name + "." + item.extension;
}

// Char shape features the model lacks, named once for every shape a cell uses.
void NameCharExtras(const CHwp5DocInfo& docInfo, const std::vector<bool>& used, std::set<std::string>& skipped)
{
    static const std::pair<uint32_t, const char*> kNames[] = {
        {kHwp5OutlineOrShadow, "outline, shadow, emboss or engrave"},
    };
    // Shapes past either vector are not looked at; each feature name enters the set once, however
    // many shapes have it.
    for (size_t id = 0; id < used.size() && id < docInfo.charShapeExtras.size(); ++id) {
        if (!used[id])
            continue;
        for (const auto& [bit, name] : kNames) {
            if (docInfo.charShapeExtras[id] & bit)
                skipped.insert(name);
        }
    }
}

} // namespace

Result<CHwp5Document> ReadHwp5Document(std::span<const uint8_t> bytes)
{
    auto container = CHwp5Container::Open(bytes);
    if (!container)
        return container.GetError();
    auto header = container->ReadFileHeader();
    if (!header)
        return header.GetError();
    // Refused documents stop here, before any stream is decompressed.
    if (auto readable = CheckReadable(*header); !readable)
        return readable.GetError();
    // The header's compressed flag applies to DocInfo and every section stream alike; binary data
    // items may override it through their own compression field.
    Hwp5Compression compression = header->IsCompressed() ? Hwp5Compression::Deflated : Hwp5Compression::Stored;

    auto docInfoStream = container->ReadStream("DocInfo", compression);
    if (!docInfoStream)
        return docInfoStream.GetError();
    auto docInfoRecords = CHwp5Records::Read(*docInfoStream, "DocInfo");
    if (!docInfoRecords)
        return docInfoRecords.GetError();
    auto docInfo = ReadHwp5DocInfo(*docInfoRecords, header->version);
    if (!docInfo)
        return docInfo.GetError();

    std::set<std::string> skipped;
    // The loader captures container, header, docInfo and skipped by reference, so it is only valid
    // during this call; it is handed to the section readers through the context.
    Hwp5PictureLoader loadPicture = [&](uint16_t binItem) -> std::optional<CPicture> {
        const char* unreadable = "picture whose data cannot be read";
        // Items are numbered from 1: id 3 reads binItems[2], and 0 or an id past the table is
        // named as unreadable.
        if (binItem == 0 || binItem > docInfo->binItems.size()) {
            skipped.insert(unreadable);
            return std::nullopt;
        }
        // Copied so that an OLE storage's missing extension can be filled in without touching the
        // DocInfo table.
        CHwp5BinItem item = docInfo->binItems[binItem - 1];
        // An OLE object's item is a storage of its own, a stream named with "OLE".
        if (item.kind == Hwp5BinKind::Storage && item.extension.empty())
            item.extension = "OLE";
        if (item.kind == Hwp5BinKind::Link) {
            skipped.insert("linked picture");
            return std::nullopt;
        }
        // Lowered so that "PNG" and "png" map to the same format.
        std::string extension = LowerCase(item.extension);
        std::string format = PictureFormatOfExtension(extension);
        if (extension == "ole") {
            // An OLE object's item gives the picture the object shows, when it holds one.
            bool deflated = item.compression == Hwp5BinCompression::Always ||
                            (item.compression == Hwp5BinCompression::AsDocument && header->IsCompressed());
            auto data = container->ReadStream(BinDataPath(item), deflated ? Hwp5Compression::Deflated : Hwp5Compression::Stored);
            std::optional<CPicture> picture = data ? OleObjectPicture(*data) : std::nullopt;
            // Some writers store an OLE object's storage as it is in a compressed document.
            if (!picture && deflated) {
                data = container->ReadStream(BinDataPath(item), Hwp5Compression::Stored);
                picture = data ? OleObjectPicture(*data) : std::nullopt;
            }
            if (!picture)
                skipped.insert("OLE object without a picture of its own (drawn as a frame)");
            return picture;
        }
        // Extensions with no known picture format are named in skipped, or named "without a name"
        // when empty.
        if (format.empty()) {
            skipped.insert("picture format " + (extension.empty() ? std::string("without a name") : extension));
            return std::nullopt;
        }
        bool deflated = item.compression == Hwp5BinCompression::Always ||
                        (item.compression == Hwp5BinCompression::AsDocument && header->IsCompressed());
        auto data = container->ReadStream(BinDataPath(item), deflated ? Hwp5Compression::Deflated : Hwp5Compression::Stored);
        if (!data) {
            skipped.insert(unreadable);
            return std::nullopt;
        }
        CPicture picture;
        // The stream's bytes are moved into the shared buffer rather than copied.
        picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*data));
        picture.format = format;
        return picture;
    };

    CHwp5Document document;
    CDocumentModel& model = document.model;
    // An empty char shape table leaves the model's own shapes in place rather than clearing them.
    if (!docInfo->charShapes.empty())
        model.charShapes = docInfo->charShapes;
    model.numberings = docInfo->numberings;
    model.bullets = docInfo->bullets;
    // usedCharShapes holds one flag per DocInfo char shape; the flags are set as sections use
    // shapes and read by NameCharExtras afterwards.
    CHwp5ReadContext context{*docInfo, loadPicture, model, skipped, std::vector<bool>(docInfo->charShapes.size())};
    for (int section = 0; section < kMaxSections; ++section) {
        std::string name = "BodyText/Section" + std::to_string(section);
        // Section0 is always read, and its absence fails the read; after it, the first missing
        // number ends the loop, and at most kMaxSections are read.
        if (section > 0 && !container->HasStream(name))
            break;
        auto stream = container->ReadStream(name, compression);
        if (!stream)
            return stream.GetError();
        auto records = CHwp5Records::Read(*stream, name);
        if (!records)
            return records.GetError();
        if (auto read = ReadHwp5Section(*records, context); !read)
            return read.GetError();
    }
    NameCharExtras(*docInfo, context.usedCharShapes, skipped);
    // nextObjectId is set one past the highest id found in the finished model.
    model.nextObjectId = HighestObjectId(model) + 1;
    // A model that fails CheckDocumentModel is not returned, even when every stream was read.
    if (auto checked = CheckDocumentModel(model); !checked)
        return checked.GetError();
    // The set hands skipped over in sorted order, with no duplicates.
    document.skipped.assign(skipped.begin(), skipped.end());
    return document;
}
