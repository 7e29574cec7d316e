#include "platform/ui/GtkPeers.h"

#include <clocale>
#include <cstring>

namespace {

bool IsKoreanLanguage(const char* value)
{
    return value && std::strncmp(value, "ko", 2) == 0;
}

} // namespace

// The programs speak Korean whatever the machine's locale, and GTK's own dialogs (the file
// chooser's places, the print dialog's buttons and pages) should too. GTK's Korean
// translations are looked up through LANGUAGE, which gettext ignores under the plain "C"
// messages locale, so that one category moves to "C.UTF-8": numbers, dates and the character
// set stay as the user has them.
void PreferKoreanGtkTexts()
{
    if (!IsKoreanLanguage(g_getenv("LANGUAGE")))
        g_setenv("LANGUAGE", "ko", TRUE);
}

void KeepKoreanGtkTextsAfterInit()
{
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (messages && (std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
}
