/*
 * Reads and rewrites field contents in a header or footer area. A field is the cells strictly
 * between a FieldBegin cell and the next FieldEnd cell with the same value in the same paragraph.
 * AreaFieldTexts copies those cells into a map by value, and ReplaceAreaFieldTexts splices such a
 * map back, so contents taken from one area can go into another with the same field ids.
 * FieldIdsOfArea lists the begin values in order.
 */
#include "docengine/format/hwpx/HwpxAreaFields.h"

#include <algorithm>

namespace {

// The end of the field that begins at cell `begin`, in the same paragraph.
std::vector<CCell>::iterator FieldEndAfter(std::vector<CCell>& cells, std::vector<CCell>::iterator begin)
{
    // The search starts one past the begin cell, so inner fields with other values are stepped
    // over and the first matching end closes the field.
    return std::find_if(begin + 1, cells.end(), [begin](const CCell& cell) {
        return cell.kind == InlineKind::FieldEnd && cell.value == begin->value;
    });
}

} // namespace

std::vector<uint32_t> FieldIdsOfArea(const CPageArea& area)
{
    std::vector<uint32_t> ids;
    for (const CParagraph& paragraph : area.paragraphs) {
        for (const CCell& cell : paragraph.cells) {
            // Every begin cell counts, even one whose end is missing, so this list can hold ids
            // that AreaFieldTexts leaves out, and a repeated id appears each time.
            if (cell.kind == InlineKind::FieldBegin)
                ids.push_back(cell.value);
        }
    }
    return ids;
}

void ReplaceAreaFieldTexts(CPageArea& area, const std::map<uint32_t, std::vector<CCell>>& texts)
{
    for (CParagraph& paragraph : area.paragraphs) {
        std::vector<CCell>& cells = paragraph.cells;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (cells[i].kind != InlineKind::FieldBegin)
                continue;
            auto text = texts.find(cells[i].value);
            auto end = FieldEndAfter(cells, cells.begin() + static_cast<std::ptrdiff_t>(i));
            if (text == texts.end() || end == cells.end())
                continue;
            // erase returns an iterator to the end cell, so the inserted cells land right before
            // it.
            auto kept = cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i) + 1, end);
            cells.insert(kept, text->second.begin(), text->second.end());
            // Skips the inserted cells so they are not scanned as fields. With the begin at 2 and
            // three cells inserted, i becomes 5 and the loop's increment lands on the end cell at
            // 6.
            i += text->second.size();
            paragraph.version = NextParagraphVersion();
        }
    }
}

std::map<uint32_t, std::vector<CCell>> AreaFieldTexts(const CPageArea& area)
{
    std::map<uint32_t, std::vector<CCell>> texts;
    for (const CParagraph& paragraph : area.paragraphs) {
        // A copy, because FieldEndAfter takes a non-const vector and the area is const here.
        std::vector<CCell> cells = paragraph.cells;
        for (auto begin = cells.begin(); begin != cells.end(); ++begin) {
            if (begin->kind != InlineKind::FieldBegin)
                continue;
            auto end = FieldEndAfter(cells, begin);
            if (end != cells.end())
                texts[begin->value] = std::vector<CCell>(begin + 1, end);
        }
    }
    return texts;
}
