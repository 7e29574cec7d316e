/*
 * Turns names from the equation script into UTF-8 text by searching fixed tables of name and value
 * pairs in order, where the first equal key wins. Most lookups fold ASCII capitals to lower case
 * first, so "TIMES" and "times" find the same entry. MarkSymbol compares marks exactly.
 * GreekLetter chooses between a lower-case table and a capital table from the case of the name's
 * first letter. No function keeps state, so they can be called in any order.
 */
#include "docengine/equation/EquationSymbols.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using CName = std::pair<std::string_view, std::string_view>;

// Lower-case letters. GreekLetter uses this table when the name does not begin with an ASCII
// capital.
constexpr std::array<CName, 24> kGreek = {{
    {"alpha", "α"}, {"beta", "β"},  {"gamma", "γ"}, {"delta", "δ"},   {"epsilon", "ε"}, {"zeta", "ζ"},
    {"eta", "η"},   {"theta", "θ"}, {"iota", "ι"},  {"kappa", "κ"},   {"lambda", "λ"},  {"mu", "μ"},
    {"nu", "ν"},    {"xi", "ξ"},    {"omicron", "ο"}, {"pi", "π"},    {"rho", "ρ"},     {"sigma", "σ"},
    {"tau", "τ"},   {"upsilon", "υ"}, {"phi", "φ"}, {"chi", "χ"},     {"psi", "ψ"},     {"omega", "ω"},
}};
// The keys stay lower case, like those of kGreek, because GreekLetter always searches with the
// folded name and uses the name's first letter only to choose this table.
constexpr std::array<CName, 24> kGreekCapitals = {{
    {"alpha", "Α"}, {"beta", "Β"},  {"gamma", "Γ"}, {"delta", "Δ"},   {"epsilon", "Ε"}, {"zeta", "Ζ"},
    {"eta", "Η"},   {"theta", "Θ"}, {"iota", "Ι"},  {"kappa", "Κ"},   {"lambda", "Λ"},  {"mu", "Μ"},
    {"nu", "Ν"},    {"xi", "Ξ"},    {"omicron", "Ο"}, {"pi", "Π"},    {"rho", "Ρ"},     {"sigma", "Σ"},
    {"tau", "Τ"},   {"upsilon", "Υ"}, {"phi", "Φ"}, {"chi", "Χ"},     {"psi", "Ψ"},     {"omega", "Ω"},
}};

// Several names share one symbol (le and leq, inf, infty and infinity). Every key must be lower
// case because NamedSymbol folds the name before the search, so a key holding a capital could
// never match.
constexpr CName kSymbols[] = {
    {"times", "×"},     {"div", "÷"},        {"pm", "±"},         {"mp", "∓"},        {"cdot", "·"},
    {"le", "≤"},        {"leq", "≤"},        {"ge", "≥"},         {"geq", "≥"},       {"ne", "≠"},
    {"neq", "≠"},       {"approx", "≈"},     {"sim", "∼"},        {"simeq", "≃"},     {"equiv", "≡"},
    {"inf", "∞"},       {"infty", "∞"},      {"infinity", "∞"},   {"partial", "∂"},   {"nabla", "∇"},
    {"forall", "∀"},    {"exist", "∃"},      {"exists", "∃"},     {"in", "∈"},        {"notin", "∉"},
    {"ni", "∋"},        {"subset", "⊂"},     {"supset", "⊃"},     {"subseteq", "⊆"},  {"supseteq", "⊇"},
    {"cup", "∪"},       {"cap", "∩"},        {"emptyset", "∅"},   {"therefore", "∴"}, {"because", "∵"},
    {"deg", "°"},       {"angle", "∠"},      {"triangle", "△"},   {"perp", "⊥"},      {"parallel", "∥"},
    {"prime", "′"},     {"cdots", "⋯"},      {"ldots", "…"},      {"vdots", "⋮"},     {"ddots", "⋱"},
    {"rarrow", "→"},    {"larrow", "←"},     {"uparrow", "↑"},    {"downarrow", "↓"}, {"lrarrow", "↔"},
    {"rightarrow", "→"}, {"leftarrow", "←"}, {"drarrow", "⇒"},    {"dlarrow", "⇐"},   {"dlrarrow", "⇔"},
    {"propto", "∝"},    {"vee", "∨"},        {"wedge", "∧"},      {"neg", "¬"},       {"oplus", "⊕"},
    {"otimes", "⊗"},    {"circ", "∘"},       {"bullet", "∙"},     {"star", "⋆"},      {"hbar", "ℏ"},
    {"aleph", "ℵ"},     {"wp", "℘"},         {"langle", "⟨"},     {"rangle", "⟩"},    {"lbrace", "{"},
    {"rbrace", "}"},    {"dagger", "†"},     {"ell", "ℓ"},        {"smallint", "∫"},  {"centigrade", "℃"},
    {"ohm", "Ω"},       {"square", "□"},     {"diamond", "◇"},    {"box", "□"},       {"sharp", "♯"},
    {"lceil", "⌈"},     {"rceil", "⌉"},      {"lfloor", "⌊"},     {"rfloor", "⌋"},    {"ast", "∗"},
};

// These keys are compared exactly, with no folding. Find matches whole keys only, so "<-" and
// "<->" cannot shadow each other; the caller decides how many marks make up the token.
constexpr CName kMarks[] = {
    {"<=", "≤"}, {">=", "≥"}, {"!=", "≠"}, {"==", "≡"}, {"+-", "±"}, {"-+", "∓"},
    {"->", "→"}, {"<-", "←"}, {"<->", "↔"}, {"=>", "⇒"}, {"<<", "≪"}, {">>", "≫"},
};

// Searched after folding, so "Sin" and "LOG" count as function names.
constexpr std::string_view kFunctions[] = {
    "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "coth",
    "log", "ln", "lg", "exp", "lim", "liminf", "limsup", "max", "min", "det", "gcd", "lcm",
    "mod", "arg", "dim", "ker", "hom",
};

// "union" and "inter" give the same symbols as "bigcup" and "bigcap".
constexpr CName kBigOperators[] = {
    {"sum", "∑"},     {"prod", "∏"},      {"coprod", "∐"},     {"int", "∫"},     {"iint", "∬"},
    {"iiint", "∭"},   {"oint", "∮"},      {"bigcup", "⋃"},     {"bigcap", "⋂"},  {"bigoplus", "⨁"},
    {"bigotimes", "⨂"}, {"bigvee", "⋁"}, {"bigwedge", "⋀"},  {"union", "⋃"},   {"inter", "⋂"},
};

// The values are combining characters, not glyphs that stand alone.
constexpr CName kAccents[] = {
    {"bar", "\u0304"}, {"vec", "\u20D7"}, {"hat", "\u0302"},  {"dot", "\u0307"},  {"ddot", "\u0308"},
    {"tilde", "\u0303"}, {"acute", "\u0301"}, {"grave", "\u0300"}, {"check", "\u030C"}, {"under", "\u0332"},
    {"dyad", "\u20E1"}, {"arch", "\u0311"},
};

// "." maps to an empty string, which the header describes as no delimiter. "<" and ">" give the
// angle brackets, like "langle" and "rangle".
constexpr CName kFences[] = {
    {"(", "("},  {")", ")"},  {"[", "["},  {"]", "]"},  {"|", "|"},  {"||", "‖"}, {"lbrace", "{"},
    {"rbrace", "}"}, {"langle", "⟨"}, {"rangle", "⟩"}, {"lceil", "⌈"}, {"rceil", "⌉"}, {"lfloor", "⌊"},
    {"rfloor", "⌋"}, {".", ""},   {"<", "⟨"},  {">", "⟩"},
};

// Deduces the size of a built-in array. The Greek tables are std::array, so they cannot be passed
// here, and GreekLetter scans them itself.
template <size_t N>
std::optional<std::string> Find(const CName (&table)[N], std::string_view key)
{
    // This is a linear scan that returns a copy of the first value whose key equals the key
    // exactly.
    for (const CName& entry : table) {
        if (entry.first == key)
            return std::string(entry.second);
    }
    // An unknown key, including an empty one, gives nullopt.
    return std::nullopt;
}

} // namespace

std::string LowerAscii(std::string_view text)
{
    // The argument is copied, so the caller's text is left as it is.
    std::string lower(text);
    // Only the bytes A to Z change. Bytes of 0x80 and above pass through unchanged, so multi-byte
    // UTF-8 sequences survive, and the cast to unsigned char keeps those bytes from turning
    // negative in the comparison.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

std::optional<std::string> GreekLetter(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    // Worked cases: "Alpha" folds to "alpha" with capital true and gives Α. "aLPHA" has capital
    // false and differs from its folded form, so it gives nullopt.
    const std::string lower = LowerAscii(name);
    const bool capital = name[0] >= 'A' && name[0] <= 'Z';
    // "alpha" and "ALPHA" or "Alpha"; a mixed spelling such as "aLPHA" is a variable's name.
    if (!capital && lower != name)
        return std::nullopt;
    // Both tables have the same type, so the conditional picks one of them without a copy, and the
    // loop scans only that table.
    for (const CName& entry : capital ? kGreekCapitals : kGreek) {
        if (entry.first == lower)
            return std::string(entry.second);
    }
    return std::nullopt;
}

std::optional<std::string> NamedSymbol(std::string_view name)
{
    // The name is folded before the search, matching the lower-case keys of kSymbols.
    return Find(kSymbols, LowerAscii(name));
}

std::optional<std::string> MarkSymbol(std::string_view marks)
{
    return Find(kMarks, marks);
}

bool IsFunctionName(std::string_view name)
{
    const std::string lower = LowerAscii(name);
    // This compares the folded std::string with each string_view entry. An empty name finds
    // nothing.
    return std::find(std::begin(kFunctions), std::end(kFunctions), lower) != std::end(kFunctions);
}

std::optional<std::string> BigOperatorSymbol(std::string_view name)
{
    return Find(kBigOperators, LowerAscii(name));
}

std::optional<std::string> AccentMark(std::string_view name)
{
    return Find(kAccents, LowerAscii(name));
}

std::optional<std::string> FenceDelimiter(std::string_view token)
{
    // Folding makes "LBRACE" work. Punctuation tokens such as "(" are unchanged by it.
    return Find(kFences, LowerAscii(token));
}
