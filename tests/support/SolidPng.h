#pragma once

// A PNG picture of one colour, made with Cairo, for tests that place or read pictures.

#include <cstdint>
#include <vector>

struct CSolidColour {
    double red = 0;
    double green = 0;
    double blue = 0;
};

std::vector<uint8_t> MakeSolidPng(int width, int height, CSolidColour colour);
