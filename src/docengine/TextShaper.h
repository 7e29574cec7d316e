#pragma once

// Shaping and line breaking of one paragraph with Pango. A paragraph is cut at its line
// breaks into segments, and each segment is one PangoLayout, so a forced break always
// starts a new line (also at the very end) and the first-line indent applies only once.
// All layouts come from one context whose font options switch hint metrics and glyph
// position rounding off, at 72 dpi so that one Pango unit is one point: line breaks do
// not depend on the output resolution.

#include "docengine/DocumentModel.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoLayout PangoLayout;
struct CEquationBox;

struct CLineMetrics {
    size_t firstCell = 0; // cells [firstCell, endCell) of the paragraph are on this line
    size_t endCell = 0;
    double height = 0;   // distance to the next line's top
    double ascent = 0;   // from the line's top to its baseline
    double x = 0;        // of the line's start from the paragraph's left indent
    int segment = 0;     // which segment layout holds the line
    int segmentLine = 0; // its line number within that layout
};

// Shared by the cached lines and the page frames drawn from them.
using CLayoutPtr = std::shared_ptr<PangoLayout>;

// The laid-out lines of a paragraph, kept by the layout with the paragraph's placement and
// its change stamp. The shaped layouts stay with them, so drawing a page does not shape its
// paragraphs again.
struct CParagraphLines {
    uint64_t version = 0;
    double width = 0;
    int pageNumber = 0; // the number that page-number cells were shaped with (0: none)
    std::vector<CLineMetrics> lines;
    std::vector<CLayoutPtr> segments; // one per segment, as in CShapedParagraph
    std::vector<int> cellByte;
    // Every equation cell's set box by cell index: it stands on the line as one character of
    // its width, and the page frame draws its texts and rules where that character is.
    std::map<size_t, std::shared_ptr<const CEquationBox>> equations;
    // The paragraph's number or bullet, set on one line before the first line's text, which
    // moves on by numberAdvance (the number's width and the gap after it).
    std::u32string number;
    CLayoutPtr numberLayout;
    double numberAdvance = 0;
};

struct CShapedParagraph {
    CParagraphLines metrics;
    std::vector<CLayoutPtr> segments;
    // Byte offset of every cell in its segment's text, for finding objects on a line.
    std::vector<int> cellByte;
};

struct CShapeInput {
    const std::vector<CCell>* cells = nullptr;
    const CParaShape* shape = nullptr;
    uint16_t endShape = 0;
    double width = 0;
    int pageNumber = 0;
};

// The paragraph laid out at the width, with the Pango layouts that drawing it takes.
CShapedParagraph ShapeParagraph(const CDocumentModel& model, const CShapeInput& input);
// A body paragraph's lines at the width, stamped with its version, as the layout keeps them.
// `number` is the text its heading puts before it (ParagraphNumbers.h), none for none.
std::shared_ptr<const CParagraphLines> ShapeParagraphLines(const CDocumentModel& model, const CParagraph& paragraph,
                                                           double width, int pageNumber,
                                                           const std::u32string& number = {});

// The lines with their metrics only: without the Pango layouts, which stay with (and are
// freed by) the lines they came from, nor the cells' places in their texts, which only
// those layouts are read with. A page drawn from such lines shapes its paragraphs
// again; lines let go of a page drawn, and lines read from the shaped-lines store
// (ShapedLineStore.h), are kept so.
std::shared_ptr<const CParagraphLines> LinesWithoutShapedText(const CParagraphLines& shaped);

// The installed family for a requested face (CFaceTable::Resolve): the "font_faces" setting's
// family for it, the family itself when fontconfig has it, its stand-in from the faces' table,
// otherwise Nanum Gothic for gothic and sans-serif names and Nanum Myeongjo for the rest.
std::string ResolveFontFamily(const std::string& requested);

// One line of text in one char shape, never broken: pieces that are set on their own, such as
// the parts of an equation. Ascent and descent are the line's, around its baseline.
struct CShapedRun {
    CLayoutPtr layout;
    double width = 0;
    double ascent = 0;
    double descent = 0;
};
CShapedRun ShapeTextRun(std::string_view utf8, const CCharShape& shape);

// True when the paragraph holds page-number cells (its lines then depend on the page).
bool HasPageNumber(const std::vector<CCell>& cells);
