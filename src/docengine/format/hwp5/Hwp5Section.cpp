// The paragraph walk of a section: paragraph headers, their text with its control
// characters, their char shape runs, and the lists of paragraphs that controls hold.

#include "docengine/format/hwp5/Hwp5SectionReader.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwp5/Hwp5Tags.h"

#include <algorithm>

namespace {

// How a control character sits in the text: alone, or with seven more code units of data.
enum class ControlForm : uint8_t { Char, Inline, Extended };

// Only codes below 32 reach this; the codes listed as Char take one code unit, while Inline ones
// and all others take eight.
ControlForm FormOf(char16_t code)
{
    switch (code) {
    case 0: case 10: case 13: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 31:
        return ControlForm::Char;
    case 4: case 5: case 6: case 7: case 8: case 9: case 19: case 20:
        return ControlForm::Inline;
    default:
        return ControlForm::Extended;
    }
}

constexpr char16_t kLineBreak = 10;
constexpr char16_t kParagraphEnd = 13;
constexpr char16_t kHyphen = 24;
constexpr char16_t kNonBreakingSpace = 30;
constexpr char16_t kFixedWidthSpace = 31;
constexpr char16_t kFieldEnd = 4;
constexpr char16_t kTab = 9;
constexpr size_t kControlUnits = 8;

// Paragraph header break kinds.
constexpr uint8_t kBreakPage = 0x04;
constexpr uint8_t kBreakColumn = 0x08;

// A char shape run: the shape starts at this code unit of the paragraph text and lasts until the
// next run's position.
struct CShapeRun {
    uint32_t position = 0;
    uint32_t shape = 0;
};

} // namespace

CHwp5SectionReader::CHwp5SectionReader(const CHwp5Records& records, CHwp5ReadContext& context)
    : m_records(records), m_context(context)
{
}

// Reads the section's top-level paragraphs into the model, then the notes gathered on the way,
// then closes fields left open and places page numbers; m_sectionFirst marks where this section's
// paragraphs begin.
Result<void> CHwp5SectionReader::Read()
{
    CDocumentModel& model = m_context.model;
    size_t first = model.paragraphs.size();
    m_sectionFirst = first;
    CHwp5Story body{model.paragraphs, {}};
    std::vector<size_t> paragraphs;
    for (size_t index : m_records.TopLevel()) {
        if (m_records[index].tag == hwp5::kTagParaHeader)
            paragraphs.push_back(index);
    }
    if (auto read = ReadList(paragraphs, body); !read)
        return read;
    // Notes have no place of their own in the model yet; their text follows the body. A note
    // may hold notes of its own, which join the list while it is read.
    for (size_t k = 0; k < m_notes.size(); ++k) {
        // m_notes is indexed by k rather than iterated, because reading a note can append to it.
        for (const auto& list : ListsOf(m_notes[k])) {
            if (auto read = ReadList(list, body); !read)
                return read;
        }
    }
    CloseFields(body);
    PlacePageNumbers();
    // A section with no paragraphs still gets an empty one, so the section start has a paragraph
    // to sit on.
    if (model.paragraphs.size() == first)
        model.paragraphs.emplace_back();
    model.paragraphs[first].sectionStart = m_section;
    return Ok();
}

Result<void> CHwp5SectionReader::ReadList(const std::vector<size_t>& paragraphs, CHwp5Story& story)
{
    for (size_t index : paragraphs) {
        if (auto read = ReadParagraph(index, story); !read)
            return read;
    }
    return Ok();
}

Result<void> CHwp5SectionReader::ReadParagraph(size_t index, CHwp5Story& story)
{
    CHwp5Cursor header = CursorOf(index);
    // The header fields are read in their stored order; only the para shape and the break bits are
    // kept.
    header.U32(); // character count; the text record gives the characters
    header.U32(); // control mask
    uint16_t paraShape = header.U16();
    header.U8(); // style
    uint8_t breaks = header.U8();
    // A header too short for these fields fails the read through the cursor's status.
    if (auto status = header.Status(); !status)
        return status;

    CHwp5ParagraphPart part;
    // Only paragraphs that go into the model's own list take the current table cell here.
    if (&story.paragraphs == &m_context.model.paragraphs)
        part.paragraph.tableCell = m_cell;
    const auto& shapes = m_context.docInfo.paraShapes;
    // A para shape id past the table falls back to a default shape.
    part.paragraph.shape = paraShape < shapes.size() ? shapes[paraShape] : CParaShape{};
    if (breaks & kBreakPage)
        part.paragraph.shape.pageBreakBefore = true;
    if (breaks & kBreakColumn)
        part.paragraph.shape.columnBreakBefore = true;

    std::u16string text;
    std::vector<CShapeRun> runs;
    std::vector<size_t> controls;
    for (size_t child : m_records.Children(index)) {
        const CHwp5Record& record = m_records[child];
        // Once text has been read, later text records are ignored; text is little-endian UTF-16,
        // and an odd last byte is dropped.
        if (record.tag == hwp5::kTagParaText && text.empty()) {
            text.resize(record.data.size() / 2);
            for (size_t k = 0; k < text.size(); ++k)
                text[k] = static_cast<char16_t>(record.data[2 * k] | (record.data[2 * k + 1] << 8));
        } else if (record.tag == hwp5::kTagParaCharShape && runs.empty()) {
            CHwp5Cursor cursor = CursorOf(child);
            // Each run is 8 bytes, a position and a shape id; a trailing part shorter than that is
            // ignored.
            while (cursor.Remaining() >= 8)
                runs.push_back({cursor.U32(), cursor.U32()});
        } else if (record.tag == hwp5::kTagCtrlHeader) {
            controls.push_back(child);
        }
    }

    size_t run = 0;
    size_t nextControl = 0;
    // run only moves forward, so shapeAt must be asked for rising positions: with runs {0, 5} and
    // {3, 7}, positions 0 to 2 get shape 5 and 3 onward get shape 7. No runs at all means shape 0.
    auto shapeAt = [&](size_t position) {
        while (run + 1 < runs.size() && runs[run + 1].position <= position)
            ++run;
        return ModelCharShape(runs.empty() ? 0 : runs[run].shape);
    };
    // A paragraph of nothing but its end has no text record; its first run is its mark's.
    if (text.empty())
        part.paragraph.endShape = shapeAt(0);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t code = text[i];
        uint16_t shape = shapeAt(i);
        // Updated before the end code is tested, so the paragraph mark takes the shape of its own
        // position.
        part.paragraph.endShape = shape;
        if (code >= 32) {
            char32_t value = code;
            // A high and a low surrogate combine: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600; a lone surrogate becomes U+FFFD.
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                value = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (code >= 0xD800 && code <= 0xDFFF) {
                value = U'\uFFFD';
            }
            part.paragraph.cells.push_back({InlineKind::Text, shape, value});
            continue;
        }
        if (code == kParagraphEnd)
            break;
        ControlForm form = FormOf(code);
        if (form == ControlForm::Char) {
            if (code == kLineBreak)
                part.paragraph.cells.push_back({InlineKind::LineBreak, shape, 0});
            else if (code == kHyphen)
                part.paragraph.cells.push_back({InlineKind::Text, shape, U'-'});
            else if (code == kNonBreakingSpace)
                part.paragraph.cells.push_back({InlineKind::Text, shape, U'\u00A0'});
            else if (code == kFixedWidthSpace)
                part.paragraph.cells.push_back({InlineKind::Text, shape, U' '});
            continue;
        }
        // Inline and extended controls take eight code units in all.
        if (text.size() - i < kControlUnits)
            break;
        i += kControlUnits - 1;
        if (form == ControlForm::Inline) {
            if (code == kTab) {
                part.paragraph.cells.push_back({InlineKind::Tab, shape, 0});
            } else if (code == kFieldEnd && !story.openFields.empty()) {
                uint32_t field = story.openFields.back();
                story.openFields.pop_back();
                if (field != 0)
                    part.paragraph.cells.push_back({InlineKind::FieldEnd, shape, field});
            }
            continue;
        }
        // Extended controls pair in order with the paragraph's control header records; one with no
        // header left is skipped without error.
        if (nextControl < controls.size()) {
            if (auto read = ReadControl(controls[nextControl++], part, shape, story); !read)
                return read;
        }
    }
    EndParagraph(part, story);
    return Ok();
}

// Splits the paragraph around the lists a control holds. Cells so far are pushed as a paragraph,
// each list's paragraphs follow, and part restarts empty with the same shape and end shape but no
// breaks. With a nonzero table, list k becomes cell k, and m_cell is restored afterwards so that
// tables can nest.
Result<void> CHwp5SectionReader::PlaceLists(const std::vector<std::vector<size_t>>& lists, CHwp5ParagraphPart& part,
                                            CHwp5Story& story, uint32_t table)
{
    if (lists.empty())
        return Ok();
    CParaShape restShape = part.paragraph.shape;
    restShape.pageBreakBefore = false;
    restShape.columnBreakBefore = false;
    uint16_t endShape = part.paragraph.endShape;
    // A page break before an empty start is carried to the first paragraph the lists add, or left
    // on the rest of the paragraph if they add none.
    if (!part.paragraph.cells.empty()) {
        story.paragraphs.push_back(std::move(part.paragraph));
        part.pushedAny = true;
    } else if (part.paragraph.shape.pageBreakBefore) {
        part.pendingBreak = true;
    }
    size_t first = story.paragraphs.size();
    const std::optional<CTableCellRef> outerCell = m_cell;
    for (size_t k = 0; k < lists.size(); ++k) {
        if (table != 0)
            m_cell = CTableCellRef{table, static_cast<uint32_t>(k)};
        const size_t before = story.paragraphs.size();
        if (auto read = ReadList(lists[k], story); !read)
            return read;
        // Every cell holds a paragraph, so that the caret can go into an empty one.
        if (table != 0 && story.paragraphs.size() == before) {
            story.paragraphs.emplace_back();
            story.paragraphs.back().shape = restShape;
            story.paragraphs.back().endShape = endShape;
            story.paragraphs.back().tableCell = m_cell;
        }
    }
    m_cell = outerCell;
    if (story.paragraphs.size() > first) {
        part.pushedAny = true;
        if (part.pendingBreak) {
            story.paragraphs[first].shape.pageBreakBefore = true;
            part.pendingBreak = false;
        }
    }
    part.paragraph = CParagraph{};
    part.paragraph.tableCell = m_cell;
    part.paragraph.shape = restShape;
    part.paragraph.shape.pageBreakBefore = part.pendingBreak;
    part.paragraph.endShape = endShape;
    return Ok();
}

void CHwp5SectionReader::EndParagraph(CHwp5ParagraphPart& part, CHwp5Story& story)
{
    // An emptied paragraph is dropped once PlaceLists has pushed something for it, so a trailing
    // table leaves no blank paragraph; a paragraph that pushed nothing is kept even when empty.
    if (!part.paragraph.cells.empty() || !part.pushedAny)
        story.paragraphs.push_back(std::move(part.paragraph));
}

void CHwp5SectionReader::CloseFields(CHwp5Story& story)
{
    // Fields still open are ended innermost first, at the end of the story's last paragraph and in
    // its end shape; zero entries are dropped.
    while (!story.openFields.empty()) {
        uint32_t field = story.openFields.back();
        story.openFields.pop_back();
        if (field == 0)
            continue;
        if (story.paragraphs.empty())
            story.paragraphs.emplace_back();
        story.paragraphs.back().cells.push_back({InlineKind::FieldEnd, story.paragraphs.back().endShape, field});
    }
}

std::vector<std::vector<size_t>> CHwp5SectionReader::ListsOf(size_t index) const
{
    std::vector<std::vector<size_t>> lists;
    bool inList = false;
    // A list header starts a list, and the paragraph headers right after it join that list; any
    // other record ends the run, so paragraph headers after it belong to no list.
    for (size_t child : m_records.Children(index)) {
        uint16_t tag = m_records[child].tag;
        if (tag == hwp5::kTagListHeader) {
            lists.emplace_back();
            inList = true;
        } else if (tag == hwp5::kTagParaHeader && inList) {
            lists.back().push_back(child);
        } else {
            inList = false;
        }
    }
    return lists;
}

std::vector<std::vector<size_t>> CHwp5SectionReader::ListsBelow(size_t index) const
{
    std::vector<std::vector<size_t>> lists = ListsOf(index);
    // Recurses into every child that is neither a paragraph nor a list header; the depth is
    // bounded by the record nesting cap.
    for (size_t child : m_records.Children(index)) {
        if (m_records[child].tag == hwp5::kTagParaHeader || m_records[child].tag == hwp5::kTagListHeader)
            continue;
        for (auto& list : ListsBelow(child))
            lists.push_back(std::move(list));
    }
    return lists;
}

std::vector<size_t> CHwp5SectionReader::ChildrenWithTag(size_t index, uint16_t tag) const
{
    std::vector<size_t> found;
    for (size_t child : m_records.Children(index)) {
        if (m_records[child].tag == tag)
            found.push_back(child);
    }
    return found;
}

uint16_t CHwp5SectionReader::ModelCharShape(uint32_t hwpId)
{
    // Ids past the DocInfo table map to shape 0; other ids keep their number, since the model's
    // char shapes are the DocInfo's, and are marked used.
    if (hwpId >= m_context.docInfo.charShapes.size())
        return 0;
    if (hwpId < m_context.usedCharShapes.size())
        m_context.usedCharShapes[hwpId] = true;
    return static_cast<uint16_t>(hwpId);
}

void CHwp5SectionReader::AppendText(CHwp5ParagraphPart& part, std::string_view utf8, uint16_t charShape)
{
    for (char32_t code : DecodeUtf8(utf8)) {
        // Each \r and each \n gives its own line break, so "\r\n" gives two; other control codes
        // are dropped.
        if (code == U'\r' || code == U'\n')
            part.paragraph.cells.push_back({InlineKind::LineBreak, charShape, 0});
        else if (code == U'\t')
            part.paragraph.cells.push_back({InlineKind::Tab, charShape, 0});
        else if (code >= 32)
            part.paragraph.cells.push_back({InlineKind::Text, charShape, static_cast<uint32_t>(code)});
    }
}

CHwp5Cursor CHwp5SectionReader::CursorOf(size_t index) const
{
    return CHwp5Cursor(m_records[index].data, m_records.Describe(index));
}

// Each section gets its own reader over its records; the context, and the model in it, carries
// over from one section to the next.
Result<void> ReadHwp5Section(const CHwp5Records& records, CHwp5ReadContext& context)
{
    return CHwp5SectionReader(records, context).Read();
}
