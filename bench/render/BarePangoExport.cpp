// The floor for the engine's PDF export: the same text set with Pango and Cairo alone, with
// nothing kept once it is drawn.
//   bare_pango_export <text> <pdf>
// reads the paragraphs one a line (as render_bench_tool make writes them) and sets them on the
// page the engine's document has: A4, 56.69 pt left and right, 85.04 pt top and bottom (the
// margins with the header and footer areas), two columns 22.68 pt apart, Nanum Myeongjo 10 pt,
// justified, 16 pt from baseline to baseline (160 % of the size); an empty paragraph is one
// empty line. Each paragraph's layout is made, drawn line by line into the columns and freed.

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMarginSide = 56.69;
constexpr double kMarginTopBottom = 85.04;
constexpr double kColumnGap = 22.68;
constexpr double kFontSize = 10;
constexpr double kLineAdvance = 16;

struct CColumnCursor {
    cairo_t* cairo;
    int column = 0;
    double y = kMarginTopBottom;

    double ColumnWidth() const { return (kPageWidth - 2 * kMarginSide - kColumnGap) / 2; }
    double ColumnLeft() const { return kMarginSide + column * (ColumnWidth() + kColumnGap); }

    // Room for one more line, on a new column or page if need be.
    void MakeRoom()
    {
        if (y + kLineAdvance <= kPageHeight - kMarginTopBottom)
            return;
        if (++column == 2) {
            cairo_show_page(cairo);
            column = 0;
        }
        y = kMarginTopBottom;
    }
};

PangoContext* MakeContext()
{
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72.0);
    PangoContext* context = pango_font_map_create_context(fontMap);
    g_object_unref(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

void SetParagraph(CColumnCursor& cursor, PangoContext* context, const PangoFontDescription* font,
                  const std::string& text)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, static_cast<int>(cursor.ColumnWidth() * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_justify(layout, TRUE);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        cursor.MakeRoom();
        PangoRectangle logical;
        pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(line->data), nullptr, &logical);
        const double ascent = -logical.y / static_cast<double>(PANGO_SCALE);
        cairo_move_to(cursor.cairo, cursor.ColumnLeft(), cursor.y + ascent);
        pango_cairo_show_layout_line(cursor.cairo, static_cast<PangoLayoutLine*>(line->data));
        cursor.y += kLineAdvance;
    }
    g_object_unref(layout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: bare_pango_export <text> <pdf>\n", stderr);
        return 2;
    }
    std::ifstream text(argv[1], std::ios::binary);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], kPageWidth, kPageHeight);
    cairo_t* cairo = cairo_create(surface);
    PangoContext* context = MakeContext();
    PangoFontDescription* font = pango_font_description_from_string("NanumMyeongjo");
    pango_font_description_set_size(font, static_cast<int>(kFontSize * PANGO_SCALE));
    cairo_set_source_rgb(cairo, 0, 0, 0);

    CColumnCursor cursor{cairo};
    for (std::string paragraph; std::getline(text, paragraph);)
        SetParagraph(cursor, context, font, paragraph);
    cairo_show_page(cairo);

    pango_font_description_free(font);
    g_object_unref(context);
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "writing %s failed: %s\n", argv[2], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
