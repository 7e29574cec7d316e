/*
 * Helpers for the converter tests. WriteSampleDocument builds a two-page document: a large bold
 * heading and twelve numbered lines on page one, a short line on page two. ReadPngPicture loads a
 * PNG through cairo and counts its dark pixels, so a test can tell a rendered page from a blank
 * one.
 */
#include "ConverterFixtures.h"

#include "TestSupport.h"
#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <cairo.h>

void WriteSampleDocument(const std::string& path)
{
    CDocument document;
    CCharShape heading;
    heading.size = 20;
    heading.bold = true;
    document.SetTypingCharShape(heading);
    document.InsertText("문제지 첫 쪽\r\n");
    // Resets to the default shape so only the heading is large and bold.
    document.SetTypingCharShape(CCharShape{});
    for (int line = 1; line <= 12; ++line)
        document.InsertText(std::to_string(line) + ". 다음 글을 읽고 물음에 답하시오. Tessaly converts this page.\r\n");
    // The page break keeps the second page's text out of a first-page picture.
    document.BreakPage();
    document.InsertText("둘째 쪽");
    auto saved = SaveDocumentFile(document, path);
    // A fatal assertion here only returns from this helper; the calling test keeps running unless
    // it checks for failures itself.
    ASSERT_TRUE(saved) << saved.GetError().message;
}

CPngPicture ReadPngPicture(const std::string& path)
{
    CPngPicture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.valid = true;
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture.height; ++y) {
            // Rows are stride bytes apart, which can exceed width * 4, so each row is found from
            // the stride and not from the width.
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t pixel = row[x];
                // Red, green and blue sit in bits 16-23, 8-15 and 0-7, and alpha is ignored. Black
                // (0,0,0) averages 0 and counts as dark; light grey (200,200,200) averages 200 and
                // does not.
                const int level = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
                picture.darkPixels += level < 128 ? 1 : 0;
            }
        }
    }
    // Reached on both paths, because cairo returns an error surface rather than null when loading
    // fails.
    cairo_surface_destroy(surface);
    return picture;
}
