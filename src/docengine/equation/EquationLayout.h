#pragma once

// An equation set as a box: text pieces and rules placed around a baseline, ready to be put
// on a line like a picture and drawn into a page frame. Sizes follow the equation's char
// shape: scripts and limits are smaller, fractions stack on the maths axis, roots and fences
// grow with what they hold.

#include "docengine/DocumentModel.h"
#include "docengine/TextShaper.h"
#include "docengine/equation/EquationScript.h"

#include <string_view>
#include <vector>

// Coordinates in points from the box's left end on its baseline; y grows downwards.
struct CEquationText {
    CLayoutPtr layout; // a single-line layout; its first line is drawn
    double x = 0;
    double baseline = 0;
};

struct CEquationRule {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double width = 0.5;
};

struct CEquationBox {
    double width = 0;
    double ascent = 0;  // above the baseline
    double descent = 0; // below it
    std::vector<CEquationText> texts;
    std::vector<CEquationRule> rules;
};

CEquationBox LayoutEquation(const CEquationNode& root, const CCharShape& shape);

// The shape an equation object is set in: its own size and colour in a Times face, as the
// word processor sets equations in a serif equation face of its own; letters the face lacks
// (Hangul) come from the layout's fallback faces.
CCharShape EquationCharShape(const CEquation& equation);

// The script's equation, or, when the script is not well formed, its text as it stands, so an
// equation is never lost from the page.
CEquationBox LayoutEquationScript(std::string_view script, const CCharShape& shape);
