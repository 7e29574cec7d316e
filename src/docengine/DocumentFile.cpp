#include "docengine/DocumentFile.h"

#include "docengine/format/hwp5/Hwp5Reader.h"
#include "docengine/format/hwpx/HwpxAreaFields.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxReader.h"
#include "docengine/format/hwpx/HwpxWriter.h"
#include "docengine/ReadDocumentCache.h"
#include "docengine/ShapedLineStore.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <optional>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file in the temporary folder that is removed when it goes.
class CTemporaryFile {
public:
    static Result<CTemporaryFile> Create(std::span<const uint8_t> bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/kestrin-document-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            return MakeError(ErrorKind::Io, "cannot make a temporary file");
        CTemporaryFile file(pattern);
        size_t written = 0;
        while (written < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                ::close(fd);
                return MakeError(ErrorKind::Io, "cannot write a temporary file");
            }
            written += static_cast<size_t>(n);
        }
        ::close(fd);
        return file;
    }
    CTemporaryFile(CTemporaryFile&& other) noexcept : m_path(std::move(other.m_path)) { other.m_path.clear(); }
    ~CTemporaryFile()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    explicit CTemporaryFile(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

} // namespace

namespace {

// The preview is a thumbnail of the first page, 512 pixels on its longer side. (The word
// processor's are twice as large; drawing and encoding such a picture with every save took a
// sixth of the time of building a book.)
constexpr double kPreviewHeightPixels = 512;

// What every laid-out page shows in its headers and footers: each field's text for the
// page, or the field's own content where the page has none.
std::vector<CHwpxShownPage> ShownPages(CDocument& document)
{
    CDocumentLayout& layout = document.Layout();
    const CDocumentModel& model = document.GetModel();
    std::vector<CHwpxShownPage> pages(static_cast<size_t>(layout.GetPageCount()));
    for (size_t paragraph = model.paragraphs.size(); paragraph-- > 0;) {
        const auto& slots = layout.GetPlacement(paragraph).slots;
        if (!slots.empty() && static_cast<size_t>(slots.front().page) < pages.size())
            pages[static_cast<size_t>(slots.front().page)].startingParagraph = paragraph;
    }
    size_t section = 0;
    for (int page = 0; page < static_cast<int>(pages.size()); ++page) {
        CHwpxShownPage& shown = pages[static_cast<size_t>(page)];
        int firstPage = layout.GetSectionFirstPage(page);
        if (firstPage == page && page > 0)
            ++section;
        shown.section = section;
        shown.pageInSection = page - firstPage;
        for (const CPageArea* area : layout.GetAreasOfPage(page)) {
            auto texts = AreaFieldTexts(*area);
            for (auto& [fieldId, cells] : texts) {
                if (const auto* text = layout.FindAreaPageText(page, *area, fieldId))
                    cells = *text;
            }
            shown.areaFields[area->id] = std::move(texts);
        }
    }
    return pages;
}

std::optional<CImage> PreviewPicture(CDocument& document)
{
    auto frame = document.Layout().BuildPageFrame(0);
    if (!frame || frame->height <= 0)
        return std::nullopt;
    auto picture = PageFramePicture(*frame, kPreviewHeightPixels * 72.0 / std::max(frame->width, frame->height));
    if (!picture)
        return std::nullopt;
    return std::move(*picture);
}

} // namespace

Result<void> SaveDocumentFile(CDocument& document, const std::string& path)
{
    CHwpxWriteOptions options;
    // Without texts written for single pages every page shows its headers and footers as
    // they are, and the pages need no laying out for the writer.
    if (!document.GetModel().areaTexts.empty())
        options.pages = ShownPages(document);
    // The preview is drawn here, with the text as the document shaped it, and encoded on a
    // second thread while the writer makes and compresses the parts before it.
    std::future<std::vector<uint8_t>> preview;
    if (std::optional<CImage> picture = PreviewPicture(document)) {
        preview = std::async(std::launch::async, [picture = std::move(*picture)] {
            auto png = picture.EncodePng(CImage::PngCompression::Fast);
            return png ? std::move(*png) : std::vector<uint8_t>();
        });
        options.previewPng = [&preview] { return preview.get(); };
    }
    Result<void> written = WriteHwpxFile(document.GetModel(), options, path);
    // The lines shaped for the document are kept with the document's work.
    SaveShapedLines();
    return written;
}

Result<CDocument> CreateDocumentFromRead(Result<CReadModel> read)
{
    if (!read)
        return read.GetError();
    return CDocument::CreateFromModel(std::move(read->model), read->areaTextPages);
}

DocumentFileFormat SniffDocumentFormat(std::span<const uint8_t> bytes)
{
    // Every compound file starts with the same eight bytes.
    static constexpr uint8_t kCompoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (bytes.size() >= sizeof kCompoundFileSignature &&
        std::equal(std::begin(kCompoundFileSignature), std::end(kCompoundFileSignature), bytes.begin()))
        return DocumentFileFormat::Hwp5;
    return LooksLikeHwpxPackage(bytes) ? DocumentFileFormat::Hwpx : DocumentFileFormat::Native;
}

namespace {

// The model a reader of the word processor's formats read.
template <typename Read>
Result<CDocumentModel> ModelOfRead(Read read)
{
    if (!read)
        return read.GetError();
    read->model.unshownContent = std::move(read->skipped);
    return std::move(read->model);
}

// The word processor's documents are read from memory; our own format (and anything not
// recognised, which its reader refuses) from a file.
std::optional<Result<CDocumentModel>> ReadWordProcessorDocument(std::span<const uint8_t> bytes)
{
    switch (SniffDocumentFormat(bytes)) {
    case DocumentFileFormat::Hwpx:
        return ModelOfRead(ReadHwpxDocument(bytes));
    case DocumentFileFormat::Hwp5:
        return ModelOfRead(ReadHwp5Document(bytes));
    case DocumentFileFormat::Native:
        break;
    }
    return std::nullopt;
}

// The whole file behind `fd`, from its start.
std::optional<std::vector<uint8_t>> ReadWholeFile(int fd)
{
    std::vector<uint8_t> bytes;
    struct stat status {};
    if (fstat(fd, &status) == 0 && status.st_size > 0)
        bytes.reserve(static_cast<size_t>(status.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

Result<CDocument> DocumentOfModel(Result<CDocumentModel> model)
{
    if (!model)
        return model.GetError();
    return CreateDocumentFromRead(CReadModel{std::move(*model)});
}

} // namespace

Result<std::vector<uint8_t>> ReadDocumentFileBytes(const std::string& path)
{
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return MakeError(ErrorKind::NotFound, "cannot open " + path);
    auto bytes = ReadWholeFile(fd.Get());
    if (!bytes)
        return MakeError(ErrorKind::Io, "cannot read " + path);
    return std::move(*bytes);
}

namespace {

// The model of a word processor's document file, from the documents read lately when it is
// one of them; none for a file of our own format.
std::optional<Result<CDocumentModel>> ReadWordProcessorFile(const std::string& path, std::span<const uint8_t> bytes)
{
    if (std::optional<CDocumentModel> read = FindReadDocument(path, bytes))
        return Result<CDocumentModel>(std::move(*read));
    std::optional<Result<CDocumentModel>> model = ReadWordProcessorDocument(bytes);
    if (model && *model)
        KeepReadDocument(path, bytes, **model);
    return model;
}

} // namespace

Result<CDocument> LoadDocumentFile(const std::string& path)
{
    auto bytes = ReadDocumentFileBytes(path);
    if (!bytes)
        return bytes.GetError();
    if (auto model = ReadWordProcessorFile(path, *bytes))
        return DocumentOfModel(std::move(*model));
    return CreateDocumentFromRead(ReadNativeFile(path));
}

void ReadDocumentAhead(const std::string& path)
{
    auto bytes = ReadDocumentFileBytes(path);
    if (!bytes)
        return;
    if (auto model = ReadWordProcessorDocument(*bytes); model && *model)
        HandOverReadDocument(path, std::move(*bytes), std::move(**model));
}

Result<CDocument> LoadDocumentFileContent(const std::string& path, std::span<const uint8_t> bytes)
{
    if (auto model = ReadWordProcessorFile(path, bytes))
        return DocumentOfModel(std::move(*model));
    return LoadDocumentBytes(bytes);
}

Result<CDocument> LoadDocumentBytes(std::span<const uint8_t> bytes)
{
    if (auto model = ReadWordProcessorDocument(bytes))
        return DocumentOfModel(std::move(*model));
    auto file = CTemporaryFile::Create(bytes);
    if (!file)
        return file.GetError();
    return CreateDocumentFromRead(ReadNativeFile(file->Path()));
}
