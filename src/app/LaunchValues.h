#pragma once

// The eight launch values that the host passes in the launch block, kept process-wide.
// They are written once during the main window's start-up and only read afterwards; the
// update version is settled before the first worker starts.

#include <cstdint>
#include <string>
#include <vector>

struct CLaunchValues {
    uint32_t clgNo = 0;
    uint32_t priNo = 0;
    std::string bookCode;
    std::string mode;
    std::string bookTitle;
    std::string gradeName;
    uint32_t updateVersion = 0;
    std::string formatSetName;
};

CLaunchValues& GetLaunchValues();

// The separator between the fields of the launch block.
inline constexpr const char* kLaunchFieldSeparator = "|,|";

// Splits a text at every separator; see the examples in the tests.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

// Stores the fields in launch-value order (fields after the eighth are ignored) and tells
// how many were present.
size_t StoreLaunchFields(const std::vector<std::string>& fields, CLaunchValues& values);

// The C library's atoi, taken as unsigned 32 bits.
uint32_t ReadLaunchNumber(const std::string& text);
