/*
 * Turns the numbering and bullet model into the heading text shown before each paragraph.
 * ResolveParagraphNumbers walks the paragraphs in document order, keeps a count per level for each
 * numbering, and for a numbered paragraph fills that level's pattern through ApplyNumberPattern.
 * ApplyNumberPattern writes each "^n" as FormatNumber gives level n's count in level n's style. A
 * bulleted paragraph gets its bullet's symbol instead. Counts only move forward with the
 * paragraphs, so each number depends on every numbered paragraph before it in the same numbering.
 */
#include "docengine/ParagraphNumbers.h"

#include "docengine/Utf8.h"

#include <array>
#include <iterator>

namespace {

// Ten levels, matching "^1" to "^10" in patterns and heading levels 0 to 9.
constexpr size_t kLevels = 10;

// Widens the ASCII of std::to_string, so a negative number keeps its minus sign, e.g. -3 gives
// "-3".
std::u32string Digits(int number)
{
    std::u32string text;
    for (char c : std::to_string(number))
        text += static_cast<char32_t>(c);
    return text;
}

// Greedy subtraction from the largest part down, e.g. 1994 takes M, CM, XC, IV for "MCMXCIV";
// lower case shifts each capital letter by the alphabet offset.
std::u32string Roman(int number, bool upper)
{
    static constexpr std::pair<int, const char*> kParts[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
                                                             {100, "C"},  {90, "XC"},  {50, "L"},  {40, "XL"},
                                                             {10, "X"},   {9, "IX"},   {5, "V"},   {4, "IV"},
                                                             {1, "I"}};
    std::u32string text;
    for (const auto& [value, letters] : kParts) {
        for (; number >= value; number -= value) {
            for (const char* c = letters; *c; ++c)
                text += static_cast<char32_t>(upper ? *c : *c - 'A' + 'a');
        }
    }
    return text;
}

// Letters that repeat after the last one: A..Z, AA..ZZ, ...
std::u32string Cycled(int number, const std::u32string& signs)
{
    // With 26 signs, 27 gives round 2 and index 0, so "AA", and 28 gives "BB". Needs number of at
    // least 1 and a non-empty sign set, which FormatNumber's callers give.
    const auto count = static_cast<int>(signs.size());
    const int round = (number - 1) / count + 1;
    return std::u32string(static_cast<size_t>(round), signs[static_cast<size_t>((number - 1) % count)]);
}

std::u32string Ideographic(int number)
{
    // Below 10 one sign by index; up to 99 the tens sign (left out for 10 to 19), the ten sign,
    // then the units sign if not zero, e.g. 35 gives three signs and 10 only the ten sign; 100 and
    // above fall back to Arabic digits.
    static const std::u32string kDigits = U"〇一二三四五六七八九";
    if (number < 10)
        return std::u32string(1, kDigits[static_cast<size_t>(number)]);
    if (number < 100) {
        std::u32string text = number >= 20 ? std::u32string(1, kDigits[static_cast<size_t>(number / 10)]) : U"";
        text += U'十';
        if (number % 10)
            text += kDigits[static_cast<size_t>(number % 10)];
        return text;
    }
    return Digits(number);
}

std::u32string Phonetic(int number)
{
    // Built the same way as Ideographic, with its own ten digit signs and ten sign; 100 and above
    // fall back to Arabic digits.
    static const std::u32string kDigits = U"영일이삼사오육칠팔구";
    if (number < 10)
        return std::u32string(1, kDigits[static_cast<size_t>(number)]);
    if (number < 100) {
        std::u32string text = number >= 20 ? std::u32string(1, kDigits[static_cast<size_t>(number / 10)]) : U"";
        text += U'십';
        if (number % 10)
            text += kDigits[static_cast<size_t>(number % 10)];
        return text;
    }
    return Digits(number);
}

} // namespace

std::u32string FormatNumber(int number, NumberStyle style)
{
    static const std::u32string kSyllables = U"가나다라마바사아자차카타파하";
    static const std::u32string kJamo = U"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";
    // Zero and negative counts are always written in Arabic digits, whatever the style.
    if (number < 1)
        return Digits(number);
    switch (style) {
    case NumberStyle::Digit: return Digits(number);
    case NumberStyle::CircledDigit:
        // The circled numbers come from three runs of code points, 1 to 20, 21 to 35 and 36 to 50,
        // each offset from its run's first sign; above 50 the number is written in Arabic digits.
        if (number <= 20)
            return std::u32string(1, static_cast<char32_t>(U'①' + number - 1));
        if (number <= 35)
            return std::u32string(1, static_cast<char32_t>(U'㉑' + number - 21));
        if (number <= 50)
            return std::u32string(1, static_cast<char32_t>(U'㊱' + number - 36));
        return Digits(number);
    // Roman numerals are written only below 4000; larger numbers fall back to Arabic digits.
    case NumberStyle::RomanUpper: return number < 4000 ? Roman(number, true) : Digits(number);
    case NumberStyle::RomanLower: return number < 4000 ? Roman(number, false) : Digits(number);
    case NumberStyle::LatinUpper: return Cycled(number, U"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    case NumberStyle::LatinLower: return Cycled(number, U"abcdefghijklmnopqrstuvwxyz");
    case NumberStyle::CircledLatinUpper:
        return number <= 26 ? std::u32string(1, static_cast<char32_t>(U'Ⓐ' + number - 1)) : Digits(number);
    case NumberStyle::CircledLatinLower:
        return number <= 26 ? std::u32string(1, static_cast<char32_t>(U'ⓐ' + number - 1)) : Digits(number);
    case NumberStyle::HangulSyllable: return Cycled(number, kSyllables);
    case NumberStyle::CircledHangulSyllable:
        // Circled styles cover only as many numbers as their run of signs, here 14; beyond that,
        // Arabic digits.
        return number <= 14 ? std::u32string(1, static_cast<char32_t>(U'㉮' + number - 1)) : Digits(number);
    case NumberStyle::HangulJamo: return Cycled(number, kJamo);
    case NumberStyle::CircledHangulJamo:
        return number <= 14 ? std::u32string(1, static_cast<char32_t>(U'㉠' + number - 1)) : Digits(number);
    case NumberStyle::HangulPhonetic: return Phonetic(number);
    case NumberStyle::Ideograph: return Ideographic(number);
    case NumberStyle::CircledIdeograph:
        return number <= 10 ? std::u32string(1, static_cast<char32_t>(U'㊀' + number - 1)) : Digits(number);
    }
    // Reached only for a style value outside the enumerators.
    return Digits(number);
}

// A level outside the numbering yields an empty heading; counts[i] is the count of level i.
std::u32string ApplyNumberPattern(const CNumbering& numbering, size_t level, const std::vector<int>& counts)
{
    std::u32string text;
    if (level >= numbering.levels.size())
        return text;
    const std::u32string pattern = DecodeUtf8(numbering.levels[level].pattern);
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A caret not followed by a digit 1 to 9, including "^0" or a caret at the end, is copied
        // as plain text.
        if (pattern[i] != U'^' || i + 1 >= pattern.size() || pattern[i + 1] < U'1' || pattern[i + 1] > U'9') {
            text += pattern[i];
            continue;
        }
        size_t named = pattern[i + 1] - U'1';
        ++i;
        // "^1" directly followed by "0" is always read as "^10", so a literal zero cannot follow
        // level 1's number.
        if (named == 0 && i + 1 < pattern.size() && pattern[i + 1] == U'0') {
            named = 9; // "^10"
            ++i;
        }
        // A level past the counts shows 1, and a level past the numbering's levels uses plain
        // digits, so a pattern may name levels the numbering does not define.
        const int count = named < counts.size() ? counts[named] : 1;
        const NumberStyle style = named < numbering.levels.size() ? numbering.levels[named].style : NumberStyle::Digit;
        text += FormatNumber(count, style);
    }
    return text;
}

std::vector<std::u32string> ResolveParagraphNumbers(const CDocumentModel& model)
{
    // With no numberings and no bullets the result is empty rather than one empty string per
    // paragraph, so callers must accept a vector shorter than the paragraphs.
    if (model.numberings.empty() && model.bullets.empty())
        return {};
    std::vector<std::u32string> numbers(model.paragraphs.size());
    // Per numbering: the count of each level, 0 for a level not counted yet.
    std::vector<std::array<int, kLevels>> counts(model.numberings.size(), std::array<int, kLevels>{});
    for (size_t p = 0; p < model.paragraphs.size(); ++p) {
        const CParaHeading& heading = model.paragraphs[p].shape.heading;
        // A bullet whose index is out of range falls through and, not being a number, leaves the
        // paragraph's text empty.
        if (heading.kind == HeadingKind::Bullet && heading.list < model.bullets.size()) {
            numbers[p] = std::u32string(1, static_cast<char32_t>(model.bullets[heading.list].symbol));
            continue;
        }
        if (heading.kind != HeadingKind::Number || heading.list >= model.numberings.size() || heading.level >= kLevels)
            continue;
        const CNumbering& numbering = model.numberings[heading.list];
        std::array<int, kLevels>& levelCounts = counts[heading.list];
        auto startOf = [&](size_t level) {
            return level < numbering.levels.size() ? numbering.levels[level].start : 1;
        };
        // The first paragraph at a level starts at that level's start number; later ones add 1.
        // With start 1 at every level, paragraphs at levels 0, 1, 1, 0 count 1, then 1.1, then
        // 1.2, then 2.
        levelCounts[heading.level] = levelCounts[heading.level] == 0 ? startOf(heading.level) : levelCounts[heading.level] + 1;
        // A number at one level restarts every deeper level, so after "1.2" a new level 0
        // paragraph followed by a level 1 one gives "2.1", not "2.3".
        for (size_t deeper = heading.level + 1; deeper < kLevels; ++deeper)
            levelCounts[deeper] = 0;
        std::vector<int> shown(kLevels);
        // Levels not counted yet are shown at their start number, so a level 1 paragraph with no
        // level 0 before it shows level 0 as its start.
        for (size_t level = 0; level < kLevels; ++level)
            shown[level] = levelCounts[level] == 0 ? startOf(level) : levelCounts[level];
        numbers[p] = ApplyNumberPattern(numbering, heading.level, shown);
    }
    return numbers;
}
