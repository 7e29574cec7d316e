/*
 * Turns a text into a QR code with libqrencode, paints its dark modules into 8-bit grayscale rows
 * that start all white, and encodes those rows as PNG bytes in memory through libpng write
 * callbacks. MakeQrPng checks the text and style before encoding, and EncodeGrayPng owns the
 * libpng structures and turns libpng's error jump into an error result. WriteFileAtomically puts
 * such bytes on disk under a hidden temporary name in the target folder and renames them into
 * place.
 */
#include "QrPng.h"

#include <png.h>
#include <qrencode.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <unistd.h>

namespace {

// Lets a unique_ptr free the encoded symbol on every return path of MakeQrPng.
struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeDeleter>;

// libpng reports errors through a jump; the write callbacks here never fail, and the error
// handler records the message so the caller gets a result instead of an abort.
struct PngSink {
    // Points at the caller's vector, so the sink is only usable while EncodeGrayPng runs.
    std::vector<uint8_t>* bytes = nullptr;
    std::string error;
};

// libpng calls this for each piece of output, so the whole file builds up in the vector.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + length);
}

// Nothing is buffered outside the vector, so a flush has nothing to do.
void FlushNothing(png_structp) {}

// Each row must hold size bytes, one per pixel, where 0 is black and 0xFF white.
Result<std::vector<uint8_t>> EncodeGrayPng(const std::vector<std::vector<uint8_t>>& rows, int size)
{
    std::vector<uint8_t> bytes;
    PngSink sink{&bytes, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return MakeError(ErrorKind::Io, "cannot start the PNG encoder");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return MakeError(ErrorKind::Io, "cannot start the PNG encoder");
    }
    // Any later libpng error jumps back here with a nonzero value; the structures are freed and
    // whatever bytes were written are dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return MakeError(ErrorKind::Io, "the PNG encoder failed");
    }
    png_set_write_fn(png, &sink, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (const auto& row : rows)
        png_write_row(png, const_cast<png_bytep>(row.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

Result<std::vector<uint8_t>> MakeQrPng(std::string_view text, const CQrPngStyle& style)
{
    if (text.empty())
        return MakeError(ErrorKind::Invalid, "the text to encode is empty");
    if (text.size() > kMaxQrTextBytes)
        return MakeError(ErrorKind::TooLarge, "the text is longer than " +
                                                  std::to_string(kMaxQrTextBytes) + " bytes");
    if (style.pixelsPerModule < 1 || style.pixelsPerModule > 64 || style.quietZoneModules < 0 ||
        style.quietZoneModules > 16)
        return MakeError(ErrorKind::Invalid, "unsupported module size or margin");

    // Version 0 asks libqrencode for the smallest version that fits the bytes at level M.
    QrCodePtr code(QRcode_encodeData(static_cast<int>(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.data()), 0,
                                     QR_ECLEVEL_M));
    // The encoder leaves its reason in errno, and that text ends up in the message.
    if (!code)
        return MakeError(ErrorKind::Invalid, std::string("the text cannot be encoded: ") +
                                                 std::strerror(errno));

    // With the default style, a 21-module symbol plus 4 modules of margin on each side is 29
    // modules, and 29 times 8 gives 232 pixels a side.
    const int modules = code->width + 2 * style.quietZoneModules;
    const int size = modules * style.pixelsPerModule;
    // Starting every pixel white means the quiet zone needs no drawing.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(size), std::vector<uint8_t>(static_cast<size_t>(size), 0xFF));
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte says whether the module is dark.
            if ((code->data[y * code->width + x] & 1) == 0)
                continue;
            // A module is shifted past the margin and scaled, so each dark one becomes a
            // pixelsPerModule square.
            const int left = (x + style.quietZoneModules) * style.pixelsPerModule;
            const int top = (y + style.quietZoneModules) * style.pixelsPerModule;
            for (int dy = 0; dy < style.pixelsPerModule; ++dy)
                std::memset(rows[static_cast<size_t>(top + dy)].data() + left, 0,
                            static_cast<size_t>(style.pixelsPerModule));
        }
    }
    return EncodeGrayPng(rows, size);
}

// The temporary file sits in the target's own folder so the rename stays on one file system.
Result<void> WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // mkostemp replaces the six X's with a unique suffix; the leading dot hides the partial file.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return MakeError(ErrorKind::Io, "cannot create a file in " + folder + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is retried, and a short write goes on from where it stopped.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a failure too, so the loop cannot spin forever; the
        // temporary file is removed.
        if (n <= 0) {
            const std::string reason = std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return MakeError(ErrorKind::Io, "cannot write " + temporary + ": " + reason);
        }
        written += static_cast<size_t>(n);
    }
    // mkostemp makes the file readable by its owner only; a picture is not a secret, so it
    // gets the permissions any new file of this process would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // rename replaces any file already at the path; if closing or renaming fails, the temporary
    // file is removed.
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        unlink(temporary.c_str());
        return MakeError(ErrorKind::Io, "cannot write " + path + ": " + reason);
    }
    return Ok();
}
