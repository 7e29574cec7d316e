/*
 * Turns a paragraph's cells into Pango layouts and line metrics. ShapeParagraph cuts the cells
 * into segments at line breaks and builds one UTF-8 text per segment, with attribute runs for each
 * char shape and U+FFFC placeholders sized to inline objects and equations. It lays each segment
 * out, maps Pango's lines back to cell ranges, and sets each line's height with LinePitch.
 * ShapeParagraphLines adds a number before the paragraph, and ShapeTextRun sets one unbroken run.
 * All of them use a per-thread context, built on first use, that holds the font map, the installed
 * family names and the cache that ResolveFontFamily fills.
 */
#include "docengine/TextShaper.h"

#include "docengine/Utf8.h"
#include "docengine/FontFaces.h"
#include "docengine/ShapeLayout.h"
#include "docengine/equation/EquationLayout.h"
#include "platform/handles/Handles.h"
#include "platform/settings/Settings.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

namespace {

// Tab positions when a paragraph defines none.
constexpr double kDefaultTabInterval = 40.0;
// Superscripts and subscripts: their size, and how far their baseline moves, as parts of the
// shape's size.
constexpr double kScriptScale = 0.7;
// For a size of 10, a superscript is set in a 7 point font with its baseline 3.5 points up; a
// subscript is set in the same font 1.5 points down.
constexpr double kSuperscriptRise = 0.35;
constexpr double kSubscriptDrop = 0.15;
// The advance a width ratio scales, as a part of the size: full for wide (Hangul, CJK)
// characters, half for the others. Pango has no horizontal scale per run, so a ratio is set
// as letter spacing of the width it would take away or add.
constexpr double kNarrowAdvance = 0.5;

// One per thread. It holds the font map and the context every layout is made from, the installed
// family names that CFaceTable::Resolve matches against, and a cache from requested family to
// resolved family.
struct CLayoutContext {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    // Filled only when the context is built, so a face installed later is not seen by a thread
    // that already has its context.
    std::set<std::string> families; // lower case
    // Keyed by the requested name exactly as given; ResolveFontFamily empties it when the
    // "font_faces" setting changes.
    std::map<std::string, std::string> resolved;

    CLayoutContext()
    {
        fontMap = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72.0);
        context = pango_font_map_create_context(fontMap);
        CFontOptionsPtr options(cairo_font_options_create());
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options.get());
        pango_context_set_round_glyph_positions(context, FALSE);
        // Pango uses the context's language to choose fonts and shaping for any text that carries
        // no language attribute.
        pango_context_set_language(context, pango_language_from_string("ko-kr"));

        PangoFontFamily** listed = nullptr;
        int count = 0;
        // The caller must free the returned array, which the holder below does; the names stay the
        // map's, so each one is copied into a std::string.
        pango_font_map_list_families(fontMap, &listed, &count);
        CGMemoryPtr<PangoFontFamily*> list(listed);
        for (int i = 0; i < count; ++i) {
            std::string name = pango_font_family_get_name(list.get()[i]);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            families.insert(name);
        }
    }
};

// Pango objects are not safe to share between threads; every thread that lays out gets
// its own context. Even so, only one thread may shape or draw text at a time: the FreeType
// faces behind every font map are cairo's, shared by the process, and cairo closes one that
// is not in use when it opens another without holding it against a second thread that is
// just taking it up (a crash once a document needs more faces than cairo keeps open). In
// the programs only the user-interface thread does.
CLayoutContext& Context()
{
    thread_local CLayoutContext context;
    return context;
}

// Pango attribute ranges are byte offsets into the layout's UTF-8 text. The attribute is returned
// so it can go straight into pango_attr_list_insert, which takes ownership of it.
PangoAttribute* Ranged(PangoAttribute* attribute, int start, int end)
{
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    return attribute;
}

// Cells [first, end) of the paragraph. For cells a, b, break, c the segments are [0,3) and [3,4).
struct CSegment {
    size_t first = 0;
    size_t end = 0; // exclusive; a closing line break cell is included
};

} // namespace

std::string ResolveFontFamily(const std::string& requested)
{
    CLayoutContext& context = Context();
    // The faces' table with the "font_faces" setting's pairs; a changed setting drops what
    // was resolved with the earlier one.
    thread_local std::string faceSetting;
    thread_local CFaceTable faces{std::string_view()};
    // The setting is read on every call, so a change takes effect on the next lookup without a
    // restart.
    std::string setting = GetSetting("font_faces");
    if (setting != faceSetting) {
        faces = CFaceTable(setting);
        faceSetting = std::move(setting);
        context.resolved.clear();
    }
    // A hit skips Resolve; a miss is resolved once and stored, so every later request for that
    // name costs one map lookup.
    auto found = context.resolved.find(requested);
    if (found != context.resolved.end())
        return found->second;
    std::string family = faces.Resolve(requested, context.families);
    context.resolved.emplace(requested, family);
    return family;
}

// The copy first shares the layouts through the shared pointers, then drops its own references.
// The source keeps its layouts, while the copy keeps the version, width, page number, lines,
// number text and numberAdvance.
std::shared_ptr<const CParagraphLines> LinesWithoutShapedText(const CParagraphLines& shaped)
{
    auto lines = std::make_shared<CParagraphLines>(shaped);
    lines->segments.clear();
    lines->segments.shrink_to_fit();
    lines->cellByte.clear();
    lines->cellByte.shrink_to_fit();
    lines->numberLayout.reset();
    lines->equations.clear();
    return lines;
}

bool HasPageNumber(const std::vector<CCell>& cells)
{
    return std::any_of(cells.begin(), cells.end(), [](const CCell& cell) { return cell.kind == InlineKind::PageNumber; });
}

namespace {

CFontDescriptionPtr MakeFontDescription(const CCharShape& shape)
{
    CFontDescriptionPtr owned(pango_font_description_new());
    PangoFontDescription* description = owned.get();
    // Korean text always finds a Nanum face, whatever the requested family lacks.
    std::string families = ResolveFontFamily(shape.fontFamily) + ",NanumMyeongjo,NanumGothic";
    pango_font_description_set_family(description, families.c_str());
    // The size goes to Pango units and is at least 1 point, so 10.5 points becomes 10752.
    pango_font_description_set_size(description, static_cast<int>(std::max(shape.size, 1.0) * PANGO_SCALE));
    pango_font_description_set_weight(description, shape.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, shape.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return owned;
}

// Widens one 8-bit channel of 0xRRGGBB to Pango's 16 bits by multiplying by 257, so 0xFF becomes
// 0xFFFF. For 0x336699 with a shift of 8, the result is 0x6666.
guint16 Channel(uint32_t rgb, int shift)
{
    return static_cast<guint16>(((rgb >> shift) & 0xFF) * 257);
}

// Letter spacing for the characters of [start, end): the shape's own spacing, and the width
// its ratio takes from or adds to each character, which depends on whether it is wide.
void AddLetterSpacing(PangoAttrList* attributes, const CCharShape& shape, std::string_view text, int start, int end)
{
    const double ratio = std::clamp(shape.widthRatio, 10.0, 500.0);
    // Letter spacing is a percentage of the size: -10 at size 10 gives -1 point.
    const double spacing = shape.letterSpacing * shape.size / 100.0;
    // Empty ranges and zero spacing add no attribute.
    auto add = [&](int from, int to, double points) {
        if (to > from && points != 0)
            pango_attr_list_insert(attributes,
                                   Ranged(pango_attr_letter_spacing_new(static_cast<int>(points * PANGO_SCALE)), from, to));
    };
    if (ratio == 100) {
        add(start, end, spacing);
        return;
    }
    // The extra or missing advance at full width. With a ratio of 80 and a size of 10, this is -2:
    // each wide character gets -2 plus the spacing, and each narrow one gets -1 plus the spacing.
    const double scaled = (ratio - 100) / 100 * shape.size;
    int runStart = start;
    bool runWide = false;
    // Walks the range one UTF-8 character at a time and gives one attribute to each stretch of
    // characters of the same width class. The next-character lookup returns null at the range's
    // end, which stops the loop.
    for (int at = start; at < end;) {
        const char* here = text.data() + at;
        const bool wide = g_unichar_iswide(g_utf8_get_char_validated(here, end - at));
        // Both tests are needed: `at > runStart` keeps the first character from closing an empty
        // run.
        if (at > runStart && wide != runWide) {
            add(runStart, at, spacing + scaled * (runWide ? 1.0 : kNarrowAdvance));
            runStart = at;
        }
        runWide = wide;
        const char* next = g_utf8_find_next_char(here, text.data() + end);
        at = next ? static_cast<int>(next - text.data()) : end;
    }
    // Closes the last stretch; an empty range adds nothing, because add skips it.
    add(runStart, end, spacing + scaled * (runWide ? 1.0 : kNarrowAdvance));
}

// The shape's font, colour and char features over bytes [start, end) of `text`. A shape with
// the default features adds only its font and colour.
void AddShapeAttributes(PangoAttrList* attributes, const CCharShape& shape, std::string_view text, int start, int end)
{
    CCharShape fontShape = shape;
    // Only the font shrinks. The rise below is computed from the unscaled size.
    if (shape.script != ScriptPosition::Normal)
        fontShape.size = shape.size * kScriptScale;
    CFontDescriptionPtr description = MakeFontDescription(fontShape);
    pango_attr_list_insert(attributes, Ranged(pango_attr_font_desc_new(description.get()), start, end));
    const uint32_t color = shape.color;
    pango_attr_list_insert(attributes, Ranged(pango_attr_foreground_new(Channel(color, 16), Channel(color, 8), Channel(color, 0)), start, end));
    if (shape.script != ScriptPosition::Normal) {
        // A positive rise moves the text up and a negative one moves it down, in Pango units: a
        // size-10 subscript gets -1.5 × 1024.
        const double rise = shape.script == ScriptPosition::Superscript ? kSuperscriptRise : -kSubscriptDrop;
        pango_attr_list_insert(attributes, Ranged(pango_attr_rise_new(static_cast<int>(rise * shape.size * PANGO_SCALE)), start, end));
    }
    const uint32_t underline = shape.underlineColor;
    // Double underlining is honoured only for a line below. A line above is always single, and
    // both use the underline colour.
    if (shape.underline == UnderlineKind::Below) {
        const PangoUnderline kind = shape.underlineStyle == CharLineStyle::Double ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE;
        pango_attr_list_insert(attributes, Ranged(pango_attr_underline_new(kind), start, end));
        pango_attr_list_insert(attributes, Ranged(pango_attr_underline_color_new(Channel(underline, 16), Channel(underline, 8),
                                                                                 Channel(underline, 0)), start, end));
    } else if (shape.underline == UnderlineKind::Above) {
        pango_attr_list_insert(attributes, Ranged(pango_attr_overline_new(PANGO_OVERLINE_SINGLE), start, end));
        pango_attr_list_insert(attributes, Ranged(pango_attr_overline_color_new(Channel(underline, 16), Channel(underline, 8),
                                                                                Channel(underline, 0)), start, end));
    }
    if (shape.strikeout) {
        const uint32_t strike = shape.strikeoutColor;
        pango_attr_list_insert(attributes, Ranged(pango_attr_strikethrough_new(TRUE), start, end));
        pango_attr_list_insert(attributes, Ranged(pango_attr_strikethrough_color_new(Channel(strike, 16), Channel(strike, 8),
                                                                                     Channel(strike, 0)), start, end));
    }
    // The shade is optional; a background attribute is added only when it is set.
    if (shape.shadeColor) {
        const uint32_t shade = *shape.shadeColor;
        pango_attr_list_insert(attributes, Ranged(pango_attr_background_new(Channel(shade, 16), Channel(shade, 8),
                                                                            Channel(shade, 0)), start, end));
    }
    AddLetterSpacing(attributes, shape, text, start, end);
}

// With no stops, a single left tab at 40 points is given, and Pango places the later tabs at the
// same interval after it. Positions are in Pango units, not pixels. A negative stop becomes 0, and
// any align other than right or center is set as left.
CTabArrayPtr MakeTabs(const CParaShape& shape)
{
    if (shape.tabStops.empty()) {
        CTabArrayPtr tabs(pango_tab_array_new(1, FALSE));
        pango_tab_array_set_tab(tabs.get(), 0, PANGO_TAB_LEFT, static_cast<int>(kDefaultTabInterval * PANGO_SCALE));
        return tabs;
    }
    CTabArrayPtr tabs(pango_tab_array_new(static_cast<int>(shape.tabStops.size()), FALSE));
    for (size_t i = 0; i < shape.tabStops.size(); ++i) {
        const CTabStop& stop = shape.tabStops[i];
        PangoTabAlign align = stop.align == TabAlign::Right    ? PANGO_TAB_RIGHT
                              : stop.align == TabAlign::Center ? PANGO_TAB_CENTER
                                                               : PANGO_TAB_LEFT;
        pango_tab_array_set_tab(tabs.get(), static_cast<int>(i), align, static_cast<int>(std::max(stop.position, 0.0) * PANGO_SCALE));
    }
    return tabs;
}

// Returns the distance from this line's top to the next line's top. For Percent, size 10 at 160%
// gives 16. A 30 point picture on a line whose natural height is 34 raises that to 34. For
// BetweenLines, a natural height of 12, a base of 10 and a gap of 5 give 17. AtLeast keeps the
// larger of the natural height, the base and the spacing, which is capped at 10000.
double LinePitch(const CParaShape& shape, double textSize, double pictureHeight, double natural)
{
    double base = std::max(textSize, pictureHeight);
    switch (shape.lineSpacingType) {
    case LineSpacingType::Percent:
        // A picture standing on the line takes its whole height and the text's descent
        // below the baseline, so the next line does not run into it.
        return std::max(textSize * std::clamp(shape.lineSpacing, 1.0, 1000.0) / 100.0,
                        pictureHeight > 0 ? std::max(natural, pictureHeight) : 0.0);
    case LineSpacingType::Fixed: return std::clamp(shape.lineSpacing, 0.1, 10000.0);
    case LineSpacingType::BetweenLines: return std::max(natural, base) + std::clamp(shape.lineSpacing, -1000.0, 10000.0);
    case LineSpacingType::AtLeast: return std::max(std::max(natural, base), std::min(shape.lineSpacing, 10000.0));
    }
    return natural;
}

} // namespace

CShapedParagraph ShapeParagraph(const CDocumentModel& model, const CShapeInput& input)
{
    CLayoutContext& context = Context();
    const std::vector<CCell>& cells = *input.cells;
    const CParaShape& shape = *input.shape;
    CShapedParagraph result;
    // The width and page number are recorded so the cached lines can be checked against later
    // requests.
    result.metrics.width = input.width;
    result.metrics.pageNumber = input.pageNumber;
    result.cellByte.assign(cells.size(), 0);

    std::vector<CSegment> segments;
    {
        // Each break cell closes the segment that holds it. The trailing segment is always pushed,
        // so cells a, break give [0,2) and an empty [2,2), and the break starts a line even at the
        // end.
        CSegment current{0, 0};
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].kind == InlineKind::LineBreak) {
                current.end = i + 1;
                segments.push_back(current);
                current = {i + 1, i + 1};
            }
        }
        current.end = cells.size();
        segments.push_back(current);
    }

    // The indents come off the given width, with at least 1 point left so Pango gets a positive
    // wrap width.
    double layoutWidth = std::max(input.width - shape.leftIndent - shape.rightIndent, 1.0);
    CTabArrayPtr tabs = MakeTabs(shape);
    for (size_t s = 0; s < segments.size(); ++s) {
        const CSegment& segment = segments[s];
        std::string text;
        CAttrListPtr attributes(pango_attr_list_new());
        size_t runStart = 0;
        uint16_t runShape = 0;
        bool runOpen = false;
        // Applies the open run's char shape to its bytes. A run with no bytes adds nothing.
        auto closeRun = [&](size_t endByte) {
            if (runOpen && endByte > runStart)
                AddShapeAttributes(attributes.get(), model.GetCharShape(runShape), text, static_cast<int>(runStart),
                                   static_cast<int>(endByte));
            runOpen = false;
        };
        for (size_t i = segment.first; i < segment.end; ++i) {
            const CCell& cell = cells[i];
            // Every cell gets its byte offset. Cells that add no text share the offset of whatever
            // follows them, which keeps the mapping of cells to lines below correct.
            result.cellByte[i] = static_cast<int>(text.size());
            // Line breaks and any other kind add no bytes to the text.
            bool visible = cell.kind == InlineKind::Text || cell.kind == InlineKind::Tab ||
                           cell.kind == InlineKind::Picture || cell.kind == InlineKind::PageNumber ||
                           cell.kind == InlineKind::Equation || cell.kind == InlineKind::Shape;
            if (!visible)
                continue;
            // A new attribute run starts wherever the char shape changes.
            if (!runOpen || cell.charShape != runShape) {
                closeRun(text.size());
                runStart = text.size();
                runShape = cell.charShape;
                runOpen = true;
            }
            switch (cell.kind) {
            case InlineKind::Text: AppendUtf8(text, cell.value); break;
            case InlineKind::Tab: text += '\t'; break;
            // A page number of 0 is shown as 1.
            case InlineKind::PageNumber: text += std::to_string(std::max(input.pageNumber, 1)); break;
            case InlineKind::Picture:
            case InlineKind::Shape: {
                // A floating object keeps a character of no size where it is anchored.
                size_t start = text.size();
                AppendUtf8(text, 0xFFFC);
                const CInlineBox box = InlineObjectBox(model, cell).value_or(CInlineBox{});
                const double width = box.width, height = box.height;
                // The rectangle's top is at -height, so the box's bottom stands on the baseline. A
                // 20 × 30 box gives {0, -30720, 20480, 30720}.
                PangoRectangle rectangle{0, -static_cast<int>(height * PANGO_SCALE), static_cast<int>(width * PANGO_SCALE),
                                         static_cast<int>(height * PANGO_SCALE)};
                pango_attr_list_insert(attributes.get(),
                                       Ranged(pango_attr_shape_new(&rectangle, &rectangle), static_cast<int>(start),
                                              static_cast<int>(text.size())));
                break;
            }
            case InlineKind::Equation: {
                // The set box stands on the baseline with its descent below it.
                size_t start = text.size();
                AppendUtf8(text, 0xFFFC);
                auto box = std::make_shared<CEquationBox>();
                // A missing object, or one that is not an equation, leaves the box
                // default-constructed.
                if (const auto* equation = std::get_if<CEquation>(model.FindObject(cell.value)))
                    *box = LayoutEquationScript(equation->script, EquationCharShape(*equation));
                PangoRectangle rectangle{0, -static_cast<int>(box->ascent * PANGO_SCALE), static_cast<int>(box->width * PANGO_SCALE),
                                         static_cast<int>((box->ascent + box->descent) * PANGO_SCALE)};
                pango_attr_list_insert(attributes.get(),
                                       Ranged(pango_attr_shape_new(&rectangle, &rectangle), static_cast<int>(start),
                                              static_cast<int>(text.size())));
                // Keyed by the cell's index in the whole paragraph, so the height pass below and
                // the page frame find it by cell.
                result.metrics.equations[i] = std::move(box);
                break;
            }
            default: break;
            }
        }
        closeRun(text.size());

        CGObjectPtr<PangoLayout> owned(pango_layout_new(context.context));
        PangoLayout* layout = owned.get();
        // The base shape sets the font of text no run covers and the height of empty lines. It is
        // the segment's first cell, or endShape when the paragraph has no cells. An empty segment
        // after a break takes the break cell's shape.
        uint16_t baseShape = segment.first < segment.end ? cells[segment.first].charShape : input.endShape;
        if (segment.first == segment.end && s > 0)
            baseShape = cells[segment.first - 1].charShape; // an empty line after a break
        pango_layout_set_font_description(layout, MakeFontDescription(model.GetCharShape(baseShape)).get());
        pango_layout_set_width(layout, static_cast<int>(layoutWidth * PANGO_SCALE));
        // Breaks at word boundaries, and inside a word only when the word alone is wider than the
        // line.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_tabs(layout, tabs.get());
        if (s == 0)
            pango_layout_set_indent(layout, static_cast<int>(shape.firstLineIndent * PANGO_SCALE));
        switch (shape.alignment) {
        case Alignment::Justify:
            pango_layout_set_justify(layout, s + 1 < segments.size() ? FALSE : TRUE);
            pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
            break;
        case Alignment::Left: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
        case Alignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
        case Alignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
        }
        // The attribute ranges built above are byte offsets into exactly this text.
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout, attributes.get());

        // Lines of this segment; a cell belongs to the last line that starts at or before
        // its byte, so a zero-width cell at a line start goes with the line it starts.
        CLayoutIterPtr owningIter(pango_layout_get_iter(layout));
        PangoLayoutIter* iter = owningIter.get();
        std::vector<int> lineStarts;
        size_t firstLine = result.metrics.lines.size();
        int lineIndex = 0;
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            CLineMetrics metrics;
            metrics.segment = static_cast<int>(s);
            metrics.segmentLine = lineIndex++;
            // Pango units become points. The ascent is measured from the line's logical top to its
            // baseline, and x adds the left indent that was taken off the wrap width.
            metrics.ascent = (pango_layout_iter_get_baseline(iter) - logical.y) / double(PANGO_SCALE);
            metrics.height = logical.height / double(PANGO_SCALE); // natural height for now
            metrics.x = logical.x / double(PANGO_SCALE) + shape.leftIndent;
            // The byte at which Pango starts this line, used to give cells to lines.
            lineStarts.push_back(line->start_index);
            result.metrics.lines.push_back(metrics);
        } while (pango_layout_iter_next_line(iter));
        // With line starts 0 and 12 and cell bytes 0, 5, 12, 12, the first line gets cells [0,2)
        // and the second gets [2,4). The last line takes every remaining cell of the segment.
        size_t cell = segment.first;
        for (size_t k = 0; k < lineStarts.size(); ++k) {
            CLineMetrics& metrics = result.metrics.lines[firstLine + k];
            metrics.firstCell = cell;
            bool last = k + 1 == lineStarts.size();
            while (cell < segment.end && (last || result.cellByte[cell] < lineStarts[k + 1]))
                ++cell;
            metrics.endCell = cell;
            // Finds the largest text size and the tallest object on the line. Pictures and shapes
            // count only by height. An equation counts both ways, by its size clamped to 1..4096
            // and by its full height.
            double textSize = 0, pictureHeight = 0;
            for (size_t i = metrics.firstCell; i < metrics.endCell; ++i) {
                const CCell& c = cells[i];
                if (c.kind == InlineKind::Picture || c.kind == InlineKind::Shape) {
                    pictureHeight = std::max(pictureHeight, InlineObjectBox(model, c).value_or(CInlineBox{}).height);
                } else if (c.kind == InlineKind::Equation) {
                    // An equation counts as text of its size, and a tall one as an object.
                    auto box = result.metrics.equations.find(i);
                    if (box != result.metrics.equations.end())
                        pictureHeight = std::max(pictureHeight, box->second->ascent + box->second->descent);
                    if (const auto* equation = std::get_if<CEquation>(model.FindObject(c.value)))
                        textSize = std::max(textSize, std::clamp(equation->size, 1.0, 4096.0));
                } else if (c.kind == InlineKind::Text || c.kind == InlineKind::Tab || c.kind == InlineKind::PageNumber) {
                    textSize = std::max(textSize, model.GetCharShape(c.charShape).size);
                }
            }
            // A line with no text, such as one holding only objects, takes its text size from the
            // segment's base shape.
            if (textSize == 0)
                textSize = model.GetCharShape(baseShape).size;
            metrics.height = LinePitch(shape, textSize, pictureHeight, metrics.height);
        }
        // The iterator walks the layout, so it is freed while the layout is still held.
        owningIter.reset();
        // The layout's index in segments equals the `segment` value stored in this segment's line
        // metrics.
        result.segments.push_back(CLayoutPtr(std::move(owned)));
    }
    return result;
}

std::shared_ptr<const CParagraphLines> ShapeParagraphLines(const CDocumentModel& model, const CParagraph& paragraph,
                                                           double width, int pageNumber, const std::u32string& number)
{
    // A number is set in the char shape of the paragraph's first character, half that
    // character's size before the text.
    CParaShape shape = paragraph.shape;
    // The number is shaped as one unbroken run in the first character's shape, or in endShape when
    // there are no cells. Its advance widens only the first-line indent of a local copy of the
    // shape: a 12 point wide number at size 10 gives an advance of 17.
    CShapedRun numberRun;
    double numberAdvance = 0;
    if (!number.empty()) {
        const uint16_t charShape = paragraph.cells.empty() ? paragraph.endShape : paragraph.cells.front().charShape;
        const CCharShape& numberShape = model.GetCharShape(charShape);
        std::string utf8;
        for (char32_t code : number)
            AppendUtf8(utf8, code);
        numberRun = ShapeTextRun(utf8, numberShape);
        numberAdvance = numberRun.width + numberShape.size / 2;
        shape.firstLineIndent += numberAdvance;
    }
    // The input holds pointers to the paragraph's cells and to the local shape copy, so it is
    // valid only during this call.
    CShapeInput input{&paragraph.cells, &shape, paragraph.endShape, width, pageNumber};
    CShapedParagraph shaped = ShapeParagraph(model, input);
    shaped.metrics.version = paragraph.version;
    // The layouts and byte offsets move into the metrics, so the returned lines own everything
    // that drawing them needs.
    shaped.metrics.segments = std::move(shaped.segments);
    shaped.metrics.cellByte = std::move(shaped.cellByte);
    shaped.metrics.number = number;
    shaped.metrics.numberLayout = std::move(numberRun.layout);
    shaped.metrics.numberAdvance = numberAdvance;
    return std::make_shared<const CParagraphLines>(std::move(shaped.metrics));
}

CShapedRun ShapeTextRun(std::string_view utf8, const CCharShape& shape)
{
    CGObjectPtr<PangoLayout> owned(pango_layout_new(Context().context));
    PangoLayout* layout = owned.get();
    CAttrListPtr attributes(pango_attr_list_new());
    AddShapeAttributes(attributes.get(), shape, utf8, 0, static_cast<int>(utf8.size()));
    pango_layout_set_font_description(layout, MakeFontDescription(shape).get());
    pango_layout_set_attributes(layout, attributes.get());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical{};
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
    CShapedRun run;
    run.width = logical.width / static_cast<double>(PANGO_SCALE);
    // Pango's logical y is negative above the baseline. With y = -9216 and height = 12288, the
    // ascent is 9 and the descent is 3.
    run.ascent = -logical.y / static_cast<double>(PANGO_SCALE);
    run.descent = (logical.y + logical.height) / static_cast<double>(PANGO_SCALE);
    run.layout = CLayoutPtr(std::move(owned));
    return run;
}
