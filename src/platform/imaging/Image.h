#pragma once

// A picture in memory, 32 bits per pixel (alpha, red, green, blue in one native-endian
// word, not premultiplied), loaded from a BMP file and encoded as PNG: the picture steps
// that turn a rendered page into a PNG file.

#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Larger pictures are refused before any pixel memory is taken.
constexpr int kMaximumImageSide = 30000;
constexpr uint64_t kMaximumImagePixels = 200'000'000;
// Largest BMP file read.
constexpr uint64_t kMaximumBmpFileSize = 1'000'000'000;

class CImage {
public:
    // A white, opaque picture.
    static Result<CImage> CreateBlank(int width, int height);
    // Uncompressed BMP of 24 or 32 bits per pixel (bottom-up or top-down rows; 32-bit
    // pictures with BI_BITFIELDS in the usual order). 32-bit pictures whose alpha is zero
    // everywhere are taken as opaque, as writers commonly leave that byte empty.
    static Result<CImage> CreateFromBmpFile(const std::string& path);
    static Result<CImage> CreateFromBmpBytes(std::span<const uint8_t> bytes);
    // Pixels given row by row, `stride` bytes apart, in the layout above; with
    // PixelAlpha::Ignored the top byte is not read and every pixel is opaque (Cairo's RGB24).
    enum class PixelAlpha { Straight, Ignored };
    static Result<CImage> CreateFromPixels(int width, int height, const uint8_t* pixels, int stride,
                                           PixelAlpha alpha);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint32_t GetPixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x]; }
    const uint32_t* GetRow(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    uint32_t* GetRow(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }

    // Draws `source` scaled into the rectangle with high-quality filtering, blending by alpha.
    void DrawImage(const CImage& source, int x, int y, int width, int height);

    // Small: the smaller file, for pictures kept or handed on. Fast: a quick encoding of a
    // picture made again with every save (a document's preview), several times larger.
    enum class PngCompression { Small, Fast };
    Result<std::vector<uint8_t>> EncodePng(PngCompression compression = PngCompression::Small) const;
    Result<void> SavePng(const std::string& path) const;
    // 24 or 32 bits per pixel, bottom-up rows.
    Result<std::vector<uint8_t>> EncodeBmp(int bitsPerPixel) const;
    Result<void> SaveBmp(const std::string& path, int bitsPerPixel) const;

private:
    CImage(int width, int height, std::vector<uint32_t> pixels)
        : m_width(width), m_height(height), m_pixels(std::move(pixels)) {}

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// Writes bytes to a file through a temporary beside it, renamed into place when complete.
Result<void> WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes);
