/*
 * Renders a document model as newline-separated text, so that two models, such as one read back
 * from a written file and the one it was written from, can be compared as strings. Lengths print
 * with two decimals, colors as six or more hex digits and enums as integers. The order is:
 * character shapes, numberings and bullets, then the paragraphs, each section line printed before
 * the paragraph that starts it, then counts and kinds of remaining content. Object ids are
 * renumbered in order of first mention, so models whose raw ids differ still describe alike. An
 * object's details print only at its first mention.
 */
#include "ModelDescription.h"

#include "docengine/Utf8.h"

#include <cstdio>
#include <map>
#include <zlib.h>

namespace {

// Two decimals: 10.5 prints as "10.50", and lengths that differ by well under a hundredth print
// the same.
std::string Length(double points)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", points);
    return text;
}

// At least six upper-case digits: 0xFF prints as "0000FF", and wider values keep all their digits.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%06X", value);
    return text;
}

// A side with no style prints "none" alone, so its width and color are ignored. Otherwise it
// prints style/width/color, for example "1/0.50/000000".
std::string Side(const CBorderSide& side)
{
    if (side.style == BorderStyle::None)
        return "none";
    return std::to_string(static_cast<int>(side.style)) + "/" + Length(side.width) + "/" + Hex(side.color);
}

std::string Margins(const CBoxMargins& margins)
{
    return Length(margins.left) + "," + Length(margins.right) + "," + Length(margins.top) + "," + Length(margins.bottom);
}

// Collects the whole description in m_out and the id renumbering in m_ids. An instance is meant
// for one Describe call, since a second call would append to the earlier text.
class CDescriber {
public:
    explicit CDescriber(const CDocumentModel& model) : m_model(model) {}

    std::string Describe()
    {
        // Shapes are listed with their index, which paragraph lines refer to in braces and after
        // "end".
        for (size_t k = 0; k < m_model.charShapes.size(); ++k)
            m_out += "char shape " + std::to_string(k) + ": " + CharShape(m_model.charShapes[k]) + "\n";
        for (const CNumbering& numbering : m_model.numberings) {
            m_out += "numbering:";
            for (const CNumberingLevel& level : numbering.levels)
                m_out += " [" + level.pattern + " " + std::to_string(static_cast<int>(level.style)) + " from " +
                         std::to_string(level.start) + "]";
            m_out += "\n";
        }
        for (const CBullet& bullet : m_model.bullets)
            m_out += "bullet: " + std::to_string(bullet.symbol) + "\n";
        for (size_t k = 0; k < m_model.paragraphs.size(); ++k) {
            const CParagraph& paragraph = m_model.paragraphs[k];
            // The section's line and its header and footer areas come right before the first
            // paragraph of that section.
            if (paragraph.sectionStart)
                Section(*paragraph.sectionStart);
            Paragraph(paragraph, "");
        }
        // Area texts are only counted, not described.
        m_out += "area texts: " + std::to_string(m_model.areaTexts.size()) + "\n";
        for (const std::string& kind : m_model.unshownContent)
            m_out += "unshown: " + kind + "\n";
        return m_out;
    }

private:
    static std::string CharShape(const CCharShape& shape)
    {
        std::string out = shape.fontFamily + " " + Length(shape.size) + (shape.bold ? " bold" : "") +
                          (shape.italic ? " italic" : "") + " " + Hex(shape.color);
        // Each optional attribute appears only when set, so a plain shape gives a short line.
        if (shape.underline != UnderlineKind::None)
            out += " underline " + std::to_string(static_cast<int>(shape.underline)) + "/" +
                   std::to_string(static_cast<int>(shape.underlineStyle)) + "/" + Hex(shape.underlineColor);
        if (shape.strikeout)
            out += " strikeout " + Hex(shape.strikeoutColor);
        if (shape.script != ScriptPosition::Normal)
            out += " script " + std::to_string(static_cast<int>(shape.script));
        out += " width " + Length(shape.widthRatio) + " spacing " + Length(shape.letterSpacing);
        if (shape.shadeColor)
            out += " shade " + Hex(*shape.shadeColor);
        return out;
    }

    static std::string ParaShape(const CParaShape& shape)
    {
        std::string out = "align " + std::to_string(static_cast<int>(shape.alignment)) + " lines " +
                          std::to_string(static_cast<int>(shape.lineSpacingType)) + "/" + Length(shape.lineSpacing) +
                          " indents " + Length(shape.leftIndent) + "," + Length(shape.rightIndent) + "," +
                          Length(shape.firstLineIndent) + " space " + Length(shape.spaceBefore) + "," +
                          Length(shape.spaceAfter) + (shape.pageBreakBefore ? " page break" : "") +
                          (shape.columnBreakBefore ? " column break" : "");
        // Any heading kind other than Number is printed as bullet.
        if (shape.heading.kind != HeadingKind::None)
            out += std::string(shape.heading.kind == HeadingKind::Number ? " number " : " bullet ") +
                   std::to_string(shape.heading.list) + "/" + std::to_string(shape.heading.level);
        for (const CTabStop& stop : shape.tabStops)
            out += " tab " + Length(stop.position) + "/" + std::to_string(static_cast<int>(stop.align)) + "/" +
                   std::to_string(static_cast<int>(stop.leader));
        return out;
    }

    void Section(const CSection& section)
    {
        const CPageGeometry& page = section.geometry;
        // Gap and column line appear only with more than one column. Column shares are appended in
        // every case, which adds nothing when there are none.
        m_out += "section: page " + Length(page.width) + "x" + Length(page.height) + " margins " + Length(page.marginLeft) +
                 "," + Length(page.marginRight) + "," + Length(page.marginTop) + "," + Length(page.marginBottom) +
                 " header " + Length(page.headerHeight) + " footer " + Length(page.footerHeight) + " columns " +
                 std::to_string(page.columnCount) +
                 (page.columnCount > 1 ? " gap " + Length(page.columnGap) + " line " + Side(page.columnLine) : "") +
                 ColumnShares(page) +
                 " first page " + std::to_string(section.firstPageNumber) + Hiding(section.firstPageHiding) + "\n";
        // The border line is written only when the section has a page border. Its fill and base
        // are shown with it.
        if (const auto& border = section.pageBorder)
            m_out += " page border " + Side(border->left) + " " + Side(border->right) + " " + Side(border->top) + " " +
                     Side(border->bottom) + (border->fill ? " fill " + Hex(*border->fill) : "") + " from " +
                     (border->base == PageBorderBase::Paper ? "paper " : "body ") + Margins(border->offsets) + "\n";
        for (const CPageArea& area : section.areas) {
            // Every area that is not a header is labelled footer. Area paragraphs are indented two
            // spaces under it.
            m_out += std::string(area.kind == AreaKind::Header ? " header" : " footer") + " pages " +
                     std::to_string(static_cast<int>(area.pages)) + " area " + Id(area.id) + "\n";
            for (const CParagraph& paragraph : area.paragraphs)
                Paragraph(paragraph, "  ");
        }
    }

    // Gives an empty string when nothing is hidden, so callers can append it unconditionally.
    static std::string Hiding(const CFirstPageHiding& hiding)
    {
        return std::string(hiding.header ? " hides header" : "") + (hiding.footer ? " hides footer" : "") +
               (hiding.pageNumber ? " hides page number" : "") + (hiding.border ? " hides border" : "");
    }

    static std::string ColumnShares(const CPageGeometry& page)
    {
        std::string out;
        for (const auto& share : page.columnShares)
            out += " share " + Length(share.width) + "/" + Length(share.gap);
        return out;
    }

    static std::string Placement(const CObjectPlacement& placement)
    {
        // In-line objects print only "in line". The anchoring, alignment, offsets and wrap are
        // shown only for floating ones.
        if (placement.flow == ObjectFlow::InLine)
            return "in line";
        return "floating from " + std::to_string(static_cast<int>(placement.horizontalFrom)) + "," +
               std::to_string(static_cast<int>(placement.verticalFrom)) + " aligned " +
               std::to_string(static_cast<int>(placement.horizontalAlign)) + "," +
               std::to_string(static_cast<int>(placement.verticalAlign)) + " at " + Length(placement.x) + "," +
               Length(placement.y) + " wrap " + std::to_string(static_cast<int>(placement.wrap));
    }

    // Writes two lines: the shape and context first, then the content after the indent and a
    // space.
    void Paragraph(const CParagraph& paragraph, const std::string& indent)
    {
        m_out += indent + "paragraph [" + ParaShape(paragraph.shape) + "] end " + std::to_string(paragraph.endShape);
        if (paragraph.tableCell)
            m_out += " in " + Object(paragraph.tableCell->table) + " cell " + std::to_string(paragraph.tableCell->cell);
        if (paragraph.pageHiding)
            m_out += " its page" + Hiding(*paragraph.pageHiding);
        m_out += "\n" + indent + " ";
        // Starting at -1 makes the first cell always print its shape. Cells with shapes 0, 0, 1
        // holding "a", "b", "c" give "{0}ab{1}c".
        int shape = -1;
        for (const CCell& cell : paragraph.cells) {
            if (cell.charShape != shape) {
                shape = cell.charShape;
                m_out += "{" + std::to_string(shape) + "}";
            }
            switch (cell.kind) {
            case InlineKind::Text: AppendUtf8(m_out, cell.value); break;
            case InlineKind::Tab: m_out += "<tab>"; break;
            case InlineKind::LineBreak: m_out += "<br>"; break;
            case InlineKind::PageNumber: m_out += "<page>"; break;
            // The end uses Id only, so it never prints the field's details. If an end comes before
            // its object's other mention, that mention shows only the number.
            case InlineKind::FieldEnd: m_out += "</" + Id(cell.value) + ">"; break;
            // Other kinds carry an object id in value and print the object itself the first time
            // it appears.
            default: m_out += "<" + Object(cell.value) + ">"; break;
            }
        }
        m_out += "\n";
    }

    // The new number is the map size plus one, taken before insertion. An id seen before keeps its
    // number, so raw ids 500, 7, 500 give #1, #2, #1.
    std::string Id(uint32_t id)
    {
        auto [found, added] = m_ids.emplace(id, m_ids.size() + 1);
        return "#" + std::to_string(found->second);
    }

    // The object's new id, with the object itself the first time.
    std::string Object(uint32_t id)
    {
        // This must be checked before Id runs, because Id records the id.
        const bool first = !m_ids.count(id);
        std::string out = Id(id);
        if (!first)
            return out;
        const CDocumentObject* object = m_model.FindObject(id);
        // An id with no object in the model still gets a number, marked missing.
        if (!object)
            return out + " missing";
        if (const auto* field = std::get_if<CField>(object))
            return out + " field " + field->name;
        if (const auto* bookmark = std::get_if<CBookmark>(object))
            return out + " bookmark " + bookmark->name;
        if (const auto* picture = std::get_if<CPicture>(object)) {
            // Pictures compare by a zlib CRC-32 of their bytes. A picture without bytes shows 0.
            const uLong crc = picture->bytes ? crc32(0, picture->bytes->data(), static_cast<uInt>(picture->bytes->size())) : 0;
            return out + " picture " + picture->format + " " + Length(picture->width) + "x" + Length(picture->height) +
                   " crc " + std::to_string(crc) + " " + Placement(picture->placement);
        }
        if (const auto* equation = std::get_if<CEquation>(object))
            return out + " equation \"" + equation->script + "\" " + Length(equation->size) + " " + Hex(equation->color) +
                   " " + Length(equation->width) + "x" + Length(equation->height);
        if (const auto* table = std::get_if<CTable>(object)) {
            out += " table " + std::to_string(table->rowCount) + "x" + std::to_string(table->columnCount) + " header rows " +
                   std::to_string(table->headerRows) + " align " + std::to_string(static_cast<int>(table->align)) +
                   " offset " + Length(table->offset) + " wrap " + std::to_string(static_cast<int>(table->wrap)) +
                   " down " + Length(table->verticalOffset) + " margins " + Margins(table->outerMargins);
            // Each cell follows a " | ", with its grid position, span, size, margins, alignment,
            // borders and optional fill.
            for (const CTableCell& cell : table->cells)
                out += " | " + std::to_string(cell.row) + "," + std::to_string(cell.column) + " span " +
                       std::to_string(cell.rowSpan) + "x" + std::to_string(cell.columnSpan) + " size " + Length(cell.width) +
                       "x" + Length(cell.height) + " margins " + Margins(cell.margins) + " valign " +
                       std::to_string(static_cast<int>(cell.verticalAlign)) + " borders " + Side(cell.left) + " " +
                       Side(cell.right) + " " + Side(cell.top) + " " + Side(cell.bottom) +
                       (cell.fill ? " fill " + Hex(*cell.fill) : "");
            return out;
        }
        return out + " object of another kind";
    }

    const CDocumentModel& m_model;
    // Maps model object ids to the number printed after "#".
    std::map<uint32_t, size_t> m_ids;
    std::string m_out;
};

} // namespace

// A fresh describer per call makes numbering start at #1 for every model, which keeps two
// descriptions comparable.
std::string DescribeModel(const CDocumentModel& model)
{
    return CDescriber(model).Describe();
}
