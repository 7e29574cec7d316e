#include "docengine/format/hwpx/HwpxReader.h"

#include "docengine/DocumentModelCheck.h"
#include "docengine/format/hwpx/HwpxHeader.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxRunningTexts.h"
#include "docengine/format/hwpx/HwpxSection.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <future>
#include <memory>

namespace {

constexpr char kHeaderEntry[] = "Contents/header.xml";

// The header's char shapes become the model's table in the order of their ids (the first
// one is the default, as the word processor's shape 0 is), and the map says where each id
// went. A header without char shapes leaves the model's default.
Result<std::map<uint32_t, uint16_t>> AddCharShapes(const CHwpxHeader& header, CDocumentModel& model)
{
    std::map<uint32_t, uint16_t> index;
    if (header.charShapes.size() >= 0xFFFF)
        return MakeError(ErrorKind::TooLarge, "the header holds too many char shapes");
    if (!header.charShapes.empty())
        model.charShapes.clear();
    for (const auto& [id, shape] : header.charShapes) {
        index[id] = static_cast<uint16_t>(model.charShapes.size());
        model.charShapes.push_back(shape);
    }
    return index;
}

} // namespace

namespace {

struct CParsedSection {
    Result<void> result = Ok();
    pugi::xml_document document;
};

} // namespace

Result<CHwpxDocument> ReadHwpxDocument(std::span<const uint8_t> bytes)
{
    auto package = CHwpxPackage::Open(bytes);
    if (!package)
        return package.GetError();

    HwpxSkippedKinds skipped;
    auto headerBytes = package->ReadEntry(kHeaderEntry, kMaxHwpxXmlSize);
    if (!headerBytes)
        return MakeError(headerBytes.GetError().kind, std::string(kHeaderEntry) + ": " + headerBytes.GetError().message);
    auto header = ReadHwpxHeader(*headerBytes);
    if (!header)
        return MakeError(header.GetError().kind, std::string(kHeaderEntry) + ": " + header.GetError().message);

    CHwpxDocument document;
    CDocumentModel& model = document.model;
    model.numberings = header->headings.numberings;
    model.bullets = header->headings.bullets;
    auto charShapeIndex = AddCharShapes(*header, model);
    if (!charShapeIndex)
        return charShapeIndex.GetError();
    CHwpxReadContext context{*package, *header, std::move(*charShapeIndex), model, skipped};
    // The sections of a package of many (a book) are inflated and parsed one ahead, on a
    // second thread, while the one before is read into the model.
    const std::vector<std::string>& parts = package->GetSectionEntries();
    const CHwpxPackage& source = *package;
    auto parse = [&source](const std::string& part) {
        auto parsed = std::make_unique<CParsedSection>();
        if (auto bytes = source.ReadEntry(part, kMaxHwpxXmlSize); !bytes)
            parsed->result = MakeError(bytes.GetError().kind, part + ": " + bytes.GetError().message);
        else
            parsed->result = ParseXmlPart(parsed->document, *bytes, part);
        return parsed;
    };
    std::future<std::unique_ptr<CParsedSection>> ahead;
    if (!parts.empty())
        ahead = std::async(std::launch::deferred, parse, parts.front());
    for (size_t i = 0; i < parts.size(); ++i) {
        std::unique_ptr<CParsedSection> current = ahead.get();
        if (i + 1 < parts.size())
            ahead = std::async(std::launch::async, parse, parts[i + 1]);
        if (!current->result)
            return current->result.GetError();
        if (auto read = ReadHwpxSection(current->document, parts[i], context); !read)
            return read.GetError();
    }
    // Our own packages say exactly what each page shows in its headers and footers; the
    // controls that show it to the word processor then hold nothing more.
    if (package->HasEntry(kHwpxRunningTextsEntry)) {
        auto texts = package->ReadEntry(kHwpxRunningTextsEntry, kMaxHwpxXmlSize);
        if (!texts)
            return MakeError(texts.GetError().kind, std::string(kHwpxRunningTextsEntry) + ": " + texts.GetError().message);
        if (auto read = ReadHwpxRunningTexts(*texts, context); !read)
            return MakeError(read.GetError().kind, std::string(kHwpxRunningTextsEntry) + ": " + read.GetError().message);
        skipped.erase(kAreaChangeInSection);
    }
    if (auto checked = CheckDocumentModel(model); !checked)
        return MakeError(ErrorKind::Invalid, "the document does not hold together: " + checked.GetError().message);
    document.skipped.assign(skipped.begin(), skipped.end());
    return document;
}
