// Reading the DocInfo tables. Each record is read through a bounded cursor; a record that
// ends before its required fields fails the document, naming the record. Fields that newer
// versions added are read only when the record holds them.

#include "docengine/format/hwp5/Hwp5DocInfo.h"

#include "docengine/format/hwp5/Hwp5Color.h"
#include "docengine/format/hwp5/Hwp5Cursor.h"
#include "docengine/format/hwp5/Hwp5Tags.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// Lengths of paragraph shapes are kept in 1/200 point; HWPUNIT, used for sizes, is 1/7200
// inch, which is 1/100 point.
constexpr double kParaUnitsPerPoint = 200.0;
constexpr double kHwpUnitsPerPoint = 100.0;
// Larger than any page: a length past it is damage, not layout.
constexpr double kMaxParaLength = 14400.0;
constexpr uint32_t kVersionLineSpacing = 0x05000205; // the paragraph shape's own line spacing fields

// Index of the Hangul faces' count in the id mappings record.
constexpr size_t kHangulFaceCountIndex = 1;
constexpr size_t kMaxTableSize = 0xFFFF;
constexpr uint16_t kTagBorderFill = hwp5::kTagBegin + 4;
constexpr uint16_t kTagNumbering = hwp5::kTagBegin + 7;
constexpr uint16_t kTagBullet = hwp5::kTagBegin + 8;
constexpr size_t kNumberingLevels = 7; // the levels every numbering record holds; newer ones add three
constexpr size_t kParaHeadInfoSize = 12; // attributes, width adjustment, distance, char shape
constexpr size_t kMaxPattern = 256;

// A paragraph shape's heading as the record gives it, resolved once every numbering and
// bullet is read: kind 1 is the outline, 2 a number, 3 a bullet.
struct CRawHeading {
    uint32_t kind = 0;
    uint16_t id = 0;
    uint8_t level = 0;
};

class CDocInfoReader {
public:
    CDocInfoReader(const CHwp5Records& records, uint32_t version) : m_records(records), m_version(version) {}

    Result<CHwp5DocInfo> Read()
    {
        std::vector<std::string> faces;
        int32_t hangulFaceCount = -1;
        std::vector<std::vector<CTabStop>> tabDefs;
        std::vector<uint16_t> paraTabDefs;
        for (size_t i = 0; i < m_records.Count(); ++i) {
            const CHwp5Record& record = m_records[i];
            CHwp5Cursor cursor(record.data, m_records.Describe(i));
            switch (record.tag) {
            case hwp5::kTagIdMappings:
                for (size_t k = 0; k <= kHangulFaceCountIndex; ++k)
                    hangulFaceCount = cursor.I32();
                if (hangulFaceCount < 0 && !cursor.Failed())
                    return MakeError(ErrorKind::Invalid, m_records.Describe(i) + " gives a negative count");
                break;
            case hwp5::kTagFaceName:
                cursor.U8();
                faces.push_back(cursor.LengthPrefixedUtf16());
                break;
            case hwp5::kTagCharShape:
                ReadCharShape(cursor, faces, hangulFaceCount);
                break;
            case hwp5::kTagTabDef:
                tabDefs.push_back(ReadTabDef(cursor));
                break;
            case hwp5::kTagParaShape:
                paraTabDefs.push_back(ReadParaShape(cursor));
                break;
            case hwp5::kTagBinData:
                ReadBinItem(cursor);
                break;
            case kTagBorderFill:
                ReadBorderFill(cursor);
                break;
            case kTagNumbering:
                ReadNumbering(cursor);
                break;
            case kTagBullet:
                cursor.Skip(kParaHeadInfoSize);
                m_info.bullets.push_back(CBullet{cursor.U16()});
                break;
            default:
                continue;
            }
            if (auto status = cursor.Status(); !status)
                return status.GetError();
            if (m_info.charShapes.size() > kMaxTableSize || m_info.paraShapes.size() > kMaxTableSize ||
                tabDefs.size() > kMaxTableSize || m_info.binItems.size() > kMaxTableSize ||
                m_info.borderFills.size() > kMaxTableSize || faces.size() > kMaxTableSize ||
                m_info.numberings.size() > kMaxTableSize || m_info.bullets.size() > kMaxTableSize)
                return MakeError(ErrorKind::TooLarge, m_records.Describe(i) + " makes a table larger than " +
                                                          std::to_string(kMaxTableSize) + " entries");
        }
        for (size_t k = 0; k < m_info.paraShapes.size(); ++k) {
            if (paraTabDefs[k] < tabDefs.size())
                m_info.paraShapes[k].tabStops = tabDefs[paraTabDefs[k]];
            m_info.paraShapes[k].heading = ResolveHeading(m_headings[k]);
        }
        size_t hangulCount = hangulFaceCount < 0 ? faces.size() : std::min(faces.size(), static_cast<size_t>(hangulFaceCount));
        m_info.hangulFaces.assign(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(hangulCount));
        return std::move(m_info);
    }

private:
    // Char shapes name their Hangul face by its index among the Hangul faces, which come
    // first; faces read so far are enough, since faces precede char shapes.
    void ReadCharShape(CHwp5Cursor& cursor, const std::vector<std::string>& faces, int32_t hangulFaceCount)
    {
        uint16_t hangulFace = cursor.U16();
        cursor.Skip(2 * 6);
        uint8_t widthRatio = cursor.U8();
        cursor.Skip(6);
        int8_t spacing = cursor.I8();
        cursor.Skip(6);
        uint8_t relativeSize = cursor.U8();
        cursor.Skip(6);
        cursor.Skip(7); // offsets
        int32_t baseSize = cursor.I32();
        uint32_t attributes = cursor.U32();
        cursor.Skip(2); // shadow offsets
        uint32_t color = cursor.U32();
        // The underline, shade and shadow colours, then in newer versions the border fill id
        // and the strikeout's colour.
        uint32_t underlineColor = 0;
        uint32_t shadeColor = 0xFFFFFFFF;
        uint32_t strikeoutColor = 0;
        if (cursor.Holds(3, 4)) {
            underlineColor = cursor.U32();
            shadeColor = cursor.U32();
            cursor.U32();
        }
        if (cursor.Holds(1, 2 + 4)) {
            cursor.U16();
            strikeoutColor = cursor.U32();
        }

        CCharShape shape;
        size_t hangulCount = hangulFaceCount < 0 ? faces.size() : static_cast<size_t>(hangulFaceCount);
        if (hangulFace < faces.size() && hangulFace < hangulCount)
            shape.fontFamily = faces[hangulFace];
        double size = baseSize / kHwpUnitsPerPoint * (relativeSize == 0 ? 100 : relativeSize) / 100.0;
        shape.size = std::clamp(size, 1.0, 4096.0);
        shape.italic = attributes & 0x01;
        shape.bold = attributes & 0x02;
        shape.color = ColorRefToRgb(color);
        ReadCharFeatures(attributes, shape);
        shape.underlineColor = ColorRefToRgb(underlineColor);
        shape.strikeoutColor = ColorRefToRgb(strikeoutColor);
        // A COLORREF with its high byte set is no colour: the shade of a shape without one.
        if ((shadeColor >> 24) == 0)
            shape.shadeColor = ColorRefToRgb(shadeColor);
        // The word processor offers 50 to 200 percent of width and -50 to 50 of spacing.
        shape.widthRatio = widthRatio == 0 ? 100.0 : std::clamp(static_cast<double>(widthRatio), 10.0, 500.0);
        shape.letterSpacing = spacing;
        uint32_t extras = 0;
        if (attributes & (0x1Fu << 8))
            extras |= kHwp5OutlineOrShadow;
        m_info.charShapes.push_back(shape);
        m_info.charShapeExtras.push_back(extras);
    }

    // The attribute bits: 2-3 underline place (1 below, 3 above), 4-7 its line kind, 15
    // superscript, 16 subscript, 18-20 strikeout.
    static void ReadCharFeatures(uint32_t attributes, CCharShape& shape)
    {
        const uint32_t place = (attributes >> 2) & 0x3;
        if (place == 1 || place == 3) {
            shape.underline = place == 3 ? UnderlineKind::Above : UnderlineKind::Below;
            shape.underlineStyle = CharLineStyleOf((attributes >> 4) & 0xF);
        }
        if (attributes & (1u << 15))
            shape.script = ScriptPosition::Superscript;
        else if (attributes & (1u << 16))
            shape.script = ScriptPosition::Subscript;
        shape.strikeout = (attributes & (0x7u << 18)) != 0;
    }

    // The border line kinds: 0 solid, 1 long dash, 2 dot, 3 and 4 dash-dot kinds, 5 long dash,
    // 6 circles, 7 to 10 double and triple lines.
    static CharLineStyle CharLineStyleOf(uint32_t kind)
    {
        if (kind == 1 || kind == 3 || kind == 4 || kind == 5)
            return CharLineStyle::Dash;
        if (kind == 2 || kind == 6)
            return CharLineStyle::Dot;
        if (kind >= 7 && kind <= 10)
            return CharLineStyle::Double;
        return CharLineStyle::Solid;
    }

    std::vector<CTabStop> ReadTabDef(CHwp5Cursor& cursor)
    {
        cursor.U32(); // automatic tabs at the paragraph's ends
        int32_t count = cursor.I32();
        std::vector<CTabStop> stops;
        if (count < 0 || !cursor.Holds(static_cast<size_t>(count), 8)) {
            cursor.Skip(count < 0 ? SIZE_MAX : static_cast<size_t>(count) * 8);
            return stops;
        }
        for (int32_t k = 0; k < count; ++k) {
            CTabStop stop;
            stop.position = cursor.U32() / kHwpUnitsPerPoint;
            uint8_t kind = cursor.U8();
            uint8_t fill = cursor.U8();
            cursor.Skip(2);
            // Decimal tabs line numbers up on their point; right alignment is the nearest.
            stop.align = kind == 2 ? TabAlign::Center : (kind == 1 || kind == 3) ? TabAlign::Right : TabAlign::Left;
            stop.leader = fill == 0 ? TabLeader::None : TabLeader::Dot;
            stops.push_back(stop);
        }
        return stops;
    }

    // Returns the tab definition the shape names; the stops are filled in at the end.
    uint16_t ReadParaShape(CHwp5Cursor& cursor)
    {
        uint32_t attributes = cursor.U32();
        int32_t left = cursor.I32();
        int32_t right = cursor.I32();
        int32_t indent = cursor.I32();
        int32_t before = cursor.I32();
        int32_t after = cursor.I32();
        int32_t oldLineSpacing = cursor.I32();
        uint16_t tabDef = cursor.U16();
        const uint16_t headingId = cursor.U16();
        cursor.Skip(2 + 4 * 2); // border fill, border offsets
        uint32_t spacingKind = attributes & 0x03;
        int64_t spacing = oldLineSpacing;
        if (cursor.Remaining() >= 4)
            cursor.U32(); // attributes 2
        if (m_version >= kVersionLineSpacing && cursor.Remaining() >= 8) {
            spacingKind = cursor.U32() & 0x1F;
            spacing = cursor.U32();
        }

        CParaShape shape;
        switch ((attributes >> 2) & 0x07) {
        case 1: shape.alignment = Alignment::Left; break;
        case 2: shape.alignment = Alignment::Right; break;
        case 3: shape.alignment = Alignment::Center; break;
        default: shape.alignment = Alignment::Justify; break;
        }
        auto length = [](int64_t value) {
            return std::clamp(static_cast<double>(value) / kParaUnitsPerPoint, -kMaxParaLength, kMaxParaLength);
        };
        // A negative indent hangs the lines after the first by that much.
        shape.leftIndent = length(static_cast<int64_t>(left) + std::max<int64_t>(0, -static_cast<int64_t>(indent)));
        shape.rightIndent = length(right);
        shape.firstLineIndent = length(indent);
        shape.spaceBefore = length(before);
        shape.spaceAfter = length(after);
        shape.pageBreakBefore = attributes & (1u << 19);
        shape.keepWithNext = attributes & (1u << 17);
        shape.keepLines = attributes & (1u << 18);
        switch (spacingKind) {
        case 1: shape.lineSpacingType = LineSpacingType::Fixed; break;
        case 2: shape.lineSpacingType = LineSpacingType::BetweenLines; break;
        case 3: shape.lineSpacingType = LineSpacingType::AtLeast; break;
        default: shape.lineSpacingType = LineSpacingType::Percent; break;
        }
        if (shape.lineSpacingType == LineSpacingType::Percent)
            shape.lineSpacing = spacing > 0 && spacing <= 500 ? static_cast<double>(spacing) : 160.0;
        else
            shape.lineSpacing = std::clamp(static_cast<double>(spacing) / kParaUnitsPerPoint, 0.0, 1000.0);
        m_info.paraShapes.push_back(shape);
        m_headings.push_back({(attributes >> 23) & 0x03, headingId, static_cast<uint8_t>((attributes >> 25) & 0x07)});
        return tabDef;
    }

    // Seven levels, each a paragraph head (its number style in bits 5 to 8 of the
    // attributes) and the level's text, then the start number and, in newer files, each
    // level's start (1 in older ones). The text writes a level's number as "^n" or as control code n - 1.
    void ReadNumbering(CHwp5Cursor& cursor)
    {
        CNumbering numbering;
        numbering.levels.resize(kNumberingLevels);
        for (CNumberingLevel& level : numbering.levels) {
            const uint32_t attributes = cursor.U32();
            cursor.Skip(kParaHeadInfoSize - 4);
            const std::string text = cursor.LengthPrefixedUtf16();
            for (char c : text) {
                if (level.pattern.size() >= kMaxPattern)
                    break;
                if (c >= 0 && c <= 9)
                    level.pattern += "^" + std::to_string(c + 1);
                else
                    level.pattern += c;
            }
            const uint32_t style = (attributes >> 5) & 0x0F;
            level.style = style <= static_cast<uint32_t>(NumberStyle::CircledIdeograph) ? static_cast<NumberStyle>(style)
                                                                                        : NumberStyle::Digit;
        }
        cursor.U16(); // the numbering's own start, which the levels' starts say again
        if (cursor.Remaining() >= 4 * kNumberingLevels) {
            for (CNumberingLevel& level : numbering.levels)
                level.start = static_cast<int>(std::min<uint32_t>(cursor.U32(), 1000000));
        }
        m_info.numberings.push_back(std::move(numbering));
    }

    CParaHeading ResolveHeading(const CRawHeading& raw) const
    {
        CParaHeading heading;
        // The outline counts in the numbering that sections name first.
        const uint16_t id = raw.kind == 1 ? 1 : raw.id;
        const size_t lists = raw.kind == 3 ? m_info.bullets.size() : m_info.numberings.size();
        if (raw.kind == 0 || id == 0 || id > lists)
            return heading;
        heading.kind = raw.kind == 3 ? HeadingKind::Bullet : HeadingKind::Number;
        heading.list = static_cast<uint16_t>(id - 1);
        heading.level = raw.level;
        return heading;
    }

    // Four sides (kind, width, colour each), a diagonal, then the fill: a solid fill gives
    // its face colour first. Kinds count from "none"; widths are steps from 0.1 to 5 mm.
    void ReadBorderFill(CHwp5Cursor& cursor)
    {
        CHwp5BorderFill fill;
        cursor.U16(); // attributes (3D, shadow, diagonals)
        for (CBorderSide* side : {&fill.left, &fill.right, &fill.top, &fill.bottom}) {
            const uint8_t kind = cursor.U8();
            const uint8_t width = cursor.U8();
            const uint32_t color = cursor.U32();
            *side = Hwp5BorderSide(kind, width, color);
        }
        cursor.Skip(6); // the diagonal
        if (cursor.Remaining() >= 8 && (cursor.U32() & 0x01)) {
            const uint32_t face = cursor.U32();
            // A COLORREF with its high byte set is no colour.
            if ((face >> 24) == 0)
                fill.fill = ColorRefToRgb(face);
        }
        m_info.borderFills.push_back(fill);
    }

    void ReadBinItem(CHwp5Cursor& cursor)
    {
        uint16_t attributes = cursor.U16();
        CHwp5BinItem item;
        switch (attributes & 0x0F) {
        case 0: item.kind = Hwp5BinKind::Link; break;
        case 2: item.kind = Hwp5BinKind::Storage; break;
        default: item.kind = Hwp5BinKind::Embedded; break;
        }
        switch ((attributes >> 4) & 0x03) {
        case 1: item.compression = Hwp5BinCompression::Always; break;
        case 2: item.compression = Hwp5BinCompression::Never; break;
        default: item.compression = Hwp5BinCompression::AsDocument; break;
        }
        if (item.kind == Hwp5BinKind::Link) {
            cursor.LengthPrefixedUtf16(); // absolute path
            cursor.LengthPrefixedUtf16(); // relative path
        } else {
            item.storageId = cursor.U16();
            if (item.kind == Hwp5BinKind::Embedded)
                item.extension = cursor.LengthPrefixedUtf16();
        }
        m_info.binItems.push_back(item);
    }

    const CHwp5Records& m_records;
    uint32_t m_version;
    CHwp5DocInfo m_info;
    std::vector<CRawHeading> m_headings; // by para shape id
};

} // namespace

CBorderSide Hwp5BorderSide(uint8_t kind, uint8_t width, uint32_t color)
{
    static constexpr double kWidthsMm[] = {0.1, 0.12, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5,
                                           0.6, 0.7, 1.0,  1.5,  2.0, 3.0,  4.0, 5.0};
    CBorderSide side;
    side.style = kind == 0                                          ? BorderStyle::None
                 : kind == 2 || kind == 4 || kind == 5 || kind == 6 ? BorderStyle::Dashed
                 : kind == 3 || kind == 7                           ? BorderStyle::Dotted
                 : kind >= 8 && kind <= 11                          ? BorderStyle::Double
                                                                    : BorderStyle::Solid;
    side.width = kWidthsMm[std::min<size_t>(width, std::size(kWidthsMm) - 1)] * 72.0 / 25.4;
    side.color = ColorRefToRgb(color);
    return side;
}

Result<CHwp5DocInfo> ReadHwp5DocInfo(const CHwp5Records& records, uint32_t version)
{
    return CDocInfoReader(records, version).Read();
}
