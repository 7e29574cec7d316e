#pragma once

// What kestrin-convert is asked to do, read from its command line:
//   kestrin-convert [options] INPUT OUTPUT.pdf|OUTPUT.png|OUTPUT.txt|OUTPUT.hwpx
//   kestrin-convert [options] --to pdf|png|txt|hwpx [--out-dir DIR] INPUT...
// The output's extension (or --to) picks the format. Without --out-dir every output goes beside
// its input, named after it.

#include "platform/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class OutputFormat { Pdf, Png, Text, Hwpx };
// Which pages a PNG conversion writes: the first as OUTPUT, or every page as OUTPUT-1.png,
// OUTPUT-2.png and so on.
enum class PngPages { First, All };

struct CConvertJob {
    std::string input;
    std::string output;
};

struct CConvertSettings {
    OutputFormat format = OutputFormat::Pdf;
    PngPages pngPages = PngPages::First;
    double dotsPerInch = 96;
};

struct CConvertPlan {
    CConvertSettings settings;
    std::vector<CConvertJob> jobs;
    int workers = 1; // documents converted at the same time
    bool quiet = false;
    bool helpAsked = false;
};

extern const char* const kConvertUsage;

std::optional<OutputFormat> FormatOfOutputName(std::string_view path);
Result<CConvertPlan> ParseConvertArguments(const std::vector<std::string>& arguments, int processors);
