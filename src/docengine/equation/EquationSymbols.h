#pragma once

// The names the equation script gives letters, symbols, functions and big operators, and
// what they stand for.

#include <optional>
#include <string>
#include <string_view>

// A Greek letter's name as the script writes it ("alpha", "ALPHA", "Alpha"), as UTF-8.
std::optional<std::string> GreekLetter(std::string_view name);
// A named symbol ("times", "le", "inf", "rarrow"...), as UTF-8; matched without regard to case.
std::optional<std::string> NamedSymbol(std::string_view name);
// A symbol spelled with marks ("<=", "!=", "+-", "->"...).
std::optional<std::string> MarkSymbol(std::string_view marks);
// Function names set upright ("sin", "log", "lim"...).
bool IsFunctionName(std::string_view name);
// Big operators that take limits ("sum", "int", "prod"...): their symbol.
std::optional<std::string> BigOperatorSymbol(std::string_view name);
// Accents by name ("bar", "vec", "hat", "dot", "ddot", "tilde", "under"): the combining mark.
std::optional<std::string> AccentMark(std::string_view name);
// A delimiter after left/right ("(", "[", "lbrace", "|", "langle", "." for none).
std::optional<std::string> FenceDelimiter(std::string_view token);

std::string LowerAscii(std::string_view text);
