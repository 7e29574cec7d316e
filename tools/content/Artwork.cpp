/*
 * Draws decorative pictures with cairo and returns each one as PNG bytes: a cover, a band with an
 * accent, a plain rule, a labelled tab and a numeral in a circle. Each Draw function hands a
 * lambda to Paint, which makes a transparent ARGB surface at two pixels per point and scales the
 * context so the lambda draws in points. Paint then checks the drawing status and streams the
 * surface to PNG through AppendBytes. All sizes are in points, and the pixel size is rounded up.
 */
#include "Artwork.h"

#include "platform/handles/Handles.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kPixelsPerPoint = 2.0;
constexpr double kPi = 3.14159265358979323846;

void SetColor(cairo_t* cairo, uint32_t rgb, double alpha = 1.0)
{
    // rgb packs red, green and blue in bits 16–23, 8–15 and 0–7; for example, 0xF2A65A gives about
    // 0.95, 0.65 and 0.35.
    cairo_set_source_rgba(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                          (rgb & 0xFF) / 255.0, alpha);
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    // cairo calls this once per chunk of PNG data, and each chunk is appended in order.
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Runs the painter on a transparent canvas of the size in points and returns the PNG.
template <typename Painter>
Result<CPictureBytes> Paint(double width, double height, Painter painter)
{
    // Rounding up keeps a fractional size from losing a pixel: 100.3 points gives ceil(200.6) =
    // 201 pixels.
    const int pixelWidth = static_cast<int>(std::ceil(width * kPixelsPerPoint));
    const int pixelHeight = static_cast<int>(std::ceil(height * kPixelsPerPoint));
    CSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, "cannot make a picture surface");
    {
        // The context lives only inside this block, so it ends before the surface is written out.
        CCairoPtr cairo(cairo_create(surface.get()));
        cairo_scale(cairo.get(), kPixelsPerPoint, kPixelsPerPoint);
        painter(cairo.get());
        // cairo keeps an error on the context once one occurs, so this one check after painting
        // catches a failure in any drawing call.
        if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
            return MakeError(ErrorKind::Io, "drawing the picture failed");
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (cairo_surface_write_to_png_stream(surface.get(), AppendBytes, bytes.get()) != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, "cannot encode the picture");
    return CPictureBytes(bytes);
}

void RoundedRectangle(cairo_t* cairo, double x, double y, double width, double height, double radius)
{
    cairo_new_sub_path(cairo);
    // Four quarter arcs run clockwise from the upper right, since cairo angles grow downward. Each
    // arc is joined to the last by a straight edge, so these edges form the straight sides.
    cairo_arc(cairo, x + width - radius, y + radius, radius, -kPi / 2, 0);
    cairo_arc(cairo, x + width - radius, y + height - radius, radius, 0, kPi / 2);
    cairo_arc(cairo, x + radius, y + height - radius, radius, kPi / 2, kPi);
    cairo_arc(cairo, x + radius, y + radius, radius, kPi, 3 * kPi / 2);
    cairo_close_path(cairo);
}

void CenteredLabel(cairo_t* cairo, double width, double height, double size, const std::string& text)
{
    cairo_select_font_face(cairo, "NanumSquare", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cairo, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cairo, text.c_str(), &extents);
    // Centres the ink box rather than the origin: with width 100, text width 40 and x_bearing 2, x
    // = 30 − 2 = 28, so the ink spans 30 to 70.
    cairo_move_to(cairo, (width - extents.width) / 2 - extents.x_bearing,
                  (height - extents.height) / 2 - extents.y_bearing);
    cairo_show_text(cairo, text.c_str());
}

} // namespace

Result<CPictureBytes> DrawCoverArt(double width, double height)
{
    return Paint(width, height, [&](cairo_t* cairo) {
        // A deep blue field that lightens toward the lower right.
        CPatternPtr field(cairo_pattern_create_linear(0, 0, width, height));
        cairo_pattern_add_color_stop_rgb(field.get(), 0, 0.09, 0.18, 0.36);
        cairo_pattern_add_color_stop_rgb(field.get(), 1, 0.11, 0.45, 0.49);
        // The rounded outline with a 14-point radius leaves the corners transparent.
        RoundedRectangle(cairo, 0, 0, width, height, 14);
        cairo_set_source(cairo, field.get());
        cairo_fill(cairo);

        // Overlapping open books: arcs of pages rising from the lower left.
        cairo_set_line_width(cairo, 1.2);
        // Eighteen arcs share a centre below the lower edge, each 11 points wider and slightly
        // more opaque, from alpha 0.06 up to 0.264 at i = 17. A stroke after each arc keeps them
        // from being joined by lines.
        for (int i = 0; i < 18; ++i) {
            SetColor(cairo, 0xFFFFFF, 0.06 + 0.012 * i);
            const double radius = height * 0.35 + i * 11;
            cairo_arc(cairo, width * 0.15, height * 1.05, radius, -kPi * 0.5, -kPi * 0.05);
            cairo_stroke(cairo);
        }
        // Circles like a sun over the pages.
        SetColor(cairo, 0xF2A65A, 0.92);
        cairo_arc(cairo, width * 0.74, height * 0.36, height * 0.17, 0, 2 * kPi);
        cairo_fill(cairo);
        SetColor(cairo, 0xFFFFFF, 0.18);
        // The fill cleared the path, so the ring starts as a fresh arc around the same centre
        // instead of joining the disc.
        cairo_arc(cairo, width * 0.74, height * 0.36, height * 0.25, 0, 2 * kPi);
        cairo_set_line_width(cairo, 2);
        cairo_stroke(cairo);
        // A grid of small dots in the upper left corner.
        SetColor(cairo, 0xFFFFFF, 0.35);
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 8; ++column) {
                // Dots sit 11 points apart starting at (24, 24), so the grid spans 24 to 101
                // across and 24 to 68 down.
                cairo_arc(cairo, 24 + column * 11, 24 + row * 11, 1.4, 0, 2 * kPi);
                cairo_fill(cairo);
            }
        }
        // A pen stroke along the bottom.
        SetColor(cairo, 0xF2A65A, 0.9);
        cairo_set_line_width(cairo, 3);
        cairo_move_to(cairo, width * 0.52, height * 0.82);
        // A single Bézier curve whose first control point pulls it up and whose second pulls it
        // down.
        cairo_curve_to(cairo, width * 0.64, height * 0.72, width * 0.78, height * 0.9, width * 0.92, height * 0.78);
        cairo_stroke(cairo);
    });
}

Result<CPictureBytes> DrawBand(double width, double height, uint32_t color, uint32_t accent)
{
    return Paint(width, height, [&](cairo_t* cairo) {
        SetColor(cairo, color);
        cairo_rectangle(cairo, 0, 0, width, height);
        cairo_fill(cairo);
        SetColor(cairo, accent);
        // The accent covers the left end for up to six band heights, or the whole band when it is
        // shorter than that: a 200×10-point band gets a 60-point accent.
        cairo_rectangle(cairo, 0, 0, std::min(width, height * 6), height);
        cairo_fill(cairo);
    });
}

Result<CPictureBytes> DrawRule(double width, double height, uint32_t color)
{
    return Paint(width, height, [&](cairo_t* cairo) {
        SetColor(cairo, color);
        cairo_rectangle(cairo, 0, 0, width, height);
        cairo_fill(cairo);
    });
}

Result<CPictureBytes> DrawTab(double width, double height, uint32_t color, const std::string& label)
{
    return Paint(width, height, [&](cairo_t* cairo) {
        SetColor(cairo, color);
        // A radius of half the height gives the tab fully round ends.
        RoundedRectangle(cairo, 0, 0, width, height, height / 2);
        cairo_fill(cairo);
        SetColor(cairo, 0xFFFFFF);
        // The label is 0.55 of the tab height, for example 11 points on a 20-point tab.
        CenteredLabel(cairo, width, height, height * 0.55, label);
    });
}

Result<CPictureBytes> DrawNumeral(double size, uint32_t color, const std::string& numeral)
{
    return Paint(size, size, [&](cairo_t* cairo) {
        // A faint full-size disc at alpha 0.12 surrounds a solid disc of radius 0.38 of the size,
        // which carries the white numeral at 0.36 of the size.
        SetColor(cairo, color, 0.12);
        cairo_arc(cairo, size / 2, size / 2, size / 2, 0, 2 * kPi);
        cairo_fill(cairo);
        SetColor(cairo, color);
        cairo_arc(cairo, size / 2, size / 2, size * 0.38, 0, 2 * kPi);
        cairo_fill(cairo);
        SetColor(cairo, 0xFFFFFF);
        CenteredLabel(cairo, size, size, size * 0.36, numeral);
    });
}
