#include "docengine/format/hwpx/HwpxWriter.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxRunningTexts.h"
#include "docengine/format/hwpx/HwpxWriteHeader.h"
#include "docengine/format/hwpx/HwpxWriteSection.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"
#include "platform/zip/ZipArchive.h"

#include <future>
#include <string_view>

namespace {

// The preview text holds the start of the document, as the word processor keeps it short.
constexpr size_t kPreviewTextLength = 1024;

constexpr char kHeaderEntry[] = "Contents/header.xml";
constexpr char kManifestEntry[] = "Contents/content.hpf";
constexpr char kPreviewTextEntry[] = "Preview/PrvText.txt";
constexpr char kPreviewImageEntry[] = "Preview/PrvImage.png";

// Sections are deflated on other threads while the next ones are made, in batches of about
// this many bytes: most sections are a few kilobytes, and a thread for each would cost
// almost as much as deflating it. Two batches at once keep the second core busy when
// deflating is slower than making the sections, and bound the bytes waiting to be deflated.
constexpr size_t kDeflateBatchBytes = 256 * 1024;
constexpr size_t kBatchesDeflatedAtOnce = 2;

using CDeflatedBatch = std::shared_future<Result<std::vector<CZipPreparedEntry>>>;

// One part of a batch deflated on another thread.
struct CDeflatedPart {
    CDeflatedBatch batch;
    size_t index = 0;
};

struct CPart {
    CPart(std::string name, std::vector<uint8_t> content, int compression = kZipDefaultLevel)
        : entry(std::move(name)), bytes(std::move(content)), level(compression)
    {
    }
    // A part made meanwhile: its bytes are asked for when it is written, and a part that then
    // comes out empty is left out.
    CPart(std::string name, std::function<std::vector<uint8_t>()> made, int compression)
        : entry(std::move(name)), level(compression), later(std::move(made))
    {
    }

    // A part deflated on another thread, added when its batch is done.
    CPart(std::string name, CDeflatedPart deflating) : entry(std::move(name)), deflated(std::move(deflating)) {}

    std::string entry;
    std::vector<uint8_t> bytes;
    int level = kZipDefaultLevel;
    std::function<std::vector<uint8_t>()> later;
    CDeflatedPart deflated;
};

// Deflates the sections in order, freeing each one's bytes once it is deflated.
Result<std::vector<CZipPreparedEntry>> DeflateSections(std::vector<std::vector<uint8_t>> sections)
{
    CZipEntryPreparer preparer;
    std::vector<CZipPreparedEntry> deflated;
    for (std::vector<uint8_t>& section : sections) {
        auto prepared = preparer.Prepare(section, kZipDefaultLevel);
        if (!prepared)
            return prepared.GetError();
        deflated.push_back(std::move(*prepared));
        std::vector<uint8_t>().swap(section);
    }
    return deflated;
}

// Takes the sections as they are made and deflates them in batches on other threads. Where
// no thread can be started a batch is deflated when it is first waited for instead.
class CSectionDeflater {
public:
    void Add(std::vector<uint8_t> section)
    {
        m_waitingBytes += section.size();
        m_waiting.push_back(std::move(section));
        if (m_waitingBytes >= kDeflateBatchBytes)
            StartBatch();
    }

    // Every section added, in order.
    std::vector<CDeflatedPart> Finish()
    {
        StartBatch();
        return std::move(m_parts);
    }

private:
    void StartBatch()
    {
        if (m_waiting.empty())
            return;
        if (m_batches.size() >= kBatchesDeflatedAtOnce)
            m_batches[m_batches.size() - kBatchesDeflatedAtOnce].wait();
        const size_t count = m_waiting.size();
        CDeflatedBatch batch =
            std::async(std::launch::async | std::launch::deferred, DeflateSections, std::move(m_waiting)).share();
        for (size_t index = 0; index < count; ++index)
            m_parts.push_back(CDeflatedPart{batch, index});
        m_batches.push_back(std::move(batch));
        m_waiting.clear();
        m_waitingBytes = 0;
    }

    std::vector<std::vector<uint8_t>> m_waiting;
    size_t m_waitingBytes = 0;
    std::vector<CDeflatedBatch> m_batches;
    std::vector<CDeflatedPart> m_parts;
};

std::vector<uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

std::string SectionEntry(size_t number)
{
    return "Contents/section" + std::to_string(number) + ".xml";
}

std::vector<uint8_t> PreviewText(const CDocumentModel& model)
{
    std::string text;
    size_t length = 0;
    for (char32_t code : DecodeUtf8(model.GetPlainText())) {
        if (length++ == kPreviewTextLength)
            break;
        if (code == '\n')
            text += "\r\n";
        else if (code != 0xFFFC)
            AppendUtf8(text, code);
    }
    return Bytes(text);
}

std::vector<uint8_t> VersionPart()
{
    pugi::xml_document document;
    pugi::xml_node version = document.append_child("hv:HCFVersion");
    version.append_attribute("xmlns:hv") = "http://www.hancom.co.kr/hwpml/2011/version";
    const std::pair<const char*, const char*> attributes[] = {
        {"tagetApplication", "WORDPROCESSOR"}, {"major", "5"}, {"minor", "0"}, {"micro", "5"},
        {"buildNumber", "0"}, {"os", "1"}, {"xmlVersion", "1.4"}, {"application", "kestrin"}, {"appVersion", "1"},
    };
    for (const auto& [name, value] : attributes)
        version.append_attribute(name) = value;
    return HwpxPartBytes(document);
}

std::vector<uint8_t> SettingsPart()
{
    pugi::xml_document document;
    pugi::xml_node settings = document.append_child("ha:HWPApplicationSetting");
    settings.append_attribute("xmlns:ha") = "http://www.hancom.co.kr/hwpml/2011/app";
    settings.append_attribute("xmlns:config") = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
    pugi::xml_node caret = settings.append_child("ha:CaretPosition");
    caret.append_attribute("listIDRef") = "0";
    caret.append_attribute("paraIDRef") = "0";
    caret.append_attribute("pos") = "0";
    return HwpxPartBytes(document);
}

std::vector<uint8_t> ContainerPart()
{
    pugi::xml_document document;
    pugi::xml_node container = document.append_child("ocf:container");
    container.append_attribute("xmlns:ocf") = "urn:oasis:names:tc:opendocument:xmlns:container";
    container.append_attribute("xmlns:hpf") = "http://www.hancom.co.kr/schema/2011/hpf";
    pugi::xml_node roots = container.append_child("ocf:rootfiles");
    pugi::xml_node root = roots.append_child("ocf:rootfile");
    root.append_attribute("full-path") = kManifestEntry;
    root.append_attribute("media-type") = "application/hwpml-package+xml";
    pugi::xml_node text = roots.append_child("ocf:rootfile");
    text.append_attribute("full-path") = kPreviewTextEntry;
    text.append_attribute("media-type") = "text/plain";
    return HwpxPartBytes(document);
}

std::vector<uint8_t> EmptyManifestPart()
{
    pugi::xml_document document;
    document.append_child("odf:manifest").append_attribute("xmlns:odf") = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
    return HwpxPartBytes(document);
}

struct CManifestItem {
    std::string id;
    std::string entry;
    std::string mediaType;
    bool embedded = false;
};

// content.hpf: every part by id, and the reading order (the header, then the sections).
std::vector<uint8_t> PackagePart(const std::vector<CManifestItem>& items, size_t sectionCount)
{
    pugi::xml_document document;
    pugi::xml_node package = document.append_child("opf:package");
    DeclareHwpxNamespaces(package);
    for (const char* name : {"version", "unique-identifier", "id"})
        package.append_attribute(name) = "";
    pugi::xml_node metadata = package.append_child("opf:metadata");
    metadata.append_child("opf:title");
    metadata.append_child("opf:language").text() = "ko";
    pugi::xml_node manifest = package.append_child("opf:manifest");
    for (const CManifestItem& item : items) {
        pugi::xml_node node = manifest.append_child("opf:item");
        node.append_attribute("id") = item.id.c_str();
        node.append_attribute("href") = item.entry.c_str();
        node.append_attribute("media-type") = item.mediaType.c_str();
        if (item.embedded)
            node.append_attribute("isEmbeded") = "1";
    }
    pugi::xml_node spine = package.append_child("opf:spine");
    pugi::xml_node header = spine.append_child("opf:itemref");
    header.append_attribute("idref") = "header";
    header.append_attribute("linear") = "yes";
    for (size_t number = 0; number < sectionCount; ++number)
        spine.append_child("opf:itemref").append_attribute("idref") = ("section" + std::to_string(number)).c_str();
    return HwpxPartBytes(document);
}

// Every part of the package in the order the word processor writes them.
std::vector<CPart> MakeParts(const CDocumentModel& model, const CHwpxWriteOptions& options)
{
    CHwpxParaShapes paraShapes;
    paraShapes.IdOf(CParaShape{}); // the style's paragraph shape
    CHwpxBorderFills borderFills;
    CHwpxBinaryItems binaryItems;
    CHwpxSectionWriter sectionWriter(model, paraShapes, borderFills, binaryItems);
    std::vector<CHwpxSectionSpan> spans = SectionSpans(model, options.pages);
    // The sections share the shape tables, so they are made one after another here, and are
    // deflated on other threads while the next ones are made.
    CSectionDeflater deflater;
    for (const CHwpxSectionSpan& span : spans)
        deflater.Add(sectionWriter.Write(span));
    std::vector<CDeflatedPart> sections = deflater.Finish();
    CHwpxRunWriter runs(model, binaryItems);
    std::vector<uint8_t> runningTexts = WriteHwpxRunningTexts(model, runs);

    std::vector<CManifestItem> items{{"header", kHeaderEntry, "application/xml"}};
    for (const auto& item : binaryItems.Items())
        items.push_back(CManifestItem{item.id, item.entry, item.mediaType, true});
    for (size_t number = 0; number < sections.size(); ++number)
        items.push_back(CManifestItem{"section" + std::to_string(number), SectionEntry(number), "application/xml"});
    items.push_back(CManifestItem{"settings", "settings.xml", "application/xml"});
    if (!runningTexts.empty())
        items.push_back(CManifestItem{"kestrinRunningTexts", kHwpxRunningTextsEntry, "application/xml"});

    std::vector<CPart> parts;
    parts.push_back(CPart{"mimetype", Bytes(kHwpxMimeType), 0});
    parts.push_back(CPart{"version.xml", VersionPart()});
    parts.push_back(CPart{kHeaderEntry, WriteHwpxHeader(model, paraShapes, borderFills, static_cast<int>(sections.size()))});
    for (const auto& item : binaryItems.Items())
        parts.push_back(CPart{item.entry, item.bytes ? *item.bytes : std::vector<uint8_t>(), 0});
    for (size_t number = 0; number < sections.size(); ++number)
        parts.push_back(CPart{SectionEntry(number), std::move(sections[number])});
    parts.push_back(CPart{kPreviewTextEntry, PreviewText(model)});
    parts.push_back(CPart{"settings.xml", SettingsPart()});
    if (options.previewPng)
        parts.push_back(CPart{kPreviewImageEntry, options.previewPng, 0});
    if (!runningTexts.empty())
        parts.push_back(CPart{kHwpxRunningTextsEntry, std::move(runningTexts)});
    parts.push_back(CPart{"META-INF/container.xml", ContainerPart()});
    parts.push_back(CPart{kManifestEntry, PackagePart(items, spans.size())});
    parts.push_back(CPart{"META-INF/manifest.xml", EmptyManifestPart()});
    return parts;
}

} // namespace

Result<void> WriteHwpxFile(const CDocumentModel& model, const CHwpxWriteOptions& options, const std::string& path)
{
    std::vector<CPart> parts = MakeParts(model, options);
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Create); !opened)
        return opened.GetError();
    for (CPart& part : parts) {
        if (part.deflated.batch.valid()) {
            const Result<std::vector<CZipPreparedEntry>>& batch = part.deflated.batch.get();
            if (!batch)
                return batch.GetError();
            if (auto added = archive.AddPrepared(part.entry, (*batch)[part.deflated.index]); !added)
                return added.GetError();
            continue;
        }
        if (part.later) {
            part.bytes = part.later();
            if (part.bytes.empty())
                continue;
        }
        if (auto added = archive.AddData(part.entry, part.bytes, part.level); !added)
            return added.GetError();
    }
    return archive.Close();
}
