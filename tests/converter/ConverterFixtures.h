#pragma once

// What the converter tests share: a document file to convert, reading a PNG back, and
// running a program in a folder of its choosing with a watchdog.

#include <string>
#include <vector>

// Saves a two-page A4 document whose first page holds a heading and some lines of text.
void WriteSampleDocument(const std::string& path);

struct CPngPicture {
    bool valid = false;
    int width = 0;
    int height = 0;
    int darkPixels = 0; // pixels darker than mid-grey: the text drawn on the page
};
CPngPicture ReadPngPicture(const std::string& path);

struct CProgramOutcome {
    int exitStatus = -1; // -1 when it did not start or overran its watchdog
    std::string output;
    std::string errors;
};
// Runs argv (no shell) in `folder` (the caller's own when empty), stdin from /dev/null.
CProgramOutcome RunInFolder(const std::vector<std::string>& argv, const std::string& folder = "");
