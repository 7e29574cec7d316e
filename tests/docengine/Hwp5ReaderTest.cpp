#include "docengine/DocumentFile.h"
#include "docengine/PageFrame.h"
#include "docengine/Utf8.h"
#include "docengine/format/hwp5/Hwp5Container.h"
#include "docengine/format/hwp5/Hwp5Cursor.h"
#include "docengine/format/hwp5/Hwp5Reader.h"
#include "docengine/format/hwp5/Hwp5Records.h"
#include "docengine/format/hwp5/Hwp5Tags.h"
#include "platform/handles/Handles.h"
#include "platform/text/Text.h"

#include "CorpusText.h"
#include "Hwp5Writer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace hwp5bytes;

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// DocInfo: one Hangul face; a tab definition (right-aligned with a dotted leader at 1 inch,
// centred at 2 inches) that every paragraph shape names; two char shapes (10 pt black; 12 pt
// bold red, underlined in double blue lines, superscript, 90 % wide, -5 % spacing, yellow
// shade); three paragraph shapes (the plain one; centred, 10 pt left margin, 5 pt hanging
// indent, 2 pt above, page break before, fixed 20 pt lines; one with absurd lengths); and two
// embedded items: a PNG picture and a metafile, which the engine does not draw.
ByteString MakeDocInfo()
{
    ByteString mappings;
    Put32(mappings, 2); // binary data items
    Put32(mappings, 1); // Hangul faces
    for (int i = 2; i < 18; ++i)
        Put32(mappings, 0);
    ByteString face{0};
    Put16(face, 5);
    PutText(face, u"함초롬바탕");
    // Colours are COLORREF values; a shade of 0xFFFFFFFF is none.
    auto charShape = [](uint32_t size, uint32_t attributes, uint32_t colorRef, uint8_t ratio = 100, int8_t spacing = 0,
                        uint32_t underlineColorRef = 0, uint32_t shadeColorRef = 0xFFFFFFFF) {
        ByteString out;
        for (int i = 0; i < 7; ++i)
            Put16(out, 0);
        out.insert(out.end(), 7, ratio);
        out.insert(out.end(), 7, static_cast<uint8_t>(spacing));
        out.insert(out.end(), 7, 100);
        out.insert(out.end(), 7, 0);
        Put32(out, size);
        Put32(out, attributes);
        out.insert(out.end(), 2, 0);
        Put32(out, colorRef);
        Put32(out, underlineColorRef);
        Put32(out, shadeColorRef);
        out.insert(out.end(), 72 - out.size(), 0);
        return out;
    };
    auto paraShape = [](uint32_t attributes, int32_t left, int32_t indent, int32_t before, uint32_t spacingKind,
                        uint32_t spacing) {
        ByteString out;
        Put32(out, attributes);
        for (int32_t value : {left, 0, indent, before, 0, 160})
            Put32(out, static_cast<uint32_t>(value));
        out.insert(out.end(), 2 + 2 + 2 + 8, 0);
        Put32(out, 0);
        Put32(out, spacingKind);
        Put32(out, spacing);
        return out;
    };
    auto binItem = [](uint16_t id, const std::u16string& extension) {
        ByteString out;
        Put16(out, 0x0001); // embedded, stored as the document is
        Put16(out, id);
        Put16(out, static_cast<uint32_t>(extension.size()));
        PutText(out, extension);
        return out;
    };
    ByteString tabs;
    Put32(tabs, 0);
    Put32(tabs, 2);
    for (auto [position, kind, fill] : {std::tuple{7200u, 1u, 3u}, std::tuple{14400u, 2u, 0u}}) {
        Put32(tabs, position);
        tabs.push_back(static_cast<uint8_t>(kind));
        tabs.push_back(static_cast<uint8_t>(fill));
        Put16(tabs, 0);
    }
    // Numbering 1: level 1 "^1." in digits, level 2 written with the control code of level 1
    // and its own number in circled digits, starting at 4; the other levels empty. Bullet 1 is
    // a check mark. Paragraph shapes 3 to 5 put level 2 of numbering 1, bullet 1, and a
    // numbering that does not exist before their text; shape 5 also keeps its lines together
    // and with the next paragraph.
    ByteString numbering;
    const std::u16string levelTexts[] = {u"^1.", std::u16string(1, u'\0') + u"-^2", u"", u"", u"", u"", u""};
    const uint32_t levelStyles[] = {0, 1, 0, 0, 0, 0, 0};
    for (size_t level = 0; level < 7; ++level) {
        Put32(numbering, levelStyles[level] << 5);
        numbering.insert(numbering.end(), 8, 0);
        Put16(numbering, static_cast<uint32_t>(levelTexts[level].size()));
        PutText(numbering, levelTexts[level]);
    }
    Put16(numbering, 0);
    for (uint32_t start : {1u, 4u, 1u, 1u, 1u, 1u, 1u})
        Put32(numbering, start);
    ByteString bullet(12, 0);
    Put16(bullet, 0x2713);
    auto headingShape = [&paraShape](uint32_t attributes, uint16_t id) {
        ByteString out = paraShape(attributes, 0, 0, 0, 0, 160);
        out[30] = static_cast<uint8_t>(id);
        out[31] = static_cast<uint8_t>(id >> 8);
        return out;
    };
    // Border fill 1: a double red line on the left, 0.5 mm wide, nothing on the other sides,
    // a grey fill.
    ByteString pageBorderFill;
    Put16(pageBorderFill, 0);
    for (auto [kind, width, colorRef] : {std::tuple{8u, 7u, 0x0000FFu}, std::tuple{0u, 0u, 0u}, std::tuple{0u, 0u, 0u},
                                         std::tuple{0u, 0u, 0u}}) {
        pageBorderFill.push_back(static_cast<uint8_t>(kind));
        pageBorderFill.push_back(static_cast<uint8_t>(width));
        Put32(pageBorderFill, colorRef);
    }
    pageBorderFill.insert(pageBorderFill.end(), 6, 0);
    Put32(pageBorderFill, 1);
    Put32(pageBorderFill, 0x00EEEEEE);
    return Join({Record(hwp5::kTagIdMappings, 0, mappings), Record(hwp5::kTagBinData, 1, binItem(1, u"PNG")),
                 Record(hwp5::kTagTabDef, 1, tabs),
                 Record(hwp5::kTagBinData, 1, binItem(2, u"wmf")),
                 Record(hwp5::kTagFaceName, 1, face), Record(hwp5::kTagCharShape, 1, charShape(1000, 0, 0)),
                 Record(hwp5::kTagCharShape, 1,
                        charShape(1200, 0x02 | (1u << 2) | (7u << 4) | (1u << 15), 0x000000FF, 90, -5, 0x00FF0000, 0x0000FFFF)),
                 Record(hwp5::kTagParaShape, 1, paraShape(0, 0, 0, 0, 0, 160)),
                 Record(hwp5::kTagParaShape, 1, paraShape((3u << 2) | (1u << 19), 2000, -1000, 400, 1, 4000)),
                 Record(hwp5::kTagParaShape, 1, paraShape(0, INT32_MAX, INT32_MIN, INT32_MIN, 1, UINT32_MAX)),
                 Record(hwp5::kTagBegin + 4, 1, pageBorderFill),
                 Record(hwp5::kTagBegin + 7, 1, numbering), Record(hwp5::kTagBegin + 8, 1, bullet),
                 Record(hwp5::kTagParaShape, 1, headingShape(2u << 23 | 1u << 25, 1)),
                 Record(hwp5::kTagParaShape, 1, headingShape(3u << 23, 1)),
                 Record(hwp5::kTagParaShape, 1, headingShape(2u << 23 | 1u << 17 | 1u << 18, 9))});
}

// A control character of the text with its control id, eight code units in all.
std::u16string Control(char16_t code, uint32_t id)
{
    return {code, static_cast<char16_t>(id & 0xFFFF), static_cast<char16_t>(id >> 16), 0, 0, 0, 0, code};
}

struct CParagraphContent {
    std::u16string text;
    std::vector<ByteString> controls; // records at the paragraph's level + 1, with their children
    uint16_t paraShape = 0;
    std::vector<std::pair<uint32_t, uint32_t>> runs = {{0, 0}};
    uint8_t breaks = 0; // the paragraph header's break bits
};

ByteString Paragraph(const CParagraphContent& content, uint16_t level = 0)
{
    ByteString header;
    Put32(header, static_cast<uint32_t>(content.text.size() + 1));
    Put32(header, 0);
    Put16(header, content.paraShape);
    header.push_back(0); // style
    header.push_back(content.breaks);
    Put16(header, static_cast<uint32_t>(content.runs.size()));
    header.insert(header.end(), 24 - header.size(), 0);
    ByteString text;
    PutText(text, content.text);
    Put16(text, 13);
    ByteString runs;
    for (auto [position, shape] : content.runs) {
        Put32(runs, position);
        Put32(runs, shape);
    }
    ByteString out = Join({Record(hwp5::kTagParaHeader, level, header), Record(hwp5::kTagParaText, level + 1, text),
                           Record(hwp5::kTagParaCharShape, level + 1, runs)});
    for (const ByteString& control : content.controls)
        out.insert(out.end(), control.begin(), control.end());
    return out;
}

ByteString ControlHeader(uint32_t id, uint16_t level, ByteString rest = {})
{
    ByteString data;
    Put32(data, id);
    data.insert(data.end(), rest.begin(), rest.end());
    return Record(hwp5::kTagCtrlHeader, level, data);
}

// A list header and its paragraphs, as a header, footer or table cell holds them.
ByteString List(const std::vector<std::u16string>& paragraphs, uint16_t level)
{
    ByteString header;
    Put16(header, static_cast<uint32_t>(paragraphs.size()));
    header.insert(header.end(), 4, 0);
    ByteString out = Record(hwp5::kTagListHeader, level, header);
    for (const std::u16string& text : paragraphs) {
        ByteString paragraph = Paragraph({text}, level);
        out.insert(out.end(), paragraph.begin(), paragraph.end());
    }
    return out;
}

// A section definition with its page: landscape A4 with 20 mm side margins, and a column
// definition of two columns 10 pt apart.
ByteString PageAndColumns()
{
    ByteString page;
    for (uint32_t value : {59528u, 84188u, 5669u, 5669u, 4252u, 4252u, 2000u, 1000u, 0u})
        Put32(page, value);
    Put32(page, 1); // landscape
    ByteString columns;
    Put16(columns, (2u << 2) | (1u << 12));
    Put16(columns, 1000);
    return Join({ControlHeader(hwp5::kCtrlSectionDef, 1, ByteString(22, 0)), Record(hwp5::kTagPageDef, 2, page),
                 ControlHeader(hwp5::kCtrlColumnDef, 1, columns)});
}

// A control whose name is in its data record, as fields and bookmarks keep theirs.
ByteString NamedControl(uint32_t id, const ByteString& rest, const std::u16string& name, uint16_t level)
{
    ByteString data;
    Put16(data, 0x021B);
    Put16(data, 1);
    Put32(data, 0x40000000);
    Put16(data, 1);
    Put16(data, static_cast<uint32_t>(name.size()));
    PutText(data, name);
    return Join({ControlHeader(id, level, rest), Record(hwp5::kTagCtrlData, level + 1, data)});
}

ByteString ClickHere(const std::u16string& name, uint16_t level)
{
    return NamedControl(hwp5::kCtrlFieldClickHere, ByteString(4 + 1 + 2 + 4, 0), name, level);
}

ByteString PageArea(uint32_t id, uint32_t pages, const std::u16string& text)
{
    ByteString attributes;
    Put32(attributes, pages);
    return Join({ControlHeader(id, 1, attributes), List({text}, 2)});
}

// A table of one row, a cell of 72 x 10 points per text, each cell's list header giving its
// address, span, size, margins of 141 units, border fill 1 and centred text.
ByteString Table(const std::vector<std::u16string>& cells)
{
    ByteString table;
    Put32(table, 0);
    Put16(table, 1);
    Put16(table, static_cast<uint32_t>(cells.size()));
    table.insert(table.end(), 2 + 8, 0); // cell spacing, inner margins
    Put16(table, static_cast<uint32_t>(cells.size()));
    Put16(table, 1);
    ByteString out = Join({ControlHeader(hwp5::kCtrlTable, 1, ByteString(42, 0)), Record(hwp5::kTagTable, 2, table)});
    for (size_t k = 0; k < cells.size(); ++k) {
        ByteString header;
        Put16(header, 1);
        Put16(header, 0);
        Put32(header, 0x20); // vertically centred
        for (uint32_t value : {static_cast<uint32_t>(k), 0u, 1u, 1u})
            Put16(header, value);
        Put32(header, 7200);
        Put32(header, 1000);
        for (int side = 0; side < 4; ++side)
            Put16(header, 141);
        Put16(header, 1);
        ByteString list = Join({Record(hwp5::kTagListHeader, 2, header), Paragraph({cells[k]}, 2)});
        out.insert(out.end(), list.begin(), list.end());
    }
    return out;
}

// A picture of binary data item `binItem`, 144 by 72 points.
ByteString Picture(uint16_t binItem)
{
    ByteString common(12, 0);
    Put32(common, 14400);
    Put32(common, 7200);
    common.insert(common.end(), 26, 0);
    ByteString component;
    Put32(component, hwp5::kShapePicture);
    Put32(component, hwp5::kShapePicture);
    ByteString picture(71, 0);
    Put16(picture, binItem);
    picture.insert(picture.end(), 5, 0);
    return Join({ControlHeader(hwp5::kCtrlShapeObject, 1, common), Record(hwp5::kTagShapeComponent, 2, component),
                 Record(hwp5::kTagShapePicture, 3, picture)});
}

// A footnote holding one paragraph, which may hold a footnote of its own (at `level` + 2).
ByteString Note(const std::u16string& text, uint16_t level, const ByteString& inner = {})
{
    ByteString listHeader;
    Put16(listHeader, 1);
    listHeader.insert(listHeader.end(), 4, 0);
    CParagraphContent paragraph{text};
    if (!inner.empty()) {
        paragraph.text += Control(17, hwp5::kCtrlFootnote);
        paragraph.controls.push_back(inner);
    }
    return Join({ControlHeader(hwp5::kCtrlFootnote, level, ByteString(8, 0)), Record(hwp5::kTagListHeader, level + 1, listHeader),
                 Paragraph(paragraph, level + 1)});
}

const ByteString kPngBytes = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 1, 2, 3};

// A whole document: FileHeader, DocInfo, one section and the PNG item, deflated or not.
ByteString Document(const ByteString& section, uint32_t flags = 0)
{
    auto stream = [&](const ByteString& data) { return (flags & 1) ? DeflateRaw(data) : data; };
    return CompoundFile({{"FileHeader", FileHeader(flags)},
                         {"DocInfo", stream(MakeDocInfo())},
                         {"BodyText/Section0", stream(section)},
                         {"BinData/BIN0001.PNG", stream(kPngBytes)}});
}

std::string TextOf(const std::vector<CCell>& cells)
{
    std::string out;
    for (const CCell& cell : cells) {
        switch (cell.kind) {
        case InlineKind::Text: AppendUtf8(out, cell.value); break;
        case InlineKind::Tab: out += "<tab>"; break;
        case InlineKind::LineBreak: out += "<br>"; break;
        case InlineKind::FieldBegin: out += "<field>"; break;
        case InlineKind::FieldEnd: out += "</field>"; break;
        case InlineKind::Bookmark: out += "<bookmark>"; break;
        case InlineKind::Picture: out += "<picture>"; break;
        case InlineKind::PageNumber: out += "<page>"; break;
        case InlineKind::Equation: out += "<equation>"; break;
        }
    }
    return out;
}

std::vector<std::string> ParagraphTexts(const CParagraphList& paragraphs)
{
    std::vector<std::string> texts;
    for (const CParagraph& paragraph : paragraphs)
        texts.push_back(TextOf(paragraph.cells));
    return texts;
}

struct CRecordCase {
    const char* name;
    ByteString stream;
    bool ok;
    std::vector<std::pair<uint16_t, size_t>> records; // level and data size of each, when ok
};

// The record layer on hand-made streams: plain and extended sizes, levels, and every way a
// header or its data can run past the end.
TEST(Hwp5Reader, RecordLayerSplitsStreamsAndRefusesWhatRunsPastTheEnd)
{
    ByteString extended = Record(hwp5::kTagParaText, 0, ByteString(5000, 7));
    ByteString sizePastEnd = Record(hwp5::kTagParaText, 0, ByteString(8, 0));
    sizePastEnd.resize(sizePastEnd.size() - 3);
    ByteString extendedCut = {0x43, 0x00, 0xF0, 0xFF, 0x10, 0x00};
    ByteString hugeExtended = {0x43, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    ByteString tooDeep;
    for (uint16_t level = 0; level <= kMaxHwp5RecordLevel + 1; ++level) {
        ByteString record = Record(hwp5::kTagCtrlHeader, level, {});
        tooDeep.insert(tooDeep.end(), record.begin(), record.end());
    }
    const CRecordCase cases[] = {
        {"a record", Record(hwp5::kTagParaHeader, 0, {1, 2}), true, {{0, 2}}},
        {"an empty stream", {}, true, {}},
        {"a tree of records",
         Join({Record(hwp5::kTagParaHeader, 0, {}), Record(hwp5::kTagParaText, 1, {1, 2}),
               Record(hwp5::kTagCtrlHeader, 1, {}), Record(hwp5::kTagListHeader, 2, {9}),
               Record(hwp5::kTagParaHeader, 0, {})}),
         true,
         {{0, 0}, {1, 2}, {1, 0}, {2, 1}, {0, 0}}},
        {"an extended-size record", extended, true, {{0, 5000}}},
        {"a size past the end", sizePastEnd, false, {}},
        {"a header cut off", {0x42, 0x00}, false, {}},
        {"an extended size cut off", extendedCut, false, {}},
        {"an extended size larger than the stream", hugeExtended, false, {}},
        {"a first record below level 0", Record(hwp5::kTagParaText, 1, {}), false, {}},
        {"a level jump", Join({Record(hwp5::kTagParaHeader, 0, {}), Record(hwp5::kTagParaText, 2, {})}), false, {}},
        {"records nested past the cap", tooDeep, false, {}},
    };
    for (const CRecordCase& recordCase : cases) {
        SCOPED_TRACE(recordCase.name);
        auto records = CHwp5Records::Read(recordCase.stream, "Section0");
        ASSERT_EQ(records.IsOk(), recordCase.ok) << (records ? "" : records.GetError().message);
        if (!records) {
            EXPECT_NE(records.GetError().message.find("Section0"), std::string::npos);
            EXPECT_NE(records.GetError().message.find("offset"), std::string::npos);
            continue;
        }
        ASSERT_EQ(records->Count(), recordCase.records.size());
        for (size_t i = 0; i < records->Count(); ++i) {
            EXPECT_EQ((*records)[i].level, recordCase.records[i].first);
            EXPECT_EQ((*records)[i].data.size(), recordCase.records[i].second);
        }
    }
    // The tree: the first paragraph holds its text and a control, the control its list.
    auto tree = CHwp5Records::Read(cases[2].stream, "Section0");
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->TopLevel(), (std::vector<size_t>{0, 4}));
    EXPECT_EQ(tree->Children(0), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(tree->Children(2), (std::vector<size_t>{3}));
}

// Lengths and counts that a record gives are checked against what is left of it, and the
// failure names the record and the byte.
TEST(Hwp5Reader, CursorRefusesLengthsLargerThanWhatIsLeft)
{
    ByteString data;
    Put16(data, 100); // a length of 100 code units, with 2 left
    PutText(data, u"ab");
    CHwp5Cursor cursor(data, "DocInfo record 19 at offset 40");
    EXPECT_EQ(cursor.LengthPrefixedUtf16(), "");
    EXPECT_TRUE(cursor.Failed());
    EXPECT_EQ(cursor.U32(), 0u) << "a failed cursor reads nothing";
    auto status = cursor.Status();
    ASSERT_FALSE(status);
    EXPECT_NE(status.GetError().message.find("DocInfo record 19 at offset 40"), std::string::npos);
    EXPECT_NE(status.GetError().message.find("200 bytes"), std::string::npos);

    CHwp5Cursor counted(data, "a record");
    EXPECT_TRUE(counted.Holds(3, 2));
    EXPECT_FALSE(counted.Holds(SIZE_MAX / 2, 4)) << "a count whose size overflows";
    EXPECT_EQ(counted.LengthPrefixedUtf16().size(), 0u);
    ByteString fittingData{2, 0, 'a', 0, 'b', 0};
    CHwp5Cursor fitting(fittingData, "a record");
    EXPECT_EQ(fitting.LengthPrefixedUtf16(), "ab");
    EXPECT_TRUE(fitting.Status());
}

// Inputs that are not documents of the word processor, or that it cannot open, fail with a
// message that says why.
TEST(Hwp5Reader, MalformedAndProtectedDocumentsFailWithTheirReason)
{
    ByteString section = Paragraph({u"x"});
    ByteString docInfo = MakeDocInfo();
    ByteString notDeflate = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ByteString cutSection = DeflateRaw(section);
    cutSection.resize(6);
    struct CCase {
        const char* name;
        ByteString bytes;
        const char* reason;
    };
    const CCase cases[] = {
        {"not a compound file", ByteString{'P', 'K', 3, 4, 0, 0, 0, 0}, "not a compound file"},
        {"no FileHeader", CompoundFile({{"DocInfo", docInfo}}), "no FileHeader"},
        {"a wrong signature", CompoundFile({{"FileHeader", FileHeader(0, "HWP Document Fil3")}}), "signature"},
        {"another format version", CompoundFile({{"FileHeader", FileHeader(0, "HWP Document File", 0x03000000)}}),
         "version"},
        {"a password", Document(section, 0x02), "password"},
        {"a distribution document", Document(section, 0x04), "distribution"},
        {"a DocInfo stream that does not inflate",
         CompoundFile({{"FileHeader", FileHeader(1)}, {"DocInfo", notDeflate}, {"BodyText/Section0", DeflateRaw(section)}}),
         "does not inflate"},
        {"a section that is cut off", CompoundFile({{"FileHeader", FileHeader(1)}, {"DocInfo", DeflateRaw(docInfo)},
                                                    {"BodyText/Section0", cutSection}}),
         "does not inflate"},
        {"no section", CompoundFile({{"FileHeader", FileHeader(0)}, {"DocInfo", docInfo}}), "Section0"},
        {"a section with a level jump",
         CompoundFile({{"FileHeader", FileHeader(0)}, {"DocInfo", docInfo},
                       {"BodyText/Section0", Join({Record(hwp5::kTagParaHeader, 0, ByteString(24, 0)),
                                                   Record(hwp5::kTagParaText, 3, {})})}}),
         "level"},
        {"a char shape cut short",
         CompoundFile({{"FileHeader", FileHeader(0)}, {"DocInfo", Record(hwp5::kTagCharShape, 0, ByteString(30, 0))},
                       {"BodyText/Section0", section}}),
         "too short"},
    };
    for (const CCase& badCase : cases) {
        SCOPED_TRACE(badCase.name);
        auto document = ReadHwp5Document(badCase.bytes);
        ASSERT_FALSE(document);
        EXPECT_NE(document.GetError().message.find(badCase.reason), std::string::npos) << document.GetError().message;
    }
}

// The tables of DocInfo map onto the model's char and paragraph shapes, and text with its
// control characters onto cells, with the char shape of each run.
TEST(Hwp5Reader, TextAndShapesMapOntoTheModel)
{
    std::u16string text = Control(2, hwp5::kCtrlSectionDef) + Control(2, hwp5::kCtrlColumnDef) + u"A" + Control(9, 0) + u"B\nC";
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags ? "deflated" : "stored");
        ByteString section = Join({Paragraph({text, {PageAndColumns()}, 1, {{0, 0}, {20, 1}}}),
                                   Paragraph({u"\U0001F600z"})});
        auto document = ReadHwp5Document(Document(section, flags));
        ASSERT_TRUE(document) << document.GetError().message;
        const CDocumentModel& model = document->model;
        ASSERT_EQ(model.paragraphs.size(), 2u);
        EXPECT_EQ(ParagraphTexts(model.paragraphs), (std::vector<std::string>{"A<tab>B<br>C", "😀z"}));
        const std::vector<CCell>& cells = model.paragraphs[0].cells;
        EXPECT_EQ(cells.front().charShape, 0);
        EXPECT_EQ(cells.back().charShape, 1) << "the run from position 20 on";

        ASSERT_EQ(model.charShapes.size(), 2u);
        EXPECT_EQ(model.charShapes[0].fontFamily, "함초롬바탕");
        EXPECT_DOUBLE_EQ(model.charShapes[1].size, 12.0);
        EXPECT_TRUE(model.charShapes[1].bold);
        EXPECT_EQ(model.charShapes[1].color, 0xFF0000u) << "colours are stored blue, green, red";
        EXPECT_EQ(model.charShapes[1].underline, UnderlineKind::Below);
        EXPECT_EQ(model.charShapes[1].underlineStyle, CharLineStyle::Double);
        EXPECT_EQ(model.charShapes[1].underlineColor, 0x0000FFu);
        EXPECT_EQ(model.charShapes[1].script, ScriptPosition::Superscript);
        EXPECT_DOUBLE_EQ(model.charShapes[1].widthRatio, 90);
        EXPECT_DOUBLE_EQ(model.charShapes[1].letterSpacing, -5);
        EXPECT_EQ(model.charShapes[1].shadeColor, std::optional<uint32_t>(0xFFFF00));
        EXPECT_FALSE(model.charShapes[0].shadeColor);
        EXPECT_EQ(model.charShapes[0].underline, UnderlineKind::None);

        const CParaShape& shape = model.paragraphs[0].shape;
        EXPECT_EQ(shape.alignment, Alignment::Center);
        EXPECT_DOUBLE_EQ(shape.leftIndent, 15.0) << "10 pt margin and 5 pt hanging";
        EXPECT_DOUBLE_EQ(shape.firstLineIndent, -5.0);
        EXPECT_DOUBLE_EQ(shape.spaceBefore, 2.0);
        EXPECT_TRUE(shape.pageBreakBefore);
        EXPECT_EQ(shape.lineSpacingType, LineSpacingType::Fixed);
        EXPECT_DOUBLE_EQ(shape.lineSpacing, 20.0);
        EXPECT_EQ(shape.tabStops, (std::vector<CTabStop>{{72.0, TabAlign::Right, TabLeader::Dot},
                                                         {144.0, TabAlign::Center, TabLeader::None}}));

        ASSERT_TRUE(model.paragraphs[0].sectionStart);
        const CPageGeometry& page = model.paragraphs[0].sectionStart->geometry;
        EXPECT_NEAR(page.width, 841.88, 0.01) << "landscape turns the paper";
        EXPECT_NEAR(page.height, 595.28, 0.01);
        EXPECT_NEAR(page.marginLeft, 56.69, 0.01);
        EXPECT_NEAR(page.headerHeight, 20.0, 0.01);
        EXPECT_NEAR(page.footerHeight, 10.0, 0.01);
        EXPECT_EQ(page.columnCount, 2);
        EXPECT_DOUBLE_EQ(page.columnGap, 10.0);
    }
}

// Numbering and bullet records and the headings that paragraph shapes name; a column break.
TEST(Hwp5Reader, NumberingsBulletsAndHeadingsMapOntoTheModel)
{
    const ByteString section =
        Join({Paragraph({u"a", {}, 3}), Paragraph({u"b", {}, 4}), Paragraph({u"c", {}, 5, {{0, 0}}, 0x08})});
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    const CDocumentModel& model = document->model;
    ASSERT_EQ(model.numberings.size(), 1u);
    ASSERT_EQ(model.numberings[0].levels.size(), 7u);
    EXPECT_EQ(model.numberings[0].levels[0], (CNumberingLevel{"^1.", NumberStyle::Digit, 1}));
    EXPECT_EQ(model.numberings[0].levels[1], (CNumberingLevel{"^1-^2", NumberStyle::CircledDigit, 4}));
    ASSERT_EQ(model.bullets.size(), 1u);
    EXPECT_EQ(model.bullets[0].symbol, 0x2713u);
    ASSERT_EQ(model.paragraphs.size(), 3u);
    EXPECT_EQ(model.paragraphs[0].shape.heading, (CParaHeading{HeadingKind::Number, 0, 1}));
    EXPECT_EQ(model.paragraphs[1].shape.heading, (CParaHeading{HeadingKind::Bullet, 0, 0}));
    EXPECT_EQ(model.paragraphs[2].shape.heading, CParaHeading{}) << "numbering 9 does not exist";
    EXPECT_TRUE(model.paragraphs[2].shape.columnBreakBefore) << "the paragraph header's column break";
    EXPECT_TRUE(model.paragraphs[2].shape.keepWithNext && model.paragraphs[2].shape.keepLines);
    EXPECT_FALSE(model.paragraphs[1].shape.keepWithNext || model.paragraphs[1].shape.keepLines);
    EXPECT_FALSE(model.paragraphs[1].shape.columnBreakBefore);
}

// The section definition's first page number and its page border (the first of its border
// records, the one for every page), the column divider line, what the first page hides; a
// new page number after the section's first paragraph is noted as skipped.
TEST(Hwp5Reader, PageBorderColumnLineAndPageNumbersMapOntoTheSection)
{
    ByteString page;
    for (uint32_t value : {59528u, 84188u, 5669u, 5669u, 4252u, 4252u, 2000u, 1000u, 0u, 0u})
        Put32(page, value);
    ByteString definition(22, 0);
    definition[16] = 7; // the first page number
    ByteString border;
    Put32(border, 0); // offsets from the body
    for (uint32_t offset : {1417u, 1417u, 2834u, 1417u})
        Put16(border, offset);
    Put16(border, 1);
    ByteString columns;
    Put16(columns, (2u << 2) | (1u << 12));
    Put16(columns, 1000);
    Put16(columns, 0);
    columns.push_back(2); // dashed
    columns.push_back(1); // 0.12 mm
    Put32(columns, 0x00FF0000); // blue as a COLORREF
    ByteString newNumber;
    Put32(newNumber, 0);
    Put16(newNumber, 23);
    ByteString pageHiding;
    Put32(pageHiding, 0x02 | 0x08 | 0x20); // footer, border, page number
    const ByteString section = Join(
        {Paragraph({Control(2, hwp5::kCtrlSectionDef) + Control(2, hwp5::kCtrlColumnDef) +
                        Control(21, hwp5::kCtrlPageHide) + u"A",
                    {ControlHeader(hwp5::kCtrlSectionDef, 1, definition), Record(hwp5::kTagPageDef, 2, page),
                     Record(hwp5::kTagPageBorderFill, 2, border), Record(hwp5::kTagPageBorderFill, 2, ByteString(14, 0)),
                     ControlHeader(hwp5::kCtrlColumnDef, 1, columns), ControlHeader(hwp5::kCtrlPageHide, 1, pageHiding)}}),
         Paragraph({Control(21, hwp5::kCtrlNewNumber) + u"B", {ControlHeader(hwp5::kCtrlNewNumber, 1, newNumber)}})});
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    const CSection& read = *document->model.paragraphs.at(0).sectionStart;
    EXPECT_EQ(read.firstPageNumber, 7);
    EXPECT_EQ(document->model.paragraphs.at(0).pageHiding, (CFirstPageHiding{false, true, true, true}));
    EXPECT_FALSE(document->model.paragraphs.at(1).pageHiding);
    ASSERT_TRUE(read.pageBorder);
    EXPECT_EQ(read.pageBorder->base, PageBorderBase::Body);
    EXPECT_EQ(read.pageBorder->left.style, BorderStyle::Double);
    EXPECT_EQ(read.pageBorder->left.color, 0xFF0000u);
    EXPECT_NEAR(read.pageBorder->left.width, 0.5 * 72 / 25.4, 1e-9);
    EXPECT_EQ(read.pageBorder->top.style, BorderStyle::None);
    EXPECT_EQ(read.pageBorder->fill, std::optional<uint32_t>(0xEEEEEE));
    EXPECT_DOUBLE_EQ(read.pageBorder->offsets.top, 28.34);
    EXPECT_EQ(read.geometry.columnLine.style, BorderStyle::Dashed);
    EXPECT_EQ(read.geometry.columnLine.color, 0x0000FFu);
    EXPECT_NE(std::find(document->skipped.begin(), document->skipped.end(), "new page number inside a section"),
              document->skipped.end());
}

// Controls the model holds: click-here fields with their names (spanning paragraphs),
// headers and footers as page areas, page numbers, bookmarks, pictures with their data and
// size; and a table, which the model cannot hold yet, keeps its cells' text in reading order.
TEST(Hwp5Reader, ControlsMapOntoFieldsAreasPicturesAndKeptText)
{
    ByteString pageNumber;
    Put32(pageNumber, 5u << 8); // bottom centre
    Put16(pageNumber, 0);
    Put16(pageNumber, u'-');
    Put16(pageNumber, u'-');
    Put16(pageNumber, u'-');
    std::u16string fieldEnd = Control(4, hwp5::kCtrlFieldClickHere);
    ByteString section = Join({
        Paragraph({Control(2, hwp5::kCtrlSectionDef) + Control(16, hwp5::kCtrlHeader) + Control(16, hwp5::kCtrlFooter) +
                       Control(21, hwp5::kCtrlPageNumberPos) + u"Q " + Control(3, hwp5::kCtrlFieldClickHere) + u"one",
                   {ControlHeader(hwp5::kCtrlSectionDef, 1, ByteString(22, 0)),
                    PageArea(hwp5::kCtrlHeader, 2, u"odd header"), PageArea(hwp5::kCtrlFooter, 0, u"footer"),
                    ControlHeader(hwp5::kCtrlPageNumberPos, 1, ByteString(pageNumber)), ClickHere(u"answer", 1)}}),
        Paragraph({u"two" + fieldEnd + u" before" + Control(11, hwp5::kCtrlTable) + u"after",
                   {Table({u"cell 1", u"cell 2"})}}),
        Paragraph({Control(22, hwp5::kCtrlBookmark) + Control(3, hwp5::kCtrlFieldBookmark) + Control(11, hwp5::kCtrlShapeObject) +
                       Control(4, hwp5::kCtrlFieldBookmark),
                   {NamedControl(hwp5::kCtrlBookmark, {}, u"spot", 1),
                    NamedControl(hwp5::kCtrlFieldBookmark, ByteString(11, 0), u"block", 1), Picture(1)}}),
    });
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    const CDocumentModel& model = document->model;
    EXPECT_EQ(ParagraphTexts(model.paragraphs), (std::vector<std::string>{"Q <field>one", "two</field> before", "cell 1",
                                                                          "cell 2", "after", "<bookmark><bookmark><picture>"}));
    EXPECT_EQ(std::get<CBookmark>(model.objects.at(model.paragraphs[5].cells[0].value)).name, "spot");
    EXPECT_EQ(std::get<CBookmark>(model.objects.at(model.paragraphs[5].cells[1].value)).name, "block")
        << "a block bookmark marks where its block begins";

    const CCell& begin = model.paragraphs[0].cells[2];
    ASSERT_EQ(begin.kind, InlineKind::FieldBegin);
    EXPECT_EQ(std::get<CField>(model.objects.at(begin.value)).name, "answer");
    EXPECT_EQ(model.paragraphs[1].cells[3].value, begin.value) << "the field ends in the next paragraph";

    const CSection& sectionDef = *model.paragraphs[0].sectionStart;
    ASSERT_EQ(sectionDef.areas.size(), 2u);
    EXPECT_EQ(sectionDef.areas[0].kind, AreaKind::Header);
    EXPECT_EQ(sectionDef.areas[0].pages, AreaPages::Odd);
    EXPECT_EQ(ParagraphTexts(sectionDef.areas[0].paragraphs), (std::vector<std::string>{"odd header"}));
    EXPECT_EQ(sectionDef.areas[1].kind, AreaKind::Footer);
    EXPECT_EQ(sectionDef.areas[1].pages, AreaPages::All);
    ASSERT_EQ(ParagraphTexts(sectionDef.areas[1].paragraphs), (std::vector<std::string>{"footer", "-<page>-"}));
    EXPECT_EQ(sectionDef.areas[1].paragraphs[1].shape.alignment, Alignment::Center);

    const CCell& pictureCell = model.paragraphs[5].cells[2];
    const CPicture& picture = std::get<CPicture>(model.objects.at(pictureCell.value));
    EXPECT_EQ(picture.format, "png");
    EXPECT_EQ(*picture.bytes, kPngBytes);
    EXPECT_DOUBLE_EQ(picture.width, 144.0);
    EXPECT_DOUBLE_EQ(picture.height, 72.0);

    // The cells' paragraphs stand in the table, which has the cells' geometry.
    ASSERT_TRUE(model.paragraphs[2].tableCell && model.paragraphs[3].tableCell);
    EXPECT_FALSE(model.paragraphs[1].tableCell || model.paragraphs[4].tableCell);
    EXPECT_EQ(model.paragraphs[3].tableCell->cell, 1u);
    const CTable& table = std::get<CTable>(model.objects.at(model.paragraphs[2].tableCell->table));
    EXPECT_EQ(table.rowCount, 1);
    EXPECT_EQ(table.columnCount, 2);
    ASSERT_EQ(table.cells.size(), 2u);
    EXPECT_EQ(table.cells[1].column, 1);
    EXPECT_DOUBLE_EQ(table.cells[1].width, 72.0);
    EXPECT_DOUBLE_EQ(table.cells[1].margins.left, 1.41);
    EXPECT_EQ(table.cells[1].verticalAlign, CellVerticalAlign::Center);
    const std::vector<std::string>& skipped = document->skipped;
    EXPECT_EQ(std::find_if(skipped.begin(), skipped.end(), [](const std::string& kind) { return kind.find("table") != std::string::npos; }),
              skipped.end());
}

// An equation control: the object's size from the control header, the script, base size and
// colour from the equation record.
TEST(Hwp5Reader, AnEquationControlBecomesOneObject)
{
    ByteString common;
    Put32(common, 0x01); // set like a character
    Put32(common, 0);
    Put32(common, 0);
    Put32(common, 3600);
    Put32(common, 2400);
    common.insert(common.end(), 26, 0);
    ByteString record;
    Put32(record, 0);
    const std::u16string script = u"x^2 + 1";
    Put16(record, static_cast<uint32_t>(script.size()));
    PutText(record, script);
    Put32(record, 1400);
    Put32(record, 0x00FF0000); // blue
    Put16(record, 86);
    ByteString equation = Join({ControlHeader(hwp5::kCtrlEquation, 1, common), Record(hwp5::kTagEqEdit, 2, record)});
    auto document = ReadHwp5Document(Document(Paragraph({u"y = " + Control(11, hwp5::kCtrlEquation), {equation}})));
    ASSERT_TRUE(document) << document.GetError().message;
    const CDocumentModel& model = document->model;
    EXPECT_EQ(ParagraphTexts(model.paragraphs), std::vector<std::string>{"y = <equation>"});
    const CEquation& read = std::get<CEquation>(model.objects.at(model.paragraphs[0].cells.back().value));
    EXPECT_EQ(read.script, "x^2 + 1");
    EXPECT_DOUBLE_EQ(read.size, 14);
    EXPECT_EQ(read.color, 0x0000FFu);
    EXPECT_DOUBLE_EQ(read.width, 36);
    EXPECT_DOUBLE_EQ(read.height, 24);
    EXPECT_EQ(model.GetPlainText(), "y = x^2 + 1");
    for (const std::string& kind : document->skipped)
        EXPECT_EQ(kind.find("equation"), std::string::npos) << kind;
}

// Notes have no place in the model yet: their text follows the section's body, a note's own
// notes after it.
TEST(Hwp5Reader, NoteTextFollowsTheBody)
{
    ByteString section = Join({Paragraph({u"body" + Control(17, hwp5::kCtrlFootnote), {Note(u"outer", 1, Note(u"inner", 3))}}),
                               Paragraph({u"end"})});
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    EXPECT_EQ(ParagraphTexts(document->model.paragraphs), (std::vector<std::string>{"body", "end", "outer", "inner"}));
    const std::vector<std::string>& skipped = document->skipped;
    EXPECT_NE(std::find(skipped.begin(), skipped.end(), "footnote and endnote (text kept as paragraphs)"), skipped.end());
}

// Damaged content inside well-formed records does not crash and does not lose the document:
// a control character cut off at the end of the text, a char shape id and a paragraph shape
// id that point nowhere, lengths far past any page, a picture naming a missing item, one in a
// format the engine does not draw, a field that never ends.
TEST(Hwp5Reader, DamagedContentStillReads)
{
    std::u16string cut = Control(11, hwp5::kCtrlTable).substr(0, 4);
    ByteString section = Join({
        Paragraph({u"a" + cut, {}, 2, {{0, 77}}}),
        Paragraph({u"b" + Control(3, hwp5::kCtrlFieldClickHere), {ClickHere(u"open", 1)}, 99}),
        Paragraph({Control(11, hwp5::kCtrlShapeObject) + Control(11, hwp5::kCtrlShapeObject), {Picture(9), Picture(2)}}),
    });
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    EXPECT_EQ(ParagraphTexts(document->model.paragraphs), (std::vector<std::string>{"a", "b<field>", "</field>"}));
    EXPECT_EQ(document->model.paragraphs[0].cells[0].charShape, 0);
    const CParaShape& absurd = document->model.paragraphs[0].shape;
    for (double length : {absurd.leftIndent, absurd.firstLineIndent, absurd.spaceBefore, absurd.lineSpacing})
        EXPECT_LE(std::abs(length), 14400.0);
    for (const char* kind : {"picture whose data cannot be read", "picture format wmf"})
        EXPECT_NE(std::find(document->skipped.begin(), document->skipped.end(), kind), document->skipped.end()) << kind;
}

// The corpus of real documents, where the shared folder exists: every file opens or is
// refused with a message, those that open give text, and the text is compared with the word
// processor's own preview text. The ratios are printed, not asserted.
TEST(Hwp5Reader, CorpusDocumentsOpenAndGiveTheirText)
{
    std::string folder = CorpusFolder("hwp");
    if (!PathExists(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    int files = 0;
    int opened = 0;
    int withReference = 0;
    int closeMatches = 0;
    for (const std::string& name : CorpusDocumentNames("hwp")) {
        ++files;
        std::string bytes = ReadFile(folder + "/" + name);
        auto document = ReadHwp5Document(Bytes(bytes));
        if (!document) {
            std::printf("%-44s refused: %s\n", name.c_str(), document.GetError().message.c_str());
            // Real documents are only ever refused for what they are, never found damaged.
            EXPECT_EQ(document.GetError().kind, ErrorKind::Refused) << name << ": " << document.GetError().message;
            continue;
        }
        ++opened;
        std::u32string text = ComparableText(document->model.GetPlainText());
        std::string skipped;
        for (const std::string& kind : document->skipped)
            skipped += (skipped.empty() ? "" : ", ") + kind;
        // The engine lays the model out, and a document with text shows some on its first page.
        auto made = CreateDocumentFromRead(CReadModel{document->model, AreaTextPages::FromSectionStart});
        ASSERT_TRUE(made) << name << ": " << made.GetError().message;
        EXPECT_GT(made->GetPageCount(), 0) << name;
        auto firstPage = made->BuildPageFrame(0);
        ASSERT_TRUE(firstPage) << name;
        EXPECT_TRUE(text.empty() || !firstPage->texts.empty()) << name << " has text but a blank first page";
        auto container = CHwp5Container::Open(Bytes(bytes));
        ASSERT_TRUE(container) << name;
        auto preview = container->ReadStream("PrvText");
        std::u16string units;
        if (preview) {
            for (size_t i = 0; i + 1 < preview->size(); i += 2)
                units += static_cast<char16_t>((*preview)[i] | ((*preview)[i + 1] << 8));
        }
        std::u32string reference = ComparableText(Utf16ToUtf8(units));
        if (reference.empty()) {
            std::printf("%-44s %d pages, no preview text (ours %zu characters); skipped: %s\n", name.c_str(),
                        made->GetPageCount(), text.size(), skipped.c_str());
            continue;
        }
        EXPECT_FALSE(text.empty()) << name << " opens without text";
        double ratio = TextMatchRatio(reference, text);
        ++withReference;
        closeMatches += ratio >= 0.95 ? 1 : 0;
        std::printf("%-44s %d pages, text match %.3f of %zu characters; skipped: %s\n", name.c_str(),
                    made->GetPageCount(), ratio, reference.size(), skipped.c_str());
    }
    std::printf("%d of %d files open, %d refused; text match >= 0.95 on %d of %d files with preview text\n", opened, files,
                files - opened, closeMatches, withReference);
    EXPECT_GT(opened, 0);
}

} // namespace

// Opening a file tells its format by its content, whatever its name: a compound file goes to
// this reader, and a document it refuses is refused with the reader's reason.
TEST(Hwp5Reader, DocumentFilesOpenByTheirContent)
{
    CTempFolder folder;
    const ByteString plain = Document(Join({Paragraph({u"한글 문서"}),
                                            Paragraph({Control(11, hwp5::kCtrlTable), {Table({u"칸"})}})}),
                                      1);
    const ByteString distribution = Document(Paragraph({u"x"}), 0x04);
    WriteFile(folder / "plain.hwpx", std::string(plain.begin(), plain.end()));
    WriteFile(folder / "distribution.hwp", std::string(distribution.begin(), distribution.end()));

    EXPECT_EQ(SniffDocumentFormat(plain), DocumentFileFormat::Hwp5);
    auto fromFile = LoadDocumentFile(folder / "plain.hwpx");
    ASSERT_TRUE(fromFile) << fromFile.GetError().message;
    EXPECT_EQ(fromFile->GetModel().GetPlainText(), "한글 문서\n칸");
    // What the engine does not show yet comes along with the document, for its caller to tell.
    EXPECT_TRUE(fromFile->GetModel().unshownContent.empty());
    auto fromBytes = LoadDocumentBytes(plain);
    ASSERT_TRUE(fromBytes) << fromBytes.GetError().message;
    EXPECT_EQ(fromBytes->GetModel().GetPlainText(), "한글 문서\n칸");

    auto refused = LoadDocumentFile(folder / "distribution.hwp");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.GetError().message.find("distribution"), std::string::npos) << refused.GetError().message;
}

namespace {

// A drawing object control: the common properties (placement bits, offsets, size), the shape
// component with its sizes, one rendering matrix pair, outline and fill, then `geometry`
// as the kind's own record.
ByteString DrawingObject(uint32_t kind, uint32_t attributes, int32_t vertical, int32_t horizontal,
                         uint16_t geometryTag, const ByteString& geometry)
{
    ByteString common;
    Put32(common, attributes);
    Put32(common, static_cast<uint32_t>(vertical));
    Put32(common, static_cast<uint32_t>(horizontal));
    Put32(common, 20000);
    Put32(common, 10000);
    common.insert(common.end(), 26, 0);
    ByteString component;
    Put32(component, kind);
    Put32(component, kind);
    Put32(component, 0); // place in a group
    Put32(component, 0);
    Put32(component, 0); // group level, version
    Put32(component, 10000); // original size
    Put32(component, 5000);
    Put32(component, 20000); // current size
    Put32(component, 10000);
    component.insert(component.end(), 4 + 2 + 4 + 4, 0);
    Put16(component, 1);
    component.insert(component.end(), 48 + 96, 0);
    Put32(component, 0x000000FF); // red outline (COLORREF)
    Put32(component, 100);        // 1 point
    Put32(component, 1);          // solid
    component.push_back(0);
    Put32(component, 1);          // a plain fill
    Put32(component, 0x00FF0000); // blue
    Put32(component, 0);
    Put32(component, 0);
    return Join({ControlHeader(hwp5::kCtrlShapeObject, 1, common), Record(hwp5::kTagShapeComponent, 2, component),
                 Record(geometryTag, 3, geometry)});
}

} // namespace

// A floating rectangle and a line in the line: kind, size from the control, placement from
// the property bits, outline and fill from the component, geometry scaled from the original
// to the current size.
TEST(Hwp5Reader, DrawingObjectsKeepTheirGeometry)
{
    ByteString rectangle(1, 20); // corner curvature in percent
    rectangle.insert(rectangle.end(), 32, 0);
    ByteString line;
    for (uint32_t value : {0u, 5000u, 10000u, 0u})
        Put32(line, value);
    line.insert(line.end(), 4, 0);
    const uint32_t floatingOnPaper = (2u << 5) | (5u << 21); // bottom of the paper, in front of the text
    ByteString section = Paragraph(
        {u"a" + Control(11, hwp5::kCtrlShapeObject) + u"b" + Control(11, hwp5::kCtrlShapeObject),
         {DrawingObject(hwp5::MakeControlId('$', 'r', 'e', 'c'), floatingOnPaper, 5000, -3000, hwp5::kTagBegin + 63,
                        rectangle),
          DrawingObject(hwp5::MakeControlId('$', 'l', 'i', 'n'), 1, 0, 0, hwp5::kTagBegin + 62, line)}});
    auto document = ReadHwp5Document(Document(section));
    ASSERT_TRUE(document) << document.GetError().message;
    const CParagraph& paragraph = document->model.paragraphs.at(0);
    ASSERT_EQ(paragraph.cells.size(), 4u);
    ASSERT_EQ(paragraph.cells[1].kind, InlineKind::Shape);
    const CShape& box = std::get<CShape>(document->model.objects.at(paragraph.cells[1].value));
    EXPECT_EQ(box.kind, ShapeKind::Rectangle);
    EXPECT_DOUBLE_EQ(box.width, 200);
    EXPECT_DOUBLE_EQ(box.height, 100);
    EXPECT_DOUBLE_EQ(box.cornerRadius, 20);
    EXPECT_EQ(box.line, (CShapeLine{ShapeLineStyle::Solid, 1, 0xFF0000}));
    EXPECT_EQ(box.fill, 0x0000FFu);
    EXPECT_EQ(box.placement.flow, ObjectFlow::Floating);
    EXPECT_EQ(box.placement.verticalFrom, ObjectReference::Paper);
    EXPECT_EQ(box.placement.verticalAlign, ObjectAlign::End);
    EXPECT_EQ(box.placement.wrap, ObjectWrap::InFrontOfText);
    EXPECT_DOUBLE_EQ(box.placement.y, 50);
    EXPECT_DOUBLE_EQ(box.placement.x, -30);

    const CShape& stroke = std::get<CShape>(document->model.objects.at(paragraph.cells[3].value));
    EXPECT_EQ(stroke.kind, ShapeKind::Line);
    EXPECT_EQ(stroke.placement.flow, ObjectFlow::InLine);
    EXPECT_EQ(stroke.points, (std::vector<CShapePoint>{{0, 100}, {200, 0}}));
}
