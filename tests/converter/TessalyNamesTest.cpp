#include "converter/TessalyNames.h"

#include <gtest/gtest.h>

TEST(TessalyNamesTest, PictureLandsBesideTheDocumentUnderItsName)
{
    struct Case {
        std::string document;
        std::string picture;
    };
    const Case cases[] = {
        {"/books/K24A/Report.hwp", "/books/K24A/Report.png"},
        {"/Report.hwp", "/Report.png"},          // the root folder stays the root
        {"Report.hwp", "Report.png"},            // no folder: the current one
        {"/books/Report.HWP", "/books/Report.HWP.png"}, // only ".hwp" as written is removed
        {"/books/a.hwp.hwp", "/books/a.png"},    // every occurrence
        {"/books/x.hw.hwpp", "/books/x.hwp.png"}, // pieces that meet after a removal stay
        {"/books/시험지 1.hwp", "/books/시험지 1.png"},
        {"/books/noextension", "/books/noextension.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPicturePath(c.document), c.picture) << c.document;
}

TEST(TessalyNamesTest, SplitsFolderAndNameAndJoinsImagePaths)
{
    EXPECT_EQ(SplitDocumentPath("/a/b/c.hwp").directory, "/a/b/");
    EXPECT_EQ(SplitDocumentPath("/a/b/c.hwp").fileName, "c.hwp");
    EXPECT_EQ(SplitDocumentPath("c.hwp").directory, "");
    EXPECT_EQ(GetImageFolder("/a/b/c.hwp"), "/a/b");
    EXPECT_EQ(JoinImagePath("/a/b/", "c", ".png"), "/a/b/c.png"); // the folder box keeps its separator
    EXPECT_EQ(JoinImagePath("/a/b", "c", ".bmp"), "/a/b/c.bmp");
    EXPECT_EQ(JoinImagePath("", "c", ".png"), "c.png");
}
