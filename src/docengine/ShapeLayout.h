#pragma once

// Drawing objects and pictures on the page: the box an object takes in its line (none for
// one that floats), where a floating object goes from its placement, and the frame's
// shapes, pictures and captions of a drawing object drawn at a place.

#include "docengine/DocumentModel.h"
#include "docengine/PageFrame.h"

#include <optional>

// The box a picture or drawing object cell stands in on its line: its size when it stands
// in the line like a character; when it floats, no width and no height, except that one
// placed from its paragraph with text above and below it reaches to its bottom (the text
// of the line goes below it). None for other cells.
struct CInlineBox {
    double width = 0;
    double height = 0;
};
std::optional<CInlineBox> InlineObjectBox(const CDocumentModel& model, const CCell& cell);

// The placement of a picture or drawing object cell that floats, none otherwise.
const CObjectPlacement* FloatingPlacement(const CDocumentModel& model, const CCell& cell);

// The rectangles that a floating object's offsets count from on its page.
struct CAnchorArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};
struct CAnchorAreas {
    CAnchorArea paper;
    CAnchorArea page;      // the body between the margins
    CAnchorArea column;    // the column of the anchor, body height
    CAnchorArea paragraph; // the anchor's paragraph: its left indent and its line's top
};

// The top left corner of an object of the size on its page.
struct CFramePoint {
    double x = 0;
    double y = 0;
};
CFramePoint PlaceFloatingObject(const CObjectPlacement& placement, const CAnchorAreas& areas, double width,
                                double height);

// Adds a drawing object with its top left corner at (x, y): its shapes (a group's children
// at their places), pictures and caption.
void AddShapeToFrame(const CDocumentModel& model, const CShape& shape, double x, double y, CPageFrame& frame);
