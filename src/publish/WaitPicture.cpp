/*
 * Builds the dialog's picture once and copies it out on demand. Prepare recreates the fixed-size
 * surface and paints it white. It then decodes the GIF bytes with gdk-pixbuf, draws the picture at
 * the top left and lays the message text over it with Pango, word-wrapped and clipped to a box set
 * in from the picture's own edges. Paint copies the finished surface onto a Cairo context, and
 * GetPixel reads single pixels back from its memory; before Prepare both return without using a
 * surface.
 */
#include "publish/WaitPicture.h"

#include "platform/text/Text.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <pango/pangocairo.h>

namespace {

// The text box is the decoded picture less these margins on each side: a 230 by 150 picture gives
// a box 210 wide and 90 high, starting at (10, 30).
constexpr int kTextMarginX = 10;
constexpr int kTextMarginY = 30;
// The text font: 12 pixels from the top of the tallest letter to the bottom of the lowest,
// bold. "굴림" is the face asked for; fontconfig substitutes the Korean default without it.
constexpr int kTextCellHeight = 12;
constexpr const char* kTextFamilies = "굴림, NanumGothic, sans-serif";

using CPixbufPtr = CGObjectPtr<GdkPixbuf>;

CPixbufPtr DecodePicture(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return nullptr;
    CGObjectPtr<GdkPixbufLoader> owned(gdk_pixbuf_loader_new_with_type("gif", nullptr));
    GdkPixbufLoader* loader = owned.get();
    if (!loader)
        return nullptr;
    CPixbufPtr pixbuf;
    // The pixbuf belongs to the loader, so it gets its own reference before the loader is released
    // on return; the loader is closed on the failure path too, so it is never dropped while still
    // open.
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader))
            pixbuf.reset(GDK_PIXBUF(g_object_ref(decoded)));
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    return pixbuf;
}

// A bold font whose ascent and descent together take kTextCellHeight pixels.
CFontDescriptionPtr MakeTextFont(PangoContext* context)
{
    CFontDescriptionPtr owned(pango_font_description_from_string(kTextFamilies));
    PangoFontDescription* font = owned.get();
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // Pango applies this size to the em, not to ascent plus descent, so it is then scaled by 12
    // over the measured cell: a cell of 14 pixels (14336 units) gives 12 × 12 × 1024 × 1024 /
    // 14336 ≈ 10532 units, about 10.3 pixels.
    pango_font_description_set_absolute_size(font, kTextCellHeight * PANGO_SCALE);
    CFontMetricsPtr metrics(pango_context_get_metrics(context, font, nullptr));
    const int cell = pango_font_metrics_get_ascent(metrics.get()) + pango_font_metrics_get_descent(metrics.get());
    if (cell > 0)
        pango_font_description_set_absolute_size(font, double(kTextCellHeight) * kTextCellHeight * PANGO_SCALE *
                                                           PANGO_SCALE / cell);
    return owned;
}

void DrawMessageText(cairo_t* cairo, const std::string& text, int pictureWidth, int pictureHeight)
{
    const int width = pictureWidth - 2 * kTextMarginX;
    const int height = pictureHeight - 2 * kTextMarginY;
    // Nothing is drawn on a picture 20 pixels wide or less, or 60 pixels high or less, because the
    // margins leave no room.
    if (width <= 0 || height <= 0 || text.empty())
        return;
    CGObjectPtr<PangoLayout> owned(pango_cairo_create_layout(cairo));
    PangoLayout* layout = owned.get();
    pango_layout_set_font_description(layout, MakeTextFont(pango_layout_get_context(layout)).get());
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    // Pango takes UTF-8, while the message arrives in the ANSI code page.
    const std::string utf8 = AnsiToUtf8Text(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    cairo_save(cairo);
    // Lines that wrap past the bottom of the box are cut off by this clip.
    cairo_rectangle(cairo, kTextMarginX, kTextMarginY, width, height);
    cairo_clip(cairo);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    cairo_move_to(cairo, kTextMarginX, kTextMarginY);
    pango_cairo_show_layout(cairo, layout);
    cairo_restore(cairo);
}

} // namespace

void CWaitPicture::Prepare(std::span<const uint8_t> gifBytes, const std::string& messageText)
{
    m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWaitPictureWidth, kWaitPictureHeight));
    m_sourceWidth = 0;
    m_sourceHeight = 0;
    CCairoPtr owned(cairo_create(m_surface.get()));
    cairo_t* cairo = owned.get();
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    if (CPixbufPtr picture = DecodePicture(gifBytes)) {
        // The screen is taken at 96 dots per inch on both axes, so the picture's own pixel
        // size is the size it is drawn at; what lies beyond the surface is cut off.
        m_sourceWidth = gdk_pixbuf_get_width(picture.get());
        m_sourceHeight = gdk_pixbuf_get_height(picture.get());
        gdk_cairo_set_source_pixbuf(cairo, picture.get(), 0, 0);
        cairo_paint(cairo);
        DrawMessageText(cairo, messageText, m_sourceWidth, m_sourceHeight);
    }
    // The context is destroyed first, so all of its drawing has reached the surface before the
    // flush.
    owned.reset();
    cairo_surface_flush(m_surface.get());
}

void CWaitPicture::Paint(cairo_t* cairo, int width, int height) const
{
    if (!m_surface || !cairo)
        return;
    cairo_save(cairo);
    cairo_set_source_surface(cairo, m_surface.get(), 0, 0);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_fill(cairo);
    cairo_restore(cairo);
}

uint32_t CWaitPicture::GetPixel(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= kWaitPictureWidth || y >= kWaitPictureHeight)
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    // Each RGB24 pixel is one native 32-bit word; the mask drops its unused top byte.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}
