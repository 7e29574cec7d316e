// PNG encoding with libpng: opaque pictures as 8-bit RGB, others as RGBA; the fast encoding
// (thumbnails) writes an opaque picture whose every pixel is a gray, such as a page of black
// text, as 8-bit gray: a third of the bytes to compress. No time stamp or
// other varying chunk is written, so the same picture always gives the same bytes.

#include "platform/imaging/Image.h"

#include <png.h>

#include <csetjmp>

namespace {

struct CPngSink {
    std::vector<uint8_t>* out;
};

void WritePngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<CPngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + length);
}

void FlushPngBytes(png_structp) {}

// Kept free of objects with destructors between setjmp and the calls that may jump back.
enum class PngPixels { Gray, Rgb, Rgba };

bool EncodeRows(const CImage& image, PngPixels pixels, CImage::PngCompression compression, std::vector<uint8_t>& out,
                std::vector<uint8_t>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    CPngSink sink{&out};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, WritePngBytes, FlushPngBytes);
    // Pages are mostly flat white with text: a fast level loses little size here. The
    // fastest level without row filters takes a fraction of the time again.
    if (compression == CImage::PngCompression::Fast) {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    } else {
        png_set_compression_level(png, 3);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()),
                 8,
                 pixels == PngPixels::Gray  ? PNG_COLOR_TYPE_GRAY
                 : pixels == PngPixels::Rgb ? PNG_COLOR_TYPE_RGB
                                            : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = pixels == PngPixels::Gray ? 1 : pixels == PngPixels::Rgb ? 3 : 4;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const uint32_t* source = image.GetRow(y);
        uint8_t* target = row.data();
        for (int x = 0; x < image.GetWidth(); ++x, target += channels) {
            if (pixels == PngPixels::Gray) {
                target[0] = static_cast<uint8_t>(source[x]);
                continue;
            }
            target[0] = static_cast<uint8_t>(source[x] >> 16);
            target[1] = static_cast<uint8_t>(source[x] >> 8);
            target[2] = static_cast<uint8_t>(source[x]);
            if (pixels == PngPixels::Rgba)
                target[3] = static_cast<uint8_t>(source[x] >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Result<std::vector<uint8_t>> CImage::EncodePng(PngCompression compression) const
{
    PngPixels pixels = compression == PngCompression::Fast ? PngPixels::Gray : PngPixels::Rgb;
    for (uint32_t pixel : m_pixels) {
        if ((pixel >> 24) != 0xFF) {
            pixels = PngPixels::Rgba;
            break;
        }
        const uint32_t blue = pixel & 0xFF;
        if (pixels == PngPixels::Gray && (((pixel >> 8) & 0xFF) != blue || ((pixel >> 16) & 0xFF) != blue))
            pixels = PngPixels::Rgb;
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> row(static_cast<size_t>(m_width) * 4);
    if (!EncodeRows(*this, pixels, compression, out, row))
        return MakeError(ErrorKind::Io, "PNG encoding failed");
    return out;
}

Result<void> CImage::SavePng(const std::string& path) const
{
    auto bytes = EncodePng();
    if (!bytes)
        return bytes.GetError();
    return WriteFileReplacing(path, *bytes);
}
