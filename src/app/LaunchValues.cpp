/*
 * Stores the launch block's fields into the launch values by position and converts the numeric
 * fields with atoi.
 */
#include "app/LaunchValues.h"

#include <cstdlib>

uint32_t ReadLaunchNumber(const std::string& text)
{
    // atoi gives 0 for text that is not a number, and a negative number wraps: "-1" becomes
    // 4294967295.
    return static_cast<uint32_t>(std::atoi(text.c_str()));
}

size_t StoreLaunchFields(const std::vector<std::string>& fields, CLaunchValues& values)
{
    // A field past the end gives null, so a missing field leaves that value unchanged.
    const auto field = [&](size_t index) -> const std::string* {
        return index < fields.size() ? &fields[index] : nullptr;
    };
    if (auto text = field(0))
        values.clgNo = ReadLaunchNumber(*text);
    if (auto text = field(1))
        values.priNo = ReadLaunchNumber(*text);
    if (auto text = field(2))
        values.bookCode = *text;
    if (auto text = field(3))
        values.mode = *text;
    if (auto text = field(4))
        values.bookTitle = *text;
    if (auto text = field(5))
        values.gradeName = *text;
    if (auto text = field(6))
        values.updateVersion = ReadLaunchNumber(*text);
    if (auto text = field(7))
        values.formatSetName = *text;
    // The count is capped at 8: ten fields give 8, and three give 3.
    return fields.size() < 8 ? fields.size() : 8;
}
