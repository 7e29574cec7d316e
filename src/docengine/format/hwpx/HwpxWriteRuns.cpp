/*
 * Turns a paragraph's cells into hp:run elements and writes the inline objects those cells point
 * at. WriteCells walks the cells in order and starts a new run whenever the char shape changes or
 * an object is involved. Text characters build up in a pending buffer that is flushed into the
 * run's hp:t, so characters, tabs and line breaks keep their order. Object cells go to
 * WriteObject, which looks the object up in the model and writes a field, bookmark, page number,
 * picture, equation or shape. Field begins and ends are paired through the CHwpxStory passed in.
 * Pictures register their bytes with CHwpxBinaryItems, and the writer's field and object id
 * counters keep counting across every call made on the same writer.
 */
#include "docengine/format/hwpx/HwpxWriteRuns.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxWriteShape.h"
#include "docengine/format/hwpx/HwpxWriteXml.h"

#include <string_view>

namespace {

// Characters that XML 1.0 cannot hold are left out: a model only gets them from a damaged
// file.
bool IsXmlCharacter(uint32_t code)
{
    // Tab, line feed and carriage return lie below 0x20, so they are dropped here too. Tabs and
    // line breaks reach the writer as their own cell kinds instead. The surrogate range D800 to
    // DFFF and the two code points FFFE and FFFF are also excluded.
    return (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Only "jpg" is special-cased, giving "image/jpg". Any other format is appended as it is, so "png"
// becomes "image/png".
std::string MediaTypeOf(const std::string& format)
{
    return format == "jpg" ? "image/jpg" : "image/" + format;
}

void AppendText(pugi::xml_node t, const std::string& text)
{
    // An empty buffer adds no pcdata node, so an hp:t that holds only tabs or line breaks gets no
    // empty text nodes between them.
    if (!text.empty())
        t.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Both values are written as plain integers and are already in the package's units.
void WriteSize(pugi::xml_node parent, const char* name, int64_t width, int64_t height)
{
    pugi::xml_node size = parent.append_child(name);
    size.append_attribute("width") = static_cast<long long>(width);
    size.append_attribute("height") = static_cast<long long>(height);
}

// Writes e1 to e6 as 1, 0, 0, 0, 1, 0, so each of the picture's three matrices carries the same
// fixed values.
void WriteMatrix(pugi::xml_node parent, const char* name)
{
    pugi::xml_node matrix = parent.append_child(name);
    const char* values[] = {"1", "0", "0", "0", "1", "0"};
    for (int i = 0; i < 6; ++i)
        matrix.append_attribute(("e" + std::to_string(i + 1)).c_str()) = values[i];
}

void WriteMargins(pugi::xml_node parent, const char* name)
{
    // All four sides are written as zero.
    pugi::xml_node margin = parent.append_child(name);
    for (const char* side : {"left", "right", "top", "bottom"})
        margin.append_attribute(side) = "0";
}

// The attributes every drawn object opens with.
void WriteObjectAttributes(pugi::xml_node object, uint32_t id, const char* numbering)
{
    // The id comes from the caller's counter, which is shared by pictures, equations and shapes.
    object.append_attribute("id") = id;
    object.append_attribute("zOrder") = "0";
    object.append_attribute("numberingType") = numbering;
    object.append_attribute("textWrap") = "TOP_AND_BOTTOM";
    object.append_attribute("textFlow") = "BOTH_SIDES";
    object.append_attribute("lock") = "0";
    object.append_attribute("dropcapstyle") = "None";
}

} // namespace

// Pictures are keyed by the exact bytes of their file. A second picture with the same bytes gets
// the first one's id, along with the first one's entry name and media type, even when its format
// differs. Pictures without bytes all share the empty key and so share one item.
const std::string& CHwpxBinaryItems::IdOf(const CPicture& picture)
{
    // The key views the picture's own buffer. The item stores the shared_ptr to that same buffer,
    // which keeps the viewed bytes alive for as long as the items exist.
    const std::string_view content = picture.bytes ? std::string_view(reinterpret_cast<const char*>(picture.bytes->data()),
                                                                       picture.bytes->size())
                                                    : std::string_view();
    // The index stored is m_items.size(), which is exactly the slot that the push_back below
    // fills.
    auto [found, added] = m_byContent.try_emplace(content, m_items.size());
    if (added) {
        // Ids count from 1 in order of first sight. The first new picture, say a png, becomes
        // "image1" with the entry "BinData/image1.png".
        std::string id = "image" + std::to_string(m_items.size() + 1);
        m_items.push_back(CItem{id, "BinData/" + id + "." + picture.format, MediaTypeOf(picture.format), picture.bytes});
    }
    // The returned reference points into m_items, so it stays valid only until a later call adds
    // an item.
    return m_items[found->second].id;
}

CHwpxRunWriter::CHwpxRunWriter(const CDocumentModel& model, CHwpxBinaryItems& binaryItems)
    : m_model(model), m_binaryItems(binaryItems)
{
}

pugi::xml_node CHwpxRunWriter::AppendRun(pugi::xml_node paragraph, uint16_t shape)
{
    // WriteCells reads this charPrIDRef back to decide whether the next cell can join the run.
    pugi::xml_node run = paragraph.append_child("hp:run");
    run.append_attribute("charPrIDRef") = shape;
    return run;
}

// Example: the cells "a", "b", Tab, "c", all with char shape 3, give one run with charPrIDRef 3.
// Its hp:t holds "ab", then an hp:tab, then "c".
void CHwpxRunWriter::WriteCells(pugi::xml_node paragraph, const std::vector<CCell>& cells, CHwpxStory& story)
{
    pugi::xml_node run;
    pugi::xml_node text; // the run's hp:t that text goes on in, while no control came between
    std::string pending;
    auto flush = [&] {
        AppendText(text, pending);
        pending.clear();
    };
    // Set after an object is written, so the next cell, even one with the same shape, opens a
    // fresh run.
    bool runHoldsObject = false;
    for (const CCell& cell : cells) {
        // An object (a control, a picture, an equation) stands in a run of its own: the word
        // processor reads text and objects sharing a run, but simpler readers take only the
        // text of runs without objects.
        const bool isObject = cell.kind != InlineKind::Text && cell.kind != InlineKind::Tab &&
                              cell.kind != InlineKind::LineBreak;
        // The first cell always opens a run. After that, a shape change, an object cell, or a run
        // already holding an object each force a new run.
        if (!run || run.attribute("charPrIDRef").as_uint() != cell.charShape || isObject || runHoldsObject) {
            // Pending text is flushed before the run changes, so it lands in the run it was
            // collected for.
            flush();
            run = AppendRun(paragraph, cell.charShape);
            // The hp:t is made only when a text-kind cell arrives, so a run holding an object gets
            // none.
            text = pugi::xml_node();
            runHoldsObject = false;
        }
        switch (cell.kind) {
        case InlineKind::Text:
        case InlineKind::Tab:
        case InlineKind::LineBreak:
            if (!text)
                text = run.append_child("hp:t");
            if (cell.kind == InlineKind::Text) {
                // A character outside the XML range is skipped, but the run and hp:t already made
                // for it stay.
                if (IsXmlCharacter(cell.value))
                    AppendUtf8(pending, cell.value);
            } else {
                // Flushing first puts the text collected so far ahead of the tab or line break
                // element.
                flush();
                text.append_child(cell.kind == InlineKind::Tab ? "hp:tab" : "hp:lineBreak");
            }
            break;
        default:
            // The run is kept and marked as holding an object even when WriteObject writes nothing
            // for a missing object.
            WriteObject(run, cell, story);
            runHoldsObject = true;
            break;
        }
    }
    // Writes the text left over after the last cell.
    flush();
}

void CHwpxRunWriter::WriteObject(pugi::xml_node run, const CCell& cell, CHwpxStory& story)
{
    // Every case below writes nothing when the object is missing or of another type than the cell
    // kind expects. The page number case is the one exception, since it needs no object.
    const CDocumentObject* object = HoldsObject(cell) ? m_model.FindObject(cell.value) : nullptr;
    switch (cell.kind) {
    case InlineKind::FieldBegin: {
        const auto* field = object ? std::get_if<CField>(object) : nullptr;
        if (!field)
            return;
        // Ids start at 1 and grow for the writer's whole life, so begins in different sections and
        // stories never share an id. The same value is used for both id and fieldid.
        uint32_t id = m_nextFieldId++;
        // A second begin with the same model id overwrites the first entry, so its end pairs with
        // the latest begin.
        story.openFields[cell.value] = id;
        pugi::xml_node begin = run.append_child("hp:ctrl").append_child("hp:fieldBegin");
        begin.append_attribute("id") = id;
        begin.append_attribute("type") = "CLICK_HERE";
        begin.append_attribute("name") = field->name.c_str();
        begin.append_attribute("editable") = "1";
        begin.append_attribute("dirty") = "0";
        begin.append_attribute("zorder") = "-1";
        begin.append_attribute("fieldid") = id;
        pugi::xml_node parameters = begin.append_child("hp:parameters");
        parameters.append_attribute("cnt") = "3";
        parameters.append_attribute("name") = "";
        pugi::xml_node prop = parameters.append_child("hp:integerParam");
        prop.append_attribute("name") = "Prop";
        prop.text() = "9";
        // The word processor's own command: the guide text (none) and the help text (none),
        // after the length of what follows.
        std::string command = "Direction:wstring:0: HelpState:wstring:0: ";
        pugi::xml_node commandNode = parameters.append_child("hp:stringParam");
        commandNode.append_attribute("name") = "Command";
        commandNode.append_attribute("xml:space") = "preserve";
        // The prefix carries the command's length in characters. Here that length is 42 (21 for
        // each of the two parts), giving "Clickhere:set:42:Direction:wstring:0:
        // HelpState:wstring:0: ".
        commandNode.text() = ("Clickhere:set:" + std::to_string(command.size()) + ":" + command).c_str();
        parameters.append_child("hp:stringParam").append_attribute("name") = "Direction";
        return;
    }
    case InlineKind::FieldEnd: {
        auto open = story.openFields.find(cell.value);
        // An end whose begin was not written in this story, for example one in another header, is
        // dropped.
        if (open == story.openFields.end())
            return;
        pugi::xml_node end = run.append_child("hp:ctrl").append_child("hp:fieldEnd");
        end.append_attribute("beginIDRef") = open->second;
        end.append_attribute("fieldid") = open->second;
        // Erased so the begin's id can close only one field end.
        story.openFields.erase(open);
        return;
    }
    case InlineKind::Bookmark:
        if (const auto* bookmark = object ? std::get_if<CBookmark>(object) : nullptr)
            run.append_child("hp:ctrl").append_child("hp:bookmark").append_attribute("name") = bookmark->name.c_str();
        return;
    case InlineKind::PageNumber: {
        // Written as a control that needs no model object, so a page number cell always produces
        // output.
        pugi::xml_node number = run.append_child("hp:ctrl").append_child("hp:autoNum");
        number.append_attribute("num") = "1";
        number.append_attribute("numType") = "PAGE";
        pugi::xml_node format = number.append_child("hp:autoNumFormat");
        format.append_attribute("type") = "DIGIT";
        for (const char* name : {"userChar", "prefixChar", "suffixChar"})
            format.append_attribute(name) = "";
        format.append_attribute("supscript") = "0";
        return;
    }
    case InlineKind::Picture:
        if (const auto* picture = object ? std::get_if<CPicture>(object) : nullptr)
            WritePicture(run, *picture);
        return;
    case InlineKind::Equation:
        if (const auto* equation = object ? std::get_if<CEquation>(object) : nullptr)
            WriteEquation(run, *equation);
        return;
    case InlineKind::Shape:
        if (const auto* shape = object ? std::get_if<CShape>(object) : nullptr)
            WriteHwpxShape(run, *shape, m_model, m_nextObjectId, m_binaryItems);
        return;
    // Any other cell kind writes nothing into its run.
    default:
        return;
    }
}

// A picture at the size the model gives it, in the line or floating as the model places it.
void CHwpxRunWriter::WritePicture(pugi::xml_node run, const CPicture& picture)
{
    // Registering the picture first fixes the binaryItemIDRef written near the end of this method.
    const std::string& item = m_binaryItems.IdOf(picture);
    // Both sizes are converted once and reused for the original and current size, the rotation
    // centre, the image rectangle, the clip and the image dimension.
    int64_t width = PointsToHwpUnits(picture.width);
    int64_t height = PointsToHwpUnits(picture.height);
    pugi::xml_node pic = run.append_child("hp:pic");
    WriteObjectAttributes(pic, m_nextObjectId++, "PICTURE");
    pic.append_attribute("href") = "";
    pic.append_attribute("groupLevel") = "0";
    // instid repeats the id just taken from the object counter, read back from the attribute.
    pic.append_attribute("instid") = pic.attribute("id").as_uint();
    pic.append_attribute("reverse") = "0";
    pugi::xml_node offset = pic.append_child("hp:offset");
    offset.append_attribute("x") = "0";
    offset.append_attribute("y") = "0";
    WriteSize(pic, "hp:orgSz", width, height);
    WriteSize(pic, "hp:curSz", width, height);
    pugi::xml_node flip = pic.append_child("hp:flip");
    flip.append_attribute("horizontal") = "0";
    flip.append_attribute("vertical") = "0";
    pugi::xml_node rotation = pic.append_child("hp:rotationInfo");
    rotation.append_attribute("angle") = "0";
    // The centre uses integer halves, so a width of 7201 gives a centerX of 3600.
    rotation.append_attribute("centerX") = static_cast<long long>(width / 2);
    rotation.append_attribute("centerY") = static_cast<long long>(height / 2);
    rotation.append_attribute("rotateimage") = "1";
    pugi::xml_node rendering = pic.append_child("hp:renderingInfo");
    for (const char* matrix : {"hc:transMatrix", "hc:scaMatrix", "hc:rotMatrix"})
        WriteMatrix(rendering, matrix);
    pugi::xml_node rect = pic.append_child("hp:imgRect");
    // The corners run clockwise from the top-left as pt0 to pt3, covering the full picture.
    const std::pair<int64_t, int64_t> corners[] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    for (int i = 0; i < 4; ++i) {
        pugi::xml_node point = rect.append_child(("hc:pt" + std::to_string(i)).c_str());
        point.append_attribute("x") = static_cast<long long>(corners[i].first);
        point.append_attribute("y") = static_cast<long long>(corners[i].second);
    }
    pugi::xml_node clip = pic.append_child("hp:imgClip");
    clip.append_attribute("left") = "0";
    clip.append_attribute("right") = static_cast<long long>(width);
    clip.append_attribute("top") = "0";
    clip.append_attribute("bottom") = static_cast<long long>(height);
    WriteMargins(pic, "hp:inMargin");
    pugi::xml_node dimensions = pic.append_child("hp:imgDim");
    dimensions.append_attribute("dimwidth") = static_cast<long long>(width);
    dimensions.append_attribute("dimheight") = static_cast<long long>(height);
    pugi::xml_node image = pic.append_child("hc:img");
    image.append_attribute("binaryItemIDRef") = item.c_str();
    image.append_attribute("bright") = "0";
    image.append_attribute("contrast") = "0";
    image.append_attribute("effect") = "REAL_PIC";
    image.append_attribute("alpha") = "0";
    // Placement is written last, from the model's placement of the picture.
    WriteHwpxPlacement(pic, width, height, picture.placement);
}

void CHwpxRunWriter::WriteEquation(pugi::xml_node run, const CEquation& equation)
{
    pugi::xml_node node = run.append_child("hp:equation");
    WriteObjectAttributes(node, m_nextObjectId++, "EQUATION");
    // Every attribute here is fixed except textColor and baseUnit, which come from the equation's
    // colour and its size in points.
    node.append_attribute("version") = "Equation Version 60";
    node.append_attribute("baseLine") = "85";
    node.append_attribute("textColor") = HwpxColor(equation.color).c_str();
    node.append_attribute("baseUnit") = static_cast<long long>(PointsToHwpUnits(equation.size));
    node.append_attribute("lineMode") = "CHAR";
    node.append_attribute("font") = "HYhwpEQ";
    // Equations stand in the line like characters.
    WriteHwpxPlacement(node, PointsToHwpUnits(equation.width), PointsToHwpUnits(equation.height), CObjectPlacement{});
    // The script goes in as the element's text content.
    node.append_child("hp:script").text() = equation.script.c_str();
}
