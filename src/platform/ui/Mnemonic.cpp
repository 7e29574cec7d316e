#include "platform/ui/Mnemonic.h"

std::string ToGtkMnemonicText(std::string_view text)
{
    std::string converted;
    converted.reserve(text.size() + 4);
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '_') {
            converted += "__";
        } else if (c == '&' && at + 1 < text.size()) {
            // "&&" is a literal "&"; "&" before anything else marks the next character.
            ++at;
            if (text[at] == '&')
                converted += '&';
            else if (text[at] == '_')
                converted += "__"; // GTK cannot mark its own escape character
            else
                converted += std::string("_") + text[at];
        } else {
            converted += c;
        }
    }
    return converted;
}
