#pragma once

// A laid-out page, ready to draw: positioned text lines (each a line of a Pango layout that
// was shaped once), rules and pictures. Every output (PDF, BMP, PNG, screen, printer) draws
// these same frames; nothing is laid out again for an output surface. Coordinates are in
// points from the page's top left corner.

#include "docengine/TextShaper.h"
#include "platform/imaging/Image.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

struct CFrameText {
    CLayoutPtr layout; // keeps the layout alive as long as the frame
    int line = 0;      // line number within the layout
    double x = 0;      // start of the line
    double baseline = 0;
};

struct CFrameRule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.5;
    bool dotted = false;
    uint32_t color = 0x000000; // 0xRRGGBB
};

// A filled rectangle (a table cell's background), drawn under the pictures and the text.
struct CFrameFill {
    double x = 0, y = 0, width = 0, height = 0;
    uint32_t color = 0xFFFFFF; // 0xRRGGBB
};

struct CFramePicture {
    double x = 0, y = 0, width = 0, height = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string format;
};

// Whether a drawing object is drawn under the pictures (behind the text) or over them.
enum class FrameLayer : uint8_t { BehindText, AboveText };

// A line, rectangle, ellipse or polygon with its outline and fill; points are on the page.
struct CFrameShape {
    ShapeKind kind = ShapeKind::Rectangle;
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<CShapePoint> points;
    PathClosure closure = PathClosure::Closed;
    CShapeLine line;
    std::optional<uint32_t> fill;
    double cornerRadius = 0;
    FrameLayer layer = FrameLayer::AboveText;
};

struct CPageFrame {
    double width = 0;
    double height = 0;
    int pageNumber = 1;
    std::vector<CFrameFill> fills;
    std::vector<CFrameText> texts;
    std::vector<CFrameRule> rules;
    std::vector<CFramePicture> pictures;
    std::vector<CFrameShape> shapes;
};

// Draws the frame with the page's top left at the current origin, one unit a point.
void DrawPageFrame(cairo_t* cairo, const CPageFrame& frame);

// A debugging and test aid: the frame as a PNG at the resolution given.
Result<void> SavePageFramePng(const CPageFrame& frame, const std::string& path, double dotsPerInch);
// The same picture as an image, for encoding elsewhere (a document's preview, encoded on
// another thread: the image holds no Pango or Cairo object).
Result<CImage> PageFramePicture(const CPageFrame& frame, double dotsPerInch);
