/*
 * Keeps the line metrics of shaped paragraphs by key, in memory and in one file shared by every
 * run of the program. Open loads the file once under a shared lock and indexes its valid records.
 * Find rebuilds lines from a record, and Add appends a record in memory. Save appends what was
 * added since the last save under an exclusive lock, or rewrites the file. m_records holds the
 * records byte for byte as the file keeps them, and m_index maps each key to its payload's offset
 * there.
 */
#include "docengine/ShapedLineStore.h"

#include "platform/UniqueFd.h"

#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFileMagic[8] = {'K', 'S', 'H', 'L', 'I', 'N', 'E', 'S'};
constexpr uint32_t kFileVersion = 1;
// 28 bytes: the magic, the version and both halves of the fingerprint; a file whose first 28 bytes
// differ is not loaded.
constexpr size_t kHeaderSize = sizeof kFileMagic + sizeof(uint32_t) + 2 * sizeof(uint64_t);
// A record: its magic, the payload's size and checksum, then the payload: the key, the
// number's advance, the line count and the lines.
constexpr uint32_t kRecordMagic = 0x4C52534B; // "KSRL"
// Each payload has 16 bytes before it, a 28-byte head and 40 bytes per line, so a record of 3
// lines has a 148-byte payload and takes 164 bytes.
constexpr size_t kRecordHead = 2 * sizeof(uint32_t) + sizeof(uint64_t);
constexpr size_t kLineSize = 2 * sizeof(uint32_t) + 3 * sizeof(double) + 2 * sizeof(int32_t);
constexpr size_t kPayloadHead = 2 * sizeof(uint64_t) + sizeof(double) + sizeof(uint32_t);
constexpr uint32_t kMaxLines = 1 << 16;
// A file grown past this starts anew rather than be read whole at every start.
constexpr off_t kMaxFileSize = 96 << 20;

template <typename T>
void Put(std::string& bytes, const T& value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// memcpy rather than a cast, because records start at any byte offset.
template <typename T>
T Get(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string FileHeader(const CShapingKey& fingerprint)
{
    std::string header(kFileMagic, sizeof kFileMagic);
    Put(header, kFileVersion);
    Put(header, fingerprint.low);
    Put(header, fingerprint.high);
    return header;
}

// Retries on EINTR and carries on after partial writes; a write of nothing counts as an error.
Result<void> WriteFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return MakeError(ErrorKind::Io, std::string("cannot write the shaped lines: ") + std::strerror(errno));
        data += written;
        size -= static_cast<size_t>(written);
    }
    return {};
}

// Stops at end of file or on an error and returns what it got; IndexRecords passes over a torn
// tail.
std::string ReadWhole(int fd, off_t size)
{
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// Starting at 1 skips a leading slash: for /a/b/c it makes /a, then /a/b; mkdir's failures, such
// as for a folder that exists, are ignored.
void MakeParentFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// Whether lines cover the paragraph's cells one after the other, as shaping leaves them.
bool CoverCells(const std::vector<CLineMetrics>& lines, const CParagraph& paragraph)
{
    // Lines must start at cell 0, follow one another without gaps and end at the last cell. For 10
    // cells, [0, 4) then [4, 10) passes, but [0, 4) then [5, 10) does not.
    size_t next = 0;
    for (const CLineMetrics& line : lines) {
        if (line.firstCell != next || line.endCell < line.firstCell || line.segment < 0 || line.segmentLine < 0)
            return false;
        next = line.endCell;
    }
    return !lines.empty() && next == paragraph.cells.size();
}

} // namespace

CShapedLineStore::CShapedLineStore(std::string path, const CShapingKey& fingerprint)
    : m_path(std::move(path)), m_fingerprint(fingerprint)
{
}

std::shared_ptr<CShapedLineStore> CShapedLineStore::Open(std::string path, const CShapingKey& fingerprint)
{
    std::shared_ptr<CShapedLineStore> store(new CShapedLineStore(std::move(path), fingerprint));
    store->Load();
    return store;
}

void CShapedLineStore::Load()
{
    CUniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsValid())
        return;
    ::flock(fd.Get(), LOCK_SH);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0)
        return;
    // Nothing is loaded, so the next Save rewrites the file with only the records added since.
    if (status.st_size > kMaxFileSize) {
        m_startAnew = true;
        return;
    }
    const std::string bytes = ReadWhole(fd.Get(), status.st_size);
    fd.Reset();
    // A file of other programs or fonts is started anew when this store saves, unless
    // another program of ours did so meanwhile.
    if (bytes.size() < kHeaderSize || bytes.compare(0, kHeaderSize, FileHeader(m_fingerprint)) != 0)
        return;
    IndexRecords(bytes, kHeaderSize);
    // Everything loaded counts as saved, so Save appends only records added later.
    m_saved = m_records.size();
}

void CShapedLineStore::IndexRecords(const std::string& bytes, size_t from)
{
    const char magic[4] = {'K', 'S', 'R', 'L'};
    size_t at = from;
    while (at + kRecordHead + kPayloadHead <= bytes.size()) {
        // A torn or damaged record is passed over to the next record's magic.
        const auto skip = [&] {
            const size_t next = bytes.find(std::string_view(magic, sizeof magic), at + 1);
            at = next == std::string::npos ? bytes.size() : next;
        };
        if (Get<uint32_t>(&bytes[at]) != kRecordMagic) {
            skip();
            continue;
        }
        const auto size = Get<uint32_t>(&bytes[at + 4]);
        const auto check = Get<uint64_t>(&bytes[at + 8]);
        const size_t payload = at + kRecordHead;
        // The size must hold a payload head, fit in the bytes left (a subtraction, so it cannot
        // overflow), match the checksum, and equal the head plus 40 bytes per line of the count
        // stored in the head's last four bytes.
        if (size < kPayloadHead || size > bytes.size() - payload ||
            XXH3_64bits(&bytes[payload], size) != check ||
            size != kPayloadHead + kLineSize * size_t{Get<uint32_t>(&bytes[payload + kPayloadHead - 4])}) {
            skip();
            continue;
        }
        const size_t kept = m_records.size();
        // Only records that pass are copied, so a rewrite by WriteAll leaves out the damaged ones.
        m_records.append(bytes, at, kRecordHead + size);
        const CShapingKey key{Get<uint64_t>(&bytes[payload]), Get<uint64_t>(&bytes[payload + 8])};
        // A later record for the same key replaces the earlier one in the index, which points past
        // the record head at the payload's key.
        m_index.insert_or_assign(key, kept + kRecordHead);
        at = payload + size;
    }
}

std::shared_ptr<const CParagraphLines> CShapedLineStore::Find(const CShapingKey& key, const CParagraph& paragraph,
                                                              double width, const std::u32string& number) const
{
    std::shared_ptr<CParagraphLines> lines;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        lines = std::make_shared<CParagraphLines>();
        // Skips the 16-byte key; each record was checked at load or built by Add, so the reads
        // stay inside m_records.
        const char* at = m_records.data() + found->second + 2 * sizeof(uint64_t);
        lines->numberAdvance = Get<double>(at);
        const auto count = Get<uint32_t>(at + sizeof(double));
        at += sizeof(double) + sizeof(uint32_t);
        lines->lines.resize(count);
        for (CLineMetrics& line : lines->lines) {
            line.firstCell = Get<uint32_t>(at);
            line.endCell = Get<uint32_t>(at + 4);
            line.height = Get<double>(at + 8);
            line.ascent = Get<double>(at + 16);
            line.x = Get<double>(at + 24);
            line.segment = Get<int32_t>(at + 32);
            line.segmentLine = Get<int32_t>(at + 36);
            at += kLineSize;
        }
    }
    // Checked on the copy, outside the lock. Version, width and number are not stored, so they
    // come from the caller.
    if (!CoverCells(lines->lines, paragraph))
        return nullptr;
    lines->version = paragraph.version;
    lines->width = width;
    lines->number = number;
    return lines;
}

void CShapedLineStore::Add(const CShapingKey& key, const CParagraphLines& lines)
{
    if (lines.pageNumber != 0 || lines.lines.empty() || lines.lines.size() > kMaxLines)
        return;
    // The payload is built before the lock is taken; a key already present keeps its first record.
    std::string payload;
    payload.reserve(kPayloadHead + kLineSize * lines.lines.size());
    Put(payload, key.low);
    Put(payload, key.high);
    Put(payload, lines.numberAdvance);
    Put(payload, static_cast<uint32_t>(lines.lines.size()));
    for (const CLineMetrics& line : lines.lines) {
        Put(payload, static_cast<uint32_t>(line.firstCell));
        Put(payload, static_cast<uint32_t>(line.endCell));
        Put(payload, line.height);
        Put(payload, line.ascent);
        Put(payload, line.x);
        Put(payload, static_cast<int32_t>(line.segment));
        Put(payload, static_cast<int32_t>(line.segmentLine));
    }
    std::lock_guard lock(m_mutex);
    if (m_index.contains(key))
        return;
    const size_t record = m_records.size();
    Put(m_records, kRecordMagic);
    Put(m_records, static_cast<uint32_t>(payload.size()));
    Put(m_records, XXH3_64bits(payload.data(), payload.size()));
    m_records += payload;
    m_index.emplace(key, record + kRecordHead);
}

Result<void> CShapedLineStore::Save()
{
    std::lock_guard lock(m_mutex);
    // With nothing added since the last load or save, and no rewrite pending, the file is left
    // alone.
    if (m_saved == m_records.size() && !m_startAnew)
        return {};
    MakeParentFolders(m_path);
    CUniqueFd fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.IsValid())
        return MakeError(ErrorKind::Io, "cannot open " + m_path + ": " + std::strerror(errno));
    if (::flock(fd.Get(), LOCK_EX) != 0)
        return MakeError(ErrorKind::Io, "cannot lock " + m_path);
    // The file may have been made, or started anew for other fingerprints, since it was read.
    const std::string header = FileHeader(m_fingerprint);
    std::string found(kHeaderSize, '\0');
    const bool ours = ::pread(fd.Get(), found.data(), found.size(), 0) == static_cast<ssize_t>(found.size()) &&
                      found == header;
    if (m_startAnew || !ours)
        return WriteAll(fd.Get());
    // The file is not opened for appending, so the position is moved to its end first.
    const off_t end = ::lseek(fd.Get(), 0, SEEK_END);
    if (end < 0)
        return MakeError(ErrorKind::Io, "cannot seek in " + m_path);
    if (auto written = WriteFully(fd.Get(), m_records.data() + m_saved, m_records.size() - m_saved); !written) {
        // Whatever part of it went in is passed over when the file is read.
        return written;
    }
    // Only a full write advances m_saved, so after a failure the next Save writes the same records
    // again.
    m_saved = m_records.size();
    return {};
}

Result<void> CShapedLineStore::WriteAll(int fd)
{
    // The rewrite holds every record this store knows, including those it loaded.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return MakeError(ErrorKind::Io, "cannot start " + m_path + " anew");
    const std::string header = FileHeader(m_fingerprint);
    if (auto written = WriteFully(fd, header.data(), header.size()); !written)
        return written;
    if (auto written = WriteFully(fd, m_records.data(), m_records.size()); !written)
        return written;
    m_saved = m_records.size();
    m_startAnew = false;
    return {};
}

size_t CShapedLineStore::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_index.size();
}

namespace {

// One store for the whole process; a caller that took it keeps it alive even after
// UseShapedLineStore replaces it.
std::mutex g_currentMutex;
std::shared_ptr<CShapedLineStore> g_current;

} // namespace

void UseShapedLineStore(std::shared_ptr<CShapedLineStore> store)
{
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(store);
}

std::shared_ptr<CShapedLineStore> CurrentShapedLineStore()
{
    std::lock_guard lock(g_currentMutex);
    return g_current;
}

void SaveShapedLines()
{
    // Errors from Save are dropped; with no store, nothing happens.
    if (auto store = CurrentShapedLineStore())
        (void)store->Save();
}
