/*
 * Checks that StoreLaunchFields copies split launch text into CLaunchValues field by field and
 * returns how many it stored. Text with nine fields stores eight and ignores the ninth, and
 * shorter text stores fewer.
 */
#include "app/LaunchValues.h"

#include <gtest/gtest.h>

TEST(LaunchValuesTest, StoresTheEightFieldsInOrder)
{
    CLaunchValues values;
    const auto fields = SplitText("7|,|12|,|AB12|,|create_velmora|,|Title|,|\xea\xb3\xa0\x31|,|0|,|set|,|extra",
                                  kLaunchFieldSeparator);
    EXPECT_EQ(StoreLaunchFields(fields, values), 8u);
    EXPECT_EQ(values.clgNo, 7u);
    EXPECT_EQ(values.priNo, 12u);
    EXPECT_EQ(values.bookCode, "AB12");
    EXPECT_EQ(values.mode, "create_velmora");
    EXPECT_EQ(values.bookTitle, "Title");
    EXPECT_EQ(values.gradeName, "\xea\xb3\xa0\x31");
    EXPECT_EQ(values.updateVersion, 0u);
    EXPECT_EQ(values.formatSetName, "set");

    CLaunchValues partial;
    // Three fields fill only clgNo, priNo and bookCode, and "3abc" still gives 3 from its leading
    // digits; the later fields keep their defaults.
    EXPECT_EQ(StoreLaunchFields(SplitText("x9|,|3abc|,|B", kLaunchFieldSeparator), partial), 3u);
    EXPECT_EQ(partial.clgNo, 0u) << "a field that does not start with a number reads as 0";
    EXPECT_EQ(partial.priNo, 3u);
    EXPECT_EQ(partial.bookCode, "B");
    EXPECT_EQ(partial.mode, "");
}
