#include "app/LaunchValues.h"

#include <cstdlib>

CLaunchValues& GetLaunchValues()
{
    static CLaunchValues values;
    return values;
}

std::vector<std::string> SplitText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    if (text.size() < separator.size() || separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    std::string rest = text;
    while (!rest.empty()) {
        if (rest == separator) {
            parts.emplace_back();
            parts.emplace_back();
            rest.clear();
            break;
        }
        const size_t found = rest.find(separator);
        if (found == std::string::npos) {
            parts.push_back(rest);
            rest.clear();
        } else if (found == 0) {
            parts.emplace_back();
            rest.erase(0, separator.size());
        } else {
            parts.push_back(rest.substr(0, found));
            rest.erase(0, found + separator.size());
        }
    }
    if (text.ends_with(separator))
        parts.emplace_back();
    return parts;
}

uint32_t ReadLaunchNumber(const std::string& text)
{
    return static_cast<uint32_t>(std::atoi(text.c_str()));
}

size_t StoreLaunchFields(const std::vector<std::string>& fields, CLaunchValues& values)
{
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
    return fields.size() < 8 ? fields.size() : 8;
}
