/*
 * Writes and reads the package part that holds what headers and footers show through their fields:
 * each field's own content, and the texts kept per page in model.areaTexts. Both directions name
 * an area by section number and index from the same enumeration (AreaPlaces on writing, the
 * sections list on reading), and name a field by its position in FieldIdsOfArea, so both sides
 * must list sections, areas and fields in the same order. Writing turns cells into one hp:p
 * through the shared CHwpxRunWriter. Reading looks up char shapes in context.charShapeIndex and
 * areas in sections already in the model, so the header and all sections must be read first.
 */
#include "docengine/format/hwpx/HwpxRunningTexts.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxAreaFields.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <string_view>

namespace {

constexpr char kNamespace[] = "urn:x-kestrin:running-texts";
// Upper bound for every section, area, field and page number read back, so out-of-range values
// fail in ReadIntegerAttribute before they are used.
constexpr int64_t kMaxOrdinal = 1000000;

// An area with its zero-based section number and its index among that section's areas; the pointer
// points into the model and stays valid only while the model's sections are not changed.
struct CAreaPlace {
    size_t section = 0;
    size_t index = 0;
    const CPageArea* area = nullptr;
};

// Sections are counted in the order of the paragraphs that start them; for example, two sections
// holding 2 and 1 areas give (0,0), (0,1) and (1,0).
std::vector<CAreaPlace> AreaPlaces(const CDocumentModel& model)
{
    std::vector<CAreaPlace> places;
    size_t section = 0;
    for (const CParagraph& paragraph : model.paragraphs) {
        if (!paragraph.sectionStart)
            continue;
        for (size_t index = 0; index < paragraph.sectionStart->areas.size(); ++index)
            places.push_back(CAreaPlace{section, index, &paragraph.sectionStart->areas[index]});
        ++section;
    }
    return places;
}

// Linear search that returns the position of the first match, or ids.size() when the id is absent;
// callers test for that value.
size_t OrdinalOf(const std::vector<uint32_t>& ids, uint32_t id)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id)
            return i;
    }
    return ids.size();
}

// Always writes exactly one hp:p under parent, which is the one paragraph ReadContent reads back.
void WriteContent(pugi::xml_node parent, const std::vector<CCell>& cells, CHwpxRunWriter& runs)
{
    CHwpxStory story;
    runs.WriteCells(parent.append_child("hp:p"), cells, story);
}

// The cells of the runs of one hp:p: text with tabs and line breaks, and page numbers.
Result<std::vector<CCell>> ReadContent(pugi::xml_node parent, const CHwpxReadContext& context)
{
    std::vector<CCell> cells;
    // Only the first hp:p under the element is read, matching the single paragraph that
    // WriteContent writes.
    for (pugi::xml_node run : ChildNamed(parent, "p").children()) {
        if (LocalName(run) != "run")
            continue;
        // A run without charPrIDRef counts as id 0, which must still be in the header's index.
        auto id = ReadIntegerAttribute(run, "charPrIDRef", 0, UINT32_MAX, 0);
        if (!id)
            return id.GetError();
        auto shape = context.charShapeIndex.find(static_cast<uint32_t>(*id));
        if (shape == context.charShapeIndex.end())
            return MakeXmlError(run, "names a char shape that the header does not hold");
        for (pugi::xml_node item : run.children()) {
            // A ctrl element adds a page number cell only when its autoNum counts PAGE; it is not
            // a t element, so the check below then moves on to the next item.
            if (LocalName(item) == "ctrl" && std::string_view(ChildNamed(item, "autoNum").attribute("numType").value()) == "PAGE")
                cells.push_back(CCell{InlineKind::PageNumber, shape->second, 0});
            if (LocalName(item) != "t")
                continue;
            for (pugi::xml_node piece : item.children()) {
                if (piece.type() == pugi::node_pcdata) {
                    for (char32_t code : DecodeUtf8(piece.value())) {
                        // Control characters below 0x20 are dropped, because tabs and line breaks
                        // arrive only as tab and lineBreak elements.
                        if (code >= 0x20)
                            cells.push_back(CCell{InlineKind::Text, shape->second, static_cast<uint32_t>(code)});
                    }
                } else if (LocalName(piece) == "tab" || LocalName(piece) == "lineBreak") {
                    cells.push_back(CCell{LocalName(piece) == "tab" ? InlineKind::Tab : InlineKind::LineBreak, shape->second, 0});
                }
            }
        }
    }
    return cells;
}

} // namespace

std::vector<uint8_t> WriteHwpxRunningTexts(const CDocumentModel& model, CHwpxRunWriter& runs)
{
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("kr:runningTexts");
    root.append_attribute("xmlns:kr") = kNamespace;
    DeclareHwpxNamespaces(root);
    // Stays false when no area has a field, so the function returns an empty vector and no part is
    // written.
    bool any = false;
    for (const CAreaPlace& place : AreaPlaces(model)) {
        std::vector<uint32_t> fields = FieldIdsOfArea(*place.area);
        // Areas without fields are left out; on reading they keep what the sections gave them.
        if (fields.empty())
            continue;
        any = true;
        pugi::xml_node areaNode = root.append_child("kr:area");
        areaNode.append_attribute("section") = static_cast<unsigned long long>(place.section);
        areaNode.append_attribute("index") = static_cast<unsigned long long>(place.index);
        for (const auto& [fieldId, cells] : AreaFieldTexts(*place.area)) {
            pugi::xml_node field = areaNode.append_child("kr:field");
            field.append_attribute("index") = static_cast<unsigned long long>(OrdinalOf(fields, fieldId));
            WriteContent(field, cells, runs);
        }
        // Seeks the lowest key this area can have (field 0, page INT32_MIN) and walks forward
        // while the area id still matches.
        for (auto text = model.areaTexts.lower_bound(CAreaTextKey{place.area->id, 0, INT32_MIN});
             text != model.areaTexts.end() && text->first.areaId == place.area->id; ++text) {
            size_t ordinal = OrdinalOf(fields, text->first.fieldId);
            // Page texts for a field that the area no longer holds are not written.
            if (ordinal == fields.size())
                continue;
            pugi::xml_node page = areaNode.append_child("kr:page");
            page.append_attribute("number") = text->first.page;
            page.append_attribute("field") = static_cast<unsigned long long>(ordinal);
            WriteContent(page, text->second, runs);
        }
    }
    return any ? HwpxPartBytes(document) : std::vector<uint8_t>();
}

Result<void> ReadHwpxRunningTexts(std::span<const uint8_t> bytes, CHwpxReadContext& context)
{
    pugi::xml_document document;
    if (auto parsed = ParseXmlPart(document, bytes, kHwpxRunningTextsEntry); !parsed)
        return parsed;
    CDocumentModel& model = context.model;
    // The sections in paragraph order, the same numbering AreaPlaces used when writing.
    std::vector<CSection*> sections;
    for (CParagraph& paragraph : model.paragraphs) {
        if (paragraph.sectionStart)
            sections.push_back(paragraph.sectionStart.get());
    }
    for (pugi::xml_node areaNode : document.document_element().children()) {
        if (LocalName(areaNode) != "area")
            continue;
        // A missing attribute gives -1, which the range check below rejects.
        auto section = ReadIntegerAttribute(areaNode, "section", 0, kMaxOrdinal, -1);
        if (!section)
            return section.GetError();
        auto index = ReadIntegerAttribute(areaNode, "index", 0, kMaxOrdinal, -1);
        if (!index)
            return index.GetError();
        if (*section < 0 || static_cast<size_t>(*section) >= sections.size() || *index < 0 ||
            static_cast<size_t>(*index) >= sections[*section]->areas.size())
            return MakeXmlError(areaNode, "names a header or footer that the sections do not hold");
        CPageArea& area = sections[*section]->areas[*index];
        std::vector<uint32_t> fields = FieldIdsOfArea(area);
        // Collected for the whole area and handed to ReplaceAreaFieldTexts once, after all of the
        // area's elements are read.
        std::map<uint32_t, std::vector<CCell>> ownTexts;
        for (pugi::xml_node item : areaNode.children()) {
            std::string_view name = LocalName(item);
            if (name != "field" && name != "page")
                continue;
            // A field element names its field in "index", a page element in "field".
            auto ordinal = ReadIntegerAttribute(item, name == "field" ? "index" : "field", 0, kMaxOrdinal, -1);
            if (!ordinal)
                return ordinal.GetError();
            if (*ordinal < 0 || static_cast<size_t>(*ordinal) >= fields.size())
                return MakeXmlError(item, "names a field that the header or footer does not hold");
            auto cells = ReadContent(item, context);
            if (!cells)
                return cells.GetError();
            uint32_t fieldId = fields[static_cast<size_t>(*ordinal)];
            if (name == "field") {
                // A second field element for the same field replaces the first.
                ownTexts[fieldId] = std::move(*cells);
                continue;
            }
            auto page = ReadIntegerAttribute(item, "number", 0, kMaxOrdinal, -1);
            if (!page)
                return page.GetError();
            if (*page < 0)
                return MakeXmlError(item, "names no page");
            // A page text for a key that is already present overwrites it.
            model.areaTexts[CAreaTextKey{area.id, fieldId, static_cast<int>(*page)}] = std::move(*cells);
        }
        ReplaceAreaFieldTexts(area, ownTexts);
    }
    return Ok();
}
