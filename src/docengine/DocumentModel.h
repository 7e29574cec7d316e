#pragma once

// The content model of a document as plain data: char shapes, paragraphs with their shapes
// and cells, sections with their page geometry and page areas, the objects that cells refer
// to, and the per-page texts of header and footer fields. File readers fill it and writers
// walk it; editing, undo, field addressing and layout are pieces around it.
// docs/document-model.md describes every element and what a valid model requires. Every
// length is in points (1/72 inch). A paragraph is a flat sequence of cells: one cell per
// character and one per inline object (tab, line break, field boundary, bookmark, picture,
// page number), so a position is simply "before cell k of paragraph p".

#include "docengine/IndirectVector.h"
#include "docengine/ParagraphHeading.h"

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class InlineKind : uint8_t {
    Text,       // value is a Unicode code point
    Tab,
    LineBreak,
    FieldBegin, // value is the field's object id
    FieldEnd,   // value is the same object id as its begin
    Bookmark,   // value is the bookmark's object id
    Picture,    // value is the picture's object id
    PageNumber, // shows the number of the page it is drawn on
    Equation,   // value is the equation's object id
    Shape,      // value is the drawing object's object id
};

struct CCell {
    InlineKind kind = InlineKind::Text;
    uint16_t charShape = 0; // index into the document's char shape table
    uint32_t value = 0;

    bool operator==(const CCell&) const = default;
};

// Whether the cell's value is the id of an object (field boundary, bookmark, picture, equation).
inline bool HoldsObject(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd ||
           cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture ||
           cell.kind == InlineKind::Equation || cell.kind == InlineKind::Shape;
}

inline bool IsFieldBoundary(const CCell& cell)
{
    return cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd;
}

// "Before cell `offset` of body paragraph `paragraph`".
struct CPosition {
    size_t paragraph = 0;
    size_t offset = 0;
    auto operator<=>(const CPosition&) const = default;
};

enum class UnderlineKind : uint8_t { None, Below, Above };
// How a char line is drawn; dashed and dotted kinds may be drawn solid.
enum class CharLineStyle : uint8_t { Solid, Dash, Dot, Double };
enum class ScriptPosition : uint8_t { Normal, Superscript, Subscript };

struct CCharShape {
    std::string fontFamily = "NanumMyeongjo";
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    uint32_t color = 0x000000; // 0xRRGGBB
    UnderlineKind underline = UnderlineKind::None;
    CharLineStyle underlineStyle = CharLineStyle::Solid;
    uint32_t underlineColor = 0x000000;
    bool strikeout = false;
    uint32_t strikeoutColor = 0x000000;
    ScriptPosition script = ScriptPosition::Normal; // set smaller, raised or lowered
    double widthRatio = 100;   // percent of the glyphs' natural width
    double letterSpacing = 0;  // percent of the size, added after every character (negative: tighter)
    std::optional<uint32_t> shadeColor; // background behind the characters, 0xRRGGBB

    bool operator==(const CCharShape&) const = default;
};

enum class Alignment : uint8_t { Justify, Left, Right, Center };

// How the distance between baselines is found. The numbers are the values that callers
// pass as "LineSpacingType".
enum class LineSpacingType : uint8_t {
    Percent = 0,      // value percent of the largest character size on the line
    Fixed = 1,        // value points from line to line
    BetweenLines = 2, // the line's own height plus value points
    AtLeast = 3,      // the line's own height, but at least value points
};

enum class TabAlign : uint8_t { Left, Right, Center };
enum class TabLeader : uint8_t { None, Dot };

struct CTabStop {
    double position = 0; // from the paragraph's left indent
    TabAlign align = TabAlign::Left;
    TabLeader leader = TabLeader::None;

    bool operator==(const CTabStop&) const = default;
};

struct CParaShape {
    Alignment alignment = Alignment::Justify;
    LineSpacingType lineSpacingType = LineSpacingType::Percent;
    double lineSpacing = 160;
    double leftIndent = 0;
    double rightIndent = 0;
    double firstLineIndent = 0; // negative for a hanging indent
    double spaceBefore = 0;
    double spaceAfter = 0;
    bool pageBreakBefore = false;
    bool columnBreakBefore = false; // the paragraph starts the next column (the next page after the last)
    bool keepLines = false;         // its lines stay in one column when they fit in one
    bool keepWithNext = false;      // it stays in one column with the next paragraph's first line
    std::vector<CTabStop> tabStops;
    CParaHeading heading; // a number or bullet before the text

    bool operator==(const CParaShape&) const = default;
};

// Which cell of which table a paragraph stands in.
struct CTableCellRef {
    uint32_t table = 0; // the table's object id
    uint32_t cell = 0;  // index into the table's cells

    bool operator==(const CTableCellRef&) const = default;
};

// What the first page of a section leaves out; a paragraph's page hiding leaves out the same
// on the page the paragraph begins on.
struct CFirstPageHiding {
    bool header = false;
    bool footer = false;
    bool pageNumber = false; // header and footer lines that show the page number
    bool border = false;     // the page border and its fill

    bool operator==(const CFirstPageHiding&) const = default;
};

struct CParagraph {
    std::vector<CCell> cells;
    CParaShape shape;
    uint16_t endShape = 0; // char shape of the paragraph mark (height of an empty line)
    // Set on the first paragraph of every section: the section's page definition.
    std::shared_ptr<struct CSection> sectionStart;
    // A change stamp, new whenever the cells or the shape change: the layout and the field
    // index keep what they worked out for a paragraph by it. 0 means "not stamped yet".
    uint64_t version = 0;
    // Set on the paragraphs of a table's cells: which table (a CTable object) and which of
    // its cells the paragraph stands in. Consecutive paragraphs of one table make the table.
    std::optional<CTableCellRef> tableCell;
    // What the page this paragraph begins on leaves out (the word processor's page hiding).
    std::optional<CFirstPageHiding> pageHiding;
};

// A sequence of paragraphs (a body, a header or a footer). Each paragraph stays where it was
// made, so that putting one in or taking one out near the start of a long document moves
// pointers, not paragraphs.
using CParagraphList = CIndirectVector<CParagraph>;

// A fresh change stamp, unique within the process.
uint64_t NextParagraphVersion();

// One side of a cell's border. Dashed, dotted and double lines are drawn with their width.
enum class BorderStyle : uint8_t { None, Solid, Dashed, Dotted, Double };

struct CBorderSide {
    BorderStyle style = BorderStyle::None;
    double width = 0.34;       // in points (0.12 mm)
    uint32_t color = 0x000000; // 0xRRGGBB

    bool operator==(const CBorderSide&) const = default;
};

struct CBoxMargins {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;

    bool operator==(const CBoxMargins&) const = default;
};

struct CPageGeometry {
    double width = 595.28; // A4
    double height = 841.89;
    double marginLeft = 56.69;
    double marginRight = 56.69;
    double marginTop = 42.52;
    double marginBottom = 42.52;
    double headerHeight = 42.52; // header area below the top margin
    double footerHeight = 42.52; // footer area above the bottom margin
    int columnCount = 1;
    double columnGap = 22.68;
    CBorderSide columnLine; // drawn down the middle of every gap between columns (None: no line)
    // Columns of their own widths: each column's width and the gap after it as shares of
    // the body's width, which the layout divides in proportion; empty when the columns are
    // equally wide with columnGap between them.
    struct CColumnShare {
        double width = 0;
        double gap = 0;

        bool operator==(const CColumnShare&) const = default;
    };
    std::vector<CColumnShare> columnShares;

    bool operator==(const CPageGeometry&) const = default;
};

enum class AreaKind : uint8_t { Header, Footer };
enum class AreaPages : uint8_t { All, Odd, Even };

// A header or footer: its paragraphs are drawn on every page of the section that it
// applies to. Fields in it have one instance per such page.
struct CPageArea {
    AreaKind kind = AreaKind::Header;
    AreaPages pages = AreaPages::All;
    CParagraphList paragraphs;
    uint32_t id = 0; // unique within the document, keys the per-page field texts
};

// What the page border's offsets are measured from: the paper's edges (inwards) or the
// body's (outwards).
enum class PageBorderBase : uint8_t { Paper, Body };

// A border drawn around every page of a section, with a fill behind the page's content.
struct CPageBorder {
    CBorderSide left, right, top, bottom;
    std::optional<uint32_t> fill; // 0xRRGGBB, none for no fill
    PageBorderBase base = PageBorderBase::Paper;
    CBoxMargins offsets; // from the base's edges

    bool operator==(const CPageBorder&) const = default;
};

struct CSection {
    CPageGeometry geometry;
    std::vector<CPageArea> areas;
    std::optional<CPageBorder> pageBorder;
    CFirstPageHiding firstPageHiding;
    // The number of the section's first page; 0 goes on counting from the page before.
    int firstPageNumber = 0;
};

struct CField {
    std::string name;
};

struct CBookmark {
    std::string name;
};

// Whether an object stands in its line like a character or floats at a place of its own.
enum class ObjectFlow : uint8_t { InLine, Floating };
// What a floating object's offset counts from: the paper's corner, the page's body area,
// the column, or the paragraph it is anchored in (its left indent and its top).
enum class ObjectReference : uint8_t { Paper, Page, Column, Paragraph };
// Where within the reference the object goes before its offset: its start (left, top),
// centred, or its end (right, bottom).
enum class ObjectAlign : uint8_t { Start, Center, End };
// How the body's text goes around a floating object. The layout moves text below a
// TopAndBottom object placed from its paragraph; other floating objects take no room.
enum class ObjectWrap : uint8_t { Square, TopAndBottom, BehindText, InFrontOfText };

struct CObjectPlacement {
    ObjectFlow flow = ObjectFlow::InLine;
    ObjectReference horizontalFrom = ObjectReference::Paragraph;
    ObjectReference verticalFrom = ObjectReference::Paragraph;
    ObjectAlign horizontalAlign = ObjectAlign::Start;
    ObjectAlign verticalAlign = ObjectAlign::Start;
    double x = 0; // offset in points from the aligned place
    double y = 0;
    ObjectWrap wrap = ObjectWrap::Square;

    bool operator==(const CObjectPlacement&) const = default;
};

struct CPicture {
    std::shared_ptr<const std::vector<uint8_t>> bytes; // the image file as it was given
    std::string format;                                 // "png", "bmp", "jpg", ...
    double width = 0;
    double height = 0;
    CObjectPlacement placement; // in the line unless the file floats it
};

// The picture format the model names for a file extension in lower case ("jpeg" is "jpg"),
// or nothing for a format the engine does not draw.
std::string PictureFormatOfExtension(const std::string& extension);

// An equation in the word processor's equation script, set as one box on its line (the
// layout sets the script; an unreadable script shows as its text).
struct CEquation {
    std::string script;
    double size = 10.0;        // base size of its characters in points
    uint32_t color = 0x000000; // 0xRRGGBB
    double width = 0;          // the size the file gave it, in points (0: none given)
    double height = 0;
};

enum class CellVerticalAlign : uint8_t { Top, Center, Bottom };

// One cell of a table's grid; a cell that spans covers rowSpan x columnSpan grid places.
struct CTableCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    double width = 0;  // the whole cell's, spans included
    double height = 0; // the least height the cell takes
    CBoxMargins margins;
    CellVerticalAlign verticalAlign = CellVerticalAlign::Center;
    CBorderSide left, right, top, bottom;
    std::optional<uint32_t> fill; // 0xRRGGBB, none for no fill

    bool operator==(const CTableCell&) const = default;
};

enum class TableAlign : uint8_t { Left, Center, Right };
// Block: the text goes above and below the table. OverText: the table is drawn over (or
// under) the text where it is anchored and takes no room in the flow.
enum class TableWrap : uint8_t { Block, OverText };

// A table placed in the body's flow where its first paragraph stands. Its cells' text lives
// in body paragraphs that name the table and the cell (CParagraph::tableCell).
struct CTable {
    int rowCount = 0;
    int columnCount = 0;
    std::vector<CTableCell> cells; // in reading order: row by row, left to right
    CBoxMargins outerMargins;
    int headerRows = 0; // the rows from the top that repeat on every page the table goes on to
    TableAlign align = TableAlign::Left;
    double offset = 0; // from the column's left edge, for a table aligned left
    TableWrap wrap = TableWrap::Block;
    double verticalOffset = 0; // down from where it is anchored, for a table not set like a character

    bool operator==(const CTable&) const = default;
};

// A drawing object's geometry. Arcs and curves arrive as polygons of their outline points;
// form controls, text art and objects without a picture of their own as a framed rectangle
// with their caption.
enum class ShapeKind : uint8_t { Line, Rectangle, Ellipse, Polygon, Picture, Group };
enum class PathClosure : uint8_t { Open, Closed };
enum class ShapeLineStyle : uint8_t { None, Solid, Dash, Dot };

struct CShapeLine {
    ShapeLineStyle style = ShapeLineStyle::Solid;
    double width = 0.33;       // points
    uint32_t color = 0x000000; // 0xRRGGBB

    bool operator==(const CShapeLine&) const = default;
};

struct CShapePoint {
    double x = 0; // points from the shape's top left corner
    double y = 0;

    bool operator==(const CShapePoint&) const = default;
};

// A drawing object: a line, rectangle, ellipse, polygon, a picture inside a group, or a
// group of them. Its box is `width` x `height`; a top-level shape stands where its
// placement says, a group's child at `x`, `y` from the group's top left corner.
struct CShape {
    ShapeKind kind = ShapeKind::Rectangle;
    double width = 0;
    double height = 0;
    CObjectPlacement placement;
    double x = 0, y = 0;        // a child's place in its group
    CShapeLine line;
    std::optional<uint32_t> fill; // 0xRRGGBB, none for no fill
    double cornerRadius = 0;      // of a rectangle, in points
    // A line from the first point to the second; a polygon's outline in order.
    std::vector<CShapePoint> points;
    PathClosure closure = PathClosure::Closed;
    std::string caption;        // text drawn centred in the box (form controls, text art)
    uint16_t captionShape = 0;  // its char shape
    std::shared_ptr<const std::vector<uint8_t>> pictureBytes; // ShapeKind::Picture
    std::string pictureFormat;
    std::vector<CShape> children; // ShapeKind::Group
};

// Whether two shapes are the same, their pictures compared by content.
bool SameShape(const CShape& a, const CShape& b);

using CDocumentObject = std::variant<CField, CBookmark, CPicture, CEquation, CTable, CShape>;

// Names the text of one header or footer field on one page: the page is counted from the
// first page of the area's section (0 for that page), so the text stays with its page when
// pages come or go before the section.
struct CAreaTextKey {
    uint32_t areaId = 0;
    uint32_t fieldId = 0;
    int page = 0;
    auto operator<=>(const CAreaTextKey&) const = default;
};

struct CDocumentModel {
    // Index 0 is the default shape; cells name shapes by index.
    std::vector<CCharShape> charShapes{CCharShape{}};
    // The body. The first paragraph starts the first section.
    CParagraphList paragraphs;
    // Fields, bookmarks, pictures and equations by id; page areas take ids from the same range.
    std::map<uint32_t, CDocumentObject> objects;
    // Text written into a header or footer field for one page; what a page shows without
    // one is the field's content in the area.
    std::map<CAreaTextKey, std::vector<CCell>> areaTexts;
    // Larger than every object and area id in use.
    uint32_t nextObjectId = 1;
    // What paragraph shapes' headings name: numberings and bullets by index.
    std::vector<CNumbering> numberings;
    std::vector<CBullet> bullets;
    // What the file held that the model cannot carry yet, one entry per kind ("table",
    // "equation"...), as its reader found it; kept as text where it had any. Empty for our
    // own documents, and written to no file.
    std::vector<std::string> unshownContent;

    // Index 0's shape for an index that does not exist.
    const CCharShape& GetCharShape(uint16_t index) const;
    const CDocumentObject* FindObject(uint32_t id) const;
    // The section that body paragraph `paragraph` belongs to (the last one past the end).
    const CSection& GetSectionOf(size_t paragraph) const;
    int GetSectionCount() const;
    // Plain text of the body: paragraphs separated by "\n", tabs as "\t", line breaks as
    // "\n" as well; field boundaries and bookmarks add nothing, pictures add U+FFFC, equations
    // their script.
    std::string GetPlainText() const;
};

// How the page numbers of the header and footer texts that a reader filled count: from the
// first page of their section, as the model keeps them, or (files of the first format
// version of our own) from the first page of the document, which only a layout can turn
// into the model's count.
enum class AreaTextPages : uint8_t { FromSectionStart, FromDocumentStart };

// What a file reader gives: the model it filled, not yet checked as a whole.
struct CReadModel {
    CDocumentModel model;
    AreaTextPages areaTextPages = AreaTextPages::FromSectionStart;
};

// One section of the default page with one empty, stamped paragraph.
CDocumentModel MakeEmptyDocumentModel();
// The largest object or page area id that the model uses (0 for none).
uint32_t HighestObjectId(const CDocumentModel& model);
