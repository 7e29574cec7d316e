#include "net/HttpClient.h"

#include <string_view>

namespace {

constexpr std::string_view kServerReturnMarker = "SERVER_RET = OK<BR>";
constexpr std::string_view kStartMarker = "<START_DATA>";
constexpr std::string_view kEndMarker = "<END_DATA>";

// The text after the start marker up to the end marker; empty when the end marker is
// missing, so an answer cut short is never taken for a whole one.
std::string Between(const std::string& text, size_t start)
{
    const size_t end = text.find(kEndMarker, start);
    if (end == std::string::npos)
        return {};
    return text.substr(start, end - start);
}

} // namespace

std::string ExtractAnswer(const std::string& text)
{
    if (const size_t found = text.find(kServerReturnMarker); found != std::string::npos)
        return Between(text, found + kServerReturnMarker.size());
    if (const size_t found = text.find(kStartMarker); found != std::string::npos)
        return Between(text, found + kStartMarker.size());
    return text;
}
