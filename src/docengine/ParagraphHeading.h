#pragma once

// Paragraph numbers and bullets as plain model data: a paragraph shape names a numbering or a
// bullet and a level, and the document keeps the numberings' level formats and the bullets'
// symbols. The layout counts the numbers across the body (ParagraphNumbers.h).

#include <cstdint>
#include <string>
#include <vector>

enum class HeadingKind : uint8_t { None, Number, Bullet };

// What a paragraph puts before its text: the number of `level` (0 to 9) of numbering `list`,
// or bullet `list`; lists are indices into the document's numberings or bullets.
struct CParaHeading {
    HeadingKind kind = HeadingKind::None;
    uint16_t list = 0;
    uint8_t level = 0;

    bool operator==(const CParaHeading&) const = default;
};

// How one level's number is written; the order is the word processor's own.
enum class NumberStyle : uint8_t {
    Digit,                 // 1, 2, 3
    CircledDigit,          // ①, ②, ③
    RomanUpper,            // I, II, III
    RomanLower,            // i, ii, iii
    LatinUpper,            // A, B, C
    LatinLower,            // a, b, c
    CircledLatinUpper,     // Ⓐ, Ⓑ, Ⓒ
    CircledLatinLower,     // ⓐ, ⓑ, ⓒ
    HangulSyllable,        // 가, 나, 다
    CircledHangulSyllable, // ㉮, ㉯, ㉰
    HangulJamo,            // ㄱ, ㄴ, ㄷ
    CircledHangulJamo,     // ㉠, ㉡, ㉢
    HangulPhonetic,        // 일, 이, 삼
    Ideograph,             // 一, 二, 三
    CircledIdeograph,      // ㊀, ㊁, ㊂
};

// One level of a numbering: its text, where "^1" to "^9" (and "^10") stand for the numbers of
// levels 1 to 10 each in its own style, e.g. "^1.^2." for "3.1."; the style of this level's
// number; and the number its count starts with.
struct CNumberingLevel {
    std::string pattern; // UTF-8
    NumberStyle style = NumberStyle::Digit;
    int start = 1;

    bool operator==(const CNumberingLevel&) const = default;
};

struct CNumbering {
    std::vector<CNumberingLevel> levels; // level 0 first, at most 10

    bool operator==(const CNumbering&) const = default;
};

struct CBullet {
    uint32_t symbol = 0x25CF; // a Unicode code point

    bool operator==(const CBullet&) const = default;
};
