#pragma once

// Output of a laid-out document: a PDF of every page, one page as a BMP or PNG picture, or
// one page drawn onto any Cairo context (the screen view and the printer). Every output
// draws the same page frames of the document's one layout; nothing is laid out again for an
// output surface, so the pages break the same in the PDF, the pictures and on paper.
//
// Page numbers count from 0. Files are written beside their final name first and renamed
// into place when complete, so a failed export never leaves a truncated file under the
// chosen name (an existing file of that name is replaced on success).

#include "platform/Result.h"

#include <string>
#include <string_view>

class CDocument;
typedef struct _cairo cairo_t;

// Resolutions a page picture may be rendered at; outside this range the picture would be
// unreadably small or too large to hold in memory.
constexpr double kMinimumDotsPerInch = 10;
constexpr double kMaximumDotsPerInch = 1200;

// One PDF page per document page, at the page's size; text stays text with its fonts
// embedded, pictures are embedded.
Result<void> RenderDocumentPdf(CDocument& document, const std::string& path);

// Page `page` as an uncompressed BMP, 24 bits per pixel (bottom-up rows) or 32. The picture
// is page width x dpi / 72 by page height x dpi / 72 pixels, rounded to the nearest pixel.
Result<void> RenderPageBmp(CDocument& document, int page, double dotsPerInch, int bitsPerPixel,
                           const std::string& path);

// Page `page` as a PNG picture (24-bit RGB), the same size as the BMP.
Result<void> RenderPagePng(CDocument& document, int page, double dotsPerInch, const std::string& path);

// The control's picture operation: `format` "bmp" or "png" (any case); BMP takes 24 or 32
// bits per pixel, PNG 24 or 32 (both written as RGB, pages have no transparency).
Result<void> RenderPageImage(CDocument& document, int page, double dotsPerInch, int bitsPerPixel,
                             std::string_view format, const std::string& path);

// Draws page `page` with its top left corner at the context's origin, one unit a point.
// The caller scales the context for its resolution (the view's zoom, the printer's dpi).
Result<void> DrawDocumentPage(cairo_t* cairo, CDocument& document, int page);

// Size of page `page` in points.
struct CPageSize {
    double width = 0;
    double height = 0;
};
Result<CPageSize> GetDocumentPageSize(CDocument& document, int page);
