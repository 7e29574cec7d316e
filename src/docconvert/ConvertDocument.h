#pragma once

// One document converted as the settings say. Every output appears complete under its name
// or not at all: a failure removes whatever this conversion had written.

#include "docconvert/ConvertOptions.h"
#include "platform/Result.h"

// The number of pages (PDF, PNG) or paragraphs (text) written.
Result<int> ConvertDocument(const CConvertJob& job, const CConvertSettings& settings);

// The name of page `page` (from 1) when every page of a PNG conversion is written.
std::string NumberedPictureName(const std::string& output, int page);
