/*
 * Tests the folder and path helpers inside the isolated folder that CIsolatedFolderTest provides:
 * which folders exist after each getter, how item keys become nested folders, folder creation and
 * clearing, text reading, path parts, archive passwords, safe names and the action log. The
 * fixture's launch values feed the cache paths checked throughout.
 */
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/Passwords.h"
#include "storage/PathNames.h"
#include "storage/RunValues.h"

#include "TestSupport.h"

#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

class FoldersTest : public CIsolatedFolderTest {
protected:
    // These values appear in the expected paths below as the segments 7/12 and as the book folder
    // AB12.
    FoldersTest()
    {
        m_launch.clgNo = 7;
        m_launch.priNo = 12;
        m_launch.bookCode = "AB12";
    }

    CLaunchValues m_launch;
};

TEST_F(FoldersTest, SystemFoldersAndWorkingPaths)
{
    // Only the exact names are known; lowercase, a trailing space or an empty name all give an
    // empty string.
    EXPECT_EQ(GetSystemFolder("ROAMING"), Roaming());
    EXPECT_EQ(GetSystemFolder("PROGRAMFILES"), ProgramFiles());
    for (const char* other : {"LOCAL", "roaming", "", "PROGRAMFILES "})
        EXPECT_EQ(GetSystemFolder(other), "") << other;

    const std::string root = Roaming() + "/drennick/sorvane";
    EXPECT_EQ(GetWorkRoot(), root);
    // Asking for the work root does not create it, while asking for a book or item cache folder
    // does create that folder.
    EXPECT_FALSE(PathExists(root));

    EXPECT_EQ(GetBookFolder(m_launch.bookCode), root + "/velmora/AB12");
    EXPECT_EQ(GetBookFolder("X"), root + "/velmora/X");
    EXPECT_TRUE(fs::is_directory(root + "/velmora/AB12"));
    EXPECT_TRUE(fs::is_directory(root + "/velmora/X"));

    EXPECT_EQ(GetItemCacheFolder(m_launch), root + "/7/12");
    EXPECT_TRUE(fs::is_directory(root + "/7/12"));
    EXPECT_EQ(GetInstallFolder(), ProgramFiles() + "/drennick/sorvane/velmora");
    EXPECT_EQ(GetBackupFolder(m_launch.bookCode), Roaming() + "/smart_back/AB12");
}

TEST_F(FoldersTest, ItemFoldersSplitTheKey)
{
    struct Case {
        bool passage;
        uint32_t key;
        const char* subPath;
    };
    // Worked example for key 12345678: d6-012 is key / 1000000 padded to three digits, d4-34 is
    // (key / 10000) % 100 and d2-56 is (key / 100) % 100. The largest key gives a four-digit d6
    // part. Passage keys have no d6 level, and their d4 part is key / 10000.
    const Case cases[] = {
        {false, 12345678, "exam/d6-012/d4-34/d2-56/ek-12345678"},
        {false, 5, "exam/d6-000/d4-00/d2-00/ek-5"},
        {false, 4294967295u, "exam/d6-4294/d4-96/d2-72/ek-4294967295"},
        {true, 123456, "examtext/d4-12/d2-34/etk-123456"},
        {true, 1234567, "examtext/d4-123/d2-45/etk-1234567"},
        {true, 0, "examtext/d4-00/d2-00/etk-0"},
    };
    const std::string cache = Roaming() + "/drennick/sorvane/7/12/";
    for (const auto& c : cases) {
        const std::string folder = c.passage ? GetPassageFolder(m_launch, c.key) : GetExamItemFolder(m_launch, c.key);
        EXPECT_EQ(folder, cache + c.subPath) << c.key;
        EXPECT_FALSE(PathExists(folder)) << "the item's own folder is made by the download";
    }
}

TEST_F(FoldersTest, MakeFolderTreeCreatesEveryAncestor)
{
    const std::string deep = Roaming() + "/a/b/c/";
    // The trailing slash is accepted, and the second call on a tree that already exists must not
    // fail.
    MakeFolderTree(deep);
    EXPECT_TRUE(fs::is_directory(Roaming() + "/a/b/c"));
    MakeFolderTree(deep);
    EXPECT_TRUE(fs::is_directory(Roaming() + "/a/b/c"));
}

TEST_F(FoldersTest, ClearFolderKeepsOrRemovesTheFolderAndNeverFollowsLinks)
{
    const std::string outside = Roaming() + "/outside";
    WriteFile(outside + "/precious.txt", "keep me");

    const std::string folder = Roaming() + "/work";
    WriteFile(folder + "/a.txt", "a");
    WriteFile(folder + "/sub/deeper/b.txt", "b");
    // One link points to a folder and one to a file, both outside the folder. Clearing must delete
    // the links and leave precious.txt untouched.
    fs::create_directory_symlink(outside, folder + "/link-to-folder");
    fs::create_symlink(outside + "/precious.txt", folder + "/sub/link-to-file");

    ClearFolder(folder, ClearMode::KeepFolder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(ListFolder(folder).empty());
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), "keep me");

    WriteFile(folder + "/c.txt", "c");
    ClearFolder(folder, ClearMode::RemoveFolder);
    EXPECT_FALSE(PathExists(folder));

    // A link standing in for the folder itself is removed as a link.
    fs::create_directory_symlink(outside, folder);
    ClearFolder(folder, ClearMode::RemoveFolder);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(ReadFile(outside + "/precious.txt"), "keep me");
}

TEST_F(FoldersTest, ReadTextFileStopsAtTheFirstZeroByte)
{
    const std::string path = Roaming() + "/t.txt";
    // The explicit length keeps the zero byte in the string; a plain literal would end at it.
    WriteFile(path, std::string("AB\0CD", 5));
    EXPECT_EQ(ReadTextFile(path), "AB");

    const std::string longText(5000, 'x');
    // The zero byte sits after 5000 characters with 2000 more after it, so the cut is also checked
    // deep inside a larger file.
    WriteFile(path, longText + std::string("\0", 1) + std::string(2000, 'y'));
    EXPECT_EQ(ReadTextFile(path), longText);

    // A missing file and a folder both read as empty text.
    EXPECT_EQ(ReadTextFile(Roaming() + "/missing.txt"), "");
    EXPECT_EQ(ReadTextFile(Roaming()), "");
}

TEST_F(FoldersTest, PathPartsPasswordsAndSafeNames)
{
    // The folder part keeps its trailing slash. A name with no slash has an empty folder part, and
    // its file name is the whole string.
    EXPECT_EQ(GetFolderPart("/a/b/c.zip"), "/a/b/");
    EXPECT_EQ(GetFileNamePart("/a/b/c.zip"), "c.zip");
    EXPECT_EQ(GetFolderPart("c.zip"), "");
    EXPECT_EQ(GetFileNamePart("c.zip"), "c.zip");

    // Only these exact lowercase kinds have passwords; "Exam" gets none.
    EXPECT_EQ(GetArchivePassword("examtext"), "mirolda_**35");
    EXPECT_EQ(GetArchivePassword("exam"), "sevtiqn_**35");
    EXPECT_EQ(GetArchivePassword("concept"), "falvorinez_**35");
    EXPECT_EQ(GetArchivePassword("Exam"), "");
    {
        // The environment value overrides the built-in password while the scoped object lives. The
        // block ends that override before the checks that follow.
        CScopedEnvironment configured("KESTRIN_EXAM_PASSWORD", "other");
        EXPECT_EQ(GetArchivePassword("exam"), "other");
    }

    // Multi-byte UTF-8, a space and ".." inside a name are accepted. Empty, "." and "..", either
    // slash, a newline and DEL are rejected.
    for (const char* good : {"s-exam_01", "index", "\xea\xb5\x90\xec\x9e\xac", "a b", "a..b"})
        EXPECT_TRUE(IsSafePathComponent(good)) << good;
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "a\nb", "\x7f"})
        EXPECT_FALSE(IsSafePathComponent(bad)) << bad;
}

TEST_F(FoldersTest, ActionLogLinesAreWrittenOnlyOnceEnabled)
{
    // Before the log is enabled, a write reports success but creates no file.
    EXPECT_TRUE(WriteActionLog("before enabling"));
    EXPECT_FALSE(PathExists(GetActionLogPath()));

    EnableActionLog();
    // Once the log is enabled, writes fail until the work root exists.
    EXPECT_FALSE(WriteActionLog("no folder yet")) << "the log's folder is not made by the log";
    MakeFolderTree(GetWorkRoot());
    EXPECT_TRUE(WriteActionLog("first"));
    EXPECT_TRUE(WriteActionLog("\xec\xb2\xab \xec\xa4\x84"));

    const std::string log = ReadFile(GetActionLogPath());
    // Each line is a date and time stamp, " -- ", the message, a space and CR LF. The UTF-8
    // message must appear as the same bytes.
    const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} -- first \r\n)"
                          R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} -- \xec\xb2\xab \xec\xa4\x84 \r\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
}
