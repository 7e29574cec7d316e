#pragma once

// What the converter tests share: a document file to convert and reading a PNG back.

#include <string>

// Saves a two-page A4 document whose first page holds a heading and some lines of text.
void WriteSampleDocument(const std::string& path);

struct CPngPicture {
    bool valid = false;
    int width = 0;
    int height = 0;
    int darkPixels = 0; // pixels darker than mid-grey: the text drawn on the page
};
CPngPicture ReadPngPicture(const std::string& path);
