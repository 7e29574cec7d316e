#pragma once

// UTF-8 to code points and back, as the document holds text: one code point per cell.

#include <string>
#include <string_view>

// Invalid bytes, overlong forms and surrogates become U+FFFD, one per bad byte.
std::u32string DecodeUtf8(std::string_view text);
// A code point that is not a Unicode scalar value is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t code);
