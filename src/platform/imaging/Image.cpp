// Pictures in memory: making them, drawing one onto another, and writing files safely.

#include "platform/imaging/Image.h"

#include "platform/handles/Handles.h"
#include "platform/imaging/ImageLimits.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Straight alpha to the premultiplied form Cairo's ARGB32 uses, rounded to nearest: alpha 128 with
// red 255 gives (255*128+127)/255 = 128, so 0x80FF0000 becomes 0x80800000; alpha 0 zeroes every
// channel.
uint32_t Premultiply(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    if (alpha == 255)
        return pixel;
    auto scale = [alpha](uint32_t channel) { return (channel * alpha + 127) / 255; };
    return (alpha << 24) | (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8) |
           scale(pixel & 0xFF);
}

// The inverse, also rounded: red 128 at alpha 128 gives (128*255+64)/128 = 255. A channel above
// its alpha is clamped to 255; a fully clear pixel has no colour left and becomes 0.
uint32_t Unpremultiply(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    if (alpha == 255)
        return pixel;
    if (alpha == 0)
        return 0;
    auto scale = [alpha](uint32_t channel) { return std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha); };
    return (alpha << 24) | (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8) |
           scale(pixel & 0xFF);
}

// A Cairo surface holding a premultiplied copy of the picture.
CSurfacePtr MakeSurface(const CImage& image)
{
    CSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.GetWidth(), image.GetHeight()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    // Cairo needs a flush before its memory is touched directly and mark_dirty after it is
    // changed.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Rows are stride bytes apart, which may exceed width*4.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        const uint32_t* source = image.GetRow(y);
        for (int x = 0; x < image.GetWidth(); ++x)
            row[x] = Premultiply(source[x]);
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

} // namespace

// The area is multiplied in 64 bits: 30000 by 30000 passes both side checks but, at 900 million
// pixels, is refused.
bool IsAcceptableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaximumImagePixels;
}

Result<CImage> CImage::CreateBlank(int width, int height)
{
    if (!IsAcceptableSize(width, height))
        return MakeError(ErrorKind::TooLarge, "picture size out of range");
    return CImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFFFFFFFFu));
}

Result<CImage> CImage::CreateFromPixels(int width, int height, const uint8_t* pixels, int stride,
                                        PixelAlpha alpha)
{
    if (!IsAcceptableSize(width, height))
        return MakeError(ErrorKind::TooLarge, "picture size out of range");
    if (!pixels || stride < width * 4)
        return MakeError(ErrorKind::Invalid, "pixel rows shorter than the picture");
    // Appended row by row rather than zeroed first: page pictures are large, and filling
    // the memory twice shows in the export time.
    std::vector<uint32_t> copy;
    copy.reserve(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        copy.insert(copy.end(), row, row + width);
    }
    if (alpha == PixelAlpha::Ignored)
        for (uint32_t& pixel : copy)
            pixel |= 0xFF000000u;
    return CImage(width, height, std::move(copy));
}

void CImage::DrawImage(const CImage& source, int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // If either premultiplied copy cannot be made, the call does nothing.
    CSurfacePtr target = MakeSurface(*this);
    CSurfacePtr picture = MakeSurface(source);
    if (!target || !picture)
        return;
    {
        CCairoPtr cairo(cairo_create(target.get()));
        cairo_translate(cairo.get(), x, y);
        // The scale maps the source's size onto the rectangle: a 200-pixel-wide source drawn 100
        // wide gets 0.5, so the 200-unit rectangle filled below covers 100 pixels from x.
        cairo_scale(cairo.get(), static_cast<double>(width) / source.GetWidth(),
                    static_cast<double>(height) / source.GetHeight());
        cairo_set_source_surface(cairo.get(), picture.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cairo.get()), CAIRO_FILTER_BEST);
        // Pixels beyond the source's edge repeat its border instead of fading to clear.
        cairo_pattern_set_extend(cairo_get_source(cairo.get()), CAIRO_EXTEND_PAD);
        cairo_rectangle(cairo.get(), 0, 0, source.GetWidth(), source.GetHeight());
        cairo_fill(cairo.get());
    }
    cairo_surface_flush(target.get());
    const unsigned char* data = cairo_image_surface_get_data(target.get());
    int stride = cairo_image_surface_get_stride(target.get());
    // Every pixel, not only those drawn, is read back and converted to straight alpha.
    for (int row = 0; row < m_height; ++row) {
        const auto* drawn = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(row) * stride);
        uint32_t* own = GetRow(row);
        for (int column = 0; column < m_width; ++column)
            own[column] = Unpremultiply(drawn[column]);
    }
}

Result<void> WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes)
{
    if (path.empty())
        return MakeError(ErrorKind::Invalid, "no file name given");
    // An existing file at path stays whole until the rename; O_TRUNC drops what an earlier run
    // left in the temporary and O_NOFOLLOW refuses a symbolic link there.
    std::string temporary = path + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return MakeError(ErrorKind::Io, "cannot create " + path + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < bytes.size()) {
        // write may take only part of the buffer, so the loop resumes after what was written; a
        // signal interruption is retried.
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // Saved first, since close and unlink may change errno.
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            return MakeError(ErrorKind::Io, "cannot write " + path + ": " + std::strerror(error));
        }
        written += static_cast<size_t>(count);
    }
    // rename swaps the finished file in as one step; if closing or renaming fails, the temporary
    // is removed and the target stays as it was.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return MakeError(ErrorKind::Io, "cannot write " + path + ": " + std::strerror(error));
    }
    return Ok();
}
