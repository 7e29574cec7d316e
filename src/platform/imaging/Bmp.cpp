// BMP files: uncompressed 24- and 32-bit pictures in, 24- and 32-bit pictures out. Every
// size and offset in the headers is checked against the bytes actually present before any
// pixel is read, so a damaged or hostile file fails cleanly.

#include "platform/imaging/Image.h"
#include "platform/imaging/ImageLimits.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both header sizes count bytes: the 14-byte file header, then either the 12-byte core header with
// 16-bit sizes or an info header of at least 40 bytes.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// Little-endian 16-bit read; the caller must already have checked that both bytes lie inside the
// span.
uint16_t Read16(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Little-endian 32-bit read; the caller must already have checked that all four bytes lie inside
// the span.
uint32_t Read32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// One channel of a 32-bit pixel picked out by a mask and widened to 8 bits.
struct CChannel {
    // The channel's bits in the pixel word, where its lowest bit sits, and the largest value it
    // can hold once shifted down.
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    // A zero mask leaves shift and maximum at 0, so Extract returns 0 without dividing by zero.
    explicit CChannel(uint32_t channelMask) : mask(channelMask)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
        }
    }
    uint32_t Extract(uint32_t pixel) const
    {
        if (!mask)
            return 0;
        uint32_t value = (pixel & mask) >> shift;
        // Rescales to 0..255 with rounding. For a 5-bit mask 0x7C00 (shift 10, maximum 31), a
        // value of 16 gives (16*255+15)/31 = 132, and 31 gives 255.
        return maximum == 255 ? value : (value * 255 + maximum / 2) / maximum;
    }
};

// Adding 1 to a run of ones clears the whole run, so the AND is zero only without gaps. 0x00FF0000
// shifts to 0xFF and 0xFF & 0x100 = 0; 0x0F0F gives 0x0F0F & 0x0F10 = 0x0F00, which is rejected.
bool IsContiguousMask(uint32_t mask)
{
    if (!mask)
        return true;
    uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

} // namespace

Result<CImage> CImage::CreateFromBmpBytes(std::span<const uint8_t> bytes)
{
    // The smallest header is 14+12 bytes. This covers the pixel offset at byte 10 and the header
    // size at byte 14 before either is read.
    if (bytes.size() < kFileHeaderSize + kCoreHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return MakeError(ErrorKind::Invalid, "not a BMP file");
    uint32_t pixelOffset = Read32(bytes, 10);
    uint32_t headerSize = Read32(bytes, kFileHeaderSize);
    if (headerSize != kCoreHeaderSize && headerSize < kInfoHeaderSize)
        return MakeError(ErrorKind::Invalid, "unknown BMP header");
    // The sum is taken in 64 bits so that a header size near 2^32 cannot wrap past the check.
    if (kFileHeaderSize + static_cast<uint64_t>(headerSize) > bytes.size())
        return MakeError(ErrorKind::Invalid, "BMP header cut short");

    int64_t width = 0, height = 0;
    uint16_t planes = 0, bitCount = 0;
    uint32_t compression = kCompressionNone;
    const size_t info = kFileHeaderSize;
    // Core headers hold unsigned 16-bit sizes and no compression field, so compression stays
    // "none".
    if (headerSize == kCoreHeaderSize) {
        width = Read16(bytes, info + 4);
        height = Read16(bytes, info + 6);
        planes = Read16(bytes, info + 8);
        bitCount = Read16(bytes, info + 10);
    } else {
        // The info header's sizes are signed 32-bit values; a negative height marks rows stored
        // top-down.
        width = static_cast<int32_t>(Read32(bytes, info + 4));
        height = static_cast<int32_t>(Read32(bytes, info + 8));
        planes = Read16(bytes, info + 12);
        bitCount = Read16(bytes, info + 14);
        compression = Read32(bytes, info + 16);
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (planes != 1)
        return MakeError(ErrorKind::Invalid, "BMP with a plane count other than 1");
    if (bitCount != 24 && bitCount != 32)
        return MakeError(ErrorKind::Unsupported, "BMP of " + std::to_string(bitCount) + " bits per pixel");
    if (width <= 0 || height <= 0 || width > kMaximumImageSide || height > kMaximumImageSide ||
        !IsAcceptableSize(static_cast<int>(width), static_cast<int>(height)))
        return MakeError(ErrorKind::TooLarge, "BMP size out of range");

    // Where the colour masks of a 32-bit picture come from: after a plain info header, or
    // inside a larger one.
    uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF, alphaMask = 0xFF000000;
    bool alphaGiven = true;
    if (compression == kCompressionBitFields || compression == kCompressionAlphaBitFields) {
        if (bitCount != 32)
            return MakeError(ErrorKind::Unsupported, "BMP colour masks on 24-bit pixels");
        size_t masksAt = info + kInfoHeaderSize;
        // Four masks are read, alpha included, when the header is larger than 40 bytes (the masks
        // then lie inside it) or when the compression names alpha bit fields. Otherwise three
        // follow the plain header and alpha is absent.
        size_t maskCount = (headerSize > kInfoHeaderSize || compression == kCompressionAlphaBitFields) ? 4 : 3;
        if (masksAt + maskCount * 4 > bytes.size())
            return MakeError(ErrorKind::Invalid, "BMP colour masks cut short");
        redMask = Read32(bytes, masksAt);
        greenMask = Read32(bytes, masksAt + 4);
        blueMask = Read32(bytes, masksAt + 8);
        alphaMask = maskCount == 4 ? Read32(bytes, masksAt + 12) : 0;
        // A zero alpha mask means the picture carries no alpha, so every pixel is made opaque
        // below.
        alphaGiven = alphaMask != 0;
        if (!IsContiguousMask(redMask) || !IsContiguousMask(greenMask) || !IsContiguousMask(blueMask) ||
            !IsContiguousMask(alphaMask))
            return MakeError(ErrorKind::Invalid, "BMP colour masks with gaps");
    } else if (compression != kCompressionNone) {
        return MakeError(ErrorKind::Unsupported, "compressed BMP");
    }

    // Rows are padded to 4 bytes. A width of 3 at 24 bits gives (72+31)/32*4 = 12 bytes per row,
    // of which 9 are pixels.
    uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    // pixelOffset is compared with the size first, so the subtraction after it cannot wrap. The
    // product is in 64 bits, so a huge stride times height cannot overflow.
    if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset > bytes.size() ||
        stride * static_cast<uint64_t>(height) > bytes.size() - pixelOffset)
        return MakeError(ErrorKind::Invalid, "BMP pixels cut short");

    int w = static_cast<int>(width), h = static_cast<int>(height);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    const CChannel red(redMask), green(greenMask), blue(blueMask), alpha(alphaMask);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the bottom row first; output row y always counts from the top.
        int sourceRow = topDown ? y : h - 1 - y;
        const uint8_t* row = bytes.data() + pixelOffset + static_cast<size_t>(sourceRow) * stride;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * w;
        if (bitCount == 24) {
            for (int x = 0; x < w; ++x, row += 3)
                out[x] = 0xFF000000u | (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
            continue;
        }
        for (int x = 0; x < w; ++x, row += 4) {
            uint32_t word = uint32_t(row[0]) | (uint32_t(row[1]) << 8) | (uint32_t(row[2]) << 16) |
                            (uint32_t(row[3]) << 24);
            uint32_t a = alphaGiven ? alpha.Extract(word) : 255;
            // Records whether any pixel has a nonzero alpha, for the fix-up after the loop.
            anyAlpha = anyAlpha || a != 0;
            out[x] = (a << 24) | (red.Extract(word) << 16) | (green.Extract(word) << 8) | blue.Extract(word);
        }
    }
    // An alpha channel that is zero in every pixel is taken as unused, so the picture becomes
    // opaque instead of invisible.
    if (bitCount == 32 && alphaGiven && !anyAlpha)
        for (uint32_t& pixel : pixels)
            pixel |= 0xFF000000u;
    return CImage(w, h, std::move(pixels));
}

Result<CImage> CImage::CreateFromBmpFile(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of any child process started while it is open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return MakeError(errno == ENOENT ? ErrorKind::NotFound : ErrorKind::Io,
                         "cannot open " + path + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return MakeError(ErrorKind::Invalid, path + " is not a file");
    }
    // The size is capped before the buffer is allocated, so a huge file is refused without being
    // read.
    if (static_cast<uint64_t>(status.st_size) > kMaximumBmpFileSize) {
        ::close(fd);
        return MakeError(ErrorKind::TooLarge, path + " is too large for a picture");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    // Reads until the buffer is full and retries on EINTR. End of file or an error stops the loop
    // early.
    while (done < bytes.size()) {
        ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<size_t>(count);
    }
    ::close(fd);
    // A shorter read than the stat size shrinks the buffer, and the bounds checks in the parser
    // then reject the truncated data.
    bytes.resize(done);
    return CreateFromBmpBytes(bytes);
}

Result<std::vector<uint8_t>> CImage::EncodeBmp(int bitsPerPixel) const
{
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return MakeError(ErrorKind::Unsupported, "BMP of " + std::to_string(bitsPerPixel) + " bits per pixel");
    // Uses the same 4-byte row padding as the reader.
    uint64_t stride = ((static_cast<uint64_t>(m_width) * bitsPerPixel + 31) / 32) * 4;
    uint64_t pixelBytes = stride * static_cast<uint64_t>(m_height);
    uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + pixelBytes;
    // The header stores the file size in 32 bits, so larger outputs are refused.
    if (fileSize > UINT32_MAX)
        return MakeError(ErrorKind::TooLarge, "picture too large for a BMP file");
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(fileSize));
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(fileSize));
    // Two reserved 16-bit fields, written as one zero word.
    Put32(out, 0);
    // Pixels start right after the 14-byte file header and the 40-byte info header, at byte 54.
    Put32(out, kFileHeaderSize + kInfoHeaderSize);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<uint32_t>(m_width));
    Put32(out, static_cast<uint32_t>(m_height)); // positive: bottom-up rows
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(bitsPerPixel));
    Put32(out, kCompressionNone);
    Put32(out, static_cast<uint32_t>(pixelBytes));
    Put32(out, 2835); // 72 dots per inch in dots per metre; readers take the pixels as they come
    Put32(out, 2835);
    // Zero colours used and zero important colours, as there is no palette.
    Put32(out, 0);
    Put32(out, 0);
    // Rows go bottom-up; each is built in a small buffer and appended, so the large output
    // is written once instead of being zeroed first.
    std::vector<uint8_t> rowBytes(static_cast<size_t>(stride), 0);
    // Padding bytes stay zero in every row, because each row overwrites only its pixel bytes of
    // the once-zeroed buffer.
    for (int y = m_height - 1; y >= 0; --y) {
        uint8_t* row = rowBytes.data();
        const uint32_t* source = GetRow(y);
        // 24-bit output drops the alpha byte; 32-bit output keeps it as the fourth byte.
        if (bitsPerPixel == 24) {
            for (int x = 0; x < m_width; ++x, row += 3) {
                row[0] = static_cast<uint8_t>(source[x]);
                row[1] = static_cast<uint8_t>(source[x] >> 8);
                row[2] = static_cast<uint8_t>(source[x] >> 16);
            }
        } else {
            for (int x = 0; x < m_width; ++x, row += 4) {
                row[0] = static_cast<uint8_t>(source[x]);
                row[1] = static_cast<uint8_t>(source[x] >> 8);
                row[2] = static_cast<uint8_t>(source[x] >> 16);
                row[3] = static_cast<uint8_t>(source[x] >> 24);
            }
        }
        out.insert(out.end(), rowBytes.begin(), rowBytes.end());
    }
    return out;
}

Result<void> CImage::SaveBmp(const std::string& path, int bitsPerPixel) const
{
    auto bytes = EncodeBmp(bitsPerPixel);
    // An encoding error is returned before anything is written to the path.
    if (!bytes)
        return bytes.GetError();
    return WriteFileReplacing(path, *bytes);
}
