/*
 * Opens an HWPX package held in memory by copying its bytes into an anonymous memory file, reading
 * the ZIP directory from that file, and checking the mimetype entry. Open then decides the reading
 * order of the sections in one of three ways: from the spine of content.hpf, from the manifest's
 * own order, or from the section entry names sorted by number. It requires every named section to
 * exist and caps how many there are. ReadEntry inflates one entry through the ZIP layer under a
 * size cap. FindBinaryItem looks an item up by its manifest id and falls back to a BinData prefix.
 * LooksLikeHwpxPackage tries a cheap first-header check before opening the container.
 */
#include "docengine/format/hwpx/HwpxPackage.h"

#include "docengine/format/hwpx/HwpxXml.h"
#include "platform/zip/ZipArchive.h"
#include "platform/zip/ZipDirectory.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipFormat.h"
#include "platform/zip/ZipIo.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <sys/mman.h>

namespace {

constexpr char kMimeEntry[] = "mimetype";
constexpr char kManifestEntry[] = "Contents/content.hpf";
constexpr char kSectionPrefix[] = "Contents/section";
// A mimetype entry larger than this makes ReadEntry fail with TooLarge, which OpenContainer
// reports as no readable mimetype.
constexpr size_t kMaxMimeSize = 256;

// The package bytes in an anonymous memory file, so the ZIP layer reads them with the same
// checks as a file on disk and nothing is left in the file system.
Result<CUniqueFd> MakeMemoryFile(std::span<const uint8_t> bytes)
{
    // MFD_CLOEXEC keeps the descriptor from passing to programs started with exec.
    CUniqueFd fd(memfd_create("hwpx-package", MFD_CLOEXEC));
    if (!fd.IsValid())
        return MakeError(ErrorKind::Io, "cannot make a memory file for the package");
    if (auto written = WriteAll(fd.Get(), bytes.data(), bytes.size()); !written)
        return written.GetError();
    return fd;
}

// "Contents/section12.xml" -> 12; a name of another form -> nothing.
bool SectionNumber(std::string_view name, unsigned long& number)
{
    std::string_view prefix = kSectionPrefix;
    std::string_view suffix = ".xml";
    // The name needs at least one character between the prefix and ".xml", so
    // "Contents/section.xml" is refused here.
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Only plain digits pass, at most six of them. This keeps strtoul below 1000000 and rejects
    // the signs and spaces it would otherwise accept. Leading zeros are allowed: "section007"
    // gives 7.
    if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = std::strtoul(std::string(digits).c_str(), nullptr, 10);
    return true;
}

} // namespace

Result<CHwpxPackage> CHwpxPackage::OpenContainer(std::span<const uint8_t> bytes)
{
    CHwpxPackage package;
    auto fd = MakeMemoryFile(bytes);
    if (!fd)
        return fd.GetError();
    package.m_fd = std::move(*fd);
    // The directory is read from the memory file, so the file must exist before this step. A
    // failure keeps its error kind and gains a prefix.
    auto entries = ReadZipDirectory(package.m_fd.Get());
    if (!entries)
        return MakeError(entries.GetError().kind, "not an HWPX package: " + entries.GetError().message);
    package.m_entries = std::move(*entries);

    auto mime = package.ReadEntry(kMimeEntry, kMaxMimeSize);
    if (!mime)
        return MakeError(ErrorKind::Invalid, "not an HWPX package: no readable mimetype entry");
    // The comparison is exact, byte for byte, so a trailing newline or any other extra byte fails
    // it.
    if (std::string_view(reinterpret_cast<const char*>(mime->data()), mime->size()) != kHwpxMimeType)
        return MakeError(ErrorKind::Invalid, "not an HWPX package: the mimetype names another format");
    return package;
}

Result<CHwpxPackage> CHwpxPackage::Open(std::span<const uint8_t> bytes)
{
    auto opened = OpenContainer(bytes);
    if (!opened)
        return opened;
    CHwpxPackage package = std::move(*opened);
    // The manifest is optional, but one that is present and cannot be read or parsed fails the
    // whole open.
    if (package.HasEntry(kManifestEntry)) {
        if (auto manifest = package.ReadManifest(); !manifest)
            return manifest.GetError();
    }
    if (package.m_sections.empty())
        package.ListSectionsByName();
    if (package.m_sections.empty())
        return MakeError(ErrorKind::Invalid, "the package holds no section");
    if (package.m_sections.size() > kMaxHwpxSectionCount)
        return MakeError(ErrorKind::TooLarge, "the package names too many sections");
    // Manifest hrefs are used as entry names exactly as written, so a section they name may be
    // absent from the archive. Sections listed by name always exist.
    for (const std::string& section : package.m_sections) {
        if (!package.HasEntry(section))
            return MakeError(ErrorKind::NotFound, "the package names a section it does not hold: " + section);
    }
    return package;
}

// content.hpf: the manifest names every part by id, the spine gives the reading order.
Result<void> CHwpxPackage::ReadManifest()
{
    auto bytes = ReadEntry(kManifestEntry, kMaxHwpxXmlSize);
    if (!bytes)
        return MakeError(bytes.GetError().kind, std::string(kManifestEntry) + ": " + bytes.GetError().message);
    pugi::xml_document document;
    if (auto parsed = ParseXmlPart(document, *bytes, kManifestEntry); !parsed)
        return parsed;
    pugi::xml_node root = document.document_element();

    std::map<std::string, std::string> hrefs; // id -> entry
    std::vector<std::string> manifestSections;
    // If two items share an id, the later one replaces the earlier in hrefs. Every item that is
    // not a section, header.xml included, goes into m_binaryItems.
    for (pugi::xml_node item : ChildNamed(root, "manifest").children()) {
        if (LocalName(item) != "item")
            continue;
        std::string id = item.attribute("id").value();
        std::string href = item.attribute("href").value();
        if (id.empty() || href.empty())
            continue;
        hrefs[id] = href;
        unsigned long number = 0;
        if (SectionNumber(href, number))
            manifestSections.push_back(href);
        else
            m_binaryItems[id] = href;
    }
    // Only itemrefs that resolve to a section href are kept, each at most once. Other parts in the
    // spine are ignored.
    for (pugi::xml_node itemRef : ChildNamed(root, "spine").children()) {
        if (LocalName(itemRef) != "itemref")
            continue;
        auto found = hrefs.find(itemRef.attribute("idref").value());
        unsigned long number = 0;
        if (found != hrefs.end() && SectionNumber(found->second, number) &&
            std::find(m_sections.begin(), m_sections.end(), found->second) == m_sections.end())
            m_sections.push_back(found->second);
    }
    // A spine that lists no section leaves the manifest's own order.
    if (m_sections.empty())
        m_sections = std::move(manifestSections);
    return Ok();
}

// Without a usable manifest the sections are the section parts in the order of their numbers.
void CHwpxPackage::ListSectionsByName()
{
    std::vector<std::pair<unsigned long, std::string>> numbered;
    for (const CZipEntryInfo& entry : m_entries) {
        unsigned long number = 0;
        if (SectionNumber(entry.name, number))
            numbered.emplace_back(number, entry.name);
    }
    // The pairs sort by number first, so section2, section10 and section1 come out as 1, 2, 10.
    // Sorting the names as text would put 10 before 2.
    std::sort(numbered.begin(), numbered.end());
    for (auto& [number, name] : numbered)
        m_sections.push_back(std::move(name));
}

const CZipEntryInfo* CHwpxPackage::FindEntry(const std::string& name) const
{
    // The search is linear, and with duplicate names the first one in directory order wins.
    for (const CZipEntryInfo& entry : m_entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool CHwpxPackage::HasEntry(const std::string& name) const
{
    return FindEntry(name) != nullptr;
}

Result<std::vector<uint8_t>> CHwpxPackage::ReadEntry(const std::string& name, size_t maxSize) const
{
    const CZipEntryInfo* entry = FindEntry(name);
    if (!entry)
        return MakeError(ErrorKind::NotFound, "no entry " + name);
    // The declared size is checked before anything is inflated. That check also bounds the reserve
    // below, and maxSize is passed to the reader as well.
    if (entry->uncompressedSize > maxSize)
        return MakeError(ErrorKind::TooLarge, name + " is larger than the reader takes");
    auto reader = CZipEntryReader::Create(m_fd.Get(), *entry, {}, maxSize, kZipBufferSize);
    if (!reader)
        return reader.GetError();
    std::vector<uint8_t> bytes;
    bytes.reserve(entry->uncompressedSize);
    // Each inflated chunk is appended to the result in the order it arrives.
    auto run = reader->Run([&bytes](const uint8_t* data, size_t size) -> Result<void> {
        bytes.insert(bytes.end(), data, data + size);
        return Ok();
    });
    if (!run)
        return run.GetError();
    return bytes;
}

Result<std::string> CHwpxPackage::FindBinaryItem(const std::string& id) const
{
    auto found = m_binaryItems.find(id);
    if (found != m_binaryItems.end())
        return found->second;
    // Packages without a manifest entry for the item still keep it under BinData by its id.
    std::string prefix = "BinData/" + id + ".";
    for (const CZipEntryInfo& entry : m_entries) {
        if (entry.name.compare(0, prefix.size(), prefix) == 0)
            return entry.name;
    }
    return MakeError(ErrorKind::NotFound, "no binary item " + id);
}

namespace {

// Whether the package begins as the standard has it begin: the mimetype entry first, stored,
// naming HWPX. Read from the first local header alone, without opening the archive.
bool BeginsWithHwpxMimeType(std::span<const uint8_t> bytes)
{
    const std::string_view name = kMimeEntry;
    const std::string_view mime = kHwpxMimeType;
    if (bytes.size() < kLocalHeaderSize || ReadLe32(bytes.data()) != kLocalHeaderSignature)
        return false;
    const uint8_t* header = bytes.data();
    // The offsets are those of a ZIP local file header: the method is at 8, the compressed and
    // uncompressed sizes are at 18 and 22, and the name and extra-field lengths are at 26 and 28.
    const size_t nameSize = ReadLe16(header + 26);
    const size_t extraSize = ReadLe16(header + 28);
    const size_t dataStart = kLocalHeaderSize + nameSize + extraSize;
    // The entry must be stored, with both sizes equal to the mime text's length. The data must
    // also end within the bytes, so a cut-off buffer returns false instead of reading past the
    // end.
    if (ReadLe16(header + 8) != kMethodStored || ReadLe32(header + 18) != mime.size() ||
        ReadLe32(header + 22) != mime.size() || nameSize != name.size() || dataStart + mime.size() > bytes.size())
        return false;
    const auto* text = reinterpret_cast<const char*>(header);
    return std::string_view(text + kLocalHeaderSize, nameSize) == name &&
           std::string_view(text + dataStart, mime.size()) == mime;
}

} // namespace

bool LooksLikeHwpxPackage(std::span<const uint8_t> bytes)
{
    // Packages that keep the standard's order are known at once; others are opened.
    return BeginsWithHwpxMimeType(bytes) || CHwpxPackage::OpenContainer(bytes).IsOk();
}
