#pragma once

// Colours in HWP 5 records are COLORREF values: 0x00BBGGRR.

#include <cstdint>

inline uint32_t ColorRefToRgb(uint32_t colorRef)
{
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}
