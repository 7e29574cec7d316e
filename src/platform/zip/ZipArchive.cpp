/*
 * Wraps the ZIP code in one object that is either writing or reading an archive. Create mode holds
 * a CZipWriter that every Add call feeds. Open mode holds the archive's descriptor and its checked
 * directory, which ExtractFile and ReadEntry pass to the extraction and entry-reader code. Impl
 * keeps that state together with the password, which is passed to every add and read. Reset drops
 * the writer and the reader but keeps the password; only Open clears it.
 */
#include "platform/zip/ZipArchive.h"

#include "platform/settings/Settings.h"
#include "platform/UniqueFd.h"
#include "platform/zip/ZipDirectory.h"
#include "platform/zip/ZipEntryReader.h"
#include "platform/zip/ZipExtraction.h"
#include "platform/zip/ZipWriter.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int64_t kDefaultMaxEntrySize = int64_t{1} << 30;

// Reads the per-entry size cap from settings. A zero or negative setting falls back to the default
// of 2^30 bytes (1 GiB) rather than turning the cap off.
uint64_t MaxEntrySize()
{
    const int64_t value = GetSettingNumber("zip_max_entry_size", kDefaultMaxEntrySize);
    return value > 0 ? static_cast<uint64_t>(value) : static_cast<uint64_t>(kDefaultMaxEntrySize);
}

} // namespace

struct CZipArchive::Impl {
    std::string password;
    std::unique_ptr<CZipWriter> writer;
    CUniqueFd reader;
    std::vector<CZipEntryInfo> entries;

    // Destroys the writer without calling Commit, so Close must commit before calling this.
    void Reset()
    {
        writer.reset();
        reader.Reset();
        entries.clear();
    }
};

CZipArchive::CZipArchive() : m_impl(std::make_unique<Impl>()) {}

CZipArchive::~CZipArchive() = default;

Result<void> CZipArchive::Open(const std::string& path, ZipOpenMode mode)
{
    m_impl->Reset();
    m_impl->password.clear();
    if (mode == ZipOpenMode::Create) {
        auto writer = CZipWriter::Create(path);
        if (!writer)
            return writer.GetError();
        m_impl->writer = std::move(writer.Value());
        return Ok();
    }
    // O_CLOEXEC keeps the archive descriptor out of child processes. ENOENT maps to NotFound and
    // every other failure to Io.
    CUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return MakeError(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io,
                         "cannot open the archive " + path + ": " + std::strerror(errno));
    auto entries = ReadZipDirectory(fd.Get());
    if (!entries)
        return MakeError(entries.GetError().kind, path + ": " + entries.GetError().message);
    // The descriptor and entries are stored only after the directory passed its checks, so a
    // failed Open leaves the instance closed.
    m_impl->reader = std::move(fd);
    m_impl->entries = std::move(entries.Value());
    return Ok();
}

bool CZipArchive::IsOpen() const
{
    return m_impl->writer != nullptr || m_impl->reader.IsValid();
}

void CZipArchive::SetPassword(const std::string& password)
{
    m_impl->password = password;
}

Result<void> CZipArchive::AddNewFile(const std::string& sourcePath, const std::string& entryName, int level,
                                     size_t bufferSize)
{
    if (!m_impl->writer)
        return MakeError(ErrorKind::Invalid, "no archive is open for adding");
    return m_impl->writer->AddFile(sourcePath, entryName, level, bufferSize, m_impl->password);
}

Result<void> CZipArchive::AddData(const std::string& entryName, std::span<const uint8_t> data, int level)
{
    if (!m_impl->writer)
        return MakeError(ErrorKind::Invalid, "no archive is open for adding");
    return m_impl->writer->AddData(entryName, data, level, m_impl->password);
}

Result<void> CZipArchive::AddPrepared(const std::string& entryName, const CZipPreparedEntry& prepared)
{
    if (!m_impl->writer)
        return MakeError(ErrorKind::Invalid, "no archive is open for adding");
    if (!m_impl->password.empty())
        return MakeError(ErrorKind::Unsupported, "a prepared entry cannot be encrypted");
    return m_impl->writer->AddPrepared(entryName, prepared);
}

size_t CZipArchive::GetCount() const
{
    return m_impl->entries.size();
}

std::vector<std::string> CZipArchive::GetEntryNames() const
{
    std::vector<std::string> names;
    names.reserve(m_impl->entries.size());
    for (const CZipEntryInfo& entry : m_impl->entries)
        names.push_back(entry.name);
    return names;
}

Result<void> CZipArchive::ExtractFile(size_t index, const std::string& targetFolder, size_t bufferSize)
{
    if (!m_impl->reader.IsValid())
        return MakeError(ErrorKind::Invalid, "no archive is open for reading");
    if (index >= m_impl->entries.size())
        return MakeError(ErrorKind::NotFound, "no entry " + std::to_string(index));
    // The size cap is read from settings on each call, so a changed setting applies to the next
    // extraction.
    const CExtractionLimits limits{MaxEntrySize(), bufferSize};
    return ExtractEntry(m_impl->reader.Get(), m_impl->entries[index], m_impl->password, targetFolder, limits);
}

Result<std::vector<uint8_t>> CZipArchive::ReadEntry(const std::string& entryName, size_t maxSize)
{
    if (!m_impl->reader.IsValid())
        return MakeError(ErrorKind::Invalid, "no archive is open for reading");
    const CZipEntryInfo* found = nullptr;
    // A linear search is enough: ReadZipDirectory refuses duplicate names, so the first match is
    // the only one. A folder entry is reported as NotFound.
    for (const CZipEntryInfo& entry : m_impl->entries)
        if (entry.name == entryName) {
            found = &entry;
            break;
        }
    if (!found || found->IsFolder())
        return MakeError(ErrorKind::NotFound, "no entry " + entryName);
    if (found->IsSymbolicLink())
        return MakeError(ErrorKind::Refused, entryName + ": symbolic links are not read");
    auto reader = CZipEntryReader::Create(m_impl->reader.Get(), *found, m_impl->password,
                                          std::min<uint64_t>(maxSize, MaxEntrySize()), kZipBufferSize);
    if (!reader)
        return reader.GetError();
    std::vector<uint8_t> data;
    // Reserving the declared size stays bounded because Create has already refused entries
    // declared larger than the cap.
    data.reserve(found->uncompressedSize);
    auto read = reader->Run([&data](const uint8_t* piece, size_t size) {
        data.insert(data.end(), piece, piece + size);
        return Ok();
    });
    if (!read)
        return read.GetError();
    return data;
}

Result<void> CZipArchive::Close()
{
    Result<void> result;
    // Commit has to run before Reset, because Reset destroys the writer. Its result is returned,
    // and the instance ends up closed either way.
    if (m_impl->writer)
        result = m_impl->writer->Commit();
    m_impl->Reset();
    return result;
}

void CZipArchive::Discard()
{
    m_impl->Reset();
}
