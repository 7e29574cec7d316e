// The model written as the word processor writes an HWP 5 document. DocInfo holds the
// tables that paragraphs and cells name by id: faces (one list per script, the same for
// each), border fills for table cells, char shapes in the model's own order (so cells keep
// their ids), tab definitions, paragraph shapes, one style and the binary data items. Each
// model section is one BodyText stream of paragraphs; its first paragraph carries the
// section and column definitions and the headers and footers as controls, and the cell
// paragraphs of a table go into the cell lists of a table control in a paragraph of its own.

#include "Hwp5Writer.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwp5/Hwp5Tags.h"
#include "platform/handles/Handles.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace hwp5bytes {

void Put16(ByteString& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(ByteString& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(ByteString& out, std::u16string_view text)
{
    for (char16_t unit : text)
        Put16(out, unit);
}

void PutLengthPrefixed(ByteString& out, std::u16string_view text)
{
    Put16(out, static_cast<uint32_t>(text.size()));
    PutText(out, text);
}

ByteString Join(std::initializer_list<ByteString> parts)
{
    ByteString out;
    for (const ByteString& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

ByteString Record(uint16_t tag, uint16_t level, const ByteString& data)
{
    ByteString out;
    uint32_t size = static_cast<uint32_t>(data.size());
    Put32(out, tag | (static_cast<uint32_t>(level) << 10) | (std::min<uint32_t>(size, 0xFFF) << 20));
    if (size >= 0xFFF)
        Put32(out, size);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

ByteString DeflateRaw(const ByteString& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    ByteString out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

ByteString CompoundFile(const std::vector<std::pair<std::string, ByteString>>& streams)
{
    CGObjectPtr<GsfOutput> sink(gsf_output_memory_new());
    CGObjectPtr<GsfOutfile> root(gsf_outfile_msole_new(sink.get()));
    std::map<std::string, CGObjectPtr<GsfOutput>> storages;
    std::vector<CGObjectPtr<GsfOutput>> children;
    for (const auto& [path, data] : streams) {
        GsfOutfile* folder = root.get();
        size_t slash = path.find('/');
        if (slash != std::string::npos) {
            std::string storage = path.substr(0, slash);
            if (!storages.count(storage))
                storages[storage].reset(gsf_outfile_new_child(root.get(), storage.c_str(), TRUE));
            folder = GSF_OUTFILE(storages[storage].get());
        }
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        CGObjectPtr<GsfOutput> child(gsf_outfile_new_child(folder, name.c_str(), FALSE));
        gsf_output_write(child.get(), data.size(), data.data());
        gsf_output_close(child.get());
        children.push_back(std::move(child));
    }
    for (auto& [name, storage] : storages)
        gsf_output_close(storage.get());
    gsf_output_close(GSF_OUTPUT(root.get()));
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    return ByteString(bytes, bytes + gsf_output_size(sink.get()));
}

ByteString FileHeader(uint32_t flags, const char* signature, uint32_t version)
{
    ByteString out(256, 0);
    std::copy(signature, signature + std::strlen(signature), out.begin());
    ByteString numbers;
    Put32(numbers, version);
    Put32(numbers, flags);
    std::copy(numbers.begin(), numbers.end(), out.begin() + 32);
    return out;
}

} // namespace hwp5bytes

namespace {

using namespace hwp5bytes;

// 5.1.1.0, the version of the word processor's current releases.
constexpr uint32_t kVersion = 0x05010100;
constexpr uint32_t kCompressed = 0x01;

// DocInfo tags that the reader has no name for.
constexpr uint16_t kTagDocumentProperties = hwp5::kTagBegin;
constexpr uint16_t kTagBorderFill = hwp5::kTagBegin + 4;
constexpr uint16_t kTagNumbering = hwp5::kTagBegin + 7;
constexpr uint16_t kTagBullet = hwp5::kTagBegin + 8;
constexpr uint16_t kTagStyle = hwp5::kTagBegin + 10;
constexpr size_t kNumberingLevels = 7; // the levels of a numbering record (newer files add three)
constexpr uint16_t kTagFootnoteShape = hwp5::kTagBegin + 58;
constexpr uint16_t kTagPageBorderFill = hwp5::kTagBegin + 59;

// Sizes in HWPUNIT (1/100 point); paragraph shape lengths in half of that.
constexpr double kHwpUnitsPerPoint = 100.0;
constexpr double kParaUnitsPerPoint = 200.0;
constexpr int kScripts = 7; // Hangul, Latin, Hanja, Japanese, other, symbols, user

// The control characters of the paragraph text.
constexpr char16_t kCharSectionColumn = 2;
constexpr char16_t kCharFieldBegin = 3;
constexpr char16_t kCharFieldEnd = 4;
constexpr char16_t kCharTab = 9;
constexpr char16_t kCharLineBreak = 10;
constexpr char16_t kCharObject = 11; // tables, drawing objects and equations
constexpr char16_t kCharParagraphEnd = 13;
constexpr char16_t kCharHeaderFooter = 16;
constexpr char16_t kCharAutoNumber = 18;
constexpr char16_t kCharPageControl = 21; // hiding parts of a page, a new page number
constexpr char16_t kCharBookmark = 22;

constexpr uint8_t kBreakPage = 0x04;
constexpr uint8_t kBreakColumn = 0x08;

// The footnote and endnote shapes the word processor gives a new section: numbers in
// digits, a ")" after them, a 5 cm separator line 0.12 mm wide, its spacing.
const hwp5bytes::ByteString kFootnoteShape = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x00,
                                              0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x52, 0x03, 0x37, 0x02,
                                              0x1B, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};
const hwp5bytes::ByteString kEndnoteShape = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x29, 0x00,
                                             0x01, 0x00, 0xF8, 0x2F, 0xE0, 0x00, 0x52, 0x03, 0x37, 0x02,
                                             0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00};

// Border widths the format offers, in millimetres, by their index.
constexpr double kBorderWidthsMm[] = {0.1, 0.12, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 1.0, 1.5, 2.0, 3.0, 4.0, 5.0};

uint32_t Units(double points)
{
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(points * kHwpUnitsPerPoint)));
}

uint32_t ParaUnits(double points)
{
    return static_cast<uint32_t>(static_cast<int32_t>(std::lround(points * kParaUnitsPerPoint)));
}

uint32_t ColorRef(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

std::u16string Utf16(std::string_view utf8)
{
    std::u16string out;
    for (char32_t code : DecodeUtf8(utf8)) {
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

// A control as its character in the text and its records after the paragraph's own.
struct CControl {
    char16_t code = 0;
    uint32_t id = 0;
    ByteString records; // the control header and its children
};

// The eight code units of an inline or extended control character: the code, the control
// id, four units of nothing, the code again.
std::u16string ControlChars(char16_t code, uint32_t id)
{
    return {code, static_cast<char16_t>(id & 0xFFFF), static_cast<char16_t>(id >> 16), 0, 0, 0, 0, code};
}

// A parameter set with one string item, as fields and bookmarks keep their names.
ByteString NameData(const std::string& name, uint16_t level)
{
    ByteString data;
    Put16(data, 0x021B);
    Put16(data, 1);
    Put32(data, 0x40000000);
    Put16(data, 1); // a string item
    PutLengthPrefixed(data, Utf16(name));
    return Record(hwp5::kTagCtrlData, level, data);
}

// The common properties of an object (picture, equation, table) that starts its control
// header: placement attributes, offsets, size, z-order and outer margins.
ByteString ObjectCommon(uint32_t id, uint32_t attributes, int32_t vertical, int32_t horizontal, double width,
                        double height, const CBoxMargins& margins = {})
{
    ByteString out;
    Put32(out, id);
    Put32(out, attributes);
    Put32(out, static_cast<uint32_t>(vertical));
    Put32(out, static_cast<uint32_t>(horizontal));
    Put32(out, Units(width));
    Put32(out, Units(height));
    Put32(out, 0); // z-order
    for (double side : {margins.left, margins.right, margins.top, margins.bottom})
        Put16(out, Units(side));
    Put32(out, 0); // instance id
    Put32(out, 0); // no page break prevented
    Put16(out, 0); // no description
    return out;
}

// A border line: its kind (counted from "none"), the step of its width and its COLORREF.
ByteString BorderSideBytes(const CBorderSide& side)
{
    const uint8_t kind = side.style == BorderStyle::None     ? 0
                         : side.style == BorderStyle::Dashed ? 2
                         : side.style == BorderStyle::Dotted ? 3
                         : side.style == BorderStyle::Double ? 8
                                                             : 1;
    const double millimetres = side.width * 25.4 / 72.0;
    size_t width = 0;
    for (size_t k = 1; k < std::size(kBorderWidthsMm); ++k) {
        if (std::abs(kBorderWidthsMm[k] - millimetres) < std::abs(kBorderWidthsMm[width] - millimetres))
            width = k;
    }
    ByteString out{kind, static_cast<uint8_t>(width)};
    Put32(out, ColorRef(side.color));
    return out;
}

// The placement attributes of a picture: set like a character, or floating from its
// references with its alignments and its kind of text wrap (as the reader numbers them).
uint32_t PlacementAttributes(const CObjectPlacement& placement)
{
    if (placement.flow == ObjectFlow::InLine)
        return 0x01;
    auto reference = [](ObjectReference from, bool horizontal) -> uint32_t {
        switch (from) {
        case ObjectReference::Paper: return 0;
        case ObjectReference::Page: return 1;
        case ObjectReference::Column: return 2;
        case ObjectReference::Paragraph: return horizontal ? 3 : 2;
        }
        return 0;
    };
    auto align = [](ObjectAlign value) -> uint32_t {
        return value == ObjectAlign::Center ? 1 : value == ObjectAlign::End ? 2 : 0;
    };
    const uint32_t wrap = placement.wrap == ObjectWrap::TopAndBottom    ? 3
                          : placement.wrap == ObjectWrap::BehindText    ? 4
                          : placement.wrap == ObjectWrap::InFrontOfText ? 5
                                                                        : 0;
    return (reference(placement.verticalFrom, false) << 3) | (align(placement.verticalAlign) << 5) |
           (reference(placement.horizontalFrom, true) << 8) | (align(placement.horizontalAlign) << 10) | (wrap << 21) |
           (1u << 26); // counted among the figures
}

// Object placement attributes: set like a character; or, for a table, placed relative to
// the paragraph (vertically) and its column (horizontally), kept in the body, sized
// absolutely, counted among the tables, and with its text wrap as the table reader numbers
// it (1 takes its place in the text, 3 stands in front of it).
constexpr uint32_t kTreatAsChar = 0x01;
constexpr uint32_t kTablePlacement = (2u << 3) | (2u << 8) | (1u << 13) | (4u << 15) | (2u << 18);
constexpr uint32_t kTableNumbering = 2u << 26;
constexpr uint32_t kWrapTopAndBottom = 1u << 21;
constexpr uint32_t kWrapInFront = 3u << 21;

class CHwp5Builder {
public:
    explicit CHwp5Builder(const CDocumentModel& model) : m_model(model) {}

    Result<std::vector<uint8_t>> Build()
    {
        if (m_model.paragraphs.empty() || !m_model.paragraphs.front().sectionStart)
            return MakeError(ErrorKind::Invalid, "the model has no first section");
        m_borderFills.push_back({}); // the default fill: no border, no fill
        m_tabDefs.push_back({});
        std::vector<std::pair<std::string, ByteString>> streams;
        std::vector<ByteString> sections;
        size_t first = 0;
        for (size_t k = 1; k <= m_model.paragraphs.size(); ++k) {
            if (k < m_model.paragraphs.size() && !m_model.paragraphs[k].sectionStart)
                continue;
            auto section = WriteSection(first, k);
            if (!section)
                return section.GetError();
            sections.push_back(std::move(*section));
            first = k;
        }
        streams.push_back({"FileHeader", FileHeader(kCompressed, "HWP Document File", kVersion)});
        streams.push_back({"DocInfo", DeflateRaw(DocInfo(sections.size()))});
        for (size_t k = 0; k < sections.size(); ++k)
            streams.push_back({"BodyText/Section" + std::to_string(k), DeflateRaw(sections[k])});
        for (size_t k = 0; k < m_pictures.size(); ++k) {
            const CPicture& picture = *m_pictures[k];
            char name[32];
            std::snprintf(name, sizeof(name), "BinData/BIN%04zX.", k + 1);
            ByteString bytes = picture.bytes ? ByteString(picture.bytes->begin(), picture.bytes->end()) : ByteString{};
            streams.push_back({name + picture.format, DeflateRaw(bytes)});
        }
        ByteString preview;
        PutText(preview, Utf16(m_model.GetPlainText()).substr(0, 1024));
        streams.push_back({"PrvText", preview});
        return CompoundFile(streams);
    }

private:
    struct CBorderFillKey {
        CBorderSide left, right, top, bottom;
        std::optional<uint32_t> fill;
        bool operator==(const CBorderFillKey&) const = default;
    };

    template <typename T>
    static uint16_t IndexOf(std::vector<T>& table, const T& value)
    {
        auto found = std::find(table.begin(), table.end(), value);
        if (found == table.end())
            found = table.insert(table.end(), value);
        return static_cast<uint16_t>(found - table.begin());
    }

    // The paragraph shape id; the page break before a paragraph goes in its header.
    uint16_t ParaShapeId(CParaShape shape)
    {
        shape.pageBreakBefore = false;
        shape.columnBreakBefore = false;
        IndexOf(m_tabDefs, shape.tabStops); // known before DocInfo counts them
        return IndexOf(m_paraShapes, shape);
    }

    // Writes body paragraphs [first, end): the section's controls go into its first paragraph.
    Result<ByteString> WriteSection(size_t first, size_t end)
    {
        const CSection& section = *m_model.paragraphs[first].sectionStart;
        auto controls = SectionControls(section, 0);
        if (!controls)
            return controls.GetError();
        std::vector<CControl> sectionControls = std::move(*controls);
        ByteString out;
        for (size_t k = first; k < end;) {
            const CParagraph& paragraph = m_model.paragraphs[k];
            std::vector<CControl> leading = k == first ? std::move(sectionControls) : std::vector<CControl>{};
            if (!paragraph.tableCell) {
                auto written = WriteParagraph(paragraph, std::move(leading), 0, k + 1 == end);
                if (!written)
                    return written.GetError();
                out.insert(out.end(), written->begin(), written->end());
                ++k;
                continue;
            }
            size_t runEnd = k;
            while (runEnd < end && m_model.paragraphs[runEnd].tableCell &&
                   m_model.paragraphs[runEnd].tableCell->table == paragraph.tableCell->table)
                ++runEnd;
            auto table = TableControl(k, runEnd, 1);
            if (!table)
                return table.GetError();
            leading.push_back(std::move(*table));
            CParagraph host;
            host.shape = paragraph.shape;
            host.endShape = paragraph.endShape;
            auto written = WriteParagraph(host, std::move(leading), 0, runEnd == end);
            if (!written)
                return written.GetError();
            out.insert(out.end(), written->begin(), written->end());
            k = runEnd;
        }
        return out;
    }

    // The section definition with its page, the columns, and each header and footer.
    Result<std::vector<CControl>> SectionControls(const CSection& section, uint16_t paragraphLevel)
    {
        const uint16_t level = paragraphLevel + 1;
        const CPageGeometry& page = section.geometry;
        std::vector<CControl> controls;

        ByteString definition;
        Put32(definition, hwp5::kCtrlSectionDef);
        Put32(definition, 0);      // attributes
        Put16(definition, Units(page.columnGap));
        Put16(definition, 0);      // vertical grid
        Put16(definition, 0);      // horizontal grid
        Put32(definition, 8000);   // default tab spacing
        Put16(definition, 0);      // numbering paragraph shape
        Put16(definition, static_cast<uint32_t>(section.firstPageNumber)); // 0: go on from the page before
        for (int start = 0; start < 3; ++start)
            Put16(definition, 0); // picture, table and equation numbers continue
        Put16(definition, 0);      // language
        ByteString pageDef;
        for (double value : {page.width, page.height, page.marginLeft, page.marginRight, page.marginTop,
                             page.marginBottom, page.headerHeight, page.footerHeight, 0.0})
            Put32(pageDef, Units(value));
        Put32(pageDef, 0); // portrait as given, bound at the left
        ByteString sectionRecords = Join({Record(hwp5::kTagCtrlHeader, level, definition),
                                          Record(hwp5::kTagPageDef, level + 1, pageDef),
                                          Record(kTagFootnoteShape, level + 1, kFootnoteShape),
                                          Record(kTagFootnoteShape, level + 1, kEndnoteShape)});
        // The page border for every page, then for even and for odd pages; without one, they
        // name the default fill, which draws nothing.
        const CPageBorder border = section.pageBorder.value_or(CPageBorder{});
        ByteString pageBorder;
        Put32(pageBorder, border.base == PageBorderBase::Paper ? 0x01 : 0x00);
        for (double offset : {border.offsets.left, border.offsets.right, border.offsets.top, border.offsets.bottom})
            Put16(pageBorder, Units(offset));
        Put16(pageBorder, 1u + IndexOf(m_borderFills, CBorderFillKey{border.left, border.right, border.top, border.bottom,
                                                                     border.fill}));
        for (int pages = 0; pages < 3; ++pages) {
            ByteString record = Record(kTagPageBorderFill, level + 1, pageBorder);
            sectionRecords.insert(sectionRecords.end(), record.begin(), record.end());
        }
        controls.push_back({kCharSectionColumn, hwp5::kCtrlSectionDef, std::move(sectionRecords)});

        ByteString columns;
        Put32(columns, hwp5::kCtrlColumnDef);
        Put16(columns, (static_cast<uint32_t>(std::clamp(page.columnCount, 1, 255)) << 2) | (1u << 12));
        Put16(columns, page.columnCount > 1 ? Units(page.columnGap) : 0);
        Put16(columns, 0); // attributes 2
        const ByteString line = BorderSideBytes(page.columnLine);
        columns.insert(columns.end(), line.begin(), line.end());
        controls.push_back({kCharSectionColumn, hwp5::kCtrlColumnDef, Record(hwp5::kTagCtrlHeader, level, columns)});

        for (const CPageArea& area : section.areas) {
            const uint32_t id = area.kind == AreaKind::Header ? hwp5::kCtrlHeader : hwp5::kCtrlFooter;
            ByteString header;
            Put32(header, id);
            Put32(header, area.pages == AreaPages::Even ? 1 : area.pages == AreaPages::Odd ? 2 : 0);
            Put32(header, ++m_areaSerial);
            ByteString records = Record(hwp5::kTagCtrlHeader, level, header);
            // A header's text stands at the top of its area, a footer's at the bottom.
            auto list = ListRecords(area.paragraphs, level + 1, area.kind == AreaKind::Header ? 0x00 : 0x40,
                                    page.width - page.marginLeft - page.marginRight,
                                    area.kind == AreaKind::Header ? page.headerHeight : page.footerHeight);
            if (!list)
                return list.GetError();
            records.insert(records.end(), list->begin(), list->end());
            controls.push_back({kCharHeaderFooter, id, std::move(records)});
        }
        return controls;
    }

    // A list header with its flags and the text area's size, and its paragraphs, all at `level`.
    Result<ByteString> ListRecords(const CParagraphList& paragraphs, uint16_t level, uint32_t flags, double width,
                                   double height)
    {
        ByteString header;
        Put16(header, static_cast<uint32_t>(std::max<size_t>(paragraphs.size(), 1)));
        Put16(header, 0);
        Put32(header, flags);
        Put32(header, Units(width));
        Put32(header, Units(height));
        header.resize(34, 0);
        ByteString out = Record(hwp5::kTagListHeader, level, header);
        auto body = WriteParagraphs(paragraphs, level);
        if (!body)
            return body.GetError();
        out.insert(out.end(), body->begin(), body->end());
        return out;
    }

    // The paragraphs of a list; a list holds at least one.
    Result<ByteString> WriteParagraphs(const CParagraphList& paragraphs, uint16_t level)
    {
        if (paragraphs.empty())
            return WriteParagraph(CParagraph{}, {}, level, true);
        ByteString out;
        for (size_t k = 0; k < paragraphs.size(); ++k) {
            auto written = WriteParagraph(paragraphs[k], {}, level, k + 1 == paragraphs.size());
            if (!written)
                return written.GetError();
            out.insert(out.end(), written->begin(), written->end());
        }
        return out;
    }

    // A table control for body paragraphs [first, end), which name the same table: its
    // common properties, the table record, and each cell's list with its paragraphs.
    Result<CControl> TableControl(size_t first, size_t end, uint16_t level)
    {
        const uint32_t tableId = m_model.paragraphs[first].tableCell->table;
        const auto* table = std::get_if<CTable>(m_model.FindObject(tableId));
        if (!table)
            return MakeError(ErrorKind::Invalid, "paragraph " + std::to_string(first) + " names a table that is not there");
        std::vector<CParagraphList> cellParagraphs(table->cells.size());
        uint32_t lastCell = 0;
        for (size_t k = first; k < end; ++k) {
            const uint32_t cell = m_model.paragraphs[k].tableCell->cell;
            if (cell >= table->cells.size() || cell < lastCell)
                return MakeError(ErrorKind::Invalid, "the cell paragraphs of table " + std::to_string(tableId) +
                                                         " are not in cell order");
            lastCell = cell;
            CParagraph paragraph = m_model.paragraphs[k];
            paragraph.tableCell.reset();
            cellParagraphs[cell].push_back(std::move(paragraph));
        }

        double width = 0;
        double height = 0;
        std::vector<uint16_t> rowCells(static_cast<size_t>(std::max(table->rowCount, 0)));
        for (const CTableCell& cell : table->cells) {
            if (cell.row == 0)
                width += cell.width;
            if (cell.column == 0)
                height += cell.height;
            if (cell.row >= 0 && static_cast<size_t>(cell.row) < rowCells.size())
                ++rowCells[static_cast<size_t>(cell.row)];
        }
        const uint32_t align = table->align == TableAlign::Center ? 1 : table->align == TableAlign::Right ? 2 : 0;
        const uint32_t attributes = kTablePlacement | kTableNumbering | (align << 10) |
                                    (table->wrap == TableWrap::OverText ? kWrapInFront : kWrapTopAndBottom);
        ByteString records = Record(hwp5::kTagCtrlHeader, level,
                                    ObjectCommon(hwp5::kCtrlTable, attributes, static_cast<int32_t>(Units(table->verticalOffset)),
                                                 static_cast<int32_t>(Units(table->offset)), width, height, table->outerMargins));
        ByteString grid;
        Put32(grid, table->headerRows > 0 ? (1u << 2) | 0x01 : 0x01); // split by cell; repeat the header rows
        Put16(grid, static_cast<uint32_t>(table->rowCount));
        Put16(grid, static_cast<uint32_t>(table->columnCount));
        Put16(grid, 0); // cell spacing
        for (int side = 0; side < 4; ++side)
            Put16(grid, 0);
        for (uint16_t count : rowCells)
            Put16(grid, count);
        Put16(grid, 1); // the table's own border fill
        Put16(grid, 0); // no zones
        ByteString tableRecord = Record(hwp5::kTagTable, level + 1, grid);
        records.insert(records.end(), tableRecord.begin(), tableRecord.end());

        for (size_t k = 0; k < table->cells.size(); ++k) {
            const CTableCell& cell = table->cells[k];
            ByteString header;
            Put16(header, static_cast<uint32_t>(std::max<size_t>(cellParagraphs[k].size(), 1)));
            Put16(header, 0);
            const uint32_t vertical = cell.verticalAlign == CellVerticalAlign::Top ? 0
                                      : cell.verticalAlign == CellVerticalAlign::Bottom ? 2 : 1;
            Put32(header, (vertical << 5) | (cell.row < table->headerRows ? (1u << 19) : 0));
            for (int value : {cell.column, cell.row, cell.columnSpan, cell.rowSpan})
                Put16(header, static_cast<uint32_t>(value));
            Put32(header, Units(cell.width));
            Put32(header, Units(cell.height));
            for (double side : {cell.margins.left, cell.margins.right, cell.margins.top, cell.margins.bottom})
                Put16(header, Units(side));
            Put16(header, 1u + IndexOf(m_borderFills, CBorderFillKey{cell.left, cell.right, cell.top, cell.bottom, cell.fill}));
            Put32(header, Units(cell.width - cell.margins.left - cell.margins.right)); // text width
            auto cellParagraphRecords = WriteParagraphs(cellParagraphs[k], level + 1);
            if (!cellParagraphRecords)
                return cellParagraphRecords.GetError();
            ByteString cellRecords = Join({Record(hwp5::kTagListHeader, level + 1, header), *cellParagraphRecords});
            records.insert(records.end(), cellRecords.begin(), cellRecords.end());
        }
        return CControl{kCharObject, hwp5::kCtrlTable, std::move(records)};
    }

    // One paragraph at `level`: the header, the text with its control characters (the
    // leading controls first), the char shape runs and the controls' records.
    Result<ByteString> WriteParagraph(const CParagraph& paragraph, std::vector<CControl> leading, uint16_t level, bool last)
    {
        std::u16string text;
        std::vector<uint16_t> shapes; // the char shape of each code unit
        std::vector<CControl> controls;
        uint32_t controlMask = 0; // a bit for each control character's code in the text
        const uint16_t leadingShape = paragraph.cells.empty() ? paragraph.endShape : paragraph.cells.front().charShape;
        auto add = [&](std::u16string_view units, uint16_t shape) {
            if (units.front() < 32)
                controlMask |= 1u << units.front();
            text += units;
            shapes.insert(shapes.end(), units.size(), shape);
        };
        // What the page that the paragraph begins on hides: header, footer, border and fill,
        // page number.
        if (const auto& hiding = paragraph.pageHiding) {
            ByteString data;
            Put32(data, hwp5::kCtrlPageHide);
            Put32(data, (hiding->header ? 0x01 : 0) | (hiding->footer ? 0x02 : 0) | (hiding->border ? 0x18 : 0) |
                            (hiding->pageNumber ? 0x20 : 0));
            leading.push_back({kCharPageControl, hwp5::kCtrlPageHide, Record(hwp5::kTagCtrlHeader, level + 1, data)});
        }
        for (CControl& control : leading) {
            add(ControlChars(control.code, control.id), leadingShape);
            controls.push_back(std::move(control));
        }
        for (const CCell& cell : paragraph.cells) {
            switch (cell.kind) {
            case InlineKind::Text:
                if (cell.value < 32 || (cell.value >= 0xD800 && cell.value <= 0xDFFF) || cell.value > 0x10FFFF)
                    return MakeError(ErrorKind::Invalid, "a text cell holds U+" + std::to_string(cell.value));
                add(Utf16(EncodedUtf8(cell.value)), cell.charShape);
                break;
            case InlineKind::Tab:
                add(ControlChars(kCharTab, 0), cell.charShape);
                break;
            case InlineKind::LineBreak:
                add(std::u16string(1, kCharLineBreak), cell.charShape);
                break;
            case InlineKind::FieldEnd:
                add(ControlChars(kCharFieldEnd, hwp5::kCtrlFieldClickHere), cell.charShape);
                break;
            default: {
                auto control = ObjectControl(cell, level + 1);
                if (!control)
                    return control.GetError();
                add(ControlChars(control->code, control->id), cell.charShape);
                controls.push_back(std::move(*control));
                break;
            }
            }
        }
        const size_t characters = text.size() + 1;
        text += kCharParagraphEnd;
        shapes.push_back(paragraph.endShape);

        ByteString runs;
        uint32_t runCount = 0;
        for (size_t k = 0; k < shapes.size(); ++k) {
            if (k > 0 && shapes[k] == shapes[k - 1])
                continue;
            Put32(runs, static_cast<uint32_t>(k));
            Put32(runs, shapes[k]);
            ++runCount;
        }
        ByteString header;
        Put32(header, static_cast<uint32_t>(characters) | (last ? 0x80000000u : 0));
        Put32(header, controlMask);
        Put16(header, ParaShapeId(paragraph.shape));
        header.push_back(0); // the one style
        header.push_back((paragraph.shape.pageBreakBefore ? kBreakPage : 0) | (paragraph.shape.columnBreakBefore ? kBreakColumn : 0));
        Put16(header, runCount);
        Put16(header, 0); // range tags
        Put16(header, 0); // line segments: the reader lays the text out itself
        Put32(header, 0); // instance id
        Put16(header, 0); // change tracking
        ByteString out = Record(hwp5::kTagParaHeader, level, header);
        // A paragraph of nothing but its end has no text record.
        if (characters > 1) {
            ByteString units;
            PutText(units, text);
            ByteString record = Record(hwp5::kTagParaText, level + 1, units);
            out.insert(out.end(), record.begin(), record.end());
        }
        ByteString runRecord = Record(hwp5::kTagParaCharShape, level + 1, runs);
        out.insert(out.end(), runRecord.begin(), runRecord.end());
        for (const CControl& control : controls)
            out.insert(out.end(), control.records.begin(), control.records.end());
        return out;
    }

    static std::string EncodedUtf8(uint32_t code)
    {
        std::string out;
        AppendUtf8(out, static_cast<char32_t>(code));
        return out;
    }

    // The control of a cell that holds an object: a field's beginning, a bookmark, a
    // picture, a page number or an equation, with its records at `level`.
    Result<CControl> ObjectControl(const CCell& cell, uint16_t level)
    {
        const CDocumentObject* object = HoldsObject(cell) ? m_model.FindObject(cell.value) : nullptr;
        if (cell.kind == InlineKind::PageNumber) {
            ByteString data;
            Put32(data, hwp5::kCtrlAutoNumber);
            Put32(data, 0); // the page number, in digits
            Put16(data, 0);
            Put16(data, 0); // user symbol, prefix, suffix
            Put16(data, 0);
            Put16(data, 0);
            return CControl{kCharAutoNumber, hwp5::kCtrlAutoNumber, Record(hwp5::kTagCtrlHeader, level, data)};
        }
        if (const auto* field = object ? std::get_if<CField>(object) : nullptr; field && cell.kind == InlineKind::FieldBegin) {
            ByteString data;
            Put32(data, hwp5::kCtrlFieldClickHere);
            Put32(data, 0x01); // editable in a read-only form
            data.push_back(0);
            PutLengthPrefixed(data, u"Clickhere:set:42:Direction:wstring:0: HelpState:wstring:0: ");
            Put32(data, cell.value);
            return CControl{kCharFieldBegin, hwp5::kCtrlFieldClickHere,
                            Join({Record(hwp5::kTagCtrlHeader, level, data), NameData(field->name, level + 1)})};
        }
        if (const auto* bookmark = object ? std::get_if<CBookmark>(object) : nullptr; bookmark && cell.kind == InlineKind::Bookmark) {
            ByteString data;
            Put32(data, hwp5::kCtrlBookmark);
            return CControl{kCharBookmark, hwp5::kCtrlBookmark,
                            Join({Record(hwp5::kTagCtrlHeader, level, data), NameData(bookmark->name, level + 1)})};
        }
        if (const auto* picture = object ? std::get_if<CPicture>(object) : nullptr; picture && cell.kind == InlineKind::Picture)
            return PictureControl(*picture, level);
        if (const auto* equation = object ? std::get_if<CEquation>(object) : nullptr; equation && cell.kind == InlineKind::Equation) {
            ByteString script;
            Put32(script, 0);
            PutLengthPrefixed(script, Utf16(equation->script));
            Put32(script, Units(equation->size));
            Put32(script, ColorRef(equation->color));
            Put16(script, 85); // baseline, percent of the height
            PutLengthPrefixed(script, u"Equation Version 60");
            PutLengthPrefixed(script, u"HancomEQN");
            return CControl{kCharObject, hwp5::kCtrlEquation,
                            Join({Record(hwp5::kTagCtrlHeader, level,
                                         ObjectCommon(hwp5::kCtrlEquation, kTreatAsChar, 0, 0, equation->width, equation->height)),
                                  Record(hwp5::kTagEqEdit, level + 1, script)})};
        }
        return MakeError(ErrorKind::Invalid, "a cell names object " + std::to_string(cell.value) + " of another kind");
    }

    // A picture set like a character: the object's properties, the shape component and the
    // picture record that names its binary data item.
    CControl PictureControl(const CPicture& picture, uint16_t level)
    {
        m_pictures.push_back(&picture);
        const uint16_t binItem = static_cast<uint16_t>(m_pictures.size());
        ByteString component;
        Put32(component, hwp5::kShapePicture);
        Put32(component, hwp5::kShapePicture);
        Put32(component, 0); // offsets in the group
        Put32(component, 0);
        Put16(component, 0); // group level
        Put16(component, 1); // local version
        for (int pass = 0; pass < 2; ++pass) { // the original and the current size
            Put32(component, Units(picture.width));
            Put32(component, Units(picture.height));
        }
        Put32(component, 0); // not flipped
        Put16(component, 0); // not rotated
        Put32(component, Units(picture.width / 2));
        Put32(component, Units(picture.height / 2));
        // Rendering: one pair of scale and rotation matrices after the translation, all
        // identities (3 x 2 matrices of doubles).
        Put16(component, 1);
        for (int matrix = 0; matrix < 3; ++matrix) {
            for (double element : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) {
                uint64_t bits;
                std::memcpy(&bits, &element, sizeof(bits));
                Put32(component, static_cast<uint32_t>(bits));
                Put32(component, static_cast<uint32_t>(bits >> 32));
            }
        }
        ByteString data;
        Put32(data, 0); // border colour
        Put32(data, 0); // border width
        Put32(data, 0); // border kind
        for (auto [x, y] : {std::pair{0.0, 0.0}, {picture.width, 0.0}, {picture.width, picture.height}, {0.0, picture.height}}) {
            Put32(data, Units(x));
            Put32(data, Units(y));
        }
        for (double crop : {0.0, 0.0, picture.width, picture.height})
            Put32(data, Units(crop));
        for (int side = 0; side < 4; ++side)
            Put16(data, 0); // inner margins
        data.push_back(0); // brightness
        data.push_back(0); // contrast
        data.push_back(0); // effect
        Put16(data, binItem);
        data.push_back(0); // border transparency
        Put32(data, 0);    // instance id
        return CControl{kCharObject, hwp5::kCtrlShapeObject,
                        Join({Record(hwp5::kTagCtrlHeader, level,
                                     ObjectCommon(hwp5::kCtrlShapeObject, PlacementAttributes(picture.placement),
                                                  static_cast<int32_t>(Units(picture.placement.y)),
                                                  static_cast<int32_t>(Units(picture.placement.x)), picture.width,
                                                  picture.height)),
                              Record(hwp5::kTagShapeComponent, level + 1, component),
                              Record(hwp5::kTagShapePicture, level + 2, data)})};
    }

    ByteString DocInfo(size_t sectionCount)
    {
        std::vector<std::string> faces;
        for (const CCharShape& shape : m_model.charShapes)
            IndexOf(faces, shape.fontFamily);

        ByteString properties;
        Put16(properties, static_cast<uint32_t>(sectionCount));
        for (int start = 0; start < 6; ++start)
            Put16(properties, 1); // page, footnote, endnote, picture, table and equation numbers
        for (int caret = 0; caret < 3; ++caret)
            Put32(properties, 0);
        ByteString mappings;
        Put32(mappings, static_cast<uint32_t>(m_pictures.size()));
        for (int script = 0; script < kScripts; ++script)
            Put32(mappings, static_cast<uint32_t>(faces.size()));
        for (size_t count : {m_borderFills.size(), m_model.charShapes.size(), m_tabDefs.size(), m_model.numberings.size(),
                             m_model.bullets.size(),
                             m_paraShapes.size(), size_t{1}, size_t{0}, size_t{0}, size_t{0}})
            Put32(mappings, static_cast<uint32_t>(count));

        ByteString out = Join({Record(kTagDocumentProperties, 0, properties), Record(hwp5::kTagIdMappings, 0, mappings)});
        auto append = [&](uint16_t tag, const ByteString& data) {
            ByteString record = Record(tag, 1, data);
            out.insert(out.end(), record.begin(), record.end());
        };
        for (size_t k = 0; k < m_pictures.size(); ++k) {
            ByteString item;
            Put16(item, 0x0001); // embedded, compressed as the document is
            Put16(item, static_cast<uint32_t>(k + 1));
            PutLengthPrefixed(item, Utf16(m_pictures[k]->format));
            append(hwp5::kTagBinData, item);
        }
        for (int script = 0; script < kScripts; ++script) {
            for (const std::string& face : faces) {
                ByteString data{0};
                PutLengthPrefixed(data, Utf16(face));
                append(hwp5::kTagFaceName, data);
            }
        }
        for (const CBorderFillKey& fill : m_borderFills)
            append(kTagBorderFill, BorderFill(fill));
        for (const CCharShape& shape : m_model.charShapes)
            append(hwp5::kTagCharShape, CharShape(shape, static_cast<uint16_t>(IndexOf(faces, shape.fontFamily))));
        for (const std::vector<CTabStop>& stops : m_tabDefs) {
            ByteString data;
            Put32(data, 0);
            Put32(data, static_cast<uint32_t>(stops.size()));
            for (const CTabStop& stop : stops) {
                Put32(data, Units(stop.position));
                data.push_back(stop.align == TabAlign::Right ? 1 : stop.align == TabAlign::Center ? 2 : 0);
                data.push_back(stop.leader == TabLeader::Dot ? 3 : 0);
                Put16(data, 0);
            }
            append(hwp5::kTagTabDef, data);
        }
        for (const CNumbering& numbering : m_model.numberings)
            append(kTagNumbering, Numbering(numbering));
        for (const CBullet& bullet : m_model.bullets) {
            ByteString data = ParaHead(0);
            Put16(data, bullet.symbol <= 0xFFFF ? bullet.symbol : 0x25CF);
            Put32(data, 0); // not a picture bullet
            Put32(data, 0);
            Put16(data, 0); // no check bullet
            append(kTagBullet, data);
        }
        for (const CParaShape& shape : m_paraShapes)
            append(hwp5::kTagParaShape, ParaShape(shape));
        ByteString style;
        PutLengthPrefixed(style, u"바탕글");
        PutLengthPrefixed(style, u"Normal");
        style.push_back(0); // a paragraph style
        style.push_back(0); // followed by itself
        Put16(style, 1042); // Korean
        Put16(style, 0);    // paragraph shape
        Put16(style, 0);    // char shape
        Put16(style, 0);    // form lock
        append(kTagStyle, style);
        return out;
    }

    // The head of a numbered or bulleted paragraph: its attributes (the number style in
    // bits 5 to 8), width adjustment, distance from the text, and char shape (none: the
    // paragraph's).
    static ByteString ParaHead(uint32_t numberStyle)
    {
        ByteString out;
        Put32(out, numberStyle << 5);
        Put16(out, 0);
        Put16(out, 50); // percent of the char size
        Put32(out, 0xFFFFFFFF);
        return out;
    }

    // Seven levels, each its head and its text with the numbers as control codes ("^2" is
    // code 1), the first level's start, and each level's start.
    static ByteString Numbering(const CNumbering& numbering)
    {
        ByteString out;
        for (size_t k = 0; k < kNumberingLevels; ++k) {
            const CNumberingLevel level = k < numbering.levels.size() ? numbering.levels[k] : CNumberingLevel{};
            ByteString head = ParaHead(static_cast<uint32_t>(level.style));
            out.insert(out.end(), head.begin(), head.end());
            std::u16string text;
            const std::u16string pattern = Utf16(level.pattern);
            for (size_t i = 0; i < pattern.size(); ++i) {
                size_t digits = 0;
                int number = 0;
                while (pattern[i] == u'^' && i + 1 + digits < pattern.size() && digits < 2 &&
                       pattern[i + 1 + digits] >= u'0' && pattern[i + 1 + digits] <= u'9' &&
                       number * 10 + (pattern[i + 1 + digits] - u'0') <= 10) {
                    number = number * 10 + (pattern[i + 1 + digits] - u'0');
                    ++digits;
                }
                if (digits > 0 && number >= 1) {
                    text += static_cast<char16_t>(number - 1);
                    i += digits;
                } else {
                    text += pattern[i];
                }
            }
            PutLengthPrefixed(out, text);
        }
        Put16(out, numbering.levels.empty() ? 1 : static_cast<uint32_t>(numbering.levels.front().start));
        for (size_t k = 0; k < kNumberingLevels; ++k)
            Put32(out, static_cast<uint32_t>(k < numbering.levels.size() ? numbering.levels[k].start : 1));
        return out;
    }

    static ByteString CharShape(const CCharShape& shape, uint16_t face)
    {
        ByteString out;
        for (int script = 0; script < kScripts; ++script)
            Put16(out, face);
        out.insert(out.end(), kScripts, static_cast<uint8_t>(std::clamp<long>(std::lround(shape.widthRatio), 10, 255)));
        out.insert(out.end(), kScripts, static_cast<uint8_t>(static_cast<int8_t>(std::lround(shape.letterSpacing))));
        out.insert(out.end(), kScripts, 100); // relative sizes
        out.insert(out.end(), kScripts, 0);   // offsets
        Put32(out, Units(shape.size));
        uint32_t attributes = (shape.italic ? 0x01 : 0) | (shape.bold ? 0x02 : 0);
        if (shape.underline != UnderlineKind::None) {
            const uint32_t kind = shape.underlineStyle == CharLineStyle::Dash   ? 1
                                  : shape.underlineStyle == CharLineStyle::Dot  ? 2
                                  : shape.underlineStyle == CharLineStyle::Double ? 7
                                                                                  : 0;
            attributes |= ((shape.underline == UnderlineKind::Above ? 3u : 1u) << 2) | (kind << 4);
        }
        if (shape.script == ScriptPosition::Superscript)
            attributes |= 1u << 15;
        else if (shape.script == ScriptPosition::Subscript)
            attributes |= 1u << 16;
        if (shape.strikeout)
            attributes |= 1u << 18;
        Put32(out, attributes);
        out.push_back(10); // shadow offsets
        out.push_back(10);
        Put32(out, ColorRef(shape.color));
        Put32(out, ColorRef(shape.underlineColor));
        Put32(out, shape.shadeColor ? ColorRef(*shape.shadeColor) : 0xFFFFFFFF);
        Put32(out, ColorRef(0xB2B2B2)); // shadow colour
        Put16(out, 1);                  // border fill
        Put32(out, ColorRef(shape.strikeoutColor));
        return out;
    }

    ByteString ParaShape(const CParaShape& shape)
    {
        const uint32_t alignment = shape.alignment == Alignment::Left    ? 1
                                   : shape.alignment == Alignment::Right ? 2
                                   : shape.alignment == Alignment::Center ? 3
                                                                          : 0;
        const uint32_t spacingKind = static_cast<uint32_t>(shape.lineSpacingType);
        const uint32_t spacing = shape.lineSpacingType == LineSpacingType::Percent
                                     ? static_cast<uint32_t>(std::lround(shape.lineSpacing))
                                     : ParaUnits(shape.lineSpacing);
        // The left margin is without the hang of a negative first-line indent.
        const int32_t indent = static_cast<int32_t>(ParaUnits(shape.firstLineIndent));
        const int32_t left = static_cast<int32_t>(ParaUnits(shape.leftIndent)) - std::max(0, -indent);
        // A number (kind 2) or a bullet (kind 3) before the text, of a level, from a list
        // that the record names from 1.
        const uint32_t headingKind = shape.heading.kind == HeadingKind::Number   ? 2
                                     : shape.heading.kind == HeadingKind::Bullet ? 3
                                                                                 : 0;
        const uint32_t headingBits = headingKind == 0 ? 0 : (headingKind << 23) | ((shape.heading.level & 0x07u) << 25);
        ByteString out;
        Put32(out, (std::min(spacingKind, 2u)) | (alignment << 2) | headingBits);
        for (int32_t value : {left, static_cast<int32_t>(ParaUnits(shape.rightIndent)), indent,
                              static_cast<int32_t>(ParaUnits(shape.spaceBefore)), static_cast<int32_t>(ParaUnits(shape.spaceAfter)),
                              static_cast<int32_t>(spacing)})
            Put32(out, static_cast<uint32_t>(value));
        std::vector<CTabStop> stops = shape.tabStops;
        Put16(out, IndexOf(m_tabDefs, stops));
        Put16(out, headingKind == 0 ? 0 : shape.heading.list + 1u);
        Put16(out, 1); // border fill
        for (int side = 0; side < 4; ++side)
            Put16(out, 0);
        Put32(out, 0); // attributes 2
        Put32(out, spacingKind);
        Put32(out, spacing);
        return out;
    }

    static ByteString BorderFill(const CBorderFillKey& fill)
    {
        ByteString out;
        Put16(out, 0);
        for (const CBorderSide* side : {&fill.left, &fill.right, &fill.top, &fill.bottom}) {
            const ByteString bytes = BorderSideBytes(*side);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        out.push_back(0); // no diagonal
        out.push_back(0);
        Put32(out, 0);
        Put32(out, fill.fill ? 0x01 : 0x00);
        if (fill.fill) {
            Put32(out, ColorRef(*fill.fill));
            Put32(out, 0);                          // hatch colour
            Put32(out, static_cast<uint32_t>(-1)); // no hatch
        }
        Put32(out, 0); // no further fill data
        return out;
    }

    const CDocumentModel& m_model;
    std::vector<CParaShape> m_paraShapes;
    std::vector<std::vector<CTabStop>> m_tabDefs;
    std::vector<CBorderFillKey> m_borderFills;
    std::vector<const CPicture*> m_pictures; // binary data items, from 1
    uint32_t m_areaSerial = 0;
};

} // namespace

Result<std::vector<uint8_t>> WriteHwp5Bytes(const CDocumentModel& model)
{
    return CHwp5Builder(model).Build();
}

Result<void> WriteHwp5File(const CDocumentModel& model, const std::string& path)
{
    auto bytes = WriteHwp5Bytes(model);
    if (!bytes)
        return bytes.GetError();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    out.close();
    if (!out)
        return MakeError(ErrorKind::Io, "cannot write " + path);
    return Ok();
}
