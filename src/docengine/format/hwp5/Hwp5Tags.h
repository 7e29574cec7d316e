/*
 * Numeric constants for the binary format. Record tags are offsets from kTagBegin, grouped into
 * DocInfo and section records. Control and shape-kind ids are 32-bit values that MakeControlId
 * builds from four characters at compile time. IsFieldControl tells controls apart by the top byte
 * alone, so it depends on MakeControlId putting the first character there, and any new id must be
 * built the same way for the test to hold.
 */
#pragma once

// Record tags and control ids of the word processor's binary format. Tags are counted from
// the first tag the format gives its own records (0x10); control ids are four characters
// packed into a 32-bit number, first character highest.

#include <cstdint>

namespace hwp5 {

inline constexpr uint16_t kTagBegin = 0x10;

// DocInfo records.
inline constexpr uint16_t kTagIdMappings = kTagBegin + 1;
inline constexpr uint16_t kTagBinData = kTagBegin + 2;
inline constexpr uint16_t kTagFaceName = kTagBegin + 3;
inline constexpr uint16_t kTagCharShape = kTagBegin + 5;
inline constexpr uint16_t kTagTabDef = kTagBegin + 6;
inline constexpr uint16_t kTagParaShape = kTagBegin + 9;

// Section records.
inline constexpr uint16_t kTagParaHeader = kTagBegin + 50;
inline constexpr uint16_t kTagParaText = kTagBegin + 51;
inline constexpr uint16_t kTagParaCharShape = kTagBegin + 52;
inline constexpr uint16_t kTagCtrlHeader = kTagBegin + 55;
inline constexpr uint16_t kTagListHeader = kTagBegin + 56;
inline constexpr uint16_t kTagPageDef = kTagBegin + 57;
inline constexpr uint16_t kTagPageBorderFill = kTagBegin + 59;
inline constexpr uint16_t kTagShapeComponent = kTagBegin + 60;
inline constexpr uint16_t kTagTable = kTagBegin + 61;
inline constexpr uint16_t kTagShapePicture = kTagBegin + 69;
// The OLE and picture tags are listed out of numeric order. Each value comes only from its offset,
// so a line's place in this list carries no meaning.
inline constexpr uint16_t kTagShapeOle = kTagBegin + 68;
inline constexpr uint16_t kTagCtrlData = kTagBegin + 71;
inline constexpr uint16_t kTagEqEdit = kTagBegin + 72;

constexpr uint32_t MakeControlId(char a, char b, char c, char d)
{
    // Each char goes through uint8_t before widening, so a char with its high bit set where char
    // is signed gives one byte and does not sign-extend into the upper bits. Example: 't', 'b',
    // 'l', ' ' are 0x74, 0x62, 0x6C and 0x20, giving 0x74626C20.
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

inline constexpr uint32_t kCtrlSectionDef = MakeControlId('s', 'e', 'c', 'd');
inline constexpr uint32_t kCtrlColumnDef = MakeControlId('c', 'o', 'l', 'd');
inline constexpr uint32_t kCtrlHeader = MakeControlId('h', 'e', 'a', 'd');
inline constexpr uint32_t kCtrlFooter = MakeControlId('f', 'o', 'o', 't');
// Ids shorter than four letters are padded with spaces, so their low bytes are 0x20, not zero.
inline constexpr uint32_t kCtrlFootnote = MakeControlId('f', 'n', ' ', ' ');
inline constexpr uint32_t kCtrlEndnote = MakeControlId('e', 'n', ' ', ' ');
inline constexpr uint32_t kCtrlTable = MakeControlId('t', 'b', 'l', ' ');
inline constexpr uint32_t kCtrlShapeObject = MakeControlId('g', 's', 'o', ' ');
inline constexpr uint32_t kCtrlEquation = MakeControlId('e', 'q', 'e', 'd');
inline constexpr uint32_t kCtrlAutoNumber = MakeControlId('a', 't', 'n', 'o');
inline constexpr uint32_t kCtrlNewNumber = MakeControlId('n', 'w', 'n', 'o');
inline constexpr uint32_t kCtrlPageHide = MakeControlId('p', 'g', 'h', 'd');
inline constexpr uint32_t kCtrlPageOddEven = MakeControlId('p', 'g', 'c', 't');
inline constexpr uint32_t kCtrlPageNumberPos = MakeControlId('p', 'g', 'n', 'p');
inline constexpr uint32_t kCtrlIndexMark = MakeControlId('i', 'd', 'x', 'm');
inline constexpr uint32_t kCtrlBookmark = MakeControlId('b', 'o', 'k', 'm');
inline constexpr uint32_t kCtrlOverlap = MakeControlId('t', 'c', 'p', 's');
inline constexpr uint32_t kCtrlRuby = MakeControlId('t', 'd', 'u', 't');
inline constexpr uint32_t kCtrlHiddenComment = MakeControlId('t', 'c', 'm', 't');
inline constexpr uint32_t kCtrlFieldClickHere = MakeControlId('%', 'c', 'l', 'k');
inline constexpr uint32_t kCtrlFieldBookmark = MakeControlId('%', 'b', 'm', 'k'); // a bookmark over a block

// Shape component kinds (the id a shape component record starts with).
inline constexpr uint32_t kShapePicture = MakeControlId('$', 'p', 'i', 'c');
inline constexpr uint32_t kShapeContainer = MakeControlId('$', 'c', 'o', 'n');
inline constexpr uint32_t kShapeOle = MakeControlId('$', 'o', 'l', 'e');

// Fields are the controls whose id starts with '%'.
constexpr bool IsFieldControl(uint32_t id)
{
    // Shifting by 24 leaves only the first character. For kCtrlFieldClickHere that byte is '%'
    // (0x25), while kCtrlTable gives 't' and is not a field.
    return (id >> 24) == '%';
}

} // namespace hwp5
