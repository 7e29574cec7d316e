#pragma once

// The content model of a document: sections with their page geometry and page areas,
// paragraphs with their shapes, and the cells that make up a paragraph. Every length is in
// points (1/72 inch). A paragraph is a flat sequence of cells: one cell per character and
// one per inline object (tab, line break, field boundary, bookmark, picture, page number),
// so a position is simply "before cell k of paragraph p".

#include <cstdint>
#include <memory>
#include <string>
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
};

struct CCell {
    InlineKind kind = InlineKind::Text;
    uint16_t charShape = 0; // index into the document's char shape table
    uint32_t value = 0;

    bool operator==(const CCell&) const = default;
};

struct CCharShape {
    std::string fontFamily = "NanumMyeongjo";
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    uint32_t color = 0x000000; // 0xRRGGBB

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
    std::vector<CTabStop> tabStops;

    bool operator==(const CParaShape&) const = default;
};

struct CParagraph {
    std::vector<CCell> cells;
    CParaShape shape;
    uint16_t endShape = 0; // char shape of the paragraph mark (height of an empty line)
    // Set on the first paragraph of every section: the section's page definition.
    std::shared_ptr<struct CSection> sectionStart;
    // Changes whenever the cells or the shape change; the layout caches lines by it.
    uint64_t version = 0;

    // Caches keyed by version: the cells that hold objects, and the laid-out lines.
    mutable uint64_t objectCellsVersion = 0;
    mutable std::vector<uint32_t> objectCells;
    mutable std::shared_ptr<const struct CParagraphLines> lines;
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

    bool operator==(const CPageGeometry&) const = default;
};

enum class AreaKind : uint8_t { Header, Footer };
enum class AreaPages : uint8_t { All, Odd, Even };

// A header or footer: its paragraphs are drawn on every page of the section that it
// applies to. Fields in it have one instance per such page.
struct CPageArea {
    AreaKind kind = AreaKind::Header;
    AreaPages pages = AreaPages::All;
    std::vector<CParagraph> paragraphs;
    uint32_t id = 0; // unique within the document, keys the per-page field texts
};

struct CSection {
    CPageGeometry geometry;
    std::vector<CPageArea> areas;
};

struct CField {
    std::string name;
};

struct CBookmark {
    std::string name;
};

struct CPicture {
    std::shared_ptr<const std::vector<uint8_t>> bytes; // the image file as it was given
    std::string format;                                 // "png", "bmp", "jpg", ...
    double width = 0;
    double height = 0;
};
