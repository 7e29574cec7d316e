/*
 * Checks SplitText with a table of cases: n separators always give n + 1 parts, so a leading,
 * trailing or doubled separator yields an empty part, and empty text yields one empty part.
 */
#include "storage/SplitText.h"

#include <gtest/gtest.h>

TEST(SplitTextTest, SplitsAtEverySeparator)
{
    struct Case {
        const char* text;
        const char* separator;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a|,|b", "|,|", {"a", "b"}},
        {"a|,||,|b", "|,|", {"a", "", "b"}},
        {"a|,|b|,|", "|,|", {"a", "b", ""}},
        {"|,|a", "|,|", {"", "a"}},
        {"|,|", "|,|", {"", "", ""}},
        {"", "|,|", {""}},
        {"ab", "|,|", {"ab"}},
        {"abc", "|,|", {"abc"}},
        {"a=1&b=&c", "&", {"a=1", "b=", "c"}},
        {"k=v", "=", {"k", "v"}},
        {"k", "=", {"k"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitText(c.text, c.separator), c.parts) << c.text;
}
