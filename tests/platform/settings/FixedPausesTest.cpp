/*
 * Checks how the fixed_pauses line in kestrin.conf and the KESTRIN_FIXED_PAUSES variable together
 * choose the pause timing. Each case writes the file, sets or clears the variable, reloads the
 * settings and compares GetPauseTiming with the expected value.
 */
#include "TestSupport.h"

#include "platform/settings/FixedPauses.h"
#include "platform/settings/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

class FixedPausesTest : public CIsolatedFolderTest {
protected:
    void WriteConfig(const std::string& lines)
    {
        // Assumes XDG_CONFIG_HOME is set when this runs, because a null from getenv cannot be made
        // into a std::string.
        const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/kestrin";
        std::filesystem::create_directories(folder);
        WriteFile(folder + "/kestrin.conf", lines);
    }
};

// Only "1" restores the pauses, from the file or the environment, the environment winning;
// anything else, and no setting at all, leaves them out.
TEST_F(FixedPausesTest, OnlyTheValueOneRestoresThePauses)
{
    struct Case {
        const char* file;
        std::optional<std::string> environment;
        PauseTiming expected;
    };
    const Case cases[] = {
        {"", std::nullopt, PauseTiming::ConditionsOnly},
        {"fixed_pauses = 1\n", std::nullopt, PauseTiming::Fixed},
        {"fixed_pauses = 0\n", std::nullopt, PauseTiming::ConditionsOnly},
        {"fixed_pauses = yes\n", std::nullopt, PauseTiming::ConditionsOnly},
        {"", "1", PauseTiming::Fixed},
        {"fixed_pauses = 1\n", "0", PauseTiming::ConditionsOnly},
        {"fixed_pauses = 0\n", "1", PauseTiming::Fixed},
        {"", "", PauseTiming::ConditionsOnly},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.file) + " / " + test.environment.value_or("(unset)"));
        // Every case overwrites the same file, so an empty string leaves a file with no setting in
        // it, not the line from the case before.
        WriteConfig(test.file);
        CScopedEnvironment variable("KESTRIN_FIXED_PAUSES", test.environment);
        // Settings are read again only after both the file and the variable are in place, so each
        // case sees just its own inputs.
        ReloadSettings();
        EXPECT_EQ(GetPauseTiming(), test.expected);
    }
}

} // namespace
