#pragma once

// The word processor's equation script read into a tree. The script is a line of words and
// marks: `{ }` group, `a over b` is a fraction, `sqrt x` and `root n of x` roots, `x^2` and
// `x_i` (or `sup`, `sub`) scripts, `sum`, `prod` and `int` take limits with `_`/`^` or
// `from`/`to`, `left ( ... right )` fences, `matrix{a & b # c & d}` (and pmatrix, bmatrix,
// dmatrix, cases) arrays, `bar`, `vec`, `hat`... accents, Greek letters by name (alpha,
// ALPHA), symbols by name (times, le, inf...), `"text"` as it stands, `~` and `` ` `` spaces.
// Keywords are matched without regard to case, except Greek letters, whose case is the
// letter's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class EquationNodeKind : uint8_t {
    Row,         // children side by side
    Text,        // text in its style
    Space,       // text: "normal" or "thin"
    Fraction,    // children: numerator, denominator
    Root,        // children: radicand, and the index when there is one
    Scripts,     // children: base, subscript, superscript (an empty Row where absent)
    BigOperator, // text: the operator's symbol; children: lower limit, upper limit (empty Rows where absent)
    Fenced,      // text: opening delimiter, close: closing one ("" for none); children: the body
    Matrix,      // text/close: the delimiters around it; children: cells row by row; columns
    Accent,      // text: the mark (U+0304 bar, U+20D7 vec ...); children: the base
};

enum class EquationTextStyle : uint8_t {
    Italic,   // variables
    Upright,  // numbers, function names, quoted text, upright Greek capitals
    Operator, // + - = and the like, with room around them
    Bold,
};

struct CEquationNode {
    EquationNodeKind kind = EquationNodeKind::Row;
    std::string text;
    std::string close;
    EquationTextStyle style = EquationTextStyle::Italic;
    int columns = 0;
    std::vector<CEquationNode> children;
};

// The tree of a script; nullopt when the script is not well formed (an unclosed group, `root`
// without `of`, a fence without its `right`...), which the caller shows as the script's text.
std::optional<CEquationNode> ParseEquationScript(std::string_view script);
