// Building the frame of one page from the pagination: the body lines placed on the page,
// and the page's header and footer with their per-page field texts and page number.

#include "docengine/PageFrame.h"

#include "docengine/DocumentLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace {

struct CFrameBuilder {
    const CDocument& document;
    CPageFrame& frame;

    // Adds one laid-out line of a shaped paragraph with its top at `top`.
    void AddLine(const CShapedParagraph& shaped, const std::vector<CCell>& cells, size_t lineIndex, double left,
                 double top)
    {
        const CLineMetrics& line = shaped.metrics.lines[lineIndex];
        const CLayoutPtr& layout = shaped.segments[line.segment];
        double baseline = top + line.ascent;
        frame.texts.push_back({layout, line.segmentLine, left + line.x, baseline});
        double layoutLeft = left + line.x;
        PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(layout.get(), line.segmentLine);
        for (size_t i = line.firstCell; i < line.endCell; ++i) {
            const CCell& cell = cells[i];
            if (cell.kind != InlineKind::Picture && cell.kind != InlineKind::Tab)
                continue;
            int xPosition = 0;
            pango_layout_line_index_to_x(pangoLine, shaped.cellByte[i], FALSE, &xPosition);
            int xEnd = 0;
            pango_layout_line_index_to_x(pangoLine, shaped.cellByte[i], TRUE, &xEnd);
            double x = layoutLeft + xPosition / double(PANGO_SCALE);
            double xAfter = layoutLeft + xEnd / double(PANGO_SCALE);
            if (cell.kind == InlineKind::Picture) {
                const auto* picture = std::get_if<CPicture>(document.FindObject(cell.value));
                if (picture)
                    frame.pictures.push_back({x, baseline - picture->height, picture->width, picture->height,
                                              picture->bytes, picture->format});
            } else if (HasDotLeader(shaped, cells, i) && xAfter - x > 2) {
                frame.rules.push_back({x + 1, baseline, xAfter - 1, baseline, 0.8, true});
            }
        }
    }

    const CParaShape* currentShape = nullptr;

    bool HasDotLeader(const CShapedParagraph&, const std::vector<CCell>& cells, size_t cellIndex)
    {
        if (!currentShape || currentShape->tabStops.empty())
            return false;
        // The tab's stop is the n-th stop for the n-th tab of its segment.
        size_t tabNumber = 0;
        for (size_t i = cellIndex; i-- > 0;) {
            if (cells[i].kind == InlineKind::LineBreak)
                break;
            if (cells[i].kind == InlineKind::Tab)
                ++tabNumber;
        }
        const auto& stops = currentShape->tabStops;
        const CTabStop& stop = stops[std::min(tabNumber, stops.size() - 1)];
        return stop.leader == TabLeader::Dot;
    }
};

// The cells of an area paragraph as they show on one page: each field's content replaced
// by that page's instance text when one was written.
std::vector<CCell> AreaCellsForPage(const CDocument& document, const CPageArea& area, const CParagraph& paragraph,
                                    int page, std::vector<uint32_t>& openFields)
{
    std::vector<CCell> cells;
    const auto& texts = document.GetAreaInstanceTexts();
    for (const CCell& cell : paragraph.cells) {
        if (cell.kind == InlineKind::FieldBegin) {
            cells.push_back(cell);
            auto found = texts.find({area.id, cell.value, page});
            if (found != texts.end()) {
                cells.insert(cells.end(), found->second.begin(), found->second.end());
                openFields.push_back(cell.value);
            }
            continue;
        }
        if (cell.kind == InlineKind::FieldEnd) {
            std::erase(openFields, cell.value);
            cells.push_back(cell);
            continue;
        }
        if (openFields.empty())
            cells.push_back(cell);
    }
    return cells;
}

} // namespace

Result<CPageFrame> CDocumentLayout::BuildPageFrame(int page)
{
    Update();
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return MakeError(ErrorKind::NotFound, "the document has no page " + std::to_string(page));
    const CPageInfo& info = m_pages[page];
    const CPageGeometry& geometry = info.section->geometry;
    CPageFrame frame;
    frame.width = geometry.width;
    frame.height = geometry.height;
    frame.pageNumber = page + 1;
    CFrameBuilder builder{m_document, frame};

    // Body: every line whose slot is on this page, in the paragraphs from the page's first.
    const auto& paragraphs = m_document.GetParagraphs();
    double width = ColumnWidth(geometry);
    for (size_t p = info.firstParagraph; p < paragraphs.size(); ++p) {
        const CPlacement& placement = m_placements[p];
        if (placement.slots.empty() || placement.slots.front().page > page)
            break;
        if (placement.slots.back().page < page)
            continue;
        const CParagraph& paragraph = paragraphs[p];
        int pageNumber = paragraph.lines ? paragraph.lines->pageNumber : 0;
        CShapeInput input{&paragraph.cells, &paragraph.shape, paragraph.endShape, width, pageNumber};
        CShapedParagraph shaped = ShapeParagraph(m_document, input, true);
        builder.currentShape = &paragraph.shape;
        for (size_t k = 0; k < placement.slots.size() && k < shaped.metrics.lines.size(); ++k) {
            const CLineSlot& slot = placement.slots[k];
            if (slot.page == page)
                builder.AddLine(shaped, paragraph.cells, k, ColumnLeft(geometry, slot.column), slot.top);
        }
    }

    // Header and footer: laid out on the page itself, with its field texts and number.
    double areaWidth = geometry.width - geometry.marginLeft - geometry.marginRight;
    for (const CPageArea* area : GetAreasOfPage(page)) {
        double top = area->kind == AreaKind::Header ? geometry.marginTop
                                                    : geometry.height - geometry.marginBottom - geometry.footerHeight;
        std::vector<uint32_t> openFields;
        for (const CParagraph& paragraph : area->paragraphs) {
            std::vector<CCell> cells = AreaCellsForPage(m_document, *area, paragraph, page, openFields);
            CShapeInput input{&cells, &paragraph.shape, paragraph.endShape, areaWidth, page + 1};
            CShapedParagraph shaped = ShapeParagraph(m_document, input, true);
            builder.currentShape = &paragraph.shape;
            top += paragraph.shape.spaceBefore;
            for (size_t k = 0; k < shaped.metrics.lines.size(); ++k) {
                builder.AddLine(shaped, cells, k, geometry.marginLeft, top);
                top += shaped.metrics.lines[k].height;
            }
            top += paragraph.shape.spaceAfter;
        }
    }
    return frame;
}

// --- drawing ---------------------------------------------------------------------------

namespace {

struct CByteReader {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<CByteReader*>(closure);
    if (reader->offset + length > reader->bytes->size())
        return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader->bytes->data() + reader->offset, length, data);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

void DrawPicture(cairo_t* cairo, const CFramePicture& picture)
{
    cairo_surface_t* image = nullptr;
    if (picture.bytes && picture.bytes->size() > 8 && (*picture.bytes)[0] == 0x89 && (*picture.bytes)[1] == 'P') {
        CByteReader reader{picture.bytes.get()};
        image = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            image = nullptr;
        }
    }
    cairo_save(cairo);
    if (image && cairo_image_surface_get_width(image) > 0 && cairo_image_surface_get_height(image) > 0) {
        cairo_translate(cairo, picture.x, picture.y);
        cairo_scale(cairo, picture.width / cairo_image_surface_get_width(image),
                    picture.height / cairo_image_surface_get_height(image));
        cairo_set_source_surface(cairo, image, 0, 0);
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
    if (image)
        cairo_surface_destroy(image);
}

} // namespace

void DrawPageFrame(cairo_t* cairo, const CPageFrame& frame)
{
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_rectangle(cairo, 0, 0, frame.width, frame.height);
    cairo_fill(cairo);
    for (const CFramePicture& picture : frame.pictures)
        DrawPicture(cairo, picture);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    for (const CFrameText& text : frame.texts) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(text.layout.get(), text.line);
        if (!line)
            continue;
        cairo_move_to(cairo, text.x, text.baseline);
        pango_cairo_show_layout_line(cairo, line);
    }
    for (const CFrameRule& rule : frame.rules) {
        cairo_set_line_width(cairo, rule.width);
        if (rule.dotted) {
            double dash[] = {0.8, 2.4};
            cairo_set_dash(cairo, dash, 2, 0);
        } else {
            cairo_set_dash(cairo, nullptr, 0, 0);
        }
        cairo_move_to(cairo, rule.x1, rule.y1);
        cairo_line_to(cairo, rule.x2, rule.y2);
        cairo_stroke(cairo);
    }
    cairo_restore(cairo);
}

Result<void> SavePageFramePng(const CPageFrame& frame, const std::string& path, double dotsPerInch)
{
    double scale = std::clamp(dotsPerInch, 10.0, 1200.0) / 72.0;
    int width = std::max(1, static_cast<int>(frame.width * scale + 0.5));
    int height = std::max(1, static_cast<int>(frame.height * scale + 0.5));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return MakeError(ErrorKind::TooLarge, "the page picture cannot be made at this size");
    }
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, scale, scale);
    DrawPageFrame(cairo, frame);
    cairo_destroy(cairo);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return MakeError(ErrorKind::Io, "cannot write " + path);
    return Ok();
}
