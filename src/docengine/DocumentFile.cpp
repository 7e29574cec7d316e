#include "docengine/DocumentFile.h"

#include "docengine/format/hwp5/Hwp5Reader.h"
#include "docengine/format/hwpx/HwpxPackage.h"
#include "docengine/format/hwpx/HwpxReader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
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

Result<void> SaveDocumentFile(const CDocument& document, const std::string& path)
{
    return WriteNativeFile(document.GetModel(), path);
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

// The document a reader of the word processor's formats read.
template <typename Read>
Result<CDocument> DocumentOfRead(Read read)
{
    if (!read)
        return read.GetError();
    read->model.unshownContent = std::move(read->skipped);
    return CreateDocumentFromRead(CReadModel{std::move(read->model)});
}

// The word processor's documents are read from memory; our own format (and anything not
// recognised, which its reader refuses) from a file.
std::optional<Result<CDocument>> LoadWordProcessorDocument(std::span<const uint8_t> bytes)
{
    switch (SniffDocumentFormat(bytes)) {
    case DocumentFileFormat::Hwpx:
        return DocumentOfRead(ReadHwpxDocument(bytes));
    case DocumentFileFormat::Hwp5:
        return DocumentOfRead(ReadHwp5Document(bytes));
    case DocumentFileFormat::Native:
        break;
    }
    return std::nullopt;
}

} // namespace

Result<CDocument> LoadDocumentFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return MakeError(ErrorKind::NotFound, "cannot open " + path);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return MakeError(ErrorKind::Io, "cannot read " + path);
    if (auto document = LoadWordProcessorDocument(bytes))
        return std::move(*document);
    return CreateDocumentFromRead(ReadNativeFile(path));
}

Result<CDocument> LoadDocumentBytes(std::span<const uint8_t> bytes)
{
    if (auto document = LoadWordProcessorDocument(bytes))
        return std::move(*document);
    auto file = CTemporaryFile::Create(bytes);
    if (!file)
        return file.GetError();
    return CreateDocumentFromRead(ReadNativeFile(file->Path()));
}
