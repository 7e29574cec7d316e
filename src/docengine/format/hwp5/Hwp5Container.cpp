/*
 * Wraps a libgsf reader of a compound file that works over its own copy of the document bytes.
 * Open parses the file's structure once and keeps only the root folder. Each read resolves a
 * "/"-separated path through OpenChild, rejects folders, checks the stream's size against a cap,
 * and reads the whole stream into a vector. The overload with a compression mode reads the stored
 * bytes first and inflates them under a second, larger cap. ReadFileHeader checks the signature,
 * then reads the version and flags from offset 32.
 */
#include "docengine/format/hwp5/Hwp5Container.h"

#include "docengine/format/hwp5/Hwp5Cursor.h"
#include "docengine/format/hwp5/Hwp5Inflate.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <cstring>

namespace {

// The child stream at a "/"-separated path, or null.
CGObjectPtr<GsfInput> OpenChild(GsfInfile* root, std::string_view path)
{
    // current owns the last child opened, and folder borrows from it, so each step keeps its
    // parent alive only until the next one replaces it.
    CGObjectPtr<GsfInput> current;
    GsfInfile* folder = root;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string name(path.substr(0, slash));
        // For "BodyText/Section0", name becomes "BodyText" and path becomes "Section0". The last
        // part leaves path empty, which ends the loop.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // A stream met before the path ends cannot hold children, so the lookup gives null.
        if (!folder)
            return {};
        CGObjectPtr<GsfInput> child(gsf_infile_child_by_name(folder, name.c_str()));
        if (!child)
            return {};
        current = std::move(child);
        folder = GSF_IS_INFILE(current.get()) ? GSF_INFILE(current.get()) : nullptr;
    }
    return current;
}

// A storage (folder) rather than a stream; libgsf gives streams of a compound file the
// folder type as well, with no children count.
bool IsStorage(GsfInput* input)
{
    // A negative children count marks a stream that libgsf still types as a folder.
    return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

} // namespace

Result<CHwp5Container> CHwp5Container::Open(std::span<const uint8_t> bytes)
{
    // The whole file may be four times one stream's cap: 4 × 64 MiB = 256 MiB.
    if (bytes.size() > kMaxHwp5StreamSize * 4)
        return MakeError(ErrorKind::TooLarge, "the document is larger than " + std::to_string(kMaxHwp5StreamSize * 4) + " bytes");
    // The bytes are cloned, so the caller's span need not outlive the container.
    CGObjectPtr<GsfInput> input(gsf_input_memory_new_clone(bytes.data(), static_cast<gsf_off_t>(bytes.size())));
    if (!input)
        return MakeError(ErrorKind::Io, "the document could not be held in memory");
    GError* rawError = nullptr;
    CGObjectPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &rawError));
    // The error is taken into an owning pointer here so that it is freed on every return path.
    CErrorPtr error(rawError);
    if (!root)
        return MakeError(ErrorKind::Invalid, std::string("not a compound file") + (error ? std::string(": ") + error->message : ""));
    return CHwp5Container(std::move(root));
}

bool CHwp5Container::HasStream(std::string_view path) const
{
    CGObjectPtr<GsfInput> child = OpenChild(m_root.get(), path);
    return child && !IsStorage(child.get());
}

Result<std::vector<uint8_t>> CHwp5Container::ReadStream(std::string_view path) const
{
    CGObjectPtr<GsfInput> child = OpenChild(m_root.get(), path);
    if (!child || IsStorage(child.get()))
        return MakeError(ErrorKind::NotFound, "the document has no stream " + std::string(path));
    gsf_off_t size = gsf_input_size(child.get());
    // A negative size from libgsf is reported as too large, so it is never cast to a huge size_t.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxHwp5StreamSize)
        return MakeError(ErrorKind::TooLarge, "the stream " + std::string(path) + " is larger than " +
                                                  std::to_string(kMaxHwp5StreamSize) + " bytes");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    // An empty stream skips the read and gives an empty vector.
    if (!data.empty() && !gsf_input_read(child.get(), data.size(), data.data()))
        return MakeError(ErrorKind::Invalid, "the stream " + std::string(path) + " cannot be read in full");
    return data;
}

Result<std::vector<uint8_t>> CHwp5Container::ReadStream(std::string_view path, Hwp5Compression compression) const
{
    auto stored = ReadStream(path);
    // Errors and stored streams are passed through untouched.
    if (!stored || compression == Hwp5Compression::Stored)
        return stored;
    // The inflated size is capped at 128 MiB, and the label names the stream in any error.
    return InflateRaw(*stored, kMaxHwp5InflatedSize, "the stream " + std::string(path));
}

Result<CHwp5FileHeader> CHwp5Container::ReadFileHeader() const
{
    auto stored = ReadStream("FileHeader");
    if (!stored)
        return stored.GetError().kind == ErrorKind::NotFound
                   ? MakeError(ErrorKind::Invalid, "not a document of the word processor: the compound file has no FileHeader")
                   : stored.GetError();
    const std::vector<uint8_t>& bytes = *stored;
    // strlen leaves out the terminator, so only the signature's bytes are compared. The first 32
    // bytes hold the signature area, and the version follows them.
    size_t signatureLength = std::strlen(kHwp5Signature);
    if (bytes.size() < 32 || std::memcmp(bytes.data(), kHwp5Signature, signatureLength) != 0)
        return MakeError(ErrorKind::Invalid, "not a document of the word processor: the FileHeader has another signature");
    // A header of 32 to 39 bytes passes the check above, but then fails the cursor reads and
    // returns the cursor's error.
    CHwp5Cursor cursor(std::span<const uint8_t>(bytes).subspan(32), "the FileHeader");
    CHwp5FileHeader header;
    header.version = cursor.U32();
    header.flags = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status.GetError();
    return header;
}
