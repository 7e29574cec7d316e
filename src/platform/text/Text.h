#pragma once

// Text conversions between UTF-8, UTF-16 and the ANSI code page. Narrow text in this
// program is in the ANSI code page (setting "ansi_codepage": UTF-8 by default, CP949
// possible). Conversions never fail: bytes that are not valid in the source encoding become
// U+FFFD, and characters that the target code page lacks become its default character "?".

#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// UTF-8 text to the ANSI code page and back.
std::string Utf8ToAnsiText(std::string_view text);
std::string AnsiToUtf8Text(std::string_view text);

// The number of bytes the text (in the ANSI code page) takes in CP949.
size_t Cp949ByteLength(std::string_view ansiText);

// The configured ANSI code page name as iconv knows it ("UTF-8", "CP949").
std::string GetAnsiCodepage();
