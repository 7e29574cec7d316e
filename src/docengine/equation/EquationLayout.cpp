/*
 * Turns a parsed equation tree into a box of positioned text runs and rules. CEquationSetter::Set
 * dispatches on each node's kind, and every setter first sets its children, then places their
 * boxes with Append at offsets from its own left end and baseline, so coordinates nest. y grows
 * downwards, so negative y lies above the baseline, and a box's ascent and descent bound its
 * pieces. A scale factor passed down the recursion multiplies the char shape's size, and scripts,
 * limits and fraction parts reduce it through Smaller. LayoutEquationScript parses a script and
 * falls back to setting the raw script as one upright run.
 */
#include "docengine/equation/EquationLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Proportions of the font size, chosen to look like typeset maths at text sizes.
constexpr double kScriptScale = 0.7;
// This is the floor for Smaller, so scripts of scripts stop shrinking at half the base size.
constexpr double kSmallestScale = 0.5;
constexpr double kAxis = 0.25;            // the maths axis above the baseline: fraction bars, operators
constexpr double kFractionGap = 0.12;     // between the bar and what is above or below it
constexpr double kRuleWidth = 0.05;
constexpr double kSuperscriptRise = 0.42;
constexpr double kSubscriptDrop = 0.2;
constexpr double kOperatorSpace = 0.2;    // on each side of + = < and the like
constexpr double kBigOperatorScale = 1.4;
constexpr double kMatrixColumnGap = 0.8;
constexpr double kMatrixRowGap = 0.25;

// Marks that are punctuation or brackets in maths: no room around them.
bool IsTightMark(const std::string& text)
{
    // Entries are compared as whole strings, so only a text that is exactly one of these marks is
    // tight; "′" and "°" are multi-byte UTF-8 entries.
    static const char* const tight[] = {",", ";", ":", ".", "(", ")", "[", "]", "|", "!", "'", "′", "/", "{", "}", "°"};
    return std::find(std::begin(tight), std::end(tight), text) != std::end(tight);
}

// Accents drawn as a glyph above the base (the others are rules).
const char* SpacingAccent(const std::string& mark)
{
    if (mark == "\u0302")
        return "ˆ";
    if (mark == "\u0303")
        return "˜";
    if (mark == "\u0307")
        return "˙";
    if (mark == "\u0308")
        return "¨";
    if (mark == "\u0301")
        return "´";
    if (mark == "\u0300")
        return "`";
    if (mark == "\u030C")
        return "ˇ";
    // On a null result, SetAccent draws "ˆ" for any accent that is neither listed here nor drawn
    // as a rule.
    return nullptr;
}

// Functions whose limits go below them, as lim does.
bool TakesLimitsBelow(const CEquationNode& base)
{
    // Only a plain text base such as lim counts here; a base wrapped in a group is a Row, so its
    // scripts are set at the side.
    if (base.kind != EquationNodeKind::Text)
        return false;
    const std::string& t = base.text;
    return t == "lim" || t == "max" || t == "min" || t == "liminf" || t == "limsup";
}

// The parser fills absent scripts, absent limits and padding matrix cells with this node, and the
// setters test for it to skip placing them.
bool IsEmptyRow(const CEquationNode& node)
{
    return node.kind == EquationNodeKind::Row && node.children.empty();
}

// Every piece of box is copied into into, shifted by (dx, dy); into's width, ascent and descent
// are left for the caller to update.
void Append(CEquationBox& into, const CEquationBox& box, double dx, double dy)
{
    for (const CEquationText& text : box.texts)
        into.texts.push_back({text.layout, text.x + dx, text.baseline + dy});
    for (const CEquationRule& rule : box.rules)
        into.rules.push_back({rule.x1 + dx, rule.y1 + dy, rule.x2 + dx, rule.y2 + dy, rule.width});
}

// Only the base char shape is held, and each Set call returns a fresh box measured from its own
// origin, so one setter serves a whole tree.
class CEquationSetter {
public:
    explicit CEquationSetter(const CCharShape& shape) : m_shape(shape) {}

    CEquationBox Set(const CEquationNode& node, double scale)
    {
        switch (node.kind) {
        case EquationNodeKind::Row:
            return SetRow(node, scale);
        case EquationNodeKind::Text:
            return SetText(node.text, node.style, scale);
        case EquationNodeKind::Space:
            // Widths are fractions of the current size: at size 10 and scale 1, a thin space is
            // 0.8 points and a normal space is 2.5.
            return Blank((node.text == "thin" ? 0.08 : 0.25) * Size(scale));
        case EquationNodeKind::Fraction:
            return SetFraction(node, scale);
        case EquationNodeKind::Root:
            return SetRoot(node, scale);
        case EquationNodeKind::Scripts:
            return SetScripts(node, scale);
        case EquationNodeKind::BigOperator:
            return SetBigOperator(node, scale);
        case EquationNodeKind::Fenced:
            return SetFenced(node, scale);
        case EquationNodeKind::Matrix:
            return SetMatrix(node, scale);
        case EquationNodeKind::Accent:
            return SetAccent(node, scale);
        }
        // This is reached only for a kind not listed above, and it gives an empty, zero-sized box.
        return {};
    }

    CEquationBox SetText(const std::string& text, EquationTextStyle style, double scale)
    {
        // The base shape is copied so that family, colour and its other settings carry over; only
        // size, italic and bold change per piece.
        CCharShape shape = m_shape;
        shape.size = Size(scale);
        shape.italic = style == EquationTextStyle::Italic;
        shape.bold = m_shape.bold || style == EquationTextStyle::Bold;
        const CShapedRun run = ShapeTextRun(text, shape);
        // Only operators get room, 0.2 of the size on each side: at size 10, "=" gains 2 points on
        // each side, while "(" or "," gains none.
        const bool spaced = style == EquationTextStyle::Operator && !IsTightMark(text);
        const double room = spaced ? kOperatorSpace * shape.size : 0;
        CEquationBox box;
        box.width = run.width + 2 * room;
        box.ascent = run.ascent;
        box.descent = run.descent;
        // The run sits on the box's baseline, moved right by the room on its left.
        box.texts.push_back({run.layout, room, 0});
        return box;
    }

private:
    // Sizes below one point are raised to one before scaling, so no piece is set at zero size.
    double Size(double scale) const { return std::max(m_shape.size, 1.0) * scale; }
    // Example: scale 1 becomes 0.7, then 0.49, which is raised to 0.5 and stays there.
    static double Smaller(double scale) { return std::max(scale * kScriptScale, kSmallestScale); }
    double Axis(double scale) const { return kAxis * Size(scale); }
    // Rules are at least 0.4 points thick, however small the scale.
    double Rule(double scale) const { return std::max(kRuleWidth * Size(scale), 0.4); }

    static CEquationBox Blank(double width)
    {
        CEquationBox box;
        box.width = width;
        return box;
    }

    // A sign at the start of a row or right after another operator is a sign of what follows
    // (-x, a = -b), set close to it.
    static bool IsUnarySign(const CEquationNode& row, size_t index)
    {
        const CEquationNode& node = row.children[index];
        if (node.kind != EquationNodeKind::Text || node.style != EquationTextStyle::Operator)
            return false;
        if (node.text != "-" && node.text != "+" && node.text != "±" && node.text != "∓")
            return false;
        if (index == 0)
            return true;
        // A sign right after a closing ")", "]" or "|" follows an operand, so it stays binary; a
        // sign after a non-text node, such as a fraction, is binary too.
        const CEquationNode& before = row.children[index - 1];
        return before.kind == EquationNodeKind::Text && before.style == EquationTextStyle::Operator &&
               before.text != ")" && before.text != "]" && before.text != "|";
    }

    CEquationBox SetRow(const CEquationNode& node, double scale)
    {
        CEquationBox row;
        for (size_t i = 0; i < node.children.size(); ++i) {
            const CEquationNode& child = node.children[i];
            const CEquationBox box =
                IsUnarySign(node, i) ? SetText(child.text, EquationTextStyle::Upright, scale) : Set(child, scale);
            // Each child goes at the running width on the row's baseline, and the row's ascent and
            // descent become the largest of its children's.
            Append(row, box, row.width, 0);
            row.width += box.width;
            row.ascent = std::max(row.ascent, box.ascent);
            row.descent = std::max(row.descent, box.descent);
        }
        return row;
    }

    CEquationBox SetFraction(const CEquationNode& node, double scale)
    {
        // The parts of a top-level fraction shrink only to 0.9. Inside anything already reduced
        // they use Smaller, so a fraction set at scale 0.9 has parts at 0.63.
        const double partScale = scale < 1 ? Smaller(scale) : scale * 0.9;
        const CEquationBox top = Set(node.children[0], partScale);
        const CEquationBox bottom = Set(node.children[1], partScale);
        const double pad = 0.1 * Size(scale);
        // The bar overhangs the wider part by 0.1 of the size on each side, and each part is
        // centred over it.
        const double width = std::max(top.width, bottom.width) + 2 * pad;
        const double axis = Axis(scale);
        const double gap = kFractionGap * Size(scale);
        CEquationBox box;
        box.width = width;
        // Example at size 10 and scale 1: the axis is 2.5 and the gap 1.2, so a numerator with
        // descent 2 sits on y = −5.7 and the bar on y = −2.5.
        const double topBaseline = -axis - gap - top.descent;
        const double bottomBaseline = -axis + gap + bottom.ascent;
        Append(box, top, (width - top.width) / 2, topBaseline);
        Append(box, bottom, (width - bottom.width) / 2, bottomBaseline);
        // The bar lies on the maths axis across the full width, with its thickness from Rule.
        box.rules.push_back({0, -axis, width, -axis, Rule(scale)});
        // topBaseline is negative, so the numerator's top is −topBaseline + top.ascent above the
        // baseline.
        box.ascent = -topBaseline + top.ascent;
        box.descent = bottomBaseline + bottom.descent;
        return box;
    }

    CEquationBox SetRoot(const CEquationNode& node, double scale)
    {
        const CEquationBox radicand = Set(node.children[0], scale);
        const double size = Size(scale);
        const double over = 0.15 * size;
        // The top of the sign is negative, so above the baseline. It stands at least 0.7 of the
        // size tall plus 0.15 of clearance, even over a low radicand.
        const double top = -(std::max(radicand.ascent, 0.7 * size) + over);
        const double bottom = std::max(radicand.descent, 0.2 * size);
        const double signWidth = 0.55 * size;
        CEquationBox box;
        double left = 0;
        if (node.children.size() > 1) {
            // The index sits in the crook of the sign.
            const CEquationBox index = Set(node.children[1], Smaller(Smaller(scale)));
            // The sign moves right by however much of the index's width overruns the first 0.3 of
            // the sign. A narrow index leaves left at 0.
            left = std::max(0.0, index.width - 0.3 * signWidth);
            Append(box, index, 0, top * 0.45);
            box.ascent = std::max(box.ascent, -top * 0.45 + index.ascent);
        }
        const double rule = Rule(scale);
        const double midY = (top + bottom) * 0.5 + 0.15 * size;
        // The sign is three strokes: a short tick rising to the right, a down stroke 1.6 times as
        // thick to the bottom, and a long up stroke to the top, where the bar over the radicand
        // starts.
        box.rules.push_back({left, midY, left + 0.2 * signWidth, midY - 0.08 * size, rule});
        box.rules.push_back({left + 0.2 * signWidth, midY - 0.08 * size, left + 0.5 * signWidth, bottom, rule * 1.6});
        box.rules.push_back({left + 0.5 * signWidth, bottom, left + signWidth, top, rule});
        const double start = left + signWidth;
        const double end = start + radicand.width + 0.1 * size;
        // The bar runs 0.1 of the size past the radicand.
        box.rules.push_back({start, top, end, top, rule});
        Append(box, radicand, start + 0.05 * size, 0);
        box.width = end + 0.05 * size;
        // The ascent covers the bar's thickness above its top line.
        box.ascent = std::max(box.ascent, -top + rule);
        box.descent = std::max(radicand.descent, bottom);
        return box;
    }

    CEquationBox SetScripts(const CEquationNode& node, double scale)
    {
        // A Scripts node holds the base, the subscript and the superscript, in that order.
        const CEquationNode& baseNode = node.children[0];
        const CEquationBox base = Set(baseNode, scale);
        const double small = Smaller(scale);
        // Bases such as lim take their scripts as limits stacked below and above instead.
        if (TakesLimitsBelow(baseNode))
            return StackLimits(base, node.children[1], node.children[2], small, scale);
        CEquationBox box = base;
        double scriptsWidth = 0;
        const double size = Size(scale);
        if (!IsEmptyRow(node.children[2])) {
            const CEquationBox sup = Set(node.children[2], small);
            // The superscript rises at least 0.42 of the size. Over a tall base it rises further,
            // until the point halfway up its ascent is level with the base's top.
            const double rise = std::max(kSuperscriptRise * size, base.ascent - 0.5 * sup.ascent);
            // Both scripts start at the same x, 0.03 of the size past the base, so the box widens
            // by the wider of the two.
            Append(box, sup, base.width + 0.03 * size, -rise);
            box.ascent = std::max(box.ascent, rise + sup.ascent);
            scriptsWidth = std::max(scriptsWidth, sup.width + 0.03 * size);
        }
        if (!IsEmptyRow(node.children[1])) {
            const CEquationBox sub = Set(node.children[1], small);
            // The subscript drops at least 0.2 of the size, or 0.1 below the base's descent when
            // that is deeper.
            const double drop = std::max(kSubscriptDrop * size, base.descent + 0.1 * size);
            Append(box, sub, base.width + 0.03 * size, drop);
            box.descent = std::max(box.descent, drop + sub.descent);
            scriptsWidth = std::max(scriptsWidth, sub.width + 0.03 * size);
        }
        box.width = base.width + scriptsWidth;
        return box;
    }

    // Limits centred below and above their operator.
    CEquationBox StackLimits(const CEquationBox& base, const CEquationNode& lowerNode, const CEquationNode& upperNode,
                             double limitScale, double scale)
    {
        const double gap = 0.1 * Size(scale);
        const CEquationBox lower = Set(lowerNode, limitScale);
        const CEquationBox upper = Set(upperNode, limitScale);
        // The widest of the three sets the width, and each is centred in it.
        const double width = std::max({base.width, lower.width, upper.width});
        CEquationBox box;
        box.width = width;
        Append(box, base, (width - base.width) / 2, 0);
        box.ascent = base.ascent;
        box.descent = base.descent;
        // An empty limit is still set but adds no height and is not placed.
        if (!IsEmptyRow(upperNode)) {
            // The upper limit's baseline is chosen so that its descent ends one gap above the
            // base's top.
            const double baseline = -base.ascent - gap - upper.descent;
            Append(box, upper, (width - upper.width) / 2, baseline);
            box.ascent = -baseline + upper.ascent;
        }
        if (!IsEmptyRow(lowerNode)) {
            const double baseline = base.descent + gap + lower.ascent;
            Append(box, lower, (width - lower.width) / 2, baseline);
            box.descent = baseline + lower.descent;
        }
        return box;
    }

    CEquationBox SetBigOperator(const CEquationNode& node, double scale)
    {
        // The symbol is set 1.4 times larger than the text around it.
        CEquationBox symbol = SetText(node.text, EquationTextStyle::Upright, scale * kBigOperatorScale);
        // Centre the larger symbol on the maths axis.
        const double shift = (symbol.ascent - symbol.descent) / 2 - Axis(scale);
        // Moving every baseline by shift puts the middle of the ink, at (descent − ascent)/2, onto
        // −axis; ascent and descent are adjusted to match.
        for (CEquationText& text : symbol.texts)
            text.baseline += shift;
        symbol.ascent -= shift;
        symbol.descent += shift;
        // Integrals take their limits at the side; every other big operator stacks them.
        const bool integral = node.text == "∫" || node.text == "∬" || node.text == "∭" || node.text == "∮";
        if (integral) {
            CEquationBox box = symbol;
            const double small = Smaller(scale);
            double scriptsWidth = 0;
            // A BigOperator's children are the lower limit, then the upper.
            if (!IsEmptyRow(node.children[1])) {
                const CEquationBox upper = Set(node.children[1], small);
                // The upper limit's top is level with the symbol's top, so the box's ascent stays
                // the symbol's.
                Append(box, upper, symbol.width, -symbol.ascent + upper.ascent);
                scriptsWidth = upper.width;
            }
            if (!IsEmptyRow(node.children[0])) {
                const CEquationBox lower = Set(node.children[0], small);
                // The lower limit starts 0.7 of the way across the symbol, with its baseline at
                // the symbol's bottom.
                Append(box, lower, symbol.width * 0.7, symbol.descent);
                box.descent = std::max(box.descent, symbol.descent + lower.descent);
                // Only the part of the lower limit that runs past the symbol's right end widens
                // the box.
                scriptsWidth = std::max(scriptsWidth, lower.width - symbol.width * 0.3);
            }
            // A further 0.1 of the size is left after the operator and its scripts.
            box.width = symbol.width + std::max(scriptsWidth, 0.0) + 0.1 * Size(scale);
            return box;
        }
        // Other big operators get limits at Smaller(scale), centred on the symbol, and the same
        // 0.1 of the size after them.
        CEquationBox box = StackLimits(symbol, node.children[0], node.children[1], Smaller(scale), scale);
        box.width += 0.1 * Size(scale);
        return box;
    }

    // A delimiter as tall as what it encloses, centred on the axis.
    CEquationBox SetDelimiter(const std::string& delimiter, double height, double scale)
    {
        // An empty delimiter, meaning no bracket on that side, leaves only a thin gap of 0.05 of
        // the size.
        if (delimiter.empty())
            return Blank(0.05 * Size(scale));
        // A delimiter of the text's size covers one line of text, even centred on the axis.
        const CEquationBox natural = SetText(delimiter, EquationTextStyle::Upright, scale);
        const double needed = height / std::max(natural.ascent + natural.descent, 1.0);
        // Growth under 1.25 times is skipped, so a body barely taller than a line keeps a
        // delimiter of the text's own size. Example: a height of 30 over a natural height of 12
        // gives 2.5, so the delimiter is set at 2.5 times the scale.
        const double grown = needed < 1.25 ? 1.0 : needed;
        CEquationBox box = grown == 1.0 ? natural : SetText(delimiter, EquationTextStyle::Upright, scale * grown);
        // The delimiter is centred on the axis as in SetBigOperator; the axis is taken at the
        // ungrown scale.
        const double shift = (box.ascent - box.descent) / 2 - Axis(scale);
        for (CEquationText& text : box.texts)
            text.baseline += shift;
        box.ascent -= shift;
        box.descent += shift;
        return box;
    }

    CEquationBox Enclose(const CEquationBox& body, const std::string& open, const std::string& close, double scale)
    {
        // The height the delimiters must cover, symmetric about the axis.
        const double axis = Axis(scale);
        // Example at size 10: with the axis at 2.5, a body ascent of 12 and descent of 3 give half
        // = max(9.5, 5.5) = 9.5, so each delimiter must cover 19 points.
        const double half = std::max(body.ascent - axis, body.descent + axis);
        const CEquationBox left = SetDelimiter(open, 2 * half, scale);
        const CEquationBox right = SetDelimiter(close, 2 * half, scale);
        CEquationBox box;
        // The opening delimiter, the body and the closing delimiter are laid left to right on one
        // shared baseline.
        Append(box, left, 0, 0);
        Append(box, body, left.width, 0);
        Append(box, right, left.width + body.width, 0);
        box.width = left.width + body.width + right.width;
        box.ascent = std::max({left.ascent, body.ascent, right.ascent});
        box.descent = std::max({left.descent, body.descent, right.descent});
        return box;
    }

    CEquationBox SetFenced(const CEquationNode& node, double scale)
    {
        // A Fenced node keeps its opening delimiter in text and its closing one in close.
        return Enclose(Set(node.children[0], scale), node.text, node.close, scale);
    }

    CEquationBox SetMatrix(const CEquationNode& node, double scale)
    {
        // Cells are stored row by row. A column count below 1 is treated as 1, and the row count
        // is rounded up.
        const size_t columns = static_cast<size_t>(std::max(node.columns, 1));
        const size_t rows = (node.children.size() + columns - 1) / columns;
        std::vector<CEquationBox> cells;
        for (const CEquationNode& cell : node.children)
            cells.push_back(Set(cell, scale));
        std::vector<double> widths(columns, 0), ascents(rows, 0), descents(rows, 0);
        for (size_t i = 0; i < cells.size(); ++i) {
            widths[i % columns] = std::max(widths[i % columns], cells[i].width);
            // Each row is at least 0.7 of the size high and 0.2 deep, so a row of empty cells
            // keeps the height of a line.
            ascents[i / columns] = std::max(ascents[i / columns], std::max(cells[i].ascent, 0.7 * Size(scale)));
            descents[i / columns] = std::max(descents[i / columns], std::max(cells[i].descent, 0.2 * Size(scale)));
        }
        const double columnGap = kMatrixColumnGap * Size(scale);
        const double rowGap = kMatrixRowGap * Size(scale);
        double height = 0;
        // The height adds each row's ascent and descent, with one row gap between neighbouring
        // rows.
        for (size_t r = 0; r < rows; ++r)
            height += ascents[r] + descents[r] + (r > 0 ? rowGap : 0);
        // The block is centred on the axis: its top is half its height above the axis.
        double y = -Axis(scale) - height / 2;
        // The parser marks cases as a brace with no closing delimiter, and their cells are set
        // flush left; every other matrix centres each cell in its column.
        const bool leftAligned = node.text == "{" && node.close.empty(); // cases
        CEquationBox body;
        for (size_t r = 0; r < rows; ++r) {
            const double baseline = y + ascents[r];
            double x = 0;
            for (size_t c = 0; c < columns; ++c) {
                // The index r * columns + c relies on every row holding exactly columns cells,
                // which the parser's padding provides.
                const CEquationBox& cell = cells[r * columns + c];
                Append(body, cell, leftAligned ? x : x + (widths[c] - cell.width) / 2, baseline);
                // The column gap goes only between columns, not after the last one.
                x += widths[c] + (c + 1 < columns ? columnGap : 0);
            }
            body.width = std::max(body.width, x);
            // The next row's top is this row's bottom plus the row gap.
            y = baseline + descents[r] + rowGap;
        }
        // Ascent and descent come from the block's height about the axis, not from the cells.
        body.ascent = Axis(scale) + height / 2;
        body.descent = height / 2 - Axis(scale);
        // A padding of 0.15 of the size on both sides keeps the cells off the delimiters, which
        // Enclose then sizes to the padded block.
        const double pad = 0.15 * Size(scale);
        CEquationBox padded;
        Append(padded, body, pad, 0);
        padded.width = body.width + 2 * pad;
        padded.ascent = body.ascent;
        padded.descent = body.descent;
        return Enclose(padded, node.text, node.close, scale);
    }

    CEquationBox SetAccent(const CEquationNode& node, double scale)
    {
        CEquationBox box = Set(node.children[0], scale);
        const double size = Size(scale);
        const double rule = Rule(scale);
        // This is the line just above the base's top, 0.08 of the size clear of it.
        const double top = -box.ascent - 0.08 * size;
        if (node.text == "\u0332") { // under
            const double y = box.descent + 0.08 * size;
            // The underline lies 0.08 of the size below the base's descent, and the descent grows
            // by that gap plus the rule.
            box.rules.push_back({0, y, box.width, y, rule});
            box.descent = y + rule;
        } else if (node.text == "\u0304" || node.text == "\u20D7" || node.text == "\u20E1") { // bar, vec, dyad
            box.rules.push_back({0, top, box.width, top, rule});
            const double head = 0.18 * size;
            // Vec and dyad add an arrowhead at the right end, and dyad also adds a mirrored one at
            // the left.
            if (node.text != "\u0304") {
                box.rules.push_back({box.width - head, top - head * 0.5, box.width, top, rule});
                box.rules.push_back({box.width - head, top + head * 0.5, box.width, top, rule});
            }
            if (node.text == "\u20E1") {
                box.rules.push_back({head, top - head * 0.5, 0, top, rule});
                box.rules.push_back({head, top + head * 0.5, 0, top, rule});
            }
            // A plain bar adds only the rule's thickness; an arrowhead reaches half its length
            // higher.
            box.ascent = -top + (node.text == "\u0304" ? rule : head * 0.5 + rule);
        } else {
            const char* glyph = SpacingAccent(node.text);
            const CEquationBox mark = SetText(glyph ? glyph : "ˆ", EquationTextStyle::Upright, scale);
            // The mark's glyph sits high in its own line; put the foot of its ink near the top of the base.
            const double baseline = top + mark.ascent * 0.55;
            Append(box, mark, (box.width - mark.width) / 2, baseline);
            // The box's height takes in only 0.45 of the mark's ascent above the mark's baseline.
            box.ascent = std::max(box.ascent, -baseline + mark.ascent * 0.45);
        }
        return box;
    }

    CCharShape m_shape;
};

} // namespace

// Setting starts at scale 1, so the shape's own size is the size of the outermost row.
CEquationBox LayoutEquation(const CEquationNode& root, const CCharShape& shape)
{
    return CEquationSetter(shape).Set(root, 1.0);
}

CCharShape EquationCharShape(const CEquation& equation)
{
    CCharShape shape;
    shape.fontFamily = "Times New Roman";
    // The size is clamped to 1–4096 points; fields other than family, size and colour keep
    // CCharShape's defaults.
    shape.size = std::clamp(equation.size, 1.0, 4096.0);
    shape.color = equation.color;
    return shape;
}

CEquationBox LayoutEquationScript(std::string_view script, const CCharShape& shape)
{
    // A script the parser rejects is set as one upright run at full size, with its spaces and
    // marks included.
    if (std::optional<CEquationNode> tree = ParseEquationScript(script))
        return LayoutEquation(*tree, shape);
    return CEquationSetter(shape).SetText(std::string(script), EquationTextStyle::Upright, 1.0);
}
