// Reads arbitrary XML as the parts of an HWPX package: the bytes up to the first NUL are
// the header part, the rest the section part. Both go through the same readers a whole
// package does, inside one package made at start-up (so the ZIP layer does not stand in
// the way of every input), and what they make is checked and laid out like any document.

#include "docengine/Document.h"
#include "docengine/DocumentModelCheck.h"
#include "docengine/format/hwpx/HwpxHeader.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxSection.h"
#include "platform/zip/ZipArchive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>

// fontconfig keeps allocations for every new font pattern that it never frees; they are
// not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opf:package xmlns:opf=\"http://www.idpf.org/2007/opf/\">"
    "<opf:manifest><opf:item id=\"section0\" href=\"Contents/section0.xml\" media-type=\"application/xml\"/>"
    "</opf:manifest><opf:spine><opf:itemref idref=\"section0\"/></opf:spine></opf:package>";
constexpr char kHeader[] =
    "<hh:head xmlns:hh=\"http://www.hancom.co.kr/hwpml/2011/head\"><hh:refList>"
    "<hh:charProperties itemCnt=\"1\"><hh:charPr id=\"0\" height=\"1000\"/></hh:charProperties>"
    "<hh:paraProperties itemCnt=\"1\"><hh:paraPr id=\"0\"/></hh:paraProperties></hh:refList></hh:head>";

// A package with a manifest and a picture item, for the section reader to look things up in.
std::optional<CHwpxPackage> MakePackage()
{
    char path[] = "/tmp/hwpx-fuzz-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    CZipArchive archive;
    bool made = archive.Open(path, ZipOpenMode::Create).IsOk();
    auto add = [&](const char* name, std::string_view content, int level) {
        made = made && archive.AddData(name, {reinterpret_cast<const uint8_t*>(content.data()), content.size()}, level).IsOk();
    };
    add("mimetype", "application/hwp+zip", 0);
    add("Contents/content.hpf", kManifest, kZipDefaultLevel);
    add("Contents/header.xml", kHeader, kZipDefaultLevel);
    add("Contents/section0.xml", "<hs:sec/>", kZipDefaultLevel);
    made = made && archive.Close().IsOk();
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path);
    if (!made)
        return std::nullopt;
    auto package = CHwpxPackage::Open(bytes);
    if (!package)
        return std::nullopt;
    return std::move(*package);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::optional<CHwpxPackage> package = MakePackage();
    static const CHwpxHeader fallbackHeader = *ReadHwpxHeader({reinterpret_cast<const uint8_t*>(kHeader), sizeof kHeader - 1});
    if (!package)
        return 0;
    const uint8_t* split = std::find(data, data + size, uint8_t{0});
    std::span<const uint8_t> headerPart(data, static_cast<size_t>(split - data));
    std::span<const uint8_t> sectionPart = split == data + size ? headerPart : std::span<const uint8_t>(split + 1, data + size);

    auto header = ReadHwpxHeader(headerPart);
    const CHwpxHeader& used = header ? *header : fallbackHeader;
    CDocumentModel model;
    std::map<uint32_t, uint16_t> charShapeIndex;
    for (const auto& [id, shape] : used.charShapes) {
        if (model.charShapes.size() >= 0xFFFF)
            break;
        charShapeIndex[id] = static_cast<uint16_t>(model.charShapes.size());
        model.charShapes.push_back(shape);
    }
    HwpxSkippedKinds skipped;
    CHwpxReadContext context{*package, used, std::move(charShapeIndex), model, skipped};
    if (!ReadHwpxSection(sectionPart, "Contents/section0.xml", context))
        return 0;
    if (!CheckDocumentModel(model))
        return 0;
    // What the reader accepts must be a document the engine can lay out.
    auto document = CDocument::CreateFromModel(std::move(model));
    if (document)
        (void)document->GetPageCount();
    return 0;
}
