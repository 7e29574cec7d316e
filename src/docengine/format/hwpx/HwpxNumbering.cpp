/*
 * Reads the numbering and bullet lists of header.xml's refList into CHwpxHeadings, storing each
 * item in reading order and mapping its id to that position. It also resolves a paragraph shape's
 * heading element to one of those positions. HwpxNumberFormatName and HwpxNumberStyleOf convert by
 * position in kFormatNames, so the mapping relies on each NumberStyle value equalling the index of
 * its name there. A heading that is out of range or names no item read is noted as skipped and
 * left empty instead of failing.
 */
#include "docengine/format/hwpx/HwpxNumbering.h"

#include "docengine/Utf8.h"
#include "docengine/format/hwpx/HwpxXml.h"

#include <iterator>
#include <string>

namespace {

// Caps each list at 4096 items, well inside the uint16_t positions that the id maps store.
constexpr size_t kMaxItems = 4096;
// paraHead levels run from 1 to 10, while a paragraph's heading level runs from 0 to 9.
constexpr size_t kMaxLevels = 10;
constexpr size_t kMaxPattern = 256;
// OUTLINE headings always use the numbering with this id, whatever their idRef says.
constexpr uint32_t kOutlineNumbering = 1;

constexpr const char* kFormatNames[] = {
    "DIGIT",          "CIRCLED_DIGIT",         "ROMAN_CAPITAL",       "ROMAN_SMALL",
    "LATIN_CAPITAL",  "LATIN_SMALL",           "CIRCLED_LATIN_CAPITAL", "CIRCLED_LATIN_SMALL",
    "HANGUL_SYLLABLE", "CIRCLED_HANGUL_SYLLABLE", "HANGUL_JAMO",       "CIRCLED_HANGUL_JAMO",
    "HANGUL_PHONETIC", "IDEOGRAPH",            "CIRCLED_IDEOGRAPH",
};

// Bullets are often symbols of a symbol font, written in the private use area; the common
// ones become the Unicode symbols they show, the rest a plain bullet.
uint32_t BulletSymbol(std::string_view utf8)
{
    const std::u32string text = DecodeUtf8(utf8);
    if (text.empty())
        return 0x25CF;
    const char32_t code = text.front();
    // Codes outside the private use area U+E000 to U+F8FF are kept as they are; only private-use
    // codes go through the table below.
    if (code < 0xE000 || code > 0xF8FF)
        return code;
    static constexpr std::pair<char32_t, char32_t> kSymbols[] = {
        {0xF06C, 0x25CF}, {0xF06E, 0x25A0}, {0xF06F, 0x25A1}, {0xF071, 0x2751}, {0xF075, 0x25C6},
        {0xF076, 0x2756}, {0xF0A7, 0x25AA}, {0xF0B7, 0x2022}, {0xF0D8, 0x27A2}, {0xF0FC, 0x2713},
    };
    for (const auto& [from, to] : kSymbols) {
        if (from == code)
            return to;
    }
    return 0x2022;
}

Result<uint32_t> ReadItemId(pugi::xml_node node)
{
    auto id = ReadIntegerAttribute(node, "id", 0, UINT32_MAX, 0);
    if (!id)
        return id.GetError();
    return static_cast<uint32_t>(*id);
}

} // namespace

const char* HwpxNumberFormatName(NumberStyle style)
{
    const auto index = static_cast<size_t>(style);
    // A style past the end of the array gives "DIGIT".
    return index < std::size(kFormatNames) ? kFormatNames[index] : "DIGIT";
}

NumberStyle HwpxNumberStyleOf(std::string_view name)
{
    for (size_t k = 0; k < std::size(kFormatNames); ++k) {
        if (name == kFormatNames[k])
            return static_cast<NumberStyle>(k);
    }
    // An unknown or empty name reads as Digit, so it cannot be told apart from "DIGIT" afterwards.
    return NumberStyle::Digit;
}

Result<CHwpxHeadings> ReadHwpxHeadings(pugi::xml_node refList)
{
    CHwpxHeadings headings;
    for (pugi::xml_node item : ChildNamed(refList, "numberings").children()) {
        if (LocalName(item) != "numbering")
            continue;
        // The cap is checked before each item is read, so the 4097th numbering fails.
        if (headings.numberings.size() == kMaxItems)
            return MakeXmlError(item, "too many numberings");
        auto id = ReadItemId(item);
        if (!id)
            return id.GetError();
        CNumbering numbering;
        for (pugi::xml_node head : item.children()) {
            if (LocalName(head) != "paraHead")
                continue;
            // A paraHead without a level fills level 1, and a later paraHead of the same level
            // overwrites the earlier one.
            auto level = ReadIntegerAttribute(head, "level", 1, kMaxLevels, 1);
            if (!level)
                return level.GetError();
            auto start = ReadIntegerAttribute(head, "start", 0, 1000000, 1);
            if (!start)
                return start.GetError();
            const auto index = static_cast<size_t>(*level - 1);
            if (numbering.levels.size() <= index)
                numbering.levels.resize(index + 1);
            CNumberingLevel& read = numbering.levels[index];
            // The pattern keeps at most its first 256 bytes.
            read.pattern = std::string(head.text().get()).substr(0, kMaxPattern);
            read.style = HwpxNumberStyleOf(head.attribute("numFormat").value());
            read.start = static_cast<int>(*start);
        }
        // A repeated numbering id maps to the later item; the earlier one stays in the list with
        // no id leading to it.
        headings.numberingIndex[*id] = static_cast<uint16_t>(headings.numberings.size());
        headings.numberings.push_back(std::move(numbering));
    }
    for (pugi::xml_node item : ChildNamed(refList, "bullets").children()) {
        if (LocalName(item) != "bullet")
            continue;
        if (headings.bullets.size() == kMaxItems)
            return MakeXmlError(item, "too many bullets");
        auto id = ReadItemId(item);
        if (!id)
            return id.GetError();
        headings.bulletIndex[*id] = static_cast<uint16_t>(headings.bullets.size());
        headings.bullets.push_back(CBullet{BulletSymbol(item.attribute("char").value())});
    }
    return headings;
}

CParaHeading ReadHwpxParaHeading(pugi::xml_node paraPr, const CHwpxHeadings& headings, HwpxSkippedKinds& skipped)
{
    pugi::xml_node node = ChildNamed(paraPr, "heading");
    std::string_view type = node.attribute("type").value();
    CParaHeading heading;
    if (type.empty() || type == "NONE")
        return heading;
    // Unlike the header readers, a bad level or idRef does not fail here: it is noted and the
    // heading stays empty. A missing idRef reads as 0.
    const auto level = ReadIntegerAttribute(node, "level", 0, kMaxLevels - 1, 0);
    const auto id = ReadIntegerAttribute(node, "idRef", 0, UINT32_MAX, 0);
    if (!level || !id) {
        skipped.insert("paragraph number or bullet out of range");
        return heading;
    }
    const bool bullet = type == "BULLET";
    // Any type other than BULLET, such as NUMBER or OUTLINE, looks in the numberings. Example:
    // type OUTLINE with idRef 5 still resolves id 1.
    const uint32_t named = type == "OUTLINE" ? kOutlineNumbering : static_cast<uint32_t>(*id);
    const auto& index = bullet ? headings.bulletIndex : headings.numberingIndex;
    auto found = index.find(named);
    if (found == index.end()) {
        skipped.insert("paragraph number or bullet the header does not hold");
        return heading;
    }
    heading.kind = bullet ? HeadingKind::Bullet : HeadingKind::Number;
    heading.list = found->second;
    heading.level = static_cast<uint8_t>(*level);
    return heading;
}
