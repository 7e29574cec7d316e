/*
 * Reads one section part into the model. Body paragraphs are appended to model.paragraphs, headers
 * and footers become areas of the section, and fields, bookmarks, tables, pictures, shapes and
 * equations go into model.objects under ids taken from nextObjectId. CSectionReader walks
 * paragraphs, runs and run items recursively. It builds each file paragraph as a "piece" that is
 * ended, and replaced by a fresh one, whenever an object's own paragraphs (table cells, notes,
 * shape text) must be placed as paragraphs of their own, so one file paragraph can become several
 * model paragraphs. Content the model cannot hold is recorded by kind in context.skipped;
 * structural faults fail with an error prefixed by the part name, and nesting depth is capped.
 */
#include "docengine/format/hwpx/HwpxSection.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwp5/Hwp5OleObject.h"
#include "docengine/format/hwpx/HwpxColor.h"
#include "docengine/format/hwpx/HwpxPage.h"
#include "docengine/format/hwpx/HwpxShape.h"
#include "docengine/format/hwpx/HwpxTable.h"
#include "docengine/format/hwpx/HwpxUnits.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kMaxNesting = 64;    // tables in table cells, shapes in containers

// Body paragraphs get the section start and table cell references; a PageArea story ignores or
// skips section-level controls such as secPr, page hiding and nested headers.
enum class StoryKind : uint8_t { Body, PageArea };
// Whether a paragraph piece is all there is of its paragraph or one part of a paragraph
// split around an object.
enum class PieceKind : uint8_t { WholeParagraph, PartOfParagraph };

// One run of paragraphs with fields of its own: the body, or one header or footer.
struct CStory {
    // Holds a reference to the target list, which must outlive the story.
    CStory(CParagraphList& target, StoryKind storyKind) : paragraphs(target), kind(storyKind) {}

    CParagraphList& paragraphs;
    StoryKind kind;
    std::map<std::string, uint32_t> openFields; // field begin id in the file -> model field id
    // A dropped empty piece of a paragraph that asked for a page break passes it on.
    bool pendingPageBreak = false;
};

// The subList elements under an object that are not inside another subList, in document
// order; nested ones are reached when their own paragraphs are read.
std::vector<pugi::xml_node> CollectSubLists(pugi::xml_node object)
{
    // Explicit stack instead of recursion: children are pushed last to first so that popping
    // yields document order, and descent stops at each subList. For example, children A (a
    // subList) and B holding C (a subList that holds D) give A, C.
    std::vector<pugi::xml_node> found;
    std::vector<pugi::xml_node> pending;
    for (pugi::xml_node child = object.last_child(); child; child = child.previous_sibling())
        pending.push_back(child);
    while (!pending.empty()) {
        pugi::xml_node node = pending.back();
        pending.pop_back();
        // Text and other non-element nodes can hold no subList.
        if (node.type() != pugi::node_element)
            continue;
        if (LocalName(node) == "subList") {
            found.push_back(node);
            continue;
        }
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
            pending.push_back(child);
    }
    return found;
}

std::string LowerExtension(const std::string& entry)
{
    // The text after the last dot, lowercased: "image.PNG" gives "png"; a name without a dot gives
    // an empty string.
    size_t dot = entry.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : entry.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// One instance reads one section; its state (depth, current cell, whether the section start was
// placed) spans all the stories of that section.
class CSectionReader {
public:
    CSectionReader(CHwpxReadContext& context, std::shared_ptr<CSection> section)
        : m_context(context), m_section(std::move(section))
    {
    }

    // Order matters here: paragraphs first, then a placeholder paragraph if the body held none, so
    // the section still starts somewhere, then open fields are closed, and last the pageNum
    // controls gathered along the way are placed once the whole section, areas included, has been
    // read.
    Result<void> Read(pugi::xml_node root)
    {
        CStory body(m_context.model.paragraphs, StoryKind::Body);
        if (auto read = ReadParagraphs(root, body); !read)
            return read;
        if (!m_sectionPlaced)
            Push(CParagraph{}, body);
        CloseFields(body);
        for (const auto& [control, shape] : m_pageNumbers)
            PlacePageNumber(control, shape, *m_section, m_context.model, m_context.skipped);
        return Ok();
    }

private:
    void Skip(std::string kind) { m_context.skipped.insert(std::move(kind)); }

    // Post-increment, so ids are handed out in reading order and the model's counter stays past
    // the last one used.
    uint32_t NewObjectId() { return m_context.model.nextObjectId++; }

    // A page break passed on by a dropped piece lands here. Only the first body paragraph pushed
    // carries the shared section. Each body paragraph records the table cell being read, or none
    // outside tables.
    void Push(CParagraph paragraph, CStory& story)
    {
        if (story.pendingPageBreak) {
            paragraph.shape.pageBreakBefore = true;
            story.pendingPageBreak = false;
        }
        if (story.kind == StoryKind::Body && !m_sectionPlaced) {
            paragraph.sectionStart = m_section;
            m_sectionPlaced = true;
        }
        if (story.kind == StoryKind::Body)
            paragraph.tableCell = m_cell;
        paragraph.version = NextParagraphVersion();
        story.paragraphs.push_back(std::move(paragraph));
    }

    // Ends a piece of a paragraph at an object whose paragraphs go between the pieces. An
    // empty piece is dropped unless it is the whole paragraph.
    void FinishPiece(CParagraph& piece, CStory& story, PieceKind kind)
    {
        // The dropped piece's page break is kept in the story until the next pushed paragraph
        // takes it.
        if (piece.cells.empty() && kind == PieceKind::PartOfParagraph) {
            story.pendingPageBreak = story.pendingPageBreak || piece.shape.pageBreakBefore;
            return;
        }
        Push(std::move(piece), story);
    }

    // Fields still open at the end of a story end with it.
    void CloseFields(CStory& story)
    {
        // An empty story with open fields gets one empty paragraph to hold their ends. The ends
        // take the last paragraph's end shape and come in the map's order of file ids.
        if (story.paragraphs.empty() && !story.openFields.empty())
            Push(CParagraph{}, story);
        for (const auto& [fileId, fieldId] : story.openFields)
            story.paragraphs.back().cells.push_back(CCell{InlineKind::FieldEnd, story.paragraphs.back().endShape, fieldId});
        story.openFields.clear();
    }

    // Skip kinds attached to a header shape are reported only when a run or paragraph actually
    // uses that shape.
    void NoteShapeSkips(const std::map<uint32_t, HwpxSkippedKinds>& skips, uint32_t id)
    {
        auto found = skips.find(id);
        if (found != skips.end())
            m_context.skipped.insert(found->second.begin(), found->second.end());
    }

    // Returns the model's index for the char shape. A run without the attribute uses shape 0
    // without a lookup, but an attribute naming an id the header does not hold is an error.
    Result<uint16_t> CharShapeOf(pugi::xml_node run)
    {
        if (!run.attribute("charPrIDRef"))
            return static_cast<uint16_t>(0);
        auto id = ReadIntegerAttribute(run, "charPrIDRef", 0, UINT32_MAX, 0);
        if (!id)
            return id.GetError();
        auto found = m_context.charShapeIndex.find(static_cast<uint32_t>(*id));
        if (found == m_context.charShapeIndex.end())
            return MakeXmlError(run, "names a char shape that the header does not hold");
        NoteShapeSkips(m_context.header.charShapeSkips, static_cast<uint32_t>(*id));
        return found->second;
    }

    // Returns a copy of the header's shape. A numbered heading whose shape is one of the outline
    // shapes counts in the numbering that the section's secPr chose.
    Result<CParaShape> ParaShapeOf(pugi::xml_node paragraph)
    {
        if (!paragraph.attribute("paraPrIDRef"))
            return CParaShape{};
        auto id = ReadIntegerAttribute(paragraph, "paraPrIDRef", 0, UINT32_MAX, 0);
        if (!id)
            return id.GetError();
        auto found = m_context.header.paraShapes.find(static_cast<uint32_t>(*id));
        if (found == m_context.header.paraShapes.end())
            return MakeXmlError(paragraph, "names a paragraph shape that the header does not hold");
        NoteShapeSkips(m_context.header.paraShapeSkips, static_cast<uint32_t>(*id));
        CParaShape shape = found->second;
        if (m_outlineList && shape.heading.kind == HeadingKind::Number &&
            m_context.header.outlineParaShapes.count(static_cast<uint32_t>(*id)))
            shape.heading.list = *m_outlineList;
        return shape;
    }

    // Only direct p children are read; anything else under the parent is passed over.
    Result<void> ReadParagraphs(pugi::xml_node parent, CStory& story)
    {
        for (pugi::xml_node child : parent.children()) {
            if (child.type() != pugi::node_element || LocalName(child) != "p")
                continue;
            if (auto read = ReadParagraph(child, story); !read)
                return read;
        }
        return Ok();
    }

    Result<void> ReadParagraph(pugi::xml_node node, CStory& story)
    {
        // The piece takes the paragraph shape; pageBreak and columnBreak only add breaks to it and
        // never clear the shape's own.
        auto shape = ParaShapeOf(node);
        if (!shape)
            return shape.GetError();
        CParagraph piece;
        piece.shape = std::move(*shape);
        if (std::string_view(node.attribute("pageBreak").value()) == "1")
            piece.shape.pageBreakBefore = true;
        if (std::string_view(node.attribute("columnBreak").value()) == "1")
            piece.shape.columnBreakBefore = true;
        bool split = false;
        for (pugi::xml_node run : node.children()) {
            if (LocalName(run) != "run")
                continue;
            auto charShape = CharShapeOf(run);
            if (!charShape)
                return charShape.GetError();
            // Updated for every run, so the piece's end shape is that of the paragraph's last run.
            piece.endShape = *charShape;
            for (pugi::xml_node item : run.children()) {
                if (item.type() != pugi::node_element)
                    continue;
                if (auto read = ReadRunItem(item, *charShape, piece, story, split); !read)
                    return read;
            }
        }
        // Once an object has split the paragraph, its last piece is a part and is dropped when
        // empty.
        FinishPiece(piece, story, split ? PieceKind::PartOfParagraph : PieceKind::WholeParagraph);
        return Ok();
    }

    Result<void> ReadRunItem(pugi::xml_node item, uint16_t shape, CParagraph& piece, CStory& story, bool& split)
    {
        std::string_view name = LocalName(item);
        if (name == "t")
            return ReadText(item, shape, piece);
        // Page definitions, outline numbering and page border apply only when secPr sits in the
        // body; inside a header or footer it is ignored.
        if (name == "secPr") {
            if (story.kind != StoryKind::Body)
                return Ok();
            if (auto read = ReadPageDefinition(item, m_section->geometry); !read)
                return read;
            // The numbering the section's outline headings count in.
            const auto& numberings = m_context.header.headings.numberingIndex;
            // Without the attribute, numbering id 1 is looked up; an id that is not found leaves
            // the outline numbering as it was.
            auto outline = numberings.find(static_cast<uint32_t>(item.attribute("outlineShapeIDRef").as_uint(1)));
            if (outline != numberings.end())
                m_outlineList = outline->second;
            return ReadPageBorderAndNumber(item, m_context.header, *m_section, m_context.skipped);
        }
        if (name == "ctrl") {
            for (pugi::xml_node control : item.children()) {
                if (control.type() != pugi::node_element)
                    continue;
                if (auto read = ReadControl(control, shape, piece, story, split); !read)
                    return read;
            }
            return Ok();
        }
        if (name == "pic")
            return ReadPicture(item, shape, piece);
        if (name == "equation")
            return ReadEquation(item, shape, piece);
        if (name == "compose") {
            Skip("composed characters (shown side by side)");
            AppendText(item.attribute("composeText").value(), shape, piece);
            return Ok();
        }
        if (name == "dutmal") {
            Skip("ruby text (main text kept)");
            AppendText(ChildNamed(item, "mainText").text().get(), shape, piece);
            return Ok();
        }
        // Only the default branch of a switch is read; the other branches are passed over.
        if (name == "switch")
            return ReadContainer(ChildNamed(item, "default"), shape, piece, story, split);
        if (name == "tbl")
            return ReadTable(item, piece, story, split);
        if (IsHwpxShapeElement(name))
            return ReadShape(item, shape, piece, story, split);
        // Any element this function does not know is recorded and left out.
        Skip("object " + std::string(name));
        return Ok();
    }

    Result<void> ReadControl(pugi::xml_node control, uint16_t shape, CParagraph& piece, CStory& story, bool& split)
    {
        std::string_view name = LocalName(control);
        if (name == "colPr")
            return ReadColumns(control);
        if (name == "header" || name == "footer") {
            if (story.kind != StoryKind::Body) {
                Skip("header or footer inside a page area");
                return Ok();
            }
            return ReadPageArea(control, name == "header" ? AreaKind::Header : AreaKind::Footer);
        }
        if (name == "fieldBegin")
            return ReadFieldBegin(control, shape, piece, story);
        // An end whose begin was not opened as a model field (other field kinds, unknown ids) adds
        // nothing.
        if (name == "fieldEnd") {
            auto open = story.openFields.find(control.attribute("beginIDRef").value());
            if (open != story.openFields.end()) {
                piece.cells.push_back(CCell{InlineKind::FieldEnd, shape, open->second});
                story.openFields.erase(open);
            }
            return Ok();
        }
        if (name == "bookmark") {
            uint32_t id = NewObjectId();
            m_context.model.objects[id] = CBookmark{control.attribute("name").value()};
            piece.cells.push_back(CCell{InlineKind::Bookmark, shape, id});
            return Ok();
        }
        if (name == "pageNum") {
            m_pageNumbers.push_back({control, shape});
            return Ok();
        }
        if (name == "pageHiding") {
            // What the page the paragraph begins on hides.
            if (story.kind != StoryKind::Body) {
                Skip("page hiding outside the body");
                return Ok();
            }
            auto isOn = [&control](const char* attribute) {
                return std::string_view(control.attribute(attribute).value()) == "1";
            };
            // Repeated page hiding controls in one paragraph add up: each flag stays set once any
            // control sets it, and hiding the fill counts as hiding the border.
            CFirstPageHiding& hiding = piece.pageHiding.emplace(piece.pageHiding.value_or(CFirstPageHiding{}));
            hiding.header = hiding.header || isOn("hideHeader");
            hiding.footer = hiding.footer || isOn("hideFooter");
            hiding.pageNumber = hiding.pageNumber || isOn("hidePageNum");
            hiding.border = hiding.border || isOn("hideBorder") || isOn("hideFill");
            return Ok();
        }
        if (name == "newNum") {
            // A new page number in the section's first paragraph numbers its first page.
            if (std::string_view(control.attribute("numType").value()) != "PAGE")
                Skip("new number of " + std::string(control.attribute("numType").value()));
            else if (story.kind != StoryKind::Body || m_sectionPlaced)
                Skip("new page number inside a section");
            else if (auto number = ReadIntegerAttribute(control, "num", 1, 1000000, 1); number)
                m_section->firstPageNumber = static_cast<int>(*number);
            else
                return number.GetError();
            return Ok();
        }
        if (name == "autoNum") {
            if (std::string_view(control.attribute("numType").value()) == "PAGE")
                piece.cells.push_back(CCell{InlineKind::PageNumber, shape, 0});
            else
                Skip("automatic number of " + std::string(control.attribute("numType").value()));
            return Ok();
        }
        if (name == "footNote" || name == "endNote") {
            Skip("footnote and endnote (text kept as paragraphs)");
            // The note's paragraphs become story paragraphs between the pieces of this paragraph.
            return ReadBlock(control, piece, story, split);
        }
        Skip("control " + std::string(name));
        return Ok();
    }

    // Click-here fields become the model's fields; other field kinds keep only their text.
    Result<void> ReadFieldBegin(pugi::xml_node control, uint16_t shape, CParagraph& piece, CStory& story)
    {
        // The type is copied as written, so an empty or unknown type is recorded under that name.
        std::string type = control.attribute("type").value();
        if (type != "CLICK_HERE") {
            Skip("field " + type + " (text kept)");
            return Ok();
        }
        std::string fileId = control.attribute("id").value();
        // The same file id opened twice before its end is a structural error.
        if (story.openFields.count(fileId))
            return MakeXmlError(control, "begins a field that is already open");
        uint32_t id = NewObjectId();
        m_context.model.objects[id] = CField{control.attribute("name").value()};
        piece.cells.push_back(CCell{InlineKind::FieldBegin, shape, id});
        story.openFields[fileId] = id;
        return Ok();
    }

    void AppendText(std::string_view text, uint16_t shape, CParagraph& piece)
    {
        // A tab becomes a Tab cell; other control characters below 0x20 and DEL are dropped, so a
        // newline inside text does not break the line.
        for (char32_t code : DecodeUtf8(text)) {
            if (code == '\t')
                piece.cells.push_back(CCell{InlineKind::Tab, shape, 0});
            else if (code >= 0x20 && code != 0x7F)
                piece.cells.push_back(CCell{InlineKind::Text, shape, static_cast<uint32_t>(code)});
        }
    }

    Result<void> ReadText(pugi::xml_node node, uint16_t shape, CParagraph& piece)
    {
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                AppendText(child.value(), shape, piece);
                continue;
            }
            std::string_view name = LocalName(child);
            if (name == "tab")
                piece.cells.push_back(CCell{InlineKind::Tab, shape, 0});
            else if (name == "lineBreak")
                piece.cells.push_back(CCell{InlineKind::LineBreak, shape, 0});
            else if (name == "fwSpace" || name == "nbSpace")
                piece.cells.push_back(CCell{InlineKind::Text, shape, name == "fwSpace" ? 0x20u : 0xA0u});
            else if (name == "hyphen")
                piece.cells.push_back(CCell{InlineKind::Text, shape, '-'});
            else if (name == "markpenBegin" || name == "markpenEnd")
                Skip("highlight");
            else if (name == "insertBegin" || name == "insertEnd" || name == "deleteBegin" || name == "deleteEnd")
                Skip("tracked changes (all text shown)");
            else if (name != "titleMark")
                Skip("text item " + std::string(name));
        }
        return Ok();
    }

    // Ends the piece before an object whose paragraphs go between the pieces of its
    // paragraph, and gives the piece that the rest of the paragraph goes on in.
    CParagraph SplitAroundObject(CParagraph& piece, CStory& story, bool& split)
    {
        // The rest of the paragraph keeps its shape and end shape, but not its page or column
        // break, which belong only to the first piece.
        CParagraph rest;
        rest.shape = piece.shape;
        rest.shape.pageBreakBefore = false;
        rest.shape.columnBreakBefore = false;
        rest.endShape = piece.endShape;
        FinishPiece(piece, story, PieceKind::PartOfParagraph);
        split = true;
        return rest;
    }

    // An object whose own paragraphs the model cannot place: they go into the story as
    // paragraphs of their own, between the pieces of the paragraph that holds the object.
    Result<void> ReadBlock(pugi::xml_node object, CParagraph& piece, CStory& story, bool& split)
    {
        // The depth is checked before the piece is split, so a too-deep object fails without
        // changing the story.
        if (m_depth == kMaxNesting)
            return MakeXmlError(object, "objects are nested too deeply");
        CParagraph rest = SplitAroundObject(piece, story, split);
        ++m_depth;
        // Each subList's paragraphs join the same story and, in the body, the current table cell.
        for (pugi::xml_node subList : CollectSubLists(object)) {
            if (auto read = ReadParagraphs(subList, story); !read)
                return read;
        }
        --m_depth;
        piece = std::move(rest);
        return Ok();
    }

    // A table in the body becomes the model's table, its cells' paragraphs body paragraphs
    // that name their cell. A table in a header or footer, or in a cell of another table,
    // keeps its cells' paragraphs as paragraphs of the story or of the outer cell.
    Result<void> ReadTable(pugi::xml_node tbl, CParagraph& piece, CStory& story, bool& split)
    {
        // The checks run in order: table in a header or footer, table in a cell, too-deep nesting,
        // then a grid that cannot be read; only a table that passes all of them becomes a model
        // table.
        if (story.kind != StoryKind::Body) {
            Skip("table in a header or footer (cells kept as paragraphs)");
            return ReadBlock(tbl, piece, story, split);
        }
        if (m_cell) {
            Skip("table inside a table cell (its text kept in the outer cell)");
            return ReadBlock(tbl, piece, story, split);
        }
        if (m_depth == kMaxNesting)
            return MakeXmlError(tbl, "objects are nested too deeply");
        // The paragraph's alignment is passed to the table reader.
        auto read = ReadHwpxTable(tbl, m_context.header, piece.shape.alignment);
        if (!read) {
            Skip("table whose grid cannot be read (cells kept as paragraphs)");
            return ReadBlock(tbl, piece, story, split);
        }
        CParagraph rest = SplitAroundObject(piece, story, split);
        const uint32_t id = NewObjectId();
        m_context.model.objects[id] = std::move(read->table);
        ++m_depth;
        for (size_t k = 0; k < read->cellLists.size(); ++k) {
            // Push stamps each paragraph read for cell k with this cell, so the cells' paragraphs
            // follow one another in the body in cell-list order.
            m_cell = CTableCellRef{id, static_cast<uint32_t>(k)};
            const size_t before = story.paragraphs.size();
            if (auto cellRead = ReadParagraphs(read->cellLists[k], story); !cellRead)
                return cellRead;
            // Every cell holds a paragraph, so that the caret can go into an empty one.
            if (story.paragraphs.size() == before) {
                CParagraph empty;
                empty.shape = rest.shape;
                empty.endShape = rest.endShape;
                Push(std::move(empty), story);
            }
        }
        // Cleared before captions are read, so caption paragraphs belong to no cell.
        m_cell.reset();
        // A caption keeps its text as paragraphs after the table.
        for (pugi::xml_node caption : tbl.children()) {
            if (LocalName(caption) != "caption")
                continue;
            Skip("caption (text kept as paragraphs)");
            if (auto captionRead = ReadParagraphs(ChildNamed(caption, "subList"), story); !captionRead)
                return captionRead;
        }
        --m_depth;
        piece = std::move(rest);
        return Ok();
    }

    Result<void> ReadContainer(pugi::xml_node container, uint16_t shape, CParagraph& piece, CStory& story, bool& split)
    {
        if (m_depth == kMaxNesting)
            return MakeXmlError(container, "objects are nested too deeply");
        ++m_depth;
        for (pugi::xml_node child : container.children()) {
            std::string_view name = LocalName(child);
            // Size, position and transform children describe the container itself; every other
            // element is read as a run item, so shapes and pictures inside it are read as they
            // would be in a run.
            if (child.type() != pugi::node_element || name == "offset" || name == "orgSz" || name == "curSz" ||
                name == "flip" || name == "rotationInfo" || name == "renderingInfo" || name == "sz" || name == "pos" ||
                name == "outMargin" || name == "shapeComment")
                continue;
            if (auto read = ReadRunItem(child, shape, piece, story, split); !read)
                return read;
        }
        --m_depth;
        return Ok();
    }

    // A drawing object stands where its cell is (in the line, or anchored there when it
    // floats); the text in it and its caption stay as paragraphs between the pieces.
    Result<void> ReadShape(pugi::xml_node item, uint16_t shape, CParagraph& piece, CStory& story, bool& split)
    {
        auto read = ReadHwpxShape(item, m_context, shape);
        if (!read)
            return read.GetError();
        // An OLE object with its own picture is shown as that picture; without one it stays the
        // frame that ReadHwpxShape read.
        if (LocalName(item) == "ole") {
            auto picture = ReadOlePicture(item);
            if (!picture)
                return picture.GetError();
            if (*picture) {
                read->kind = ShapeKind::Picture;
                read->pictureBytes = (*picture)->bytes;
                read->pictureFormat = (*picture)->format;
            } else {
                Skip("OLE object without a picture of its own (drawn as a frame)");
            }
        }
        std::optional<CCell> cell;
        if (read->kind == ShapeKind::Picture) {
            // A video's preview picture is a picture like any other.
            CPicture picture{read->pictureBytes, read->pictureFormat, read->width, read->height, read->placement};
            uint32_t id = NewObjectId();
            m_context.model.objects[id] = std::move(picture);
            cell = CCell{InlineKind::Picture, shape, id};
        } else if (read->width > 0 || read->height > 0) {
            uint32_t id = NewObjectId();
            m_context.model.objects[id] = std::move(*read);
            cell = CCell{InlineKind::Shape, shape, id};
        }
        if (CollectSubLists(item).empty()) {
            if (cell)
                piece.cells.push_back(*cell);
            return Ok();
        }
        Skip("text in a drawing object or its caption (kept as paragraphs)");
        // The object's cell ends the piece before its text; when that piece holds nothing
        // else, it opens the object's first paragraph instead, so that an object alone does
        // not add an empty line.
        const size_t before = story.paragraphs.size();
        const bool pieceHasCells = !piece.cells.empty();
        // After ReadBlock the original piece is pushed (if it held cells) or dropped, and piece is
        // the rest of the paragraph. Example: piece "ab" then a text box: "ab" is pushed first, so
        // the cell goes at its end; an empty piece is dropped, so the cell opens the box's first
        // paragraph.
        if (auto block = ReadBlock(item, piece, story, split); !block)
            return block;
        if (!cell)
            return Ok();
        if (story.paragraphs.size() > before) {
            auto& cells = story.paragraphs[before].cells;
            cells.insert(pieceHasCells ? cells.end() : cells.begin(), *cell);
        } else {
            // Nothing was pushed, so piece was empty and the box held no paragraphs; the cell
            // opens the rest of the paragraph.
            piece.cells.insert(piece.cells.begin(), *cell);
        }
        return Ok();
    }

    // The picture an OLE object holds of itself, from its binary item.
    Result<std::optional<CPicture>> ReadOlePicture(pugi::xml_node ole)
    {
        std::string itemId = ole.attribute("binaryItemIDRef").value();
        // Without a binary item the object has no picture; this is not an error.
        if (itemId.empty())
            return std::optional<CPicture>();
        auto entry = m_context.package.FindBinaryItem(itemId);
        if (!entry)
            return MakeXmlError(ole, "names a binary item that the package does not hold");
        auto bytes = m_context.package.ReadEntry(*entry, kMaxHwpxBinaryItemSize);
        if (!bytes)
            return MakeError(bytes.GetError().kind, *entry + ": " + bytes.GetError().message);
        return OleObjectPicture(*bytes);
    }

    // An equation: its script with its base size (in 1/100 point) and colour, and the size the
    // word processor gave it.
    Result<void> ReadEquation(pugi::xml_node node, uint16_t shape, CParagraph& piece)
    {
        CEquation equation;
        equation.script = ChildNamed(node, "script").text().get();
        auto baseUnit = ReadIntegerAttribute(node, "baseUnit", 0, kMaxHwpLength, 1000);
        if (!baseUnit)
            return baseUnit.GetError();
        // The default of 1000 gives 10 points; 1250 gives 12.5; 0 also gives 10; other values are
        // clamped to 1 to 4096 points.
        equation.size = *baseUnit == 0 ? 10.0 : std::clamp(*baseUnit / 100.0, 1.0, 4096.0);
        auto color = ReadColorAttribute(node, "textColor");
        if (!color)
            return color.GetError();
        // Without a colour the equation uses 0.
        equation.color = color->value_or(0);
        pugi::xml_node size = ChildNamed(node, "sz");
        auto width = ReadIntegerAttribute(size, "width", 0, kMaxHwpLength, 0);
        if (!width)
            return width.GetError();
        auto height = ReadIntegerAttribute(size, "height", 0, kMaxHwpLength, 0);
        if (!height)
            return height.GetError();
        equation.width = HwpUnitsToPoints(*width);
        equation.height = HwpUnitsToPoints(*height);
        // A floating equation is still placed in the line as a character.
        if (std::string_view(ChildNamed(node, "pos").attribute("treatAsChar").value()) == "0")
            Skip("floating object position (placed in the line)");
        uint32_t id = NewObjectId();
        m_context.model.objects[id] = std::move(equation);
        piece.cells.push_back(CCell{InlineKind::Equation, shape, id});
        return Ok();
    }

    Result<void> ReadPicture(pugi::xml_node node, uint16_t shape, CParagraph& piece)
    {
        int64_t size[2] = {0, 0};
        // The first of sz, curSz and orgSz with both sides non-zero gives the size, but all three
        // are validated. For example, sz 0x0 and curSz 7200x3600 give 7200x3600.
        for (const char* element : {"sz", "curSz", "orgSz"}) {
            pugi::xml_node sizeNode = ChildNamed(node, element);
            auto width = ReadIntegerAttribute(sizeNode, "width", 0, kMaxHwpLength, 0);
            if (!width)
                return width.GetError();
            auto height = ReadIntegerAttribute(sizeNode, "height", 0, kMaxHwpLength, 0);
            if (!height)
                return height.GetError();
            if (size[0] == 0 || size[1] == 0) {
                size[0] = *width;
                size[1] = *height;
            }
        }
        pugi::xml_node image = DescendantNamed(node, "img");
        std::string itemId = image.attribute("binaryItemIDRef").value();
        // The checks run in order: linked picture, missing item, unknown format, then missing
        // size; only after all of them are the item's bytes read.
        if (itemId.empty()) {
            Skip("linked picture");
            return Ok();
        }
        auto entry = m_context.package.FindBinaryItem(itemId);
        if (!entry)
            return MakeXmlError(image, "names a binary item that the package does not hold");
        std::string extension = LowerExtension(*entry);
        std::string format = PictureFormatOfExtension(extension);
        if (format.empty()) {
            Skip("picture format " + (extension.empty() ? std::string("without a name") : extension));
            return Ok();
        }
        if (size[0] == 0 || size[1] == 0) {
            Skip("picture without a size");
            return Ok();
        }
        auto bytes = m_context.package.ReadEntry(*entry, kMaxHwpxBinaryItemSize);
        if (!bytes)
            return MakeError(bytes.GetError().kind, *entry + ": " + bytes.GetError().message);
        auto placement = ReadHwpxPlacement(node);
        if (!placement)
            return placement.GetError();
        CPicture picture;
        picture.placement = *placement;
        picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
        picture.format = format;
        picture.width = HwpUnitsToPoints(size[0]);
        picture.height = HwpUnitsToPoints(size[1]);
        uint32_t id = NewObjectId();
        m_context.model.objects[id] = std::move(picture);
        piece.cells.push_back(CCell{InlineKind::Picture, shape, id});
        return Ok();
    }

    // The first column definition of a section sets its columns; the model cannot change
    // them inside a section.
    Result<void> ReadColumns(pugi::xml_node colPr)
    {
        if (!m_columnsRead) {
            m_columnsRead = true;
            return ReadColumnDefinition(colPr, m_section->geometry, m_context.skipped);
        }
        // Later column definitions are compared by count only; any other change is not recorded.
        auto count = ReadColumnCount(colPr);
        if (!count)
            return count.GetError();
        if (*count != m_section->geometry.columnCount)
            Skip("column change inside a section");
        return Ok();
    }

    Result<void> ReadPageArea(pugi::xml_node node, AreaKind kind)
    {
        std::string_view applies = node.attribute("applyPageType").value();
        // Any value other than EVEN or ODD applies to all pages.
        AreaPages pages = applies == "EVEN" ? AreaPages::Even : applies == "ODD" ? AreaPages::Odd : AreaPages::All;
        // A section holds at most one area per kind and page type; later ones are recorded as
        // skipped and their content is not read.
        for (const CPageArea& existing : m_section->areas) {
            if (existing.kind == kind && existing.pages == pages) {
                Skip(kAreaChangeInSection);
                return Ok();
            }
        }
        if (m_depth == kMaxNesting)
            return MakeXmlError(node, "objects are nested too deeply");
        CPageArea area;
        area.kind = kind;
        area.pages = pages;
        area.id = NewObjectId();
        CStory story(area.paragraphs, StoryKind::PageArea);
        ++m_depth;
        if (auto read = ReadParagraphs(ChildNamed(node, "subList"), story); !read)
            return read;
        --m_depth;
        // An area always holds at least one paragraph, so its open fields have a paragraph to end
        // in.
        if (area.paragraphs.empty())
            Push(CParagraph{}, story);
        CloseFields(story);
        m_section->areas.push_back(std::move(area));
        return Ok();
    }

    CHwpxReadContext& m_context;
    std::shared_ptr<CSection> m_section;
    // Set by the first body Push; after that, later pushes no longer carry the section start and a
    // new page number is no longer accepted.
    bool m_sectionPlaced = false;
    std::optional<uint16_t> m_outlineList; // the model's index of the section's outline numbering
    bool m_columnsRead = false;
    size_t m_depth = 0;
    std::optional<CTableCellRef> m_cell; // the table cell whose paragraphs are being read
    // Each pageNum control with its run's char shape, held until Read places them; the node
    // handles stay valid while the parsed document lives.
    std::vector<std::pair<pugi::xml_node, uint16_t>> m_pageNumbers;
};

} // namespace

Result<void> ReadHwpxSection(std::span<const uint8_t> bytes, const std::string& part, CHwpxReadContext& context)
{
    pugi::xml_document document;
    if (auto parsed = ParseXmlPart(document, bytes, part); !parsed)
        return parsed;
    return ReadHwpxSection(document, part, context);
}

Result<void> ReadHwpxSection(const pugi::xml_document& document, const std::string& part, CHwpxReadContext& context)
{
    // A section without a page definition of its own keeps the one before it.
    auto section = std::make_shared<CSection>();
    // The first section keeps the geometry of a new CSection; later ones copy the geometry of the
    // section that holds the model's last paragraph.
    if (!context.model.paragraphs.empty())
        section->geometry = context.model.GetSectionOf(context.model.paragraphs.size() - 1).geometry;
    CSectionReader reader(context, section);
    // The error is prefixed with the part name, as in part + ": " + message.
    if (auto read = reader.Read(document.document_element()); !read)
        return MakeError(read.GetError().kind, part + ": " + read.GetError().message);
    return Ok();
}
