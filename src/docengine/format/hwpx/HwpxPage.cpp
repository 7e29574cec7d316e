/*
 * Reads the page-related parts of an HWPX section into the model. These are the paper size and
 * margins, the columns, the first page number and what the first page hides, the page border, and
 * a page number control. Lengths are HWP units read through ReadIntegerAttribute with a range and
 * a default, and any error from it is returned at once; they are converted to points when stored.
 * ReadColumnDefinition checks its gaps against the body width already in the geometry, so
 * ReadPageDefinition must run first. Kinds that are only partly supported are not treated as
 * errors; they are named in skipped. PlacePageNumber turns a pageNum control into a paragraph
 * appended to a header or footer area.
 */
#include "docengine/format/hwpx/HwpxPage.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxUnits.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr int64_t kMaxColumnCount = 255;
constexpr int64_t kMinPageSide = 100; // one point
// This caps the startNum page value; 0 is allowed as well.
constexpr int64_t kMaxPageNumber = 1000000;

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

Result<void> ReadPageDefinition(pugi::xml_node secPr, CPageGeometry& geometry)
{
    pugi::xml_node page = ChildNamed(secPr, "pagePr");
    pugi::xml_node margin = ChildNamed(page, "margin");
    // When the attribute is absent, these defaults give the upright paper size.
    auto width = ReadIntegerAttribute(page, "width", kMinPageSide, kMaxHwpLength, 59528);
    if (!width)
        return width.GetError();
    auto height = ReadIntegerAttribute(page, "height", kMinPageSide, kMaxHwpLength, 84188);
    if (!height)
        return height.GetError();
    // The values follow the order of kMargins, and the structured binding below relies on that
    // order.
    int64_t values[7] = {};
    static constexpr const char* kMargins[] = {"left", "right", "top", "bottom", "header", "footer", "gutter"};
    for (size_t i = 0; i < std::size(kMargins); ++i) {
        auto value = ReadIntegerAttribute(margin, kMargins[i], 0, kMaxHwpLength, 0);
        if (!value)
            return value.GetError();
        values[i] = *value;
    }
    const auto& [left, right, top, bottom, header, footer, gutter] = values;
    // The page size is written upright; a landscape page turns it.
    bool landscape = std::string_view(page.attribute("landscape").value()) == "NARROWLY";
    // With landscape set to "NARROWLY", a page written as 59528 wide and 84188 high becomes 84188
    // wide and 59528 high.
    int64_t pageWidth = landscape ? *height : *width;
    int64_t pageHeight = landscape ? *width : *height;
    // The header and footer offsets count against the height along with the top and bottom
    // margins. The comparison uses >=, so margins that use up the page exactly are refused.
    if (left + right + gutter >= pageWidth || top + bottom + header + footer >= pageHeight)
        return MakeXmlError(page, "the margins leave no room for text");

    geometry.width = HwpUnitsToPoints(pageWidth);
    geometry.height = HwpUnitsToPoints(pageHeight);
    // The gutter is added to the left margin; the model has no field of its own for it.
    geometry.marginLeft = HwpUnitsToPoints(left + gutter);
    geometry.marginRight = HwpUnitsToPoints(right);
    geometry.marginTop = HwpUnitsToPoints(top);
    geometry.marginBottom = HwpUnitsToPoints(bottom);
    // The header sits below the top margin and the footer above the bottom one, as in the
    // model.
    geometry.headerHeight = HwpUnitsToPoints(header);
    geometry.footerHeight = HwpUnitsToPoints(footer);
    return Ok();
}

Result<int> ReadColumnCount(pugi::xml_node colPr)
{
    auto count = ReadIntegerAttribute(colPr, "colCount", 1, kMaxColumnCount, 1);
    if (!count)
        return count.GetError();
    return static_cast<int>(*count);
}

Result<void> ReadColumnDefinition(pugi::xml_node colPr, CPageGeometry& geometry, HwpxSkippedKinds& skipped)
{
    auto count = ReadColumnCount(colPr);
    if (!count)
        return count.GetError();
    geometry.columnCount = *count;
    // By default the gap is colPr's sameGap. With sameSz "0" it becomes the gap of the first
    // colSz.
    pugi::xml_node gapNode = colPr;
    const char* gapName = "sameGap";
    // The shares are cleared first so that shares from an earlier column definition do not survive
    // into this one.
    geometry.columnShares.clear();
    if (std::string_view(colPr.attribute("sameSz").value()) == "0") {
        // Each column's width and the gap after it are shares of the body's width; the
        // first gap also stands as the section's gap.
        gapNode = ChildNamed(colPr, "colSz");
        gapName = "gap";
        for (pugi::xml_node size : colPr.children()) {
            if (LocalName(size) != "colSz")
                continue;
            // Both attributes are read before either is checked, so when both are bad the width
            // error is the one reported.
            auto width = ReadIntegerAttribute(size, "width", 0, kMaxHwpLength, 0);
            auto gap = ReadIntegerAttribute(size, "gap", 0, kMaxHwpLength, 0);
            if (!width)
                return width.GetError();
            if (!gap)
                return gap.GetError();
            geometry.columnShares.push_back({static_cast<double>(*width), static_cast<double>(*gap)});
        }
        // When the number of sizes does not match the count, the shares are dropped. This is noted
        // in skipped only when there is more than one column.
        if (static_cast<int>(geometry.columnShares.size()) != *count) {
            if (*count > 1)
                skipped.insert("columns of different widths without a width for each");
            geometry.columnShares.clear();
        }
    }
    // If the attribute is absent, the value read is the default 0, and the test below leaves
    // columnGap as it was.
    auto gap = ReadIntegerAttribute(gapNode, gapName, 0, kMaxHwpLength, 0);
    if (!gap)
        return gap.GetError();
    // A gap written for one column is kept, so that a section's gap comes back as it was
    // written.
    if (gapNode.attribute(gapName))
        geometry.columnGap = HwpUnitsToPoints(*gap);
    // For example, three columns with a 20 point gap need a body wider than 40 points. With a
    // single column the gap is not checked.
    if (*count > 1 && geometry.columnGap * (*count - 1) >= geometry.width - geometry.marginLeft - geometry.marginRight)
        return MakeXmlError(colPr, "the column gaps leave no room for text");
    auto line = ReadHwpxBorderSide(ChildNamed(colPr, "colLine"));
    if (!line)
        return line.GetError();
    geometry.columnLine = *line;
    return Ok();
}

Result<void> ReadPageBorderAndNumber(pugi::xml_node secPr, const CHwpxHeader& header, CSection& section,
                                     HwpxSkippedKinds& skipped)
{
    // A missing startNum element or page attribute gives 0.
    auto first = ReadIntegerAttribute(ChildNamed(secPr, "startNum"), "page", 0, kMaxPageNumber, 0);
    if (!first)
        return first.GetError();
    section.firstPageNumber = static_cast<int>(*first);
    pugi::xml_node visibility = ChildNamed(secPr, "visibility");
    auto isOn = [&visibility](const char* name) { return std::string_view(visibility.attribute(name).value()) == "1"; };
    section.firstPageHiding.header = isOn("hideFirstHeader");
    section.firstPageHiding.footer = isOn("hideFirstFooter");
    section.firstPageHiding.pageNumber = isOn("hideFirstPageNum");
    // The border counts as hidden on the first page if either the border or the fill attribute
    // says HIDE_FIRST.
    section.firstPageHiding.border = std::string_view(visibility.attribute("border").value()) == "HIDE_FIRST" ||
                                     std::string_view(visibility.attribute("fill").value()) == "HIDE_FIRST";
    // Every pageBorderFill is examined. A later one that applies replaces an earlier one in
    // section.pageBorder. One whose id is not in the header is passed over without an error.
    for (pugi::xml_node border : secPr.children()) {
        if (LocalName(border) != "pageBorderFill")
            continue;
        std::string_view type = border.attribute("type").value();
        auto id = ReadIntegerAttribute(border, "borderFillIDRef", 0, UINT32_MAX, 0);
        if (!id)
            return id.GetError();
        auto fill = header.borderFills.find(static_cast<uint32_t>(*id));
        if (fill == header.borderFills.end())
            continue;
        const CHwpxBorderFill& found = fill->second;
        // A border fill that neither fills nor draws any side adds nothing to the page, so it is
        // passed over before its type is checked.
        const bool draws = found.fill || found.left.style != BorderStyle::None ||
                           found.right.style != BorderStyle::None || found.top.style != BorderStyle::None ||
                           found.bottom.style != BorderStyle::None;
        if (!draws)
            continue;
        if (type != "BOTH") {
            skipped.insert("page border of odd or even pages only");
            continue;
        }
        CPageBorder pageBorder{found.left, found.right, found.top, found.bottom, found.fill, PageBorderBase::Paper, {}};
        // With "PAPER" the word processor measures the offsets outwards from the body's
        // edges (its own pictures of such pages show the border there), otherwise from the
        // paper's.
        pageBorder.base = std::string_view(border.attribute("textBorder").value()) == "PAPER" ? PageBorderBase::Body
                                                                                            : PageBorderBase::Paper;
        pugi::xml_node offset = ChildNamed(border, "offset");
        // The table lets one loop write each offset through its pointer into pageBorder.offsets.
        const std::pair<const char*, double*> sides[] = {{"left", &pageBorder.offsets.left},
                                                         {"right", &pageBorder.offsets.right},
                                                         {"top", &pageBorder.offsets.top},
                                                         {"bottom", &pageBorder.offsets.bottom}};
        for (const auto& [name, value] : sides) {
            auto read = ReadIntegerAttribute(offset, name, 0, kMaxHwpLength, 0);
            if (!read)
                return read.GetError();
            *value = HwpUnitsToPoints(*read);
        }
        section.pageBorder = pageBorder;
    }
    return Ok();
}

void PlacePageNumber(pugi::xml_node pageNum, uint16_t charShape, CSection& section, CDocumentModel& model,
                     HwpxSkippedKinds& skipped)
{
    std::string_view position = pageNum.attribute("pos").value();
    if (position.empty() || position == "NONE")
        return;
    // Position words are matched as substrings. "TOP_LEFT" gives a header aligned left, and
    // "BOTTOM_CENTER" a footer centred. Any position without TOP goes to the footer.
    AreaKind kind = Contains(position, "TOP") ? AreaKind::Header : AreaKind::Footer;
    CParagraph line;
    line.endShape = charShape;
    line.shape.alignment = Contains(position, "LEFT")    ? Alignment::Left
                           : Contains(position, "RIGHT") ? Alignment::Right
                                                         : Alignment::Center;
    if (Contains(position, "INSIDE") || Contains(position, "OUTSIDE"))
        skipped.insert("page number inside or outside (placed at the centre)");
    if (std::string_view format = pageNum.attribute("formatType").value(); !format.empty() && format != "DIGIT")
        skipped.insert("page number format " + std::string(format));
    // A side character stands on both sides of the number: "- 3 -".
    std::u32string side;
    // Spaces and control codes are dropped. Side character "-" becomes "- ", so the cells read "-
    // ", then the number, then " -" (the side reversed), giving "- 3 -".
    for (char32_t code : DecodeUtf8(pageNum.attribute("sideChar").value())) {
        if (code > 0x20)
            side += code;
    }
    if (!side.empty())
        side += U' ';
    for (char32_t code : side)
        line.cells.push_back(CCell{InlineKind::Text, charShape, static_cast<uint32_t>(code)});
    line.cells.push_back(CCell{InlineKind::PageNumber, charShape, 0});
    for (auto code = side.rbegin(); code != side.rend(); ++code)
        line.cells.push_back(CCell{InlineKind::Text, charShape, static_cast<uint32_t>(*code)});
    // The new paragraph gets a fresh version from NextParagraphVersion.
    line.version = NextParagraphVersion();

    // Only the first area of this kind that covers all pages receives the line. A new area has
    // only its kind and id set, and the id comes from the model's counter, which is then
    // incremented.
    auto area = std::find_if(section.areas.begin(), section.areas.end(), [kind](const CPageArea& candidate) {
        return candidate.kind == kind && candidate.pages == AreaPages::All;
    });
    if (area == section.areas.end()) {
        CPageArea made;
        made.kind = kind;
        made.id = model.nextObjectId++;
        section.areas.push_back(std::move(made));
        area = section.areas.end() - 1;
    }
    area->paragraphs.push_back(std::move(line));
}
