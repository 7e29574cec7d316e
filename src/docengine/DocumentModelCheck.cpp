/*
 * Validates a CDocumentModel before it is used. CheckDocumentModel runs the helpers in a fixed
 * order and returns the first error found, or Ok. Each story (the body, then each header or footer
 * area's paragraphs) is scanned by CheckStory, which appends to one shared list of object cells.
 * CheckObjectUses then reads that list once, so an object placed in two different stories is
 * caught as well. Tables, headings, numberings, page decorations, page field texts and drawing
 * objects are checked against the same char shape count and object map. Range tests are written as
 * !(x >= 0 && x <= max) so that a NaN fails too.
 */
#include "docengine/DocumentModelCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace {

// An object cell's id and what it places; a field's begin stands for the field.
struct CObjectUse {
    uint32_t id = 0;
    InlineKind kind = InlineKind::Text;
};

// Maps an object-bearing cell kind to the variant alternative it must name; a field's begin maps
// to CField. Any other kind gives false, so CheckObjectUses rejects it whatever object it names.
bool IsKindOf(InlineKind kind, const CDocumentObject& object)
{
    switch (kind) {
    case InlineKind::Bookmark: return std::holds_alternative<CBookmark>(object);
    case InlineKind::Picture: return std::holds_alternative<CPicture>(object);
    case InlineKind::Equation: return std::holds_alternative<CEquation>(object);
    case InlineKind::Shape: return std::holds_alternative<CShape>(object);
    case InlineKind::FieldBegin: return std::holds_alternative<CField>(object);
    default: return false;
    }
}

// Checks that every shape index exists, that every character is a Unicode scalar value and
// that each field has one begin followed by one end in the same story; the object cells are
// collected for CheckObjectUses.
Result<void> CheckStory(const CParagraphList& paragraphs, size_t shapeCount, std::vector<CObjectUse>& uses)
{
    // Field ids that have begun and not yet ended in this story. The set lives across paragraphs,
    // so a field may span paragraphs but not stories.
    std::set<uint32_t> open;
    for (const CParagraph& paragraph : paragraphs) {
        if (paragraph.endShape >= shapeCount)
            return MakeError(ErrorKind::Invalid, "a paragraph names a char shape that does not exist");
        for (const CCell& cell : paragraph.cells) {
            if (cell.charShape >= shapeCount)
                return MakeError(ErrorKind::Invalid, "a cell names a char shape that does not exist");
            // Only Text cells carry a code point. For example 0x10FFFF passes, while 0x110000 and
            // the surrogate 0xD800 fail.
            if (cell.kind == InlineKind::Text && (cell.value > 0x10FFFF || (cell.value >= 0xD800 && cell.value <= 0xDFFF)))
                return MakeError(ErrorKind::Invalid, "a character is not a Unicode scalar value");
            // These kinds place nothing and need no object.
            if (cell.kind == InlineKind::Text || cell.kind == InlineKind::Tab || cell.kind == InlineKind::LineBreak ||
                cell.kind == InlineKind::PageNumber)
                continue;
            if (cell.kind == InlineKind::FieldEnd) {
                // An end whose id is not open fails. This covers an end that comes before its
                // begin and an end repeated after the field closed.
                if (open.erase(cell.value) == 0)
                    return MakeError(ErrorKind::Invalid, "a field ends without a begin");
                continue;
            }
            // A begin that is still open is refused here. A begin in another story is caught
            // later, because both begins land in uses with the same id.
            if (cell.kind == InlineKind::FieldBegin && !open.insert(cell.value).second)
                return MakeError(ErrorKind::Invalid, "a field begins twice");
            // Begins are recorded too, so CheckObjectUses can require a CField with that id.
            uses.push_back({cell.value, cell.kind});
        }
    }
    // Checked once per call, so a field left open at the end of this story fails even if another
    // story ends it.
    if (!open.empty())
        return MakeError(ErrorKind::Invalid, "a field has no end");
    return Ok();
}

// Checks that every object cell of every story names an object of its kind, and that no
// object is placed twice. The uses are sorted by id and walked beside the objects, which
// are kept in id order: one pass instead of a tree lookup per cell.
Result<void> CheckObjectUses(std::vector<CObjectUse>& uses, const std::map<uint32_t, CDocumentObject>& objects)
{
    // Example: uses with ids 7, 3, 7 sort to 3, 7, 7. The second 7 equals its neighbour and is
    // refused; the message follows the kind of that later cell.
    std::sort(uses.begin(), uses.end(), [](const CObjectUse& a, const CObjectUse& b) { return a.id < b.id; });
    auto object = objects.begin();
    for (size_t u = 0; u < uses.size(); ++u) {
        const CObjectUse& use = uses[u];
        if (u > 0 && uses[u - 1].id == use.id)
            return MakeError(ErrorKind::Invalid, use.kind == InlineKind::FieldBegin ? "a field begins twice"
                                                                                     : "an object is placed twice");
        // Because uses are sorted, the map iterator only moves forward and is never reset.
        while (object != objects.end() && object->first < use.id)
            ++object;
        if (object == objects.end() || object->first != use.id)
            return MakeError(ErrorKind::Invalid, "a cell names an object that does not exist");
        if (!IsKindOf(use.kind, object->second))
            return MakeError(ErrorKind::Invalid, "a cell names an object of another kind");
    }
    return Ok();
}

// A table's grid holds its cells, each with sizes a page can carry.
Result<void> CheckTableGrid(const CTable& table)
{
    constexpr int kMaxGrid = 4096;
    constexpr double kMaxLength = 14400.0; // 200 inches, larger than any page
    // rowCount and columnCount must each lie in 1..4096.
    if (table.rowCount < 1 || table.columnCount < 1 || table.rowCount > kMaxGrid || table.columnCount > kMaxGrid)
        return MakeError(ErrorKind::Invalid, "a table has no rows or columns, or too many");
    if (table.cells.empty() || table.headerRows < 0 || table.headerRows > table.rowCount)
        return MakeError(ErrorKind::Invalid, "a table has no cells or more header rows than rows");
    // verticalOffset may be negative, so only its magnitude is bounded; the other lengths must be
    // from 0 to 14400.
    for (double length : {table.offset, table.outerMargins.left, table.outerMargins.right, table.outerMargins.top,
                          table.outerMargins.bottom, std::abs(table.verticalOffset)})
        if (!(length >= 0 && length <= kMaxLength))
            return MakeError(ErrorKind::Invalid, "a table's place or margins are out of range");
    for (const CTableCell& cell : table.cells) {
        // A span must fit in the grid. For example, with rowCount 3, a cell at row 2 with rowSpan
        // 2 reaches 4 and fails.
        if (cell.row < 0 || cell.column < 0 || cell.rowSpan < 1 || cell.columnSpan < 1 ||
            cell.row + cell.rowSpan > table.rowCount || cell.column + cell.columnSpan > table.columnCount)
            return MakeError(ErrorKind::Invalid, "a table cell lies outside its table's grid");
        for (double length : {cell.width, cell.height, cell.margins.left, cell.margins.right, cell.margins.top,
                              cell.margins.bottom, cell.left.width, cell.right.width, cell.top.width, cell.bottom.width})
            if (!(length >= 0 && length <= kMaxLength))
                return MakeError(ErrorKind::Invalid, "a table cell has a size out of range");
    }
    return Ok();
}

// Every paragraph that stands in a table names a table and one of its cells; a table's
// paragraphs follow one another, with their cells in reading order, and no section begins
// inside a table.
Result<void> CheckTableParagraphs(const CDocumentModel& model)
{
    // Tables whose run of paragraphs has already ended; any later paragraph naming one of them is
    // out of place.
    std::set<uint32_t> ended;
    std::optional<CTableCellRef> previous;
    for (const CParagraph& paragraph : model.paragraphs) {
        // A paragraph outside every table closes the run of the table before it.
        if (!paragraph.tableCell) {
            if (previous)
                ended.insert(previous->table);
            previous.reset();
            continue;
        }
        const CTableCellRef ref = *paragraph.tableCell;
        const auto* table = std::get_if<CTable>(model.FindObject(ref.table));
        if (!table)
            return MakeError(ErrorKind::Invalid, "a paragraph names a table that does not exist");
        if (ref.cell >= table->cells.size())
            return MakeError(ErrorKind::Invalid, "a paragraph names a cell that its table does not have");
        // Within one run, cell indexes may stay the same or grow, but never fall, and no section
        // may start. The first paragraph of a run takes the other branch, so it is not tested for
        // a section start here.
        if (previous && previous->table == ref.table) {
            if (ref.cell < previous->cell)
                return MakeError(ErrorKind::Invalid, "a table's cells are out of reading order");
            if (paragraph.sectionStart)
                return MakeError(ErrorKind::Invalid, "a section begins inside a table");
        } else {
            // Moving straight from one table to another closes the first. Example: cells of table
            // 1, a plain paragraph, then table 1 again fails here.
            if (previous)
                ended.insert(previous->table);
            if (ended.count(ref.table))
                return MakeError(ErrorKind::Invalid, "a table's paragraphs do not follow one another");
            // The grid is checked once per run, when that run begins.
            if (auto checked = CheckTableGrid(*table); !checked)
                return checked;
        }
        previous = ref;
    }
    return Ok();
}

// A drawing object's sizes, places and points are finite and within range, its caption
// names a char shape that exists, and its groups nest only so deep.
constexpr double kMaxShapeLength = 14400.0; // 200 inches, larger than any page

Result<void> CheckShape(const CShape& shape, size_t shapeCount, int depth)
{
    // Depth starts at 0 for an object in the map, so groups may nest up to 65 levels.
    if (depth > 64)
        return MakeError(ErrorKind::Invalid, "drawing objects are nested too deeply");
    for (double length : {shape.width, shape.height, shape.line.width, shape.cornerRadius})
        if (!(length >= 0 && length <= kMaxShapeLength))
            return MakeError(ErrorKind::Invalid, "a drawing object has a size out of range");
    // Offsets and points may be negative; only their magnitude is bounded.
    for (double offset : {shape.x, shape.y, shape.placement.x, shape.placement.y})
        if (!(std::abs(offset) <= kMaxShapeLength))
            return MakeError(ErrorKind::Invalid, "a drawing object's place is out of range");
    for (const CShapePoint& point : shape.points)
        if (!(std::abs(point.x) <= kMaxShapeLength && std::abs(point.y) <= kMaxShapeLength))
            return MakeError(ErrorKind::Invalid, "a drawing object's point is out of range");
    if (shape.captionShape >= shapeCount)
        return MakeError(ErrorKind::Invalid, "a drawing object's caption names a char shape that does not exist");
    // Only a shape of kind Picture needs pictureBytes.
    if (shape.kind == ShapeKind::Picture && !shape.pictureBytes)
        return MakeError(ErrorKind::Invalid, "a picture in a group has no picture");
    // Recursion stops at the first failing child.
    for (const CShape& child : shape.children)
        if (auto checked = CheckShape(child, shapeCount, depth + 1); !checked)
            return checked;
    return Ok();
}

// Every heading names a numbering or bullet that exists and a level from 0 to 9; numberings
// have at most ten levels.
Result<void> CheckHeadings(const CDocumentModel& model)
{
    constexpr size_t kMaxLevels = 10;
    constexpr size_t kMaxPattern = 256;
    // Numbering levels are checked even if no paragraph uses them.
    for (const CNumbering& numbering : model.numberings) {
        if (numbering.levels.size() > kMaxLevels)
            return MakeError(ErrorKind::Invalid, "a numbering has more than ten levels");
        for (const CNumberingLevel& level : numbering.levels)
            if (level.pattern.size() > kMaxPattern || level.start < 0 || level.start > 1000000)
                return MakeError(ErrorKind::Invalid, "a numbering level's text or start is out of range");
    }
    auto check = [&](const CParaHeading& heading) -> Result<void> {
        // A heading that is neither a number nor a bullet gets SIZE_MAX, so any list index passes
        // and only its level is tested.
        const size_t lists = heading.kind == HeadingKind::Number   ? model.numberings.size()
                             : heading.kind == HeadingKind::Bullet ? model.bullets.size()
                                                                   : SIZE_MAX;
        // Levels 0 to 9 are accepted, matching the ten-level cap above.
        if (heading.list >= lists || heading.level >= kMaxLevels)
            return MakeError(ErrorKind::Invalid, "a paragraph's number or bullet names none that exists");
        return Ok();
    };
    for (const CParagraph& paragraph : model.paragraphs) {
        if (auto checked = check(paragraph.shape.heading); !checked)
            return checked;
        if (!paragraph.sectionStart)
            continue;
        // Header and footer paragraphs are reached only through the section that owns them.
        for (const CPageArea& area : paragraph.sectionStart->areas)
            for (const CParagraph& areaParagraph : area.paragraphs)
                if (auto checked = check(areaParagraph.shape.heading); !checked)
                    return checked;
    }
    return Ok();
}

// A section's page decoration: its page number, page border and column divider line within
// range.
Result<void> CheckPageDecoration(const CSection& section)
{
    constexpr double kMaxLength = 14400.0; // 200 inches, larger than any page
    constexpr int kMaxPageNumber = 1000000;
    if (section.firstPageNumber < 0 || section.firstPageNumber > kMaxPageNumber)
        return MakeError(ErrorKind::Invalid, "a section's first page number is out of range");
    std::vector<double> lengths = {section.geometry.columnLine.width};
    // Border widths and offsets are checked only when the section has a page border.
    if (const auto& border = section.pageBorder)
        lengths.insert(lengths.end(), {border->left.width, border->right.width, border->top.width,
                                       border->bottom.width, border->offsets.left, border->offsets.right,
                                       border->offsets.top, border->offsets.bottom});
    for (double length : lengths)
        if (!(length >= 0 && length <= kMaxLength))
            return MakeError(ErrorKind::Invalid, "a page border or column line has a size out of range");
    const auto& shares = section.geometry.columnShares;
    // An empty share list is allowed. Otherwise there must be one share per column, so columnCount
    // 3 with two shares fails.
    if (!shares.empty() && static_cast<int>(shares.size()) != section.geometry.columnCount)
        return MakeError(ErrorKind::Invalid, "a section's column widths are not one for each column");
    for (const auto& share : shares)
        if (!(share.width >= 0 && share.width <= 1e6 && share.gap >= 0 && share.gap <= 1e6))
            return MakeError(ErrorKind::Invalid, "a section's column width share is out of range");
    return Ok();
}

} // namespace

// Checks run in a fixed order and the first failure is returned. Body fields and object cells are
// collected before any header or footer story, and all of them are checked for object uses
// together.
Result<void> CheckDocumentModel(const CDocumentModel& model)
{
    const auto& charShapes = model.charShapes;
    const auto& paragraphs = model.paragraphs;
    const auto& objects = model.objects;
    // The count must be from 1 to 0xFFFF, so that char shape index 0 always exists.
    if (charShapes.empty() || charShapes.size() > 0xFFFF)
        return MakeError(ErrorKind::Invalid, "the char shape table is empty or too large");
    if (paragraphs.empty())
        return MakeError(ErrorKind::Invalid, "the document has no paragraph");
    // The first body paragraph must start a section, since header and footer areas hang off
    // section starts.
    if (!paragraphs[0].sectionStart)
        return MakeError(ErrorKind::Invalid, "the document does not start a section");
    std::vector<CObjectUse> uses;
    // Fills uses with the body's object cells; each area story appends to the same vector below.
    if (auto checked = CheckStory(paragraphs, charShapes.size(), uses); !checked)
        return checked.GetError();
    if (auto checked = CheckTableParagraphs(model); !checked)
        return checked.GetError();
    if (auto checked = CheckHeadings(model); !checked)
        return checked.GetError();
    std::set<uint32_t> areaIds;
    for (const CParagraph& paragraph : paragraphs) {
        if (!paragraph.sectionStart)
            continue;
        if (auto checked = CheckPageDecoration(*paragraph.sectionStart); !checked)
            return checked.GetError();
        for (const CPageArea& area : paragraph.sectionStart->areas) {
            for (const CParagraph& areaParagraph : area.paragraphs)
                if (areaParagraph.tableCell)
                    return MakeError(ErrorKind::Invalid, "a header or footer paragraph stands in a table");
            if (auto checked = CheckStory(area.paragraphs, charShapes.size(), uses); !checked)
                return checked.GetError();
            // An area id may not equal any object id or another area's id.
            if (objects.count(area.id) || !areaIds.insert(area.id).second)
                return MakeError(ErrorKind::Invalid, "two page areas share an id");
        }
    }
    // Runs after every story has added its cells, so an object placed in both the body and a
    // header is refused.
    if (auto checked = CheckObjectUses(uses, objects); !checked)
        return checked.GetError();
    for (const auto& [key, cells] : model.areaTexts) {
        // Each page field text must name a known area and a page of 0 or more. Its cells must be
        // plain text with an existing char shape.
        if (!areaIds.count(key.areaId) || key.page < 0)
            return MakeError(ErrorKind::Invalid, "a page field text names no page area");
        for (const CCell& cell : cells) {
            if (cell.charShape >= charShapes.size() || HoldsObject(cell))
                return MakeError(ErrorKind::Invalid, "a page field text holds something other than text");
        }
    }
    // Only shapes stored directly in the map start at depth 0; their children are reached by
    // recursion.
    for (const auto& [id, object] : objects) {
        if (const auto* shape = std::get_if<CShape>(&object))
            if (auto checked = CheckShape(*shape, charShapes.size(), 0); !checked)
                return checked.GetError();
    }
    // At UINT32_MAX no larger uint32_t id is left for a new object.
    if (HighestObjectId(model) == UINT32_MAX)
        return MakeError(ErrorKind::Invalid, "object ids are exhausted");
    return Ok();
}
