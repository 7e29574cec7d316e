// Page output checked through real readers: pdfinfo, pdftotext, pdffonts and pdfimages for
// the PDF, our BMP reader and Cairo's PNG reader for the pictures.

#include "docengine/Document.h"
#include "docengine/PageFrame.h"
#include "docengine/render/DocumentRender.h"
#include "platform/imaging/Image.h"

#include "ProgramRun.h"
#include "SolidPng.h"
#include "TestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by name to read its suppressions. Leaks reported inside
    // the fontconfig library then do not fail the run.
    return "leak:libfontconfig.so\n";
}

namespace {

const char kKorean[] = "다음 글을 읽고 물음에 답하시오. 우리 조상들은 자연과 더불어 살았다.";
const char kLatinMarker[] = "Second page marker";

// Three pages: Korean text, a Latin marker, Korean text again.
CDocument MakeThreePages(const std::string& fontFamily = "NanumMyeongjo")
{
    CDocument document;
    CCharShape shape;
    shape.fontFamily = fontFamily;
    // A 14-point size with the given family. A missing family is left to the renderer's fallback,
    // as RenderPdf.MissingFamilyFallsBackToNanumForKoreanText shows.
    shape.size = 14;
    document.SetTypingCharShape(shape);
    document.InsertText(kKorean);
    // The page breaks make exactly three pages, with the Latin marker alone on the second.
    document.BreakPage();
    document.InsertText(kLatinMarker);
    document.BreakPage();
    document.InsertText(kKorean);
    return document;
}

std::string RunTool(const std::vector<std::string>& argv)
{
    CProgramRun run = RunProgram(argv);
    // A nonzero exit records a failure that includes the tool's error output, but the output is
    // returned either way.
    EXPECT_EQ(run.exitStatus, 0) << argv[0] << ": " << run.errors;
    return run.output;
}

int PdfPageCount(const std::string& path)
{
    std::smatch match;
    std::string info = RunTool({"pdfinfo", path});
    // Returns -1 when pdfinfo prints no page count, so a broken file cannot pass as zero pages.
    if (!std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(match[1]);
}

bool IsDark(uint32_t pixel)
{
    // Here a pixel is dark only if every channel is below 128, which is stricter than a sum
    // threshold.
    return ((pixel >> 16) & 0xFF) < 128 && ((pixel >> 8) & 0xFF) < 128 && (pixel & 0xFF) < 128;
}

int CountDarkPixels(const CImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            dark += IsDark(image.GetPixel(x, y));
    return dark;
}

} // namespace

TEST(RenderPdf, ThreePagesWithTheirTextAndEmbeddedFonts)
{
    CTempFolder folder;
    CDocument document = MakeThreePages();
    ASSERT_EQ(document.GetPageCount(), 3);
    const std::string path = folder / "book.pdf";
    // Writing over a stale file checks that an existing export gets replaced.
    WriteFile(path, "an older export that must be replaced");
    ASSERT_TRUE(RenderDocumentPdf(document, path));

    EXPECT_EQ(PdfPageCount(path), 3);
    // 595.28 by 841.89 points is the A4 page size.
    EXPECT_NE(RunTool({"pdfinfo", path}).find("595.28 x 841.89 pts"), std::string::npos);
    EXPECT_NE(RunTool({"pdftotext", "-f", "1", "-l", "1", path, "-"}).find("물음에 답하시오"), std::string::npos);
    EXPECT_NE(RunTool({"pdftotext", "-f", "2", "-l", "2", path, "-"}).find(kLatinMarker), std::string::npos);
    EXPECT_NE(RunTool({"pdftotext", "-f", "3", "-l", "3", path, "-"}).find("조상들은"), std::string::npos);
    // Every font is embedded (as a subset); none is left to the reader's substitution.
    std::string fonts = RunTool({"pdffonts", path});
    EXPECT_NE(fonts.find("NanumMyeongjo"), std::string::npos) << fonts;
    // pdffonts prints " no " in its emb column for a font that is not embedded.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
    // Only the finished PDF remains, with no temporary file beside it.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"book.pdf"});
}

TEST(RenderPdf, MissingFamilyFallsBackToNanumForKoreanText)
{
    CTempFolder folder;
    CDocument document = MakeThreePages("Batang Not Installed");
    const std::string path = folder / "fallback.pdf";
    ASSERT_TRUE(RenderDocumentPdf(document, path));
    std::string fonts = RunTool({"pdffonts", path});
    EXPECT_NE(fonts.find("Nanum"), std::string::npos) << fonts;
    EXPECT_NE(RunTool({"pdftotext", "-f", "1", "-l", "1", path, "-"}).find("물음에 답하시오"), std::string::npos);
}

TEST(RenderPdf, PicturesAreEmbeddedAndDrawnInPictures)
{
    CTempFolder folder;
    CDocument document;
    document.InsertText("그림 앞");
    CPicture picture;
    // The source picture is 20 by 10 pixels and is placed at 72 by 36 in the document.
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(MakeSolidPng(20, 10, CSolidColour{1, 0, 0}));
    picture.format = "png";
    picture.width = 72;
    picture.height = 36;
    document.InsertPicture(picture);
    const std::string pdf = folder / "picture.pdf";
    ASSERT_TRUE(RenderDocumentPdf(document, pdf));
    std::string images = RunTool({"pdfimages", "-list", pdf});
    // The regex expects a listing row for page 1 with type image and size 20 by 10, so the source
    // was embedded at its own size.
    EXPECT_TRUE(std::regex_search(images, std::regex("\\n\\s*1\\s+\\d+\\s+image\\s+20\\s+10\\s"))) << images;

    // The same picture in a page picture: red where the frame puts it.
    auto frame = document.BuildPageFrame(0);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->pictures.size(), 1u);
    const std::string bmp = folder / "picture.bmp";
    // At 144 dpi one point spans two pixels.
    ASSERT_TRUE(RenderPageBmp(document, 0, 144, 24, bmp));
    auto image = CImage::CreateFromBmpFile(bmp);
    ASSERT_TRUE(image);
    // The picture's centre in points is its corner plus half of 72 by 36. Doubling converts that
    // to pixels; for example, a corner at (100, 50) gives (272, 136).
    int x = static_cast<int>((frame->pictures[0].x + 36) * 2), y = static_cast<int>((frame->pictures[0].y + 18) * 2);
    EXPECT_EQ(image->GetPixel(x, y) & 0xFFFFFF, 0xFF0000u);
}

TEST(RenderPicture, SizeFollowsPageSizeAndResolution)
{
    CTempFolder folder;
    struct Case {
        double width, height, dpi;
        int pixelsWide, pixelsHigh;
    } cases[] = {
        {595.28, 841.89, 96, 794, 1123},  // A4 as the converter renders it
        {595.28, 841.89, 180, 1488, 2105}, // A4 as the picture export renders it
        {595.28, 841.89, 72, 595, 842},
        {841.89, 595.28, 100, 1169, 827},  // landscape
        {100, 50, 10, 14, 7},               // smallest resolution, rounding up and down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.dpi));
        CDocument document;
        CPageGeometry geometry;
        geometry.width = c.width;
        geometry.height = c.height;
        // Small margins keep a text area on even the 100 by 50 page.
        geometry.marginLeft = geometry.marginRight = 5;
        geometry.marginTop = geometry.marginBottom = geometry.headerHeight = geometry.footerHeight = 2;
        document.SetPageGeometry(geometry);
        document.InsertText("가");

        const std::string bmp = folder / "page.bmp";
        ASSERT_TRUE(RenderPageImage(document, 0, c.dpi, 24, "bmp", bmp));
        std::string bytes = ReadFile(bmp);
        // 54 bytes is the 14-byte file header plus the 40-byte info header. Offset 28 in those
        // bytes holds the bits per pixel.
        ASSERT_GE(bytes.size(), 54u);
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24); // bits per pixel in the header
        auto image = CImage::CreateFromBmpFile(bmp);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), c.pixelsWide);
        EXPECT_EQ(image->GetHeight(), c.pixelsHigh);

        const std::string png = folder / "page.png";
        // The format name is accepted in upper case here, and in lower case elsewhere.
        ASSERT_TRUE(RenderPageImage(document, 0, c.dpi, 24, "PNG", png));
        cairo_surface_t* decoded = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(decoded), c.pixelsWide);
        EXPECT_EQ(cairo_image_surface_get_height(decoded), c.pixelsHigh);
        cairo_surface_destroy(decoded);
    }
}

TEST(RenderPicture, TextIsDrawnAndTheSamePageGivesTheSameBytes)
{
    CTempFolder folder;
    CDocument document = MakeThreePages();
    for (const char* format : {"bmp", "png"}) {
        SCOPED_TRACE(format);
        const std::string first = folder / (std::string("first.") + format);
        const std::string second = folder / (std::string("second.") + format);
        // Page index 2 is the third page. Rendering it twice must produce identical files, so the
        // output is deterministic.
        ASSERT_TRUE(RenderPageImage(document, 2, 180, 24, format, first));
        ASSERT_TRUE(RenderPageImage(document, 2, 180, 24, format, second));
        EXPECT_EQ(ReadFile(first), ReadFile(second));
    }
    auto image = CImage::CreateFromBmpFile(folder / "first.bmp");
    ASSERT_TRUE(image);
    // Korean glyphs, not an empty page: ink near the top left, where the text starts, and
    // white in the corners.
    EXPECT_GT(CountDarkPixels(*image), 500);
    // The reader returns white with the top byte set as well.
    EXPECT_EQ(image->GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image->GetPixel(image->GetWidth() - 1, image->GetHeight() - 1), 0xFFFFFFFFu);
}

TEST(RenderPicture, RefusedRequestsWriteNothing)
{
    CTempFolder folder;
    CDocument document = MakeThreePages();
    const std::string path = folder / "page.bmp";
    struct Case {
        int page;
        double dpi;
        int bits;
        const char* format;
        ErrorKind kind;
    } cases[] = {
        {3, 96, 24, "bmp", ErrorKind::NotFound},
        {-1, 96, 24, "bmp", ErrorKind::NotFound},
        {0, 0, 24, "bmp", ErrorKind::Invalid},
        {0, 5000, 24, "bmp", ErrorKind::Invalid},
        {0, 96, 8, "bmp", ErrorKind::Unsupported},
        {0, 96, 24, "gif", ErrorKind::Unsupported},
        {0, 96, 16, "png", ErrorKind::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + std::to_string(c.dpi) + " " + c.format);
        Result<void> result = RenderPageImage(document, c.page, c.dpi, c.bits, c.format, path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.GetError().kind, c.kind);
    }
    // Not one of the refused requests left a file in the folder.
    EXPECT_TRUE(ListFolder(folder.Path()).empty());
}

TEST(RenderPdf, FailedWriteKeepsNoPartialFile)
{
    CTempFolder folder;
    CDocument document = MakeThreePages();
    // A missing parent folder is reported as an I/O error.
    Result<void> missing = RenderDocumentPdf(document, folder / "no/such/folder.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.GetError().kind, ErrorKind::Io);
    // A folder in the way of the chosen name: the rename fails and the temporary goes.
    std::filesystem::create_directory(folder / "taken.pdf");
    ASSERT_FALSE(RenderDocumentPdf(document, folder / "taken.pdf"));
    // The folder that blocked the name is the only entry left.
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"taken.pdf"});
}

TEST(RenderCairo, DrawingAPageOntoAnyContextMatchesThePicture)
{
    // The view and the printer draw through DrawDocumentPage; at the same scale it gives the
    // page picture's pixels.
    CDocument document = MakeThreePages();
    CTempFolder folder;
    // At 72 dpi one pixel is one point, and the 32-bit picture serves as the reference.
    ASSERT_TRUE(RenderPageBmp(document, 0, 72, 32, folder / "page.bmp"));
    auto picture = CImage::CreateFromBmpFile(folder / "page.bmp");
    ASSERT_TRUE(picture);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture->GetWidth(), picture->GetHeight());
    cairo_t* cairo = cairo_create(surface);
    // Scales the page's points to the surface's pixels, the same mapping that the picture
    // rendering uses.
    cairo_scale(cairo, picture->GetWidth() / 595.28, picture->GetHeight() / 841.89);
    ASSERT_TRUE(DrawDocumentPage(cairo, document, 0));
    // Page index 7 does not exist, so drawing it returns false.
    EXPECT_FALSE(DrawDocumentPage(cairo, document, 7));
    cairo_destroy(cairo);
    // The surface must be flushed before its pixel data is read directly.
    cairo_surface_flush(surface);
    int differing = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture->GetHeight(); ++y) {
        // Rows are addressed by the surface's stride, since it can exceed four bytes per pixel
        // times the width.
        auto* row = reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < picture->GetWidth(); ++x)
            differing += (row[x] & 0xFFFFFF) != (picture->GetPixel(x, y) & 0xFFFFFF);
    }
    cairo_surface_destroy(surface);
    EXPECT_EQ(differing, 0);
}
