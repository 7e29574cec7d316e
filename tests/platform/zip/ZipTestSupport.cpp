/*
 * Builds ZIP archives byte by byte from CRawEntry descriptions, writing each field little-endian
 * through Put16 and Put32, so a test can make headers, sizes, CRCs or names lie. Compressed data
 * comes from Deflate, a one-shot raw deflate with zlib, and CRCs from zlib's crc32 over the
 * uncompressed content. MakeText and MakeNoise give repeatable content from a seed. CountFiles
 * checks what an extraction left behind, and RunProgram starts the Info-ZIP programs as child
 * processes.
 */
#include "ZipTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <filesystem>

namespace {

// Low byte first, and bits above 16 are dropped, so 0x12345 writes 0x45 then 0x23.
void Put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

} // namespace

std::string Deflate(const std::string& data)
{
    z_stream stream{};
    // Negative window bits give raw deflate with no zlib header or trailer, which is the form ZIP
    // method 8 stores. deflateBound sizes the buffer, so a single Z_FINISH call finishes the
    // stream.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string BuildRawZip(const std::vector<CRawEntry>& entries)
{
    std::string archive;
    std::string directory;
    std::vector<uint32_t> offsets;
    for (const CRawEntry& entry : entries) {
        // rawData wins over everything else. Otherwise only method 8 is compressed, so any other
        // method writes the plain data.
        const std::string stored = entry.rawData ? *entry.rawData : entry.method == 8 ? Deflate(entry.data) : entry.data;
        // CRC and size are computed from the uncompressed data even when rawData replaces the
        // stored bytes.
        const uint32_t crc = entry.declaredCrc.value_or(Crc(entry.data));
        const uint32_t size = entry.declaredSize.value_or(static_cast<uint32_t>(entry.data.size()));
        const uint32_t compressedSize = entry.declaredCompressedSize.value_or(static_cast<uint32_t>(stored.size()));
        const std::string localName = entry.localName.value_or(entry.name);
        uint32_t offset = static_cast<uint32_t>(archive.size());
        // A shared header writes no local header and no data of its own. The central record below
        // points at the earlier entry's offset, and at() throws if the index does not name an
        // earlier entry.
        if (entry.sharesHeaderWith) {
            offset = offsets.at(*entry.sharesHeaderWith);
        } else {
            Put32(archive, 0x04034b50);
            Put16(archive, 20);
            // Flags 0 mean no encryption and no data descriptor. The time and date fields are
            // fixed, so the same entries always give the same bytes.
            Put16(archive, 0);
            Put16(archive, entry.method);
            Put16(archive, 0);
            Put16(archive, 0x21);
            Put32(archive, crc);
            Put32(archive, compressedSize);
            Put32(archive, size);
            Put16(archive, static_cast<uint32_t>(localName.size()));
            Put16(archive, 0);
            archive += localName;
            archive += stored;
        }
        offsets.push_back(offset);

        Put32(directory, 0x02014b50);
        // The high byte 3 marks a Unix host, so readers take the upper 16 bits of the external
        // attributes as a Unix mode.
        Put16(directory, (3 << 8) | 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, entry.method);
        Put16(directory, 0);
        Put16(directory, 0x21);
        Put32(directory, crc);
        Put32(directory, compressedSize);
        Put32(directory, size);
        Put16(directory, static_cast<uint32_t>(entry.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, entry.externalAttributes);
        Put32(directory, offset);
        directory += entry.name;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    // There is no comment, so the end record is always the last 22 bytes, and the Zip64 test
    // depends on that.
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

std::string MakeText(size_t size, uint32_t seed)
{
    static const std::array<const char*, 24> words = {
        "chapter", "exam", "answer", "the", "of", "unit", "section", "question", "passage", "book",
        "page", "number", "and", "with", "concept", "memo", "test", "student", "teacher", "review",
        "\xed\x95\x99\xec\x8a\xb5", "\xeb\xac\xb8\xec\xa0\x9c", "\n", "<p/>"};
    std::string text;
    // Once the text is one byte short of size, a step adds at most 12 bytes: the 8-byte
    // "question", three digits and a space. The 16 spare bytes therefore cover the overshoot
    // before the resize.
    text.reserve(size + 16);
    uint32_t state = seed * 2654435761u + 1;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        text += words[(state >> 16) % words.size()];
        if ((state >> 8) % 7 == 0)
            text += std::to_string(state % 1000);
        text += ' ';
    }
    // The cut can fall inside a multi-byte word.
    text.resize(size);
    return text;
}

std::string MakeNoise(size_t size, uint32_t seed)
{
    std::string noise(size, '\0');
    // The +7 keeps seed 0 from starting xorshift at 0, where it would stay forever. Each byte is
    // bits 32 to 39 of the state.
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
    for (char& c : noise) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        c = static_cast<char>(state >> 32);
    }
    return noise;
}

size_t CountFiles(const std::string& folder)
{
    size_t count = 0;
    std::error_code error;
    // The error_code overloads make a missing folder count as 0 instead of throwing. is_directory
    // follows links, so the is_symlink test counts a link to a folder as a file.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory(error) || it->is_symlink(error))
            ++count;
    return count;
}

int RunProgram(const std::vector<std::string>& arguments, const std::string& folder)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // A failed chdir exits with 126 and a failed exec with 127, so both come back as nonzero
        // statuses rather than -1. _exit skips the atexit handlers and stdio buffers copied from
        // the parent.
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it; a child that a signal ended yields -1.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
