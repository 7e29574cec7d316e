/*
 * Parses an equation script into a CEquationNode tree in two passes. Tokenize splits the text into
 * words, numbers, quoted text, structure marks, non-ASCII runs and operator marks, then adds one
 * End token. CParser descends recursively: rows are made of scripted atoms, and atoms are groups,
 * words, marks or plain text. Any failure returns an empty optional up through every caller, so
 * one malformed part rejects the whole script. A shared depth counter and a limit on script size
 * bound the work.
 */
#include "docengine/equation/EquationScript.h"

#include "docengine/equation/EquationSymbols.h"

#include <cctype>

namespace {

// Deeper nesting than this is no real equation; refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 64;
// Scripts over 64 KiB are refused before tokenizing.
constexpr size_t kMaxScript = 64 * 1024;

// Word is a run of ASCII letters, Number a run of digits and dots, and Quoted the inside of double
// quotes. Mark is one structure character, Other is a non-ASCII run or an operator mark, and End
// closes every token list.
enum class TokenKind : uint8_t { Word, Number, Quoted, Mark, Other, End };

struct CToken {
    TokenKind kind = TokenKind::End;
    std::string text;
};

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Marks that stand alone as structure.
bool IsStructureMark(char c)
{
    return c == '{' || c == '}' || c == '^' || c == '_' || c == '~' || c == '`' || c == '&' || c == '#';
}

std::vector<CToken> Tokenize(std::string_view script)
{
    std::vector<CToken> tokens;
    size_t i = 0;
    while (i < script.size()) {
        const unsigned char c = static_cast<unsigned char>(script[i]);
        // Spaces only separate tokens and put no space in the tree; spaces come from "~" and "`".
        if (std::isspace(c)) {
            ++i;
        } else if (IsAsciiLetter(c)) {
            size_t end = i;
            while (end < script.size() && IsAsciiLetter(static_cast<unsigned char>(script[end])))
                ++end;
            tokens.push_back({TokenKind::Word, std::string(script.substr(i, end - i))});
            i = end;
        } else if (IsAsciiDigit(c) || (c == '.' && i + 1 < script.size() && IsAsciiDigit(script[i + 1]))) {
            size_t end = i;
            while (end < script.size() && (IsAsciiDigit(static_cast<unsigned char>(script[end])) || script[end] == '.'))
                ++end;
            tokens.push_back({TokenKind::Number, std::string(script.substr(i, end - i))});
            i = end;
        } else if (c == '"') {
            // An unclosed quote runs to the end of the script; i then passes the size and the loop
            // ends.
            const size_t close = script.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? script.size() : close;
            tokens.push_back({TokenKind::Quoted, std::string(script.substr(i + 1, end - i - 1))});
            i = end + 1;
        } else if (IsStructureMark(static_cast<char>(c))) {
            tokens.push_back({TokenKind::Mark, std::string(1, static_cast<char>(c))});
            ++i;
        } else if (c >= 0x80) {
            // Letters of other scripts (Korean words in an equation) stay together as text.
            size_t end = i;
            // Bytes at or above 0x80 are grouped without checking UTF-8 boundaries, so a run of
            // Korean letters becomes one token.
            while (end < script.size() && static_cast<unsigned char>(script[end]) >= 0x80)
                ++end;
            tokens.push_back({TokenKind::Other, std::string(script.substr(i, end - i))});
            i = end;
        } else {
            // Operator marks: the longest spelled symbol first ("<->" before "<-" before "<").
            size_t length = 1;
            // Three bytes are tried against MarkSymbol, then two, and otherwise one byte is taken;
            // the size_t countdown stops once candidate drops to 1.
            for (size_t candidate = 3; candidate >= 2; --candidate) {
                if (i + candidate <= script.size() && MarkSymbol(script.substr(i, candidate))) {
                    length = candidate;
                    break;
                }
            }
            tokens.push_back({TokenKind::Other, std::string(script.substr(i, length))});
            i += length;
        }
    }
    // The End token keeps Peek in bounds, since Take never moves past it.
    tokens.push_back({TokenKind::End, ""});
    return tokens;
}

CEquationNode MakeText(std::string text, EquationTextStyle style)
{
    CEquationNode node;
    node.kind = EquationNodeKind::Text;
    node.text = std::move(text);
    node.style = style;
    return node;
}

CEquationNode MakeNode(EquationNodeKind kind, std::vector<CEquationNode> children)
{
    CEquationNode node;
    node.kind = kind;
    node.children = std::move(children);
    return node;
}

CEquationNode EmptyRow()
{
    return MakeNode(EquationNodeKind::Row, {});
}

// Holds the tokens, a position into them and the current nesting depth.
class CParser {
public:
    explicit CParser(std::vector<CToken> tokens) : m_tokens(std::move(tokens)) {}

    std::optional<CEquationNode> ParseWhole()
    {
        std::optional<CEquationNode> row = ParseRow();
        // The whole script must form one row, so a row that ends early at a stray "}", "&", "#" or
        // right is rejected here.
        if (!row || Peek().kind != TokenKind::End)
            return std::nullopt;
        return row;
    }

private:
    const CToken& Peek() const { return m_tokens[m_position]; }
    // At the last token, which is End, Take returns it without advancing, so reading past the end
    // keeps yielding End.
    CToken Take() { return m_tokens[m_position < m_tokens.size() - 1 ? m_position++ : m_position]; }

    // Keywords match regardless of ASCII case.
    bool PeekWord(std::string_view lower) const
    {
        return Peek().kind == TokenKind::Word && LowerAscii(Peek().text) == lower;
    }
    bool PeekMark(char mark) const { return Peek().kind == TokenKind::Mark && Peek().text[0] == mark; }

    // A row ends at the end of the script, a closing brace, `right`, or a matrix's cell and
    // row marks; the caller takes what ended it.
    bool AtRowEnd() const
    {
        return Peek().kind == TokenKind::End || PeekMark('}') || PeekMark('&') || PeekMark('#') || PeekWord("right");
    }

    std::optional<CEquationNode> ParseRow()
    {
        // ParseRow and ParseAtom each count a level, so the limit of 64 covers nested rows and
        // atoms together.
        if (++m_depth > kMaxDepth)
            return std::nullopt;
        CEquationNode row = EmptyRow();
        while (!AtRowEnd()) {
            if (PeekWord("over") || PeekWord("atop")) {
                Take();
                // The fraction takes the item just before it and the one just after it.
                CEquationNode numerator = row.children.empty() ? EmptyRow() : std::move(row.children.back());
                if (!row.children.empty())
                    row.children.pop_back();
                // The denominator is one scripted item, not the rest of the row.
                std::optional<CEquationNode> denominator = ParseScripted();
                if (!denominator)
                    return std::nullopt;
                row.children.push_back(MakeNode(EquationNodeKind::Fraction, {std::move(numerator), std::move(*denominator)}));
                continue;
            }
            std::optional<CEquationNode> item = ParseScripted();
            if (!item)
                return std::nullopt;
            row.children.push_back(std::move(*item));
        }
        --m_depth;
        return row;
    }

    // An atom with the scripts that follow it.
    std::optional<CEquationNode> ParseScripted()
    {
        std::optional<CEquationNode> base = ParseAtom();
        if (!base)
            return std::nullopt;
        std::optional<CEquationNode> lower, upper;
        for (;;) {
            // from and to act as sub and sup only after a big operator.
            const bool sub = PeekMark('_') || PeekWord("sub") || (base->kind == EquationNodeKind::BigOperator && PeekWord("from"));
            const bool sup = PeekMark('^') || PeekWord("sup") || (base->kind == EquationNodeKind::BigOperator && PeekWord("to"));
            if (!sub && !sup)
                break;
            Take();
            // Each script is a single atom, and a later script of the same kind replaces an
            // earlier one, so "x^2^3" keeps 3 as its superscript.
            std::optional<CEquationNode> script = ParseAtom();
            if (!script)
                return std::nullopt;
            (sub ? lower : upper) = std::move(*script);
        }
        if (!lower && !upper)
            return base;
        if (base->kind == EquationNodeKind::BigOperator) {
            // Big operators carry their limits as their own two children, lower then upper, as
            // SetBigOperator reads them. Other bases are wrapped in a Scripts node of base, lower
            // and upper.
            base->children = {lower ? std::move(*lower) : EmptyRow(), upper ? std::move(*upper) : EmptyRow()};
            return base;
        }
        return MakeNode(EquationNodeKind::Scripts, {std::move(*base), lower ? std::move(*lower) : EmptyRow(),
                                                    upper ? std::move(*upper) : EmptyRow()});
    }

    std::optional<CEquationNode> ParseGroup()
    {
        Take(); // {
        std::optional<CEquationNode> row = ParseRow();
        // A group yields its row unchanged, so braces leave a Row node and nothing else in the
        // tree.
        if (!row || !PeekMark('}'))
            return std::nullopt;
        Take();
        return row;
    }

    std::optional<CEquationNode> ParseAtom()
    {
        if (++m_depth > kMaxDepth)
            return std::nullopt;
        std::optional<CEquationNode> atom = ParseAtomBody();
        --m_depth;
        return atom;
    }

    std::optional<CEquationNode> ParseAtomBody()
    {
        const CToken& token = Peek();
        switch (token.kind) {
        case TokenKind::End:
            return std::nullopt;
        case TokenKind::Number:
            return MakeText(Take().text, EquationTextStyle::Upright);
        case TokenKind::Quoted:
            return MakeText(Take().text, EquationTextStyle::Upright);
        case TokenKind::Other: {
            std::string text = Take().text;
            if (std::optional<std::string> symbol = MarkSymbol(text))
                return MakeText(*symbol, EquationTextStyle::Operator);
            // A non-symbol Other token whose first byte is 0x80 or above is text from another
            // script and is set upright. ASCII punctuation gets Operator style, which layout
            // spaces unless it is a tight mark.
            const bool korean = static_cast<unsigned char>(text[0]) >= 0x80;
            return MakeText(std::move(text), korean ? EquationTextStyle::Upright : EquationTextStyle::Operator);
        }
        case TokenKind::Mark:
            return ParseMark();
        case TokenKind::Word:
            return ParseWord();
        }
        return std::nullopt;
    }

    std::optional<CEquationNode> ParseMark()
    {
        const char mark = Peek().text[0];
        if (mark == '{')
            return ParseGroup();
        if (mark == '~' || mark == '`') {
            Take();
            CEquationNode space;
            space.kind = EquationNodeKind::Space;
            // "~" gives a normal space and "`" a thin one, the two names the layout measures.
            space.text = mark == '~' ? "normal" : "thin";
            return space;
        }
        // A script mark with nothing before it, a stray closing brace, a cell mark outside a
        // matrix: not well formed.
        return std::nullopt;
    }

    std::optional<CEquationNode> ParseWord()
    {
        const std::string word = Peek().text;
        const std::string lower = LowerAscii(word);
        if (lower == "sqrt") {
            Take();
            std::optional<CEquationNode> radicand = ParseAtom();
            if (!radicand)
                return std::nullopt;
            return MakeNode(EquationNodeKind::Root, {std::move(*radicand)});
        }
        if (lower == "root") {
            Take();
            std::optional<CEquationNode> index = ParseAtom();
            if (!index || !PeekWord("of"))
                return std::nullopt;
            Take();
            std::optional<CEquationNode> radicand = ParseAtom();
            if (!radicand)
                return std::nullopt;
            // Children are the radicand, then the index, so sqrt gives one child and SetRoot draws
            // an index only when a second child exists.
            return MakeNode(EquationNodeKind::Root, {std::move(*radicand), std::move(*index)});
        }
        if (lower == "left")
            return ParseFence();
        if (lower == "matrix" || lower == "pmatrix" || lower == "bmatrix" || lower == "dmatrix" || lower == "cases")
            return ParseMatrix(lower);
        if (lower == "rm" || lower == "it" || lower == "bold") {
            Take();
            std::optional<CEquationNode> styled = ParseAtom();
            // A style applies to the whole next atom, nested text included, but leaves operators
            // as they are.
            if (styled)
                Restyle(*styled, lower == "rm" ? EquationTextStyle::Upright
                                               : (lower == "it" ? EquationTextStyle::Italic : EquationTextStyle::Bold));
            return styled;
        }
        if (std::optional<std::string> mark = AccentMark(lower)) {
            Take();
            std::optional<CEquationNode> base = ParseAtom();
            if (!base)
                return std::nullopt;
            CEquationNode accent = MakeNode(EquationNodeKind::Accent, {std::move(*base)});
            accent.text = *mark;
            return accent;
        }
        if (std::optional<std::string> symbol = BigOperatorSymbol(lower)) {
            Take();
            // Both limit slots start as empty rows for ParseScripted to fill.
            CEquationNode op = MakeNode(EquationNodeKind::BigOperator, {EmptyRow(), EmptyRow()});
            op.text = *symbol;
            return op;
        }
        // Any other word is consumed, whether or not it names anything.
        Take();
        // The Greek lookup uses the word as typed, so its case selects the letter; capitals are
        // set upright and small letters italic.
        if (std::optional<std::string> greek = GreekLetter(word)) {
            const bool capital = word[0] >= 'A' && word[0] <= 'Z';
            return MakeText(*greek, capital ? EquationTextStyle::Upright : EquationTextStyle::Italic);
        }
        if (std::optional<std::string> symbol = NamedSymbol(lower))
            return MakeText(*symbol, EquationTextStyle::Operator);
        // Function names are set upright, and any other word is set as an italic variable.
        if (IsFunctionName(lower))
            return MakeText(word, EquationTextStyle::Upright);
        return MakeText(word, EquationTextStyle::Italic);
    }

    static void Restyle(CEquationNode& node, EquationTextStyle style)
    {
        if (node.kind == EquationNodeKind::Text && node.style != EquationTextStyle::Operator)
            node.style = style;
        for (CEquationNode& child : node.children)
            Restyle(child, style);
    }

    // The token after left or right, as a delimiter.
    std::optional<std::string> TakeDelimiter()
    {
        const CToken& token = Peek();
        // Braces arrive as Mark tokens, so they are looked up as lbrace and rbrace; any other
        // token is looked up by its text.
        std::string spelled = token.kind == TokenKind::Mark && token.text == "{" ? "lbrace"
                              : token.kind == TokenKind::Mark && token.text == "}" ? "rbrace"
                                                                                    : token.text;
        std::optional<std::string> delimiter = FenceDelimiter(spelled);
        // An unknown delimiter is left unconsumed, and the fence fails.
        if (delimiter)
            Take();
        return delimiter;
    }

    std::optional<CEquationNode> ParseFence()
    {
        Take(); // left
        std::optional<std::string> open = TakeDelimiter();
        if (!open)
            return std::nullopt;
        std::optional<CEquationNode> body = ParseRow();
        if (!body || !PeekWord("right"))
            return std::nullopt;
        Take();
        std::optional<std::string> close = TakeDelimiter();
        if (!close)
            return std::nullopt;
        CEquationNode fence = MakeNode(EquationNodeKind::Fenced, {std::move(*body)});
        fence.text = *open;
        fence.close = *close;
        return fence;
    }

    std::optional<CEquationNode> ParseMatrix(const std::string& kind)
    {
        // A brace must open the cells right after the keyword.
        Take();
        if (!PeekMark('{'))
            return std::nullopt;
        Take();
        std::vector<std::vector<CEquationNode>> rows(1);
        for (;;) {
            // Each cell is a row ended by "&" for the next cell, "#" for the next row or "}" for
            // the end; right or the end of the script fails.
            std::optional<CEquationNode> cell = ParseRow();
            if (!cell)
                return std::nullopt;
            rows.back().push_back(std::move(*cell));
            if (PeekMark('&')) {
                Take();
            } else if (PeekMark('#')) {
                Take();
                rows.emplace_back();
            } else if (PeekMark('}')) {
                Take();
                break;
            } else {
                return std::nullopt;
            }
        }
        CEquationNode matrix;
        matrix.kind = EquationNodeKind::Matrix;
        // The column count is that of the longest row, and shorter rows are padded with empty
        // rows, so the cells fill a full grid stored row by row.
        for (const auto& row : rows)
            matrix.columns = std::max(matrix.columns, static_cast<int>(row.size()));
        for (auto& row : rows) {
            row.resize(static_cast<size_t>(matrix.columns), EmptyRow());
            for (CEquationNode& cell : row)
                matrix.children.push_back(std::move(cell));
        }
        // These are the delimiters for each kind. A plain matrix has none, and cases has only an
        // opening brace, which layout takes as flush-left cells.
        if (kind == "pmatrix") {
            matrix.text = "(";
            matrix.close = ")";
        } else if (kind == "bmatrix") {
            matrix.text = "[";
            matrix.close = "]";
        } else if (kind == "dmatrix") {
            matrix.text = matrix.close = "|";
        } else if (kind == "cases") {
            matrix.text = "{";
        }
        return matrix;
    }

    std::vector<CToken> m_tokens;
    size_t m_position = 0;
    int m_depth = 0;
};

} // namespace

std::optional<CEquationNode> ParseEquationScript(std::string_view script)
{
    if (script.size() > kMaxScript)
        return std::nullopt;
    // Any malformed script yields nullopt, which LayoutEquationScript meets by setting the raw
    // text.
    return CParser(Tokenize(script)).ParseWhole();
}
