#pragma once

// The look of the sample content: one place for fonts, sizes and colours, so every
// template, frame and item agrees. Every shape differs from the engine's default shape on
// purpose: text in the default shape takes the shape found at the caret when a document is
// inserted without its shapes, and only the item documents' plain text should do that.

#include "docengine/DocumentModel.h"

#include <cstdint>
#include <string>

inline constexpr uint32_t kInk = 0x1D1D1F;
inline constexpr uint32_t kNavy = 0x1F3A68;
inline constexpr uint32_t kTeal = 0x1C7C7D;
inline constexpr uint32_t kAccent = 0xD9622B;
inline constexpr uint32_t kGray = 0x6B7280;
inline constexpr uint32_t kLightGray = 0xA3A8B1;
inline constexpr uint32_t kWhite = 0xFFFFFF;

inline constexpr char kSerif[] = "NanumMyeongjo";
inline constexpr char kSans[] = "NanumGothic";
inline constexpr char kDisplay[] = "NanumSquare";

inline CCharShape StyleChar(const char* family, double size, uint32_t color = kInk, bool bold = false)
{
    CCharShape shape;
    shape.fontFamily = family;
    shape.size = size;
    shape.color = color;
    shape.bold = bold;
    return shape;
}

// Body text of questions, choices, passages and explanations.
inline CCharShape StyleBody() { return StyleChar(kSerif, 9.5); }
inline CCharShape StyleBodyBold() { return StyleChar(kSerif, 9.5, kInk, true); }
inline CCharShape StylePassage() { return StyleChar(kSerif, 9); }
inline CCharShape StyleSmall(uint32_t color = kGray) { return StyleChar(kSans, 7.5, color); }
inline CCharShape StyleLabel(uint32_t color = kNavy) { return StyleChar(kSans, 8.5, color, true); }
// Text that is there for the program, not for the reader.
inline CCharShape StyleHidden() { return StyleChar(kSans, 1, kWhite); }

inline CParaShape StylePara(Alignment alignment = Alignment::Justify, double lineSpacing = 160,
                       double spaceBefore = 0, double spaceAfter = 0)
{
    CParaShape shape;
    shape.alignment = alignment;
    shape.lineSpacing = lineSpacing;
    shape.spaceBefore = spaceBefore;
    shape.spaceAfter = spaceAfter;
    return shape;
}

// A negative first-line indent hangs: the first line starts at the left indent and the
// lines after it start that much further in.
inline CParaShape StyleIndented(double left, double firstLine, double lineSpacing = 160,
                           double spaceAfter = 0)
{
    CParaShape shape = StylePara(Alignment::Justify, lineSpacing, 0, spaceAfter);
    shape.leftIndent = left;
    shape.firstLineIndent = firstLine;
    return shape;
}

// An empty paragraph of a fixed height, for vertical space.
inline CParaShape StyleSpacer(double points)
{
    CParaShape shape;
    shape.alignment = Alignment::Left;
    shape.lineSpacingType = LineSpacingType::Fixed;
    shape.lineSpacing = points;
    return shape;
}

inline CParaShape StyleWithTab(CParaShape shape, double position, TabAlign align, TabLeader leader)
{
    shape.tabStops.push_back(CTabStop{position, align, leader});
    return shape;
}

// A4 with the margins of a printed workbook; headers and footers sit in the margins'
// inner part.
inline CPageGeometry StylePage(int columns = 1)
{
    CPageGeometry page;
    page.marginLeft = 48;
    page.marginRight = 48;
    page.marginTop = 28;
    page.marginBottom = 24;
    page.headerHeight = 44;
    page.footerHeight = 30;
    page.columnCount = columns;
    page.columnGap = 26;
    return page;
}

inline double StyleBodyWidth(const CPageGeometry& page)
{
    return page.width - page.marginLeft - page.marginRight;
}

inline double StyleColumnWidth(const CPageGeometry& page)
{
    return (StyleBodyWidth(page) - page.columnGap * (page.columnCount - 1)) / page.columnCount;
}
