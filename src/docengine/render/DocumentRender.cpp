// Drawing the document's page frames to files: PDF through Cairo's PDF surface, pictures
// through an image surface handed to the imaging layer for BMP or PNG encoding.

#include "docengine/render/DocumentRender.h"

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"
#include "platform/handles/Handles.h"
#include "platform/imaging/Image.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Lays the document out only as far as the page: the first page of a long document is
// ready long before its last one.
Result<CPageFrame> BuildFrame(CDocument& document, int page)
{
    // Only negative numbers are refused here; a page past the end is left to BuildPageFrame to
    // report.
    if (page < 0)
        return MakeError(ErrorKind::NotFound, "page " + std::to_string(page) + " does not exist");
    return document.BuildPageFrame(page);
}

// The page drawn onto a white RGB image at the resolution.
Result<CImage> RenderFrameImage(const CPageFrame& frame, double dotsPerInch)
{
    // The test is written as a negation so that a NaN resolution is refused as well.
    if (!(dotsPerInch >= kMinimumDotsPerInch && dotsPerInch <= kMaximumDotsPerInch))
        return MakeError(ErrorKind::Invalid, "resolution out of range");
    // Frame sizes are in points, 72 to the inch. For example, 600 by 800 points at 150 dpi scale
    // by about 2.083, giving 1250 by 1667 pixels after rounding.
    double scale = dotsPerInch / 72.0;
    double width = std::round(frame.width * scale);
    double height = std::round(frame.height * scale);
    // This also refuses NaN and pages that round to less than one pixel.
    if (!(width >= 1 && height >= 1 && width <= kMaximumImageSide && height <= kMaximumImageSide))
        return MakeError(ErrorKind::TooLarge, "the page picture would be too large");
    CSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                                   static_cast<int>(height)));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::TooLarge, "no memory for the page picture");
    {
        CCairoPtr cairo(cairo_create(surface.get()));
        // Scale each axis so that the page fills the rounded pixel size exactly.
        cairo_scale(cairo.get(), width / frame.width, height / frame.height);
        DrawPageFrame(cairo.get(), frame);
        // Drawing errors are not returned by each call; they stick to the context and are read
        // here once.
        if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
            return MakeError(ErrorKind::Io, std::string("drawing the page failed: ") +
                                                cairo_status_to_string(cairo_status(cairo.get())));
    }
    // The flush is needed before reading the surface's memory directly.
    cairo_surface_flush(surface.get());
    // The stride is passed because cairo may pad rows. Alpha is ignored because the top byte of
    // RGB24 pixels is unused.
    return CImage::CreateFromPixels(cairo_image_surface_get_width(surface.get()),
                                    cairo_image_surface_get_height(surface.get()),
                                    cairo_image_surface_get_data(surface.get()),
                                    cairo_image_surface_get_stride(surface.get()), CImage::PixelAlpha::Ignored);
}

Result<CImage> RenderPage(CDocument& document, int page, double dotsPerInch)
{
    auto frame = BuildFrame(document, page);
    if (!frame)
        return frame.GetError();
    return RenderFrameImage(*frame, dotsPerInch);
}

// Cairo's PDF surface writes through this into a temporary file. Cairo hands over many
// small pieces, so they are gathered into large writes; the first failed write is kept so
// that the export reports it instead of leaving a short file.
struct CPdfSink {
    // The buffer size is 256 KiB.
    static constexpr size_t kBufferSize = 256 * 1024;
    // The descriptor is opened and closed by RenderDocumentPdf; the sink only writes to it.
    int fd = -1;
    // error holds the first errno seen, and 0 means none.
    int error = 0;
    std::vector<unsigned char> buffer;

    bool WriteAll(const unsigned char* data, size_t length)
    {
        // Once an error is recorded, every later call writes nothing and returns false.
        while (length > 0 && !error) {
            ssize_t count = ::write(fd, data, length);
            if (count < 0 && errno == EINTR)
                continue;
            // A write that returns 0 for a nonzero length is recorded as ENOSPC, so the loop
            // cannot spin forever.
            if (count <= 0)
                error = count < 0 ? errno : ENOSPC;
            else {
                data += count;
                length -= static_cast<size_t>(count);
            }
        }
        return !error;
    }
    bool Flush()
    {
        bool written = WriteAll(buffer.data(), buffer.size());
        // The buffer is emptied even after a failed write, because the error already makes any
        // further writing stop.
        buffer.clear();
        return written;
    }
};

cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<CPdfSink*>(closure);
    // The buffer is flushed before a piece would overfill it. A piece of at least the buffer size
    // then goes straight to the file, after the flush, so the bytes stay in order. With 200 KiB
    // buffered and 100 KiB arriving, the 200 KiB is written and the 100 KiB is kept; 300 KiB
    // arriving is written directly.
    if (sink->buffer.size() + length > CPdfSink::kBufferSize && !sink->Flush())
        return CAIRO_STATUS_WRITE_ERROR;
    if (length >= CPdfSink::kBufferSize)
        return sink->WriteAll(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    sink->buffer.insert(sink->buffer.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Pages are laid out as they are drawn and their shaped text is let go once drawn, so a
// long document never holds the Pango layouts of all its pages at once.
Result<void> WritePdfPages(CDocument& document, CPdfSink& sink)
{
    // This starting size is replaced by each page's own size before the page is drawn.
    CSurfacePtr surface(cairo_pdf_surface_create_for_stream(WritePdfBytes, &sink, 595, 842));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, "cannot start the PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Kestrin");
    CCairoPtr cairo(cairo_create(surface.get()));
    CDocumentLayout& layout = document.Layout();
    // HasPage decides when to stop, so pages are laid out one at a time as the loop reaches them.
    for (int page = 0; layout.HasPage(page); ++page) {
        auto frame = document.BuildPageFrame(page);
        if (!frame)
            return frame.GetError();
        cairo_pdf_surface_set_size(surface.get(), frame->width, frame->height);
        DrawPageFrame(cairo.get(), *frame);
        cairo_show_page(cairo.get());
        // The loop breaks instead of returning, so that the surface is still finished and the sink
        // flushed below.
        if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
            break;
        layout.ReleaseShapedTextOfPage(page);
    }
    // The context is destroyed before finish; finishing makes cairo send the rest of the PDF
    // through WritePdfBytes.
    cairo.reset();
    cairo_surface_finish(surface.get());
    cairo_status_t status = cairo_surface_status(surface.get());
    // The last buffered bytes can only be written after finish. A sink error is reported first
    // because it carries the errno.
    sink.Flush();
    if (sink.error)
        return MakeError(ErrorKind::Io, std::string("writing the PDF failed: ") + std::strerror(sink.error));
    if (status != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, std::string("writing the PDF failed: ") + cairo_status_to_string(status));
    return Ok();
}

} // namespace

Result<void> RenderDocumentPdf(CDocument& document, const std::string& path)
{
    if (path.empty())
        return MakeError(ErrorKind::Invalid, "no file name given");
    // Checked before any file is created, so an empty document leaves nothing on disk.
    if (!document.Layout().HasPage(0))
        return MakeError(ErrorKind::Invalid, "the document has no pages");
    // For example, "out.pdf" is written as "out.pdf.part". O_TRUNC clears any leftover file of
    // that name, and O_NOFOLLOW refuses to open a symbolic link there.
    std::string temporary = path + ".part";
    CPdfSink sink;
    sink.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (sink.fd < 0)
        return MakeError(ErrorKind::Io, "cannot create " + path + ": " + std::strerror(errno));
    Result<void> written = WritePdfPages(document, sink);
    // The descriptor is closed even after a failed write. A close error is reported only when
    // writing itself succeeded.
    bool closed = ::close(sink.fd) == 0;
    if (written && !closed)
        written = MakeError(ErrorKind::Io, "cannot write " + path + ": " + std::strerror(errno));
    // rename replaces an existing file at the path in one step on the same file system.
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = MakeError(ErrorKind::Io, "cannot write " + path + ": " + std::strerror(errno));
    // Any failure, whether writing, closing or renaming, removes the temporary file.
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

Result<void> RenderPageBmp(CDocument& document, int page, double dotsPerInch, int bitsPerPixel,
                           const std::string& path)
{
    // The bit depth is checked before the page is laid out and drawn, so a bad value costs no
    // rendering.
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return MakeError(ErrorKind::Unsupported, "BMP pictures have 24 or 32 bits per pixel");
    auto image = RenderPage(document, page, dotsPerInch);
    if (!image)
        return image.GetError();
    return image->SaveBmp(path, bitsPerPixel);
}

Result<void> RenderPagePng(CDocument& document, int page, double dotsPerInch, const std::string& path)
{
    auto image = RenderPage(document, page, dotsPerInch);
    if (!image)
        return image.GetError();
    return image->SavePng(path);
}

Result<void> RenderPageImage(CDocument& document, int page, double dotsPerInch, int bitsPerPixel,
                             std::string_view format, const std::string& path)
{
    // Only the comparison uses the lowercased copy; the error message repeats the caller's own
    // spelling.
    std::string lower(format);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "bmp")
        return RenderPageBmp(document, page, dotsPerInch, bitsPerPixel, path);
    if (lower == "png") {
        // RenderPagePng takes no bit depth, so the 24-or-32 rule for PNG is checked here.
        if (bitsPerPixel != 24 && bitsPerPixel != 32)
            return MakeError(ErrorKind::Unsupported, "PNG pictures have 24 or 32 bits per pixel");
        return RenderPagePng(document, page, dotsPerInch, path);
    }
    return MakeError(ErrorKind::Unsupported, "picture format \"" + std::string(format) + "\" is not written");
}

Result<void> DrawDocumentPage(cairo_t* cairo, CDocument& document, int page)
{
    // The context is drawn on as given, with no scaling, so the caller's transform applies.
    if (!cairo)
        return MakeError(ErrorKind::Invalid, "no drawing context");
    auto frame = BuildFrame(document, page);
    if (!frame)
        return frame.GetError();
    DrawPageFrame(cairo, *frame);
    return Ok();
}

Result<CPageSize> GetDocumentPageSize(CDocument& document, int page)
{
    // The whole frame is built just to read its size, which lays out the document up to that page.
    auto frame = BuildFrame(document, page);
    if (!frame)
        return frame.GetError();
    return CPageSize{frame->width, frame->height};
}
