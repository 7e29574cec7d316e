// Where the book description lies and what locating it prepares.

#include "book/BookDescription.h"

#include "BookFolderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using CLocateBookDescriptionTest = CBookFolderTest;

// With updateVersion 0, locating creates the book folder and the backup folder, calls the
// requester once, raises updateVersion to 1 and returns the path of a file it does not create.
TEST_F(CLocateBookDescriptionTest, PreparesTheFoldersAndReturnsThePath)
{
    CLaunchValues& launch = m_run.launch;
    launch.bookCode = "AB12";
    launch.updateVersion = 0;
    int requests = 0;
    // The requester gets the same run values by reference; the schoolName it sets is then seen on
    // m_run.
    const auto requester = [&](CRunValues& run) {
        ++requests;
        run.schoolName = "school";
    };

    const std::string path = LocateBookDescription(m_run, requester);

    EXPECT_EQ(path, Roaming() + "/drennick/sorvane/velmora/AB12/velmora.dat");
    EXPECT_TRUE(PathExists(Roaming() + "/drennick/sorvane/velmora/AB12"));
    EXPECT_FALSE(PathExists(path)); // the host writes it; locating never does
    EXPECT_EQ(m_run.bookFolder, Roaming() + "/drennick/sorvane/velmora/AB12");
    EXPECT_EQ(m_run.backupFolder, Roaming() + "/smart_back/AB12");
    EXPECT_TRUE(PathExists(Roaming() + "/smart_back/AB12"));
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(m_run.schoolName, "school");
    EXPECT_EQ(launch.updateVersion, 1u);

    // The path reads the file the host put there.
    WriteFile(path, R"({"chapter_list":[{"chapter_type_id":"cover"}]})");
    // A description whose only chapter has type "cover" reads as a whole book.
    auto description = CBookDescription::CreateFromFile(path);
    ASSERT_TRUE(description.IsOk());
    EXPECT_EQ(description->GetShape(), BookShape::WholeBook);
}

TEST_F(CLocateBookDescriptionTest, KeepsAnUpdateVersionAboveZeroAndWorksWithoutRequester)
{
    // An updateVersion above zero is kept as it is, and a null requester is accepted.
    m_run.launch.bookCode = "B7";
    m_run.launch.updateVersion = 5;
    EXPECT_EQ(LocateBookDescription(m_run, nullptr), Roaming() + "/drennick/sorvane/velmora/B7/velmora.dat");
    EXPECT_EQ(m_run.launch.updateVersion, 5u);
}

TEST_F(CLocateBookDescriptionTest, RefusesABookCodeThatIsNotOneFolderName)
{
    // Separators, "..", an empty code and a newline are all refused. The call returns "", leaves
    // both folders empty and logs "refused book code".
    for (const std::string code : {"../../escape", "a/b", "..", "", "x\ny"}) {
        CRunValues run;
        run.launch.bookCode = code;
        int requests = 0;
        // Only the log written by this call is searched, so a refusal logged in an earlier pass
        // cannot satisfy a later one.
        const std::string before = ActionLog();

        EXPECT_EQ(LocateBookDescription(run, [&](CRunValues&) { ++requests; }), "") << code;

        EXPECT_EQ(run.backupFolder, "") << code;
        EXPECT_EQ(run.bookFolder, "") << code;
        EXPECT_NE(ActionLog().substr(before.size()).find("refused book code"), std::string::npos) << code;
        // The steps that form no path still run.
        EXPECT_EQ(requests, 1) << code;
        EXPECT_EQ(run.launch.updateVersion, 1u) << code;
    }
    // Nothing was made outside the folders the test owns, nor beside the book folders.
    EXPECT_FALSE(PathExists((std::filesystem::path(Roaming()).parent_path() / "escape").string()));
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/escape"));
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/velmora"));
    EXPECT_FALSE(PathExists(Roaming() + "/smart_back"));
}

} // namespace
