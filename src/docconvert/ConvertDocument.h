#pragma once

// One document converted as the settings say. Every output appears complete under its name
// or not at all: a failure removes whatever this conversion had written.

#include "docconvert/ConvertOptions.h"
#include "platform/Result.h"

#include <string>
#include <vector>

struct CConverted {
    int count = 0;                     // pages (PDF, PNG, HWPX) or paragraphs (text) written
    std::vector<std::string> unshown;  // kinds of content the engine does not show yet
};
Result<CConverted> ConvertDocument(const CConvertJob& job, const CConvertSettings& settings);

// The name of page `page` (from 1) when every page of a PNG conversion is written.
std::string NumberedPictureName(const std::string& output, int page);
