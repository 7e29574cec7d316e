#include "book/LoggedValue.h"

namespace {

// Long enough to recognise the value, short enough to keep one log line readable.
constexpr size_t kLoggedValueLimit = 80;

} // namespace

std::string ShowValueInLog(const std::string& value)
{
    std::string shown;
    for (char c : value.substr(0, kLoggedValueLimit)) {
        const auto byte = static_cast<unsigned char>(c);
        shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    if (value.size() > kLoggedValueLimit)
        shown += "...";
    return shown;
}
