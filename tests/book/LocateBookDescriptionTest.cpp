// Where the book description lies and what locating it prepares.

#include "book/BookDescription.h"

#include "BookFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using CLocateBookDescriptionTest = CBookFolderTest;

TEST_F(CLocateBookDescriptionTest, PreparesTheFoldersAndReturnsThePath)
{
    CLaunchValues& launch = GetLaunchValues();
    launch.bookCode = "AB12";
    launch.updateVersion = 0;
    int requests = 0;
    SetSchoolInfoRequester([&] { ++requests; });

    const std::string path = LocateBookDescription();

    EXPECT_EQ(path, Roaming() + "/drennick/sorvane/velmora/AB12/velmora.dat");
    EXPECT_TRUE(PathExists(Roaming() + "/drennick/sorvane/velmora/AB12"));
    EXPECT_FALSE(PathExists(path)); // the host writes it; locating never does
    EXPECT_EQ(GetBookBackupFolder(), Roaming() + "/smart_back/AB12");
    EXPECT_TRUE(PathExists(Roaming() + "/smart_back/AB12"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(launch.updateVersion, 1u);

    // The path reads the file the host put there.
    WriteFile(path, R"({"chapter_list":[{"chapter_type_id":"cover"}]})");
    auto description = CBookDescription::CreateFromFile(path);
    ASSERT_TRUE(description.IsOk());
    EXPECT_EQ(description->GetShape(), BookShape::WholeBook);
}

TEST_F(CLocateBookDescriptionTest, KeepsAnUpdateVersionAboveZeroAndWorksWithoutRequester)
{
    GetLaunchValues().bookCode = "B7";
    GetLaunchValues().updateVersion = 5;
    EXPECT_EQ(LocateBookDescription(), Roaming() + "/drennick/sorvane/velmora/B7/velmora.dat");
    EXPECT_EQ(GetLaunchValues().updateVersion, 5u);
}

TEST_F(CLocateBookDescriptionTest, RefusesABookCodeThatIsNotOneFolderName)
{
    for (const std::string code : {"../../escape", "a/b", "..", "", "x\ny"}) {
        GetLaunchValues().bookCode = code;
        GetLaunchValues().updateVersion = 0;
        int requests = 0;
        SetSchoolInfoRequester([&] { ++requests; });
        const std::string before = ActionLog();

        EXPECT_EQ(LocateBookDescription(), "") << code;

        EXPECT_EQ(GetBookBackupFolder(), "") << code;
        EXPECT_NE(ActionLog().substr(before.size()).find("refused book code"), std::string::npos) << code;
        // The steps that form no path still run.
        EXPECT_EQ(requests, 1) << code;
        EXPECT_EQ(GetLaunchValues().updateVersion, 1u) << code;
    }
    // Nothing was made outside the folders the test owns, nor beside the book folders.
    EXPECT_FALSE(PathExists((std::filesystem::path(Roaming()).parent_path() / "escape").string()));
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/escape"));
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/velmora"));
    EXPECT_FALSE(PathExists(Roaming() + "/smart_back"));
}

} // namespace
