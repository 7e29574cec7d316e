/*
 * Cuts a text at each occurrence of a separator, keeping empty fields between adjacent separators
 * and after a trailing one, so "a,,b" gives "a", "", "b".
 */
#include "storage/SplitText.h"

std::vector<std::string> SplitText(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    // A text shorter than the separator, or an empty separator, comes back whole as the only
    // field; "" with "," gives one empty field.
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
    // The loop stops as soon as nothing is left, so a trailing separator's empty field is added
    // here: "a,b," gives "a", "b", "".
    if (text.ends_with(separator))
        parts.emplace_back();
    return parts;
}
