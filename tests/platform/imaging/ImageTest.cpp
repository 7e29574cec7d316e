// BMP reading and writing, PNG encoding checked by Cairo's PNG reader, and the redraw that
// turns a loaded page into a 32-bit picture before it is encoded.

#include "platform/imaging/Image.h"

#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

// Writes a 16-bit value little-endian, low byte first, as BMP header fields are stored; for
// example 0x0118 becomes 0x18 at `at` and 0x01 at `at + 1`. Both positions must already exist in
// `out`.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Writes a 32-bit value as four little-endian bytes, least significant first, so 0x80000000 puts
// 0x80 in the last of the four.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A BMP with a plain info header (plus masks when given), rows as written by `pixel`
// (file order: the first row in the file is the bottom row unless topDown).
std::vector<uint8_t> MakeBmp(int width, int height, int bits, bool topDown, uint32_t compression,
                             std::vector<uint32_t> masks, uint32_t (*pixel)(int x, int y))
{
    // Rows are padded to a multiple of four bytes. Width 5 at 24 bits is 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes: 15 of pixels and one of padding. Width 1 gives 3 bytes padded to 4.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per mask, so
    // 54 without masks and 66 with three.
    size_t offset = 14 + 40 + masks.size() * 4;
    // Zero-filled, so the padding bytes and the header fields never set here stay zero.
    std::vector<uint8_t> out(offset + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The fields sit at fixed offsets: file size at 2, pixel offset at 10, header size at 14,
    // width 18, height 22, planes 26, bit depth 28, compression 30.
    Put32(out, 2, static_cast<uint32_t>(out.size()));
    Put32(out, 10, static_cast<uint32_t>(offset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(width));
    // A negative height marks top-down rows; the cast stores its two's-complement form.
    Put32(out, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<uint16_t>(bits));
    Put32(out, 30, compression);
    // Masks follow the 40-byte header directly at offset 54, inside the room that `offset`
    // reserved.
    for (size_t i = 0; i < masks.size(); ++i)
        Put32(out, 54 + 4 * i, masks[i]);
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // In a bottom-up file the first row is the picture's last: with height 3, file row 0 holds
        // y = 2.
        int y = topDown ? fileRow : height - 1 - fileRow;
        for (int x = 0; x < width; ++x) {
            uint32_t value = pixel(x, y);
            // Only whole-byte depths are written: bits / 8 bytes per pixel, low byte first. For a
            // 0xAARRGGBB value that is blue, green, red, then alpha at 32 bits.
            size_t at = offset + fileRow * stride + static_cast<size_t>(x) * (bits / 8);
            for (int b = 0; b < bits / 8; ++b)
                out[at + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
    return out;
}

// Opaque, with every channel depending on x, y or both, so a flipped row, a shifted column or
// swapped channels all change the value. For example (2, 1) gives red 80, green 60, blue 75, which
// is 0xFF503C4B.
uint32_t Gradient(int x, int y)
{
    return 0xFF000000u | (static_cast<uint32_t>(x * 40 % 256) << 16) | (static_cast<uint32_t>(y * 60 % 256) << 8) |
           static_cast<uint32_t>((x + y) * 25 % 256);
}

} // namespace

TEST(Bmp, ReadsEveryRowOrderAndDepthInPlace)
{
    // Each case builds a file with MakeBmp and compares every decoded pixel, in picture
    // coordinates with y = 0 at the top, against `expected`.
    struct Case {
        const char* name;
        int width, height, bits;
        bool topDown;
        uint32_t compression;
        // With compression 3 the masks are read as red, green and blue. In the last case
        // 0x11223300 splits into red 0x11, green 0x22 and blue 0x33, and it is expected opaque as
        // 0xFF112233.
        std::vector<uint32_t> masks;
        uint32_t (*pixel)(int, int);
        uint32_t (*expected)(int, int);
    } cases[] = {
        // Widths 1, 3 and 5 need row padding at 24 bits.
        {"24-bit bottom-up", 5, 3, 24, false, 0, {}, Gradient, Gradient},
        {"24-bit one pixel wide", 1, 4, 24, false, 0, {}, Gradient, Gradient},
        {"24-bit top-down", 3, 2, 24, true, 0, {}, Gradient, Gradient},
        {"32-bit with alpha", 3, 3, 32, false, 0, {},
         [](int x, int y) { return (static_cast<uint32_t>(80 + x + y) << 24) | 0x102030u; },
         [](int x, int y) { return (static_cast<uint32_t>(80 + x + y) << 24) | 0x102030u; }},
        // Renderers often leave the fourth byte empty: such a picture is opaque, not clear.
        {"32-bit with an empty alpha byte", 2, 2, 32, false, 0, {},
         [](int x, int y) { return Gradient(x, y) & 0xFFFFFFu; }, Gradient},
        {"32-bit masks in another order", 2, 2, 32, false, 3, {0xFF000000u, 0x00FF0000u, 0x0000FF00u},
         [](int, int) { return 0x11223300u; }, [](int, int) { return 0xFF112233u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = CImage::CreateFromBmpBytes(MakeBmp(c.width, c.height, c.bits, c.topDown, c.compression, c.masks, c.pixel));
        // ASSERT ends this case before a failed result is dereferenced, and prints the reader's
        // own error message.
        ASSERT_TRUE(image) << image.GetError().message;
        ASSERT_EQ(image->GetWidth(), c.width);
        ASSERT_EQ(image->GetHeight(), c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(image->GetPixel(x, y), c.expected(x, y)) << x << "," << y;
    }
}

// Each case damages a fresh copy of one valid file in a single field and expects a particular
// error kind rather than just any failure.
TEST(Bmp, DamagedFilesFailCleanly)
{
    // A 4x4 picture at 24 bits has 12-byte rows, so 48 pixel bytes after the 54-byte header make
    // 102 bytes in all.
    const std::vector<uint8_t> good = MakeBmp(4, 4, 24, false, 0, {}, Gradient);
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
        // Invalid marks a broken structure, TooLarge a size out of range (zero width counts here),
        // and Unsupported a well-formed depth or compression that the reader does not handle.
        ErrorKind kind;
    } cases[] = {
        {"not a BMP", [](std::vector<uint8_t>& b) { b[0] = 'P'; }, ErrorKind::Invalid},
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(30); }, ErrorKind::Invalid},
        {"cut inside the pixels", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, ErrorKind::Invalid},
        {"pixels beyond the end", [](std::vector<uint8_t>& b) { Put32(b, 10, 0xFFFFFFF0u); }, ErrorKind::Invalid},
        {"pixels inside the header", [](std::vector<uint8_t>& b) { Put32(b, 10, 20); }, ErrorKind::Invalid},
        {"huge height", [](std::vector<uint8_t>& b) { Put32(b, 22, 0x7FFFFFFFu); }, ErrorKind::TooLarge},
        {"most negative height", [](std::vector<uint8_t>& b) { Put32(b, 22, 0x80000000u); }, ErrorKind::TooLarge},
        {"zero width", [](std::vector<uint8_t>& b) { Put32(b, 18, 0); }, ErrorKind::TooLarge},
        {"8 bits per pixel", [](std::vector<uint8_t>& b) { Put16(b, 28, 8); }, ErrorKind::Unsupported},
        {"run-length compressed", [](std::vector<uint8_t>& b) { Put32(b, 30, 1); }, ErrorKind::Unsupported},
        {"no planes", [](std::vector<uint8_t>& b) { Put16(b, 26, 0); }, ErrorKind::Invalid},
        {"unknown header size", [](std::vector<uint8_t>& b) { Put32(b, 14, 20); }, ErrorKind::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        auto image = CImage::CreateFromBmpBytes(bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.GetError().kind, c.kind);
    }
    // A missing file reports NotFound, which is distinct from every content error above.
    auto missing = CImage::CreateFromBmpFile("/nonexistent/page.bmp");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.GetError().kind, ErrorKind::NotFound);
}

TEST(Bmp, WrittenFilesReadBackTheSame)
{
    CTempFolder folder;
    // Width 7 at 24 bits gives 21 bytes per row padded to 24, so the writer's row padding is
    // exercised at that depth.
    auto source = CImage::CreateFromBmpBytes(MakeBmp(7, 5, 24, false, 0, {}, Gradient));
    ASSERT_TRUE(source);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const std::string path = folder / ("copy" + std::to_string(bits) + ".bmp");
        ASSERT_TRUE(source->SaveBmp(path, bits));
        auto copy = CImage::CreateFromBmpFile(path);
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->GetWidth(), 7);
        ASSERT_EQ(copy->GetHeight(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(copy->GetPixel(x, y), source->GetPixel(x, y));
    }
    // A depth other than the two written above is refused.
    EXPECT_FALSE(source->SaveBmp(folder / "bad.bmp", 16));
}

TEST(Png, DecodesToTheSamePixels)
{
    CTempFolder folder;
    auto opaque = CImage::CreateFromBmpBytes(MakeBmp(9, 6, 24, false, 0, {}, Gradient));
    // The alpha x * 60 + y * 20 stays within a byte: at most 3 * 60 + 2 * 20 = 220 for a 4x3
    // picture. The colour is white.
    auto translucent = CImage::CreateFromBmpBytes(MakeBmp(4, 3, 32, false, 0, {},
        [](int x, int y) { return (static_cast<uint32_t>(x * 60 + y * 20) << 24) | 0xFFFFFFu; }));
    // Multiplying by 0x010101 copies one byte into red, green and blue. The largest value is 4 *
    // 40 + 3 * 9 = 187, so no channel spills into the next.
    auto gray = CImage::CreateFromBmpBytes(MakeBmp(5, 4, 24, false, 0, {},
        [](int x, int y) { return static_cast<uint32_t>(x * 40 + y * 9) * 0x010101u; }));
    ASSERT_TRUE(opaque);
    ASSERT_TRUE(translucent);
    ASSERT_TRUE(gray);
    // The PNG colour type (byte 25 of the file): 0 gray, 2 RGB, 6 RGBA. Only the fast encoding
    // of thumbnails writes a gray picture as gray.
    struct Case {
        const CImage* image;
        CImage::PngCompression compression;
        // Byte 25 follows the 8-byte signature, the IHDR length and type (4 bytes each), width and
        // height (4 each) and the bit depth (1): 8 + 4 + 4 + 4 + 4 + 1 = 25.
        uint8_t colorType;
    };
    const Case cases[] = {
        {&*opaque, CImage::PngCompression::Small, 2},     {&*translucent, CImage::PngCompression::Small, 6},
        {&*gray, CImage::PngCompression::Small, 2},       {&*opaque, CImage::PngCompression::Fast, 2},
        {&*translucent, CImage::PngCompression::Fast, 6}, {&*gray, CImage::PngCompression::Fast, 0},
    };
    for (const Case& test : cases) {
        const CImage* image = test.image;
        SCOPED_TRACE(static_cast<int>(test.colorType));
        const std::string path = folder / "picture.png";
        auto bytes = image->EncodePng(test.compression);
        ASSERT_TRUE(bytes);
        // At least 26 bytes are needed before index 25 can be read.
        ASSERT_GT(bytes->size(), 25u);
        EXPECT_EQ((*bytes)[25], test.colorType);
        // Cairo reads PNG only from a path here, so the encoded bytes go to disk first.
        ASSERT_TRUE(WriteFileReplacing(path, *bytes));
        cairo_surface_t* decoded = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(decoded), image->GetWidth());
        ASSERT_EQ(cairo_image_surface_get_height(decoded), image->GetHeight());
        const unsigned char* data = cairo_image_surface_get_data(decoded);
        for (int y = 0; y < image->GetHeight(); ++y) {
            // Rows are addressed by Cairo's stride, which can be larger than width * 4.
            auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(decoded));
            for (int x = 0; x < image->GetWidth(); ++x) {
                // Alpha is checked on every pixel. Cairo's surface holds premultiplied colour,
                // which equals the stored colour only when alpha is 255, so the full value is
                // compared just for opaque pixels.
                uint32_t alpha = image->GetPixel(x, y) >> 24;
                EXPECT_EQ(row[x] >> 24, alpha) << x << "," << y;
                if (alpha == 255) {
                    EXPECT_EQ(row[x], image->GetPixel(x, y)) << x << "," << y;
                }
            }
        }
        // Releases the decoded surface before the next case, which decodes into a new surface.
        cairo_surface_destroy(decoded);
    }
    ASSERT_TRUE(opaque->SavePng(folder / "picture.png"));
    // After saving, the folder holds only the target file.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"picture.png"});
    // A missing parent folder is not created; saving fails with an Io error.
    Result<void> nowhere = opaque->SavePng(folder / "missing/picture.png");
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.GetError().kind, ErrorKind::Io);
}

TEST(Image, RedrawAtTheSameSizeKeepsEveryPixel)
{
    // Loading a page picture, drawing it onto a fresh 32-bit picture of its size and
    // encoding that must not blur or shift the page.
    auto page = CImage::CreateFromBmpBytes(MakeBmp(31, 17, 24, false, 0, {}, Gradient));
    ASSERT_TRUE(page);
    // The blank canvas has the page's exact size, so drawing at 0, 0 with that size must copy
    // every pixel unchanged.
    auto canvas = CImage::CreateBlank(page->GetWidth(), page->GetHeight());
    ASSERT_TRUE(canvas);
    canvas->DrawImage(*page, 0, 0, page->GetWidth(), page->GetHeight());
    for (int y = 0; y < page->GetHeight(); ++y)
        for (int x = 0; x < page->GetWidth(); ++x)
            ASSERT_EQ(canvas->GetPixel(x, y), page->GetPixel(x, y)) << x << "," << y;

    // Scaled down by two, a flat colour stays that colour and fills the whole target.
    auto flat = CImage::CreateFromBmpBytes(MakeBmp(8, 8, 24, false, 0, {}, [](int, int) { return 0xFF336699u; }));
    // An 8x8 source drawn into 4x4 halves each side.
    auto small = CImage::CreateBlank(4, 4);
    ASSERT_TRUE(flat);
    ASSERT_TRUE(small);
    small->DrawImage(*flat, 0, 0, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(small->GetPixel(x, y), 0xFF336699u) << x << "," << y;
}

TEST(Image, SizesBeyondTheCapsAreRefused)
{
    // A zero side is refused.
    EXPECT_FALSE(CImage::CreateBlank(0, 10));
    EXPECT_FALSE(CImage::CreateBlank(kMaximumImageSide + 1, 1));
    // 20000 * 20000 is 400,000,000 pixels.
    EXPECT_FALSE(CImage::CreateBlank(20000, 20000)); // each side fits, the total does not
    uint8_t pixels[16] = {};
    // Four pixels at 4 bytes each need a 16-byte row, so a stride of 8 is too short.
    EXPECT_FALSE(CImage::CreateFromPixels(4, 1, pixels, 8, CImage::PixelAlpha::Straight)); // stride too short
}
