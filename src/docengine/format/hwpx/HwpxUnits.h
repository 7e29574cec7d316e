#pragma once

// HWPX lengths are HWPUNIT, 1/7200 inch, so a point is 100 of them; char heights are in
// 1/100 point. Paragraph margins, line spacing lengths and tab positions are written at
// twice their size (the word processor's own lines, in the same file's line segments, sit at
// half the written left margin).

#include <cstdint>

inline constexpr double kHwpUnitsPerPoint = 100.0;

// The largest length taken anywhere: 200 inches. Anything larger is a damaged file.
inline constexpr int64_t kMaxHwpLength = 1440000;

inline double HwpUnitsToPoints(int64_t value)
{
    return static_cast<double>(value) / kHwpUnitsPerPoint;
}

inline double DoubledHwpUnitsToPoints(int64_t value)
{
    return static_cast<double>(value) / (2 * kHwpUnitsPerPoint);
}
