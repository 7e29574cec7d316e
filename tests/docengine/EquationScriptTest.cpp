// The equation script read into a tree: each form the word processor's equations use, and
// scripts that are not well formed, which the engine then shows as their text.

#include "docengine/equation/EquationScript.h"

#include <gtest/gtest.h>

namespace {

// Declared ahead because Describe and DescribeChildren call each other.
std::string Describe(const CEquationNode& node);

// Arguments are joined with "," and row items with " ", as the callers choose.
std::string DescribeChildren(const CEquationNode& node, const char* separator = ",")
{
    std::string text;
    for (const CEquationNode& child : node.children)
        text += (text.empty() ? "" : separator) + Describe(child);
    return text;
}

// A compact spelling of the tree: rows in braces, every other node as name(children).
std::string Describe(const CEquationNode& node)
{
    switch (node.kind) {
    case EquationNodeKind::Row:
        // A row of one child is spelled as that child, so "a over b" gives frac(a,b) rather than
        // {frac(a,b)}.
        return node.children.size() == 1 ? Describe(node.children[0]) : "{" + DescribeChildren(node, " ") + "}";
    case EquationNodeKind::Text:
        return node.text;
    case EquationNodeKind::Space:
        // A thin space spells as a backtick and any other space as a tilde.
        return node.text == "thin" ? "`" : "~";
    case EquationNodeKind::Fraction:
        return "frac(" + DescribeChildren(node) + ")";
    case EquationNodeKind::Root:
        // With two children the second is spelled first: "root 3 of {x+1}" gives root(3,{x + 1}),
        // so children[1] holds the 3 and children[0] the radicand.
        return node.children.size() == 1 ? "sqrt(" + Describe(node.children[0]) + ")"
                                         : "root(" + Describe(node.children[1]) + "," + Describe(node.children[0]) + ")";
    case EquationNodeKind::Scripts:
        return "scripts(" + DescribeChildren(node) + ")";
    case EquationNodeKind::BigOperator:
        return node.text + "(" + DescribeChildren(node) + ")";
    case EquationNodeKind::Fenced:
        // Open and close text sit around the content; "right ." gives an empty close, so "left
        // lbrace x right ." spells fence{x.
        return "fence" + node.text + DescribeChildren(node) + node.close;
    case EquationNodeKind::Matrix:
        // The opening text, the column count and the cells read row by row, then the close.
        return "matrix" + node.text + std::to_string(node.columns) + ":" + DescribeChildren(node) + node.close;
    case EquationNodeKind::Accent:
        return "accent(" + DescribeChildren(node) + ")";
    }
    return "?";
}

struct Case {
    const char* script;
    const char* tree;
};

} // namespace

TEST(EquationScriptTest, EveryCommonFormReadsIntoItsTree)
{
    const Case cases[] = {
        {"a over b", "frac(a,b)"},
        {"{a+b} over {c}", "frac({a + b},c)"},
        {"a + b over c", "{a + frac(b,c)}"},
        {"1 OVER 2 over 3", "frac(frac(1,2),3)"},
        {"sqrt 2", "sqrt(2)"},
        {"sqrt{x^2 + 1}", "sqrt({scripts(x,{},2) + 1})"},
        {"root 3 of {x+1}", "root(3,{x + 1})"},
        {"x^2", "scripts(x,{},2)"},
        {"x_i^2", "scripts(x,i,2)"},
        {"a sub {n+1}", "scripts(a,{n + 1},{})"},
        {"e sup {i pi}", "scripts(e,{},{i π})"},
        {"sum _{k=1} ^{n} k", "{∑({k = 1},n) k}"},
        {"SUM from {i=0} to inf", "∑({i = 0},∞)"},
        {"int _0 ^1 f(x) dx", "{∫(0,1) f ( x ) dx}"},
        {"lim _{x -> 0}", "scripts(lim,{x → 0},{})"},
        {"left ( a over b right )", "fence(frac(a,b))"},
        {"left lbrace x right .", "fence{x"},
        {"LEFT [ x RIGHT ]", "fence[x]"},
        {"matrix{a & b # c & d}", "matrix2:a,b,c,d"},
        {"pmatrix{1 & 0 # 0}", "matrix(2:1,0,0,{})"},
        {"cases{x & x>0 # -x & x<0}", "matrix{2:x,{x > 0},{- x},{x < 0}"},
        {"alpha + BETA - Gamma", "{α + Β - Γ}"},
        {"a times b le c != d", "{a × b ≤ c ≠ d}"},
        {"x <-> y <= z", "{x ↔ y ≤ z}"},
        {"bar x + vec {AB}", "{accent(x) + accent(AB)}"},
        {"a~b`c", "{a ~ b ` c}"},
        {"\"1234\" 넓이", "{1234 넓이}"},
        {"{\"123\"} over {123 sqrt {3466}} sum _{34} ^{12}", "{frac(123,{123 sqrt(3466)}) ∑(34,12)}"},
        {"", "{}"},
    };
    for (const Case& c : cases) {
        std::optional<CEquationNode> tree = ParseEquationScript(c.script);
        ASSERT_TRUE(tree) << c.script;
        EXPECT_EQ(Describe(*tree), c.tree) << c.script;
    }
}

TEST(EquationScriptTest, StylesFollowTheWordProcessorsConventions)
{
    // Eight children are expected, so "rm" styles the "ab" after it and is not a child of its own.
    std::optional<CEquationNode> tree = ParseEquationScript("sin x + 2 alpha OMEGA rm ab \"t\"");
    ASSERT_TRUE(tree);
    std::vector<EquationTextStyle> styles;
    for (const CEquationNode& child : tree->children)
        styles.push_back(child.style);
    // Function names, digits, capital Greek letters and quoted text stand upright, letters and
    // small Greek letters italic, and "+" as an operator.
    EXPECT_EQ(styles, (std::vector<EquationTextStyle>{EquationTextStyle::Upright, EquationTextStyle::Italic,
                                                      EquationTextStyle::Operator, EquationTextStyle::Upright,
                                                      EquationTextStyle::Italic, EquationTextStyle::Upright,
                                                      EquationTextStyle::Upright, EquationTextStyle::Upright}));
}

TEST(EquationScriptTest, ScriptsThatAreNotWellFormedGiveNoTree)
{
    const char* const broken[] = {
        "{a over b", "a } b", "root 3 {x}", "left ( x", "left ( x right", "left foo x right )", "x^", "^2",
        "matrix a & b", "matrix{a & b", "a & b", "sqrt",
    };
    for (const char* script : broken)
        EXPECT_FALSE(ParseEquationScript(script)) << script;
    // Nesting without end is refused, not followed until the stack runs out.
    EXPECT_FALSE(ParseEquationScript(std::string(100000, '{')));
    // Balanced braces 5000 deep are refused too, so the limit is on depth, not on balance.
    EXPECT_FALSE(ParseEquationScript(std::string(5000, '{') + std::string(5000, '}')));
}
