#include "storage/Passwords.h"

#include "platform/settings/Settings.h"

std::string GetArchivePassword(const std::string& kind)
{
    // "examtext" is tested before "exam"; the comparison is exact in any case.
    if (kind == "examtext")
        return GetSetting("examtext_password");
    if (kind == "exam")
        return GetSetting("exam_password");
    if (kind == "concept")
        return GetSetting("concept_password");
    return {};
}
