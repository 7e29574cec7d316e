// The controls of a paragraph: each extended control character of the text has a control
// header record, in the same order, whose id says what it is. Controls the model holds are
// mapped onto it; the others keep their text where they have any and are named as skipped.

#include "docengine/format/hwp5/Hwp5SectionReader.h"

#include "docengine/format/hwp5/Hwp5Color.h"
#include "docengine/format/hwp5/Hwp5Shape.h"
#include "docengine/format/hwp5/Hwp5DocInfo.h"
#include "docengine/format/hwp5/Hwp5Tags.h"

#include <algorithm>
#include <utility>

namespace {

// Lengths in records are hundredths of a point: 59528 units give 595.28 points.
constexpr double kHwpUnitsPerPoint = 100.0;
// Larger than any paper the word processor offers (A0 is 2384 points high).
constexpr double kMaxPageSide = 14400.0;

// The control id as text for the list of skipped kinds ("%hlk").
std::string ControlIdText(uint32_t id)
{
    // Takes the id's bytes from the highest to the lowest and turns each unprintable byte into a
    // space.
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((id >> shift) & 0xFF);
        text += c >= 0x21 && c <= 0x7E ? c : ' ';
    }
    // Trailing spaces are trimmed, so an id whose low byte is a space or zero prints as three
    // characters.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// What a field that the model does not keep shows the user, for the list of skipped kinds.
std::string FieldKindName(uint32_t id)
{
    // Static, so the table is built once. An id not in it falls back to "field " followed by its
    // id text.
    static const std::pair<uint32_t, const char*> kNames[] = {
        {hwp5::MakeControlId('%', 'd', 't', 'e'), "date field"},
        {hwp5::MakeControlId('%', 'd', 'd', 't'), "document date field"},
        {hwp5::MakeControlId('%', 'p', 'a', 't'), "file path field"},
        {hwp5::MakeControlId('%', 'm', 'm', 'g'), "mail merge field"},
        {hwp5::MakeControlId('%', 'x', 'r', 'f'), "cross-reference field"},
        {hwp5::MakeControlId('%', 'f', 'm', 'u'), "formula field"},
        {hwp5::MakeControlId('%', 's', 'm', 'r'), "document summary field"},
        {hwp5::MakeControlId('%', 'u', 's', 'r'), "user information field"},
        {hwp5::MakeControlId('%', 'h', 'l', 'k'), "hyperlink"},
        {hwp5::MakeControlId('%', 't', 'o', 'c'), "table of contents field"},
    };
    // A linear scan in which the first equal id wins.
    for (const auto& [known, name] : kNames) {
        if (known == id)
            return name;
    }
    return "field " + ControlIdText(id);
}

// Parameter item types that carry a four-byte value.
constexpr uint16_t kParamString = 1;
// In ControlDataName, item types 0 to 9 other than kParamString take four bytes. Any type above 9
// ends the scan of that record, because its size is not known.
constexpr uint16_t kParamLastNumber = 9;

} // namespace

// Reads the control id from the header record at index and dispatches on it. Explicit ids are
// checked before field ids. Any other control is named as skipped, and its lists are placed as
// plain paragraphs, so its text is kept.
Result<void> CHwp5SectionReader::ReadControl(size_t index, CHwp5ParagraphPart& part, uint16_t charShape, CHwp5Story& story)
{
    // The control header begins with the id, and each reader below reads it again or skips it.
    CHwp5Cursor cursor = CursorOf(index);
    uint32_t id = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status;
    // The set is shared with the whole read, so each kind is named once however many controls of
    // that kind appear.
    std::set<std::string>& skipped = m_context.skipped;
    switch (id) {
    case hwp5::kCtrlSectionDef:
        return ReadSectionDef(index);
    case hwp5::kCtrlColumnDef:
        return ReadColumnDef(index);
    case hwp5::kCtrlHeader:
    case hwp5::kCtrlFooter:
        return ReadPageArea(index, id);
    case hwp5::kCtrlPageNumberPos:
        return ReadPageNumberPosition(index, charShape);
    case hwp5::kCtrlBookmark:
        return ReadBookmark(index, part, charShape);
    case hwp5::kCtrlShapeObject:
        return ReadShapeObject(index, part, charShape, story);
    case hwp5::kCtrlAutoNumber:
        return ReadAutoNumber(index, part, charShape);
    case hwp5::kCtrlEquation:
        return ReadEquation(index, part, charShape);
    case hwp5::kCtrlRuby:
        return ReadLeadingText(index, "ruby text (main text kept)", part, charShape);
    case hwp5::kCtrlOverlap:
        return ReadLeadingText(index, "composed characters (shown side by side)", part, charShape);
    case hwp5::kCtrlFootnote:
    case hwp5::kCtrlEndnote:
        skipped.insert("footnote and endnote (text kept as paragraphs)");
        // Notes are only queued here by their record index and are not read yet.
        m_notes.push_back(index);
        return Ok();
    case hwp5::kCtrlTable:
        return ReadTable(index, part, story);
    case hwp5::kCtrlHiddenComment:
        skipped.insert("hidden comment");
        return Ok();
    case hwp5::kCtrlIndexMark:
        return Ok(); // invisible on the page
    case hwp5::kCtrlNewNumber:
        return ReadNewNumber(index);
    case hwp5::kCtrlPageHide:
        return ReadPageHiding(index, part);
    case hwp5::kCtrlPageOddEven:
        skipped.insert("odd or even page adjustment");
        return Ok();
    default:
        break;
    }
    // Field ids are tested after the switch, so a named control never reaches ReadField.
    if (hwp5::IsFieldControl(id))
        return ReadField(index, id, part, charShape, story);
    skipped.insert("control " + ControlIdText(id));
    return PlaceLists(ListsBelow(index), part, story);
}

// The first page definition of the reader wins, and later ones are ignored without notice. Master
// page lists are only named, not read.
Result<void> CHwp5SectionReader::ReadSectionDef(size_t index)
{
    if (!ListsOf(index).empty())
        m_context.skipped.insert("master page");
    std::vector<size_t> pageDefs = ChildrenWithTag(index, hwp5::kTagPageDef);
    if (m_hasPageDef || pageDefs.empty())
        return Ok();
    m_hasPageDef = true;
    CHwp5Cursor cursor = CursorOf(pageDefs.front());
    // Nine lengths in this order: width, height, left, right, top and bottom margins, header,
    // footer and gutter. The attribute word follows them.
    double values[9];
    for (double& value : values)
        value = cursor.U32() / kHwpUnitsPerPoint;
    uint32_t attributes = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status;
    auto [width, height, left, right, top, bottom, header, footer, gutter] = values;
    // Bit 0 turns the paper by swapping width and height before the gutter and the checks.
    if (attributes & 0x01)
        std::swap(width, height);
    // Facing pages and one-sided binding bind at the left edge, top-flipped pages at the top.
    if (((attributes >> 1) & 0x03) == 2)
        top += gutter;
    else
        left += gutter;
    // The values come from unsigned reads, so none is negative. With width 595, left 400 and right
    // 200, the sum 600 ≥ 595 rejects the definition and leaves the geometry as it was.
    if (width <= 0 || height <= 0 || width > kMaxPageSide || height > kMaxPageSide || left + right >= width ||
        top + header + footer + bottom >= height) {
        m_context.skipped.insert("page definition without room for text");
        return Ok();
    }
    CPageGeometry& geometry = m_section->geometry;
    geometry.width = width;
    geometry.height = height;
    geometry.marginLeft = left;
    geometry.marginRight = right;
    geometry.marginTop = top;
    geometry.marginBottom = bottom;
    geometry.headerHeight = header;
    geometry.footerHeight = footer;
    // Page start and border are read only after the geometry has been accepted.
    return ReadPageStartAndBorder(index);
}

Result<void> CHwp5SectionReader::ReadPageStartAndBorder(size_t index)
{
    // The section's first page number follows the control id, attributes, column gap, grids,
    // default tab stop and numbering shape.
    CHwp5Cursor definition = CursorOf(index);
    // 20 bytes are skipped, so the first page number sits at offset 20. A short record leaves the
    // number as it was and is not an error.
    definition.Skip(4 + 4 + 2 + 2 + 2 + 4 + 2);
    const uint16_t firstPage = definition.U16();
    if (definition.Status())
        m_section->firstPageNumber = firstPage;
    // The first page border record applies to every page, the next ones to even and odd pages.
    std::vector<size_t> borders = ChildrenWithTag(index, hwp5::kTagPageBorderFill);
    if (borders.empty())
        return Ok();
    CHwp5Cursor cursor = CursorOf(borders.front());
    const uint32_t attributes = cursor.U32();
    double offsets[4];
    for (double& offset : offsets)
        offset = std::max<int16_t>(cursor.I16(), 0) / kHwpUnitsPerPoint;
    const uint16_t fillId = cursor.U16();
    if (auto status = cursor.Status(); !status)
        return status;
    const auto& fills = m_context.docInfo.borderFills;
    // Fill ids are 1-based into the DocInfo list. Id 0 or an id past the end gives no border.
    if (fillId == 0 || fillId > fills.size())
        return Ok();
    const CHwp5BorderFill& fill = fills[fillId - 1];
    // A fill with no fill and four sides of style None would draw nothing, so no border is set.
    if (!fill.fill && fill.left.style == BorderStyle::None && fill.right.style == BorderStyle::None &&
        fill.top.style == BorderStyle::None && fill.bottom.style == BorderStyle::None)
        return Ok();
    CPageBorder border{fill.left, fill.right, fill.top, fill.bottom, fill.fill,
                       (attributes & 0x01) ? PageBorderBase::Paper : PageBorderBase::Body,
                       {offsets[0], offsets[1], offsets[2], offsets[3]}};
    m_section->pageBorder = border;
    return Ok();
}

Result<void> CHwp5SectionReader::ReadPageHiding(size_t index, CHwp5ParagraphPart& part)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    const uint32_t attributes = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status;
    // What the page the paragraph begins on hides: header, footer, master page, border,
    // fill and page number, one bit each.
    std::optional<CFirstPageHiding>& kept = part.paragraph.pageHiding;
    // The old value is copied before emplace replaces it, so flags from several page hiding
    // controls in one paragraph add up with OR.
    CFirstPageHiding& hiding = kept.emplace(kept.value_or(CFirstPageHiding{}));
    // The master page bit 0x04 is not read. Bits 0x08 and 0x10 both set border.
    hiding.header = hiding.header || (attributes & 0x01);
    hiding.footer = hiding.footer || (attributes & 0x02);
    hiding.border = hiding.border || (attributes & 0x18);
    hiding.pageNumber = hiding.pageNumber || (attributes & 0x20);
    return Ok();
}

Result<void> CHwp5SectionReader::ReadNewNumber(size_t index)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    const uint32_t attributes = cursor.U32();
    const uint16_t number = cursor.U16();
    if (auto status = cursor.Status(); !status)
        return status;
    // Kind 0 numbers pages; a new page number in the section's first paragraph numbers its
    // first page.
    if ((attributes & 0x0F) != 0)
        m_context.skipped.insert("new number of figures, tables or notes");
    else if (m_context.model.paragraphs.size() > m_sectionFirst || number == 0)
        m_context.skipped.insert("new page number inside a section");
    else
        m_section->firstPageNumber = number;
    return Ok();
}

Result<void> CHwp5SectionReader::ReadColumnDef(size_t index)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    uint16_t attributes = cursor.U16();
    int16_t gap = cursor.I16();
    if (auto status = cursor.Status(); !status)
        return status;
    // Bits 2 to 9 give the column count, and a count of 0 becomes 1.
    int count = std::max(1, (attributes >> 2) & 0xFF);
    CPageGeometry& geometry = m_section->geometry;
    // The first column definition of the section wins. A later one is named only when its count
    // differs, so a repeat of the same count passes silently.
    if (m_hasColumns) {
        if (count != geometry.columnCount)
            m_context.skipped.insert("column change inside a section");
        return Ok();
    }
    m_hasColumns = true;
    geometry.columnCount = count;
    if (count > 1) {
        double contentWidth = geometry.width - geometry.marginLeft - geometry.marginRight;
        // With a content width of 480 and 3 columns, the gap is clamped to the range 0 to 160
        // points.
        geometry.columnGap = std::clamp(gap / kHwpUnitsPerPoint, 0.0, contentWidth / count);
        const bool sameWidths = attributes & (1u << 12);
        if (!sameWidths)
            m_context.skipped.insert("columns of unequal width");
        // The divider line follows the widths of unequal columns and a second attribute word.
        cursor.Skip(sameWidths ? 0 : static_cast<size_t>(count) * 2);
        cursor.U16();
        const uint8_t kind = cursor.U8();
        const uint8_t width = cursor.U8();
        const uint32_t color = cursor.U32();
        if (cursor.Status())
            geometry.columnLine = Hwp5BorderSide(kind, width, color);
    }
    return Ok();
}

// Reads a header or footer once for each kind and page set. Bits 0 and 1 choose even pages for
// value 1, odd pages for value 2, and all pages otherwise. A second area with the same kind and
// pages is named and dropped, and the first one is kept.
Result<void> CHwp5SectionReader::ReadPageArea(size_t index, uint32_t id)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    uint32_t attributes = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status;
    CPageArea area;
    area.kind = id == hwp5::kCtrlHeader ? AreaKind::Header : AreaKind::Footer;
    switch (attributes & 0x03) {
    case 1: area.pages = AreaPages::Even; break;
    case 2: area.pages = AreaPages::Odd; break;
    default: area.pages = AreaPages::All; break;
    }
    for (const CPageArea& existing : m_section->areas) {
        if (existing.kind == area.kind && existing.pages == area.pages) {
            m_context.skipped.insert("header or footer change inside a section");
            return Ok();
        }
    }
    CHwp5Story story{area.paragraphs, {}};
    for (const auto& list : ListsOf(index)) {
        if (auto read = ReadList(list, story); !read)
            return read;
    }
    // Fields still open at the end of the area's lists are closed before the area is stored.
    CloseFields(story);
    if (area.paragraphs.empty())
        area.paragraphs.emplace_back();
    // The area's id comes from the same counter as the document objects.
    area.id = m_context.model.nextObjectId++;
    m_section->areas.push_back(std::move(area));
    return Ok();
}

// Builds a paragraph holding only the page number, with a prefix and suffix when they are
// printable. It is queued and only joins a header or footer in PlacePageNumbers.
Result<void> CHwp5SectionReader::ReadPageNumberPosition(size_t index, uint16_t charShape)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    uint32_t attributes = cursor.U32();
    cursor.U16(); // the user's symbol
    char16_t prefix = cursor.U16();
    char16_t suffix = cursor.U16();
    if (auto status = cursor.Status(); !status)
        return status;
    // Bits 8 to 11 give the position. A value of 0, or any value above 10, places no number.
    int position = (attributes >> 8) & 0x0F;
    if (position == 0 || position > 10)
        return Ok();
    // Positions 1-3 are the top's left, centre and right, 4-6 the bottom's; 7 and 8 are the
    // outer side at the top and bottom, 9 and 10 the inner side.
    AreaKind kind = position <= 3 || position == 7 || position == 9 ? AreaKind::Header : AreaKind::Footer;
    CParagraph paragraph;
    switch (position) {
    case 1: case 4: case 9: case 10: paragraph.shape.alignment = Alignment::Left; break;
    case 2: case 5: paragraph.shape.alignment = Alignment::Center; break;
    default: paragraph.shape.alignment = Alignment::Right; break;
    }
    paragraph.endShape = charShape;
    // A single UTF-16 unit that is a surrogate half cannot stand alone, so it is dropped, as are
    // control characters below 32.
    if (prefix >= 32 && (prefix < 0xD800 || prefix > 0xDFFF))
        paragraph.cells.push_back({InlineKind::Text, charShape, prefix});
    paragraph.cells.push_back({InlineKind::PageNumber, charShape, 0});
    if (suffix >= 32 && (suffix < 0xD800 || suffix > 0xDFFF))
        paragraph.cells.push_back({InlineKind::Text, charShape, suffix});
    m_pageNumbers.emplace_back(kind, std::move(paragraph));
    return Ok();
}

// Moves each queued page number paragraph into the area of its kind that covers all pages,
// creating that area when it is missing. The queue is cleared, so a second call adds nothing. An
// area it creates here makes a later ReadPageArea of the same kind for all pages count as a change
// inside the section.
void CHwp5SectionReader::PlacePageNumbers()
{
    for (auto& [placedKind, paragraph] : m_pageNumbers) {
        AreaKind kind = placedKind; // clang's lambdas cannot capture a structured binding
        auto area = std::find_if(m_section->areas.begin(), m_section->areas.end(), [&](const CPageArea& existing) {
            return existing.kind == kind && existing.pages == AreaPages::All;
        });
        if (area == m_section->areas.end()) {
            CPageArea added;
            added.kind = kind;
            added.id = m_context.model.nextObjectId++;
            m_section->areas.push_back(std::move(added));
            area = m_section->areas.end() - 1;
        }
        area->paragraphs.push_back(std::move(paragraph));
    }
    m_pageNumbers.clear();
}

// Every field pushes one entry on openFields, so entries stay in step with the field ends. Only
// click-here fields push a real object id, and the others push 0.
Result<void> CHwp5SectionReader::ReadField(size_t index, uint32_t id, CHwp5ParagraphPart& part, uint16_t charShape,
                                           CHwp5Story& story)
{
    if (id == hwp5::kCtrlFieldBookmark) {
        // The model's bookmarks are places, so a block bookmark marks where its block begins.
        part.paragraph.cells.push_back({InlineKind::Bookmark, charShape, AddObject(CBookmark{ControlDataName(index)})});
        story.openFields.push_back(0);
        return Ok();
    }
    if (id != hwp5::kCtrlFieldClickHere) {
        // The field's text stays in the paragraph; only its bounds are not kept.
        m_context.skipped.insert(FieldKindName(id));
        story.openFields.push_back(0);
        return Ok();
    }
    // The field's name comes from its control data and is empty when that data holds no string.
    uint32_t field = AddObject(CField{ControlDataName(index)});
    part.paragraph.cells.push_back({InlineKind::FieldBegin, charShape, field});
    story.openFields.push_back(field);
    return Ok();
}

// The bookmark's name comes from ControlDataName and may be empty.
Result<void> CHwp5SectionReader::ReadBookmark(size_t index, CHwp5ParagraphPart& part, uint16_t charShape)
{
    uint32_t bookmark = AddObject(CBookmark{ControlDataName(index)});
    part.paragraph.cells.push_back({InlineKind::Bookmark, charShape, bookmark});
    return Ok();
}

Result<void> CHwp5SectionReader::ReadShapeObject(size_t index, CHwp5ParagraphPart& part, uint16_t charShape,
                                                 CHwp5Story& story)
{
    // The common header holds the id, attributes, vertical and horizontal offsets, width and
    // height, with sizes in hundredths of a point.
    CHwp5Cursor common = CursorOf(index);
    common.U32();
    uint32_t attributes = common.U32();
    int32_t verticalOffset = common.I32();
    int32_t horizontalOffset = common.I32();
    double width = common.U32() / kHwpUnitsPerPoint;
    double height = common.U32() / kHwpUnitsPerPoint;
    if (auto status = common.Status(); !status)
        return status;
    const CObjectPlacement placement = Hwp5Placement(attributes, verticalOffset, horizontalOffset);
    // Caption lists are kept and placed as paragraphs like any other text.
    std::vector<std::vector<size_t>> lists = ListsOf(index); // a caption
    if (!lists.empty())
        m_context.skipped.insert("caption (text kept as paragraphs)");
    std::vector<size_t> components = ChildrenWithTag(index, hwp5::kTagShapeComponent);
    // A control with no shape component leaves only its lists.
    if (components.empty())
        return PlaceLists(lists, part, story);
    std::optional<CCell> shapeCell;
    size_t component = components.front();
    CHwp5Cursor kindCursor = CursorOf(component);
    uint32_t kind = kindCursor.U32();
    if (auto status = kindCursor.Status(); !status)
        return status;
    if (kind == hwp5::kShapePicture) {
        std::vector<size_t> pictures = ChildrenWithTag(component, hwp5::kTagShapePicture);
        std::optional<CPicture> picture;
        if (!pictures.empty()) {
            // Border colour, width and kind, the picture's corners, its crop and inner
            // margins come before the picture information with the binary data item.
            CHwp5Cursor cursor = CursorOf(pictures.front());
            // 71 bytes come before the binary data item id.
            cursor.Skip(4 + 4 + 4 + 32 + 16 + 8 + 3);
            uint16_t binItem = cursor.U16();
            if (auto status = cursor.Status(); !status)
                return status;
            picture = m_context.loadPicture(binItem);
        } else {
            m_context.skipped.insert("picture whose data cannot be read");
        }
        // Sizes must be above zero and at most 14400 points. A loaded picture outside these bounds
        // is named as skipped instead.
        if (picture && width > 0 && height > 0 && width <= kMaxPageSide && height <= kMaxPageSide) {
            picture->width = width;
            picture->height = height;
            picture->placement = placement;
            part.paragraph.cells.push_back({InlineKind::Picture, charShape, AddObject(std::move(*picture))});
        } else if (picture) {
            m_context.skipped.insert("picture without a size");
        }
    } else {
        std::vector<std::vector<size_t>> texts = ListsBelow(component);
        // Text lists are collected before the component is read. A read error returns at once, but
        // an empty shape still lets the text be placed.
        auto shape = ReadShapeComponent(component, ShapeLevel::TopLevel, 0);
        if (!shape)
            return shape.GetError();
        if (*shape && width > 0 && height > 0 && width <= kMaxPageSide && height <= kMaxPageSide) {
            (*shape)->width = width;
            (*shape)->height = height;
            (*shape)->x = 0;
            (*shape)->y = 0;
            (*shape)->placement = placement;
            if ((*shape)->kind == ShapeKind::Picture) {
                // An OLE object's own picture is a picture like any other.
                CPicture picture{(*shape)->pictureBytes, (*shape)->pictureFormat, width, height, placement};
                shapeCell = CCell{InlineKind::Picture, charShape, AddObject(std::move(picture))};
            } else {
                shapeCell = CCell{InlineKind::Shape, charShape, AddObject(std::move(**shape))};
            }
        }
        if (!texts.empty())
            m_context.skipped.insert("text box (text kept as paragraphs)");
        for (auto& text : texts)
            lists.push_back(std::move(text));
    }
    if (!shapeCell)
        return PlaceLists(lists, part, story);
    // With no text, the object's cell simply joins the current part.
    if (lists.empty()) {
        part.paragraph.cells.push_back(*shapeCell);
        return Ok();
    }
    // The object's cell ends the part before its text; when that part holds nothing else,
    // it opens the object's first paragraph instead, so that an object alone does not add
    // an empty line.
    const size_t before = story.paragraphs.size();
    const bool partHasCells = !part.paragraph.cells.empty();
    if (auto placed = PlaceLists(lists, part, story); !placed)
        return placed;
    // When PlaceLists added no paragraph, the cell goes to the front of the part instead.
    if (story.paragraphs.size() > before) {
        auto& cells = story.paragraphs[before].cells;
        cells.insert(partHasCells ? cells.end() : cells.begin(), *shapeCell);
    } else {
        part.paragraph.cells.insert(part.paragraph.cells.begin(), *shapeCell);
    }
    return Ok();
}

// Kind 0 in the low four bits becomes a live page number. Other kinds keep the stored number as
// fixed text: 3 becomes "3".
Result<void> CHwp5SectionReader::ReadAutoNumber(size_t index, CHwp5ParagraphPart& part, uint16_t charShape)
{
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    uint32_t attributes = cursor.U32();
    uint16_t number = cursor.U16();
    if (auto status = cursor.Status(); !status)
        return status;
    if ((attributes & 0x0F) == 0)
        part.paragraph.cells.push_back({InlineKind::PageNumber, charShape, 0});
    else
        AppendText(part, std::to_string(number), charShape);
    return Ok();
}

// The control header holds the object's common properties (its size among them); the
// equation record its script, base size and colour.
Result<void> CHwp5SectionReader::ReadEquation(size_t index, CHwp5ParagraphPart& part, uint16_t charShape)
{
    // A control without an equation record adds nothing and is not named.
    std::vector<size_t> equations = ChildrenWithTag(index, hwp5::kTagEqEdit);
    if (equations.empty())
        return Ok();
    CHwp5Cursor common = CursorOf(index);
    common.U32();
    uint32_t attributes = common.U32();
    common.Skip(4 + 4); // vertical and horizontal offsets
    uint32_t width = common.U32();
    uint32_t height = common.U32();
    if (auto status = common.Status(); !status)
        return status;
    CHwp5Cursor cursor = CursorOf(equations.front());
    cursor.U32();
    CEquation equation;
    // The script follows a four-byte field at the start of the record.
    equation.script = cursor.LengthPrefixedUtf16();
    uint32_t baseSize = cursor.U32();
    uint32_t color = cursor.U32();
    if (auto status = cursor.Status(); !status)
        return status;
    // A base size of 0 gives 10 points. Otherwise 1200 gives 12 points, clamped to the range 1 to
    // 4096.
    equation.size = baseSize == 0 ? 10.0 : std::clamp(baseSize / kHwpUnitsPerPoint, 1.0, 4096.0);
    equation.color = ColorRefToRgb(color);
    // Width and height are capped at 14400 points. A size of zero passes unchanged.
    equation.width = std::min(width / kHwpUnitsPerPoint, kMaxPageSide);
    equation.height = std::min(height / kHwpUnitsPerPoint, kMaxPageSide);
    // When bit 0 is clear, the equation is still placed in the line, and the loss of its position
    // is named.
    if (!(attributes & 0x01))
        m_context.skipped.insert("floating object position (placed in the line)");
    part.paragraph.cells.push_back({InlineKind::Equation, charShape, AddObject(std::move(equation))});
    return Ok();
}

// The kind is named as skipped first. Then the first length-prefixed string after the id is kept
// as ordinary text in the part.
Result<void> CHwp5SectionReader::ReadLeadingText(size_t index, std::string kind, CHwp5ParagraphPart& part,
                                                 uint16_t charShape)
{
    m_context.skipped.insert(std::move(kind));
    CHwp5Cursor cursor = CursorOf(index);
    cursor.U32();
    std::string text = cursor.LengthPrefixedUtf16();
    if (auto status = cursor.Status(); !status)
        return status;
    AppendText(part, text, charShape);
    return Ok();
}

// Walks every CtrlData child of the control. Each record holds a set id, an item count, and items
// of id and type. The first string item read in full is the name. Unknown types end the current
// record, and the next one is tried.
std::string CHwp5SectionReader::ControlDataName(size_t index) const
{
    for (size_t data : ChildrenWithTag(index, hwp5::kTagCtrlData)) {
        CHwp5Cursor cursor = CursorOf(data);
        cursor.U16(); // parameter set id
        // A count of zero or below reads no items.
        int16_t count = cursor.I16();
        for (int16_t item = 0; item < count && !cursor.Failed(); ++item) {
            cursor.U32(); // item id
            uint16_t type = cursor.U16();
            if (type == kParamString) {
                std::string name = cursor.LengthPrefixedUtf16();
                if (!cursor.Failed())
                    return name;
            } else if (type <= kParamLastNumber) {
                cursor.U32();
            } else {
                break;
            }
        }
    }
    // No string in any record gives an empty name.
    return {};
}

// The counter is also used for page areas, so an object id never repeats an area id within the
// model.
uint32_t CHwp5SectionReader::AddObject(CDocumentObject object)
{
    uint32_t id = m_context.model.nextObjectId++;
    m_context.model.objects.emplace(id, std::move(object));
    return id;
}
