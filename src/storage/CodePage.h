#pragma once

// Text in the ANSI code page, the narrow text of paths, logs and messages.

#include <string>

// UTF-8 text converted to the ANSI code page.
std::string Utf8ToAnsi(const std::string& text);
