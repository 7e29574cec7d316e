// Drawing page frames with Cairo. The renderer only places what the frame holds: it knows
// nothing of fields, bookmarks or pagination, so every output draws the same pages.

#include "docengine/PageFrame.h"

#include "platform/handles/Handles.h"
#include "platform/imaging/Image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>

namespace {

// A read cursor over a byte vector, passed to Cairo's PNG stream reader as its closure.
struct CByteReader {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
};

// Cairo asks for exact lengths; when fewer bytes remain than asked, the read fails and Cairo
// returns an error surface.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<CByteReader*>(closure);
    if (reader->offset + length > reader->bytes->size())
        return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->bytes->data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// JPEG, BMP, GIF and the other formats gdk-pixbuf reads, as a Cairo image surface (whose
// pixels are premultiplied native-endian ARGB).
CSurfacePtr DecodeWithPixbuf(const std::vector<uint8_t>& bytes)
{
    // The whole buffer goes to the loader in one write; on a failed write the loader is still
    // closed before it is released.
    CGObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr)) {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
        return {};
    }
    if (!gdk_pixbuf_loader_close(loader.get(), nullptr))
        return {};
    // The pixbuf belongs to the loader, so it stays valid only while the loader does, here to the
    // end of the function.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    // Only 8 bits per sample are handled, because the loop reads one byte per channel.
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return {};
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    // The channel check keeps in[2], and in[3] when there is alpha, within each pixel.
    if (width <= 0 || height <= 0 || channels < (alpha ? 4 : 3))
        return {};
    CSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    // Cairo needs a flush before its pixels are written directly and mark_dirty after.
    cairo_surface_flush(surface.get());
    const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
    const int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* target = cairo_image_surface_get_data(surface.get());
    const int targetStride = cairo_image_surface_get_stride(surface.get());
    // Rows are addressed by each side's own stride, since either may pad its rows. Writing whole
    // 32-bit values fits Cairo's native-endian ARGB on any byte order.
    for (int y = 0; y < height; ++y) {
        const guchar* in = source + static_cast<size_t>(y) * sourceStride;
        auto* out = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * targetStride);
        for (int x = 0; x < width; ++x, in += channels) {
            const uint32_t a = alpha ? in[3] : 255;
            // Premultiplies by alpha with integer division, e.g. red 200 at alpha 128 gives 25600
            // / 255 = 100; opaque pixels keep their values.
            const uint32_t r = in[0] * a / 255, g = in[1] * a / 255, b = in[2] * a / 255;
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Bytes beginning 0x89 then 'P' go to Cairo's PNG reader, others to gdk-pixbuf; empty bytes or a
// failed decode give a null surface.
CSurfacePtr DecodePicture(const std::vector<uint8_t>& bytes)
{
    CSurfacePtr image;
    if (bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P') {
        CByteReader reader{&bytes};
        image.reset(cairo_image_surface_create_from_png_stream(ReadPng, &reader));
        if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
            image.reset();
    } else if (!bytes.empty()) {
        image = DecodeWithPixbuf(bytes);
    }
    return image;
}

// Pictures decoded lately, by their bytes, per thread (surfaces are not shared between
// threads): a page drawn again, in the view or as the preview of every chapter made from the
// same template, decodes its pictures once. The decoded pixels kept are bounded.
constexpr size_t kRecentPictures = 8;
// 64 MiB of decoded pixels at most, per thread.
constexpr size_t kRecentPictureBytes = 64u << 20;

// Entries are keyed by the shared pointer, not the contents, so equal bytes in separate
// allocations decode separately. A hit moves its entry to the front, which keeps the list most
// recent first.
CSurfacePtr DecodedPicture(const std::shared_ptr<const std::vector<uint8_t>>& bytes)
{
    struct CDecoded {
        std::shared_ptr<const std::vector<uint8_t>> bytes; // kept, so that the key stays unique
        CSurfacePtr surface;
        size_t size = 0;
    };
    thread_local std::list<CDecoded> recent;
    // Takes a further Cairo reference, so the cache entry and the caller each hold their own.
    auto shared = [](const CSurfacePtr& surface) { return CSurfacePtr(cairo_surface_reference(surface.get())); };
    for (auto entry = recent.begin(); entry != recent.end(); ++entry) {
        if (entry->bytes == bytes) {
            recent.splice(recent.begin(), recent, entry);
            return shared(recent.front().surface);
        }
    }
    // Failed decodes are not kept, so an undecodable picture is tried again on every draw.
    CSurfacePtr image = DecodePicture(*bytes);
    if (!image)
        return image;
    // The kept size is the surface's pixel memory, stride times height.
    const size_t size = static_cast<size_t>(cairo_image_surface_get_stride(image.get())) *
                        static_cast<size_t>(cairo_image_surface_get_height(image.get()));
    // A picture larger than the whole budget is drawn but never kept.
    if (size > kRecentPictureBytes)
        return image;
    recent.push_front(CDecoded{bytes, shared(image), size});
    size_t keptBytes = 0;
    size_t kept = 0;
    // Walking from the newest, keeps at most 8 entries whose sizes fit the budget together; an
    // older entry that does not fit is dropped even when smaller, still older ones stay.
    for (auto entry = recent.begin(); entry != recent.end();) {
        if (kept == kRecentPictures || keptBytes + entry->size > kRecentPictureBytes) {
            entry = recent.erase(entry);
            continue;
        }
        keptBytes += entry->size;
        ++kept;
        ++entry;
    }
    return image;
}

// Stretches the decoded picture over its box on the page; cairo_save and cairo_restore keep its
// transform and source out of later drawing.
void DrawPicture(cairo_t* cairo, const CFramePicture& picture)
{
    CSurfacePtr image;
    if (picture.bytes)
        image = DecodedPicture(picture.bytes);
    cairo_save(cairo);
    if (image && cairo_image_surface_get_width(image.get()) > 0 && cairo_image_surface_get_height(image.get()) > 0) {
        cairo_translate(cairo, picture.x, picture.y);
        // The scale maps image pixels to points, e.g. a 200 pixel wide image in a 100 point box
        // scales by 0.5.
        cairo_scale(cairo, picture.width / cairo_image_surface_get_width(image.get()),
                    picture.height / cairo_image_surface_get_height(image.get()));
        cairo_set_source_surface(cairo, image.get(), 0, 0);
        // Nearest filtering keeps enlarged pixels sharp-edged instead of blurred.
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
        cairo_paint(cairo);
    } else {
        // A picture whose format cannot be drawn still shows where it stands.
        cairo_rectangle(cairo, picture.x, picture.y, picture.width, picture.height);
        cairo_set_source_rgb(cairo, 0.6, 0.6, 0.6);
        cairo_set_line_width(cairo, 0.5);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}

void SetColor(cairo_t* cairo, uint32_t rgb)
{
    // Splits 0xRRGGBB into Cairo's 0 to 1 channels, e.g. 0x336699 gives 0.2, 0.4, 0.6.
    cairo_set_source_rgb(cairo, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// On a surface of pixels a rule is at least one pixel wide, so that thin borders stay
// solid lines as the word processor draws them; vector outputs keep the widths as they are.
double LeastRuleWidth(cairo_t* cairo)
{
    switch (cairo_surface_get_type(cairo_get_target(cairo))) {
    case CAIRO_SURFACE_TYPE_PDF:
    case CAIRO_SURFACE_TYPE_PS:
    case CAIRO_SURFACE_TYPE_SVG:
    case CAIRO_SURFACE_TYPE_RECORDING:
        // Vector and recording surfaces get no least width, so thin rules stay as given.
        return 0;
    default:
        break;
    }
    double x = 1;
    double y = 1;
    // One device pixel in user units under the current transform, e.g. 0.5 point at 144 dots per
    // inch; the smaller axis is taken, with abs for flipped transforms.
    cairo_device_to_user_distance(cairo, &x, &y);
    return std::min(std::abs(x), std::abs(y));
}

// Only builds the path; the caller fills and strokes it. A kind not named below is traced from its
// points.
void TraceShape(cairo_t* cairo, const CFrameShape& shape)
{
    switch (shape.kind) {
    case ShapeKind::Ellipse:
        // A flat or empty ellipse adds nothing to the path.
        if (shape.width <= 0 || shape.height <= 0)
            return;
        // The unit circle is scaled into the box; the path keeps its device coordinates, so
        // restoring the matrix leaves the traced ellipse in place.
        cairo_save(cairo);
        cairo_translate(cairo, shape.x + shape.width / 2, shape.y + shape.height / 2);
        cairo_scale(cairo, shape.width / 2, shape.height / 2);
        cairo_arc(cairo, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cairo);
        return;
    case ShapeKind::Rectangle: {
        // The radius is clamped to half the shorter side, e.g. radius 10 in a 12 by 40 box becomes
        // 6; a zero radius gives a plain rectangle.
        double r = std::min({shape.cornerRadius, shape.width / 2, shape.height / 2});
        if (r <= 0) {
            cairo_rectangle(cairo, shape.x, shape.y, shape.width, shape.height);
            return;
        }
        double left = shape.x, top = shape.y, right = shape.x + shape.width, bottom = shape.y + shape.height;
        // A new sub-path stops the first arc joining a point left by earlier path pieces; the four
        // arcs run clockwise from the top right corner.
        cairo_new_sub_path(cairo);
        cairo_arc(cairo, right - r, top + r, r, -M_PI / 2, 0);
        cairo_arc(cairo, right - r, bottom - r, r, 0, M_PI / 2);
        cairo_arc(cairo, left + r, bottom - r, r, M_PI / 2, M_PI);
        cairo_arc(cairo, left + r, top + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cairo);
        return;
    }
    default:
        for (size_t i = 0; i < shape.points.size(); ++i) {
            if (i == 0)
                cairo_move_to(cairo, shape.points[i].x, shape.points[i].y);
            else
                cairo_line_to(cairo, shape.points[i].x, shape.points[i].y);
        }
        // A line is never closed, and a polygon only when its closure says so and it has at least
        // three points.
        if (shape.kind == ShapeKind::Polygon && shape.closure == PathClosure::Closed && shape.points.size() > 2)
            cairo_close_path(cairo);
        return;
    }
}

// Fills first, then strokes the same preserved path, so the outline lies over the fill.
void DrawShape(cairo_t* cairo, const CFrameShape& shape, double leastWidth)
{
    cairo_save(cairo);
    // The path is not part of Cairo's saved state, so it is cleared here and again at the end for
    // a shape that neither fills nor strokes.
    cairo_new_path(cairo);
    TraceShape(cairo, shape);
    // A line kind is never filled, even when a fill colour is set.
    if (shape.fill && shape.kind != ShapeKind::Line) {
        SetColor(cairo, *shape.fill);
        cairo_fill_preserve(cairo);
    }
    if (shape.line.style != ShapeLineStyle::None) {
        SetColor(cairo, shape.line.color);
        cairo_set_line_width(cairo, std::max(shape.line.width, leastWidth));
        if (shape.line.style == ShapeLineStyle::Dash) {
            // Dash lengths grow with the outline's own width, not the widened one, e.g. width 1
            // dashes 5 on and 3.5 off.
            double dash[] = {3 * shape.line.width + 2, 2 * shape.line.width + 1.5};
            cairo_set_dash(cairo, dash, 2, 0);
        } else if (shape.line.style == ShapeLineStyle::Dot) {
            // Width 1 dots give 1.5 on and 2.5 off.
            double dash[] = {shape.line.width + 0.5, shape.line.width + 1.5};
            cairo_set_dash(cairo, dash, 2, 0);
        }
        cairo_stroke(cairo);
    }
    cairo_new_path(cairo);
    cairo_restore(cairo);
}

} // namespace

// Layers from the bottom: the white page, the cell fills, shapes behind the text, pictures, shapes
// above the text, the text, and last the rules, so rules lie over the text.
void DrawPageFrame(cairo_t* cairo, const CPageFrame& frame)
{
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_rectangle(cairo, 0, 0, frame.width, frame.height);
    cairo_fill(cairo);
    for (const CFrameFill& fill : frame.fills) {
        SetColor(cairo, fill.color);
        cairo_rectangle(cairo, fill.x, fill.y, fill.width, fill.height);
        cairo_fill(cairo);
    }
    // Measured once under the caller's transform, so a scale set before the call, as for raster
    // pictures, is counted.
    const double leastWidth = LeastRuleWidth(cairo);
    // Drawing objects behind the text, the pictures, the other drawing objects, then the text.
    for (const CFrameShape& shape : frame.shapes)
        if (shape.layer == FrameLayer::BehindText)
            DrawShape(cairo, shape, leastWidth);
    for (const CFramePicture& picture : frame.pictures)
        DrawPicture(cairo, picture);
    for (const CFrameShape& shape : frame.shapes)
        if (shape.layer == FrameLayer::AboveText)
            DrawShape(cairo, shape, leastWidth);
    // The default text colour, for runs whose layout sets none of its own.
    cairo_set_source_rgb(cairo, 0, 0, 0);
    for (const CFrameText& text : frame.texts) {
        // An out-of-range line number gives null and is skipped.
        PangoLayoutLine* line = pango_layout_get_line_readonly(text.layout.get(), text.line);
        if (!line)
            continue;
        // The layout line is drawn with its baseline at the current point.
        cairo_move_to(cairo, text.x, text.baseline);
        pango_cairo_show_layout_line(cairo, line);
    }
    for (const CFrameRule& rule : frame.rules) {
        SetColor(cairo, rule.color);
        cairo_set_line_width(cairo, std::max(rule.width, leastWidth));
        if (rule.dotted) {
            double dash[] = {0.8, 2.4};
            cairo_set_dash(cairo, dash, 2, 0);
        } else {
            // The dash is reset for solid rules, because an earlier dotted rule left its dash on
            // the context.
            cairo_set_dash(cairo, nullptr, 0, 0);
        }
        cairo_move_to(cairo, rule.x1, rule.y1);
        cairo_line_to(cairo, rule.x2, rule.y2);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}

namespace {

// The frame drawn on a white picture of its size at the resolution.
Result<CSurfacePtr> DrawPageFramePicture(const CPageFrame& frame, double dotsPerInch)
{
    // Resolution is clamped to 10 to 1200 dots per inch; e.g. 144 gives scale 2, so a 595 by 842
    // point page becomes 1190 by 1684 pixels, rounded to the nearest pixel and at least 1.
    double scale = std::clamp(dotsPerInch, 10.0, 1200.0) / 72.0;
    int width = std::max(1, static_cast<int>(frame.width * scale + 0.5));
    int height = std::max(1, static_cast<int>(frame.height * scale + 0.5));
    // No alpha is needed, since the page's own white fill covers every pixel; a size Cairo cannot
    // allocate becomes a TooLarge error.
    CSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::TooLarge, "the page picture cannot be made at this size");
    {
        // The context is released at the end of the block, before the surface is returned.
        CCairoPtr cairo(cairo_create(surface.get()));
        cairo_scale(cairo.get(), scale, scale);
        DrawPageFrame(cairo.get(), frame);
    }
    return surface;
}

} // namespace

Result<void> SavePageFramePng(const CPageFrame& frame, const std::string& path, double dotsPerInch)
{
    auto surface = DrawPageFramePicture(frame, dotsPerInch);
    if (!surface)
        return surface.GetError();
    // Cairo's own PNG writer; any failure is reported as an I/O error naming the path.
    cairo_status_t status = cairo_surface_write_to_png(surface->get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, "cannot write " + path);
    return Ok();
}

Result<CImage> PageFramePicture(const CPageFrame& frame, double dotsPerInch)
{
    auto surface = DrawPageFramePicture(frame, dotsPerInch);
    if (!surface)
        return surface.GetError();
    // The flush makes Cairo's pending drawing reach the pixel memory before it is read; the fourth
    // byte of each RGB24 pixel carries no alpha, so it is ignored.
    cairo_surface_flush(surface->get());
    return CImage::CreateFromPixels(cairo_image_surface_get_width(surface->get()),
                                    cairo_image_surface_get_height(surface->get()),
                                    cairo_image_surface_get_data(surface->get()),
                                    cairo_image_surface_get_stride(surface->get()), CImage::PixelAlpha::Ignored);
}
