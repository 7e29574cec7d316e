/*
 * Forwards UTF-8 to ANSI conversion to the platform text layer unchanged.
 */
#include "storage/CodePage.h"

#include "platform/text/Text.h"

std::string Utf8ToAnsi(const std::string& text)
{
    return Utf8ToAnsiText(text);
}
