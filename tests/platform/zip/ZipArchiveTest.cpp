// The archive object's own promises: replacing a file only when complete, rolling back a
// failed add, forgetting the password at open, round trips, caps and the 4 GiB limit.

#include "ZipTestSupport.h"
#include "TestSupport.h"

#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <future>

#include <gtest/gtest.h>

namespace {

// A view onto the string's own bytes with no copy; it is valid only while the string lives.
// Temporaries such as cases[i].data + "!" last until the call they are passed to returns.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

TEST(ZipArchiveTest, CreatedArchiveReplacesTheOldFileOnlyWhenClosed)
{
    CTempFolder folder;
    const std::string path = folder / "book.qxb";
    WriteFile(path, "previous archive");

    CZipArchive archive;
    // In Create mode, the old file keeps its content after AddData and is replaced only by Close.
    // Afterwards the folder holds only book.qxb, so no side file is left.
    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Create));
    ASSERT_TRUE(archive.AddData("dump.dat", Bytes("new content")));
    EXPECT_EQ(ReadFile(path), "previous archive");
    ASSERT_TRUE(archive.Close());
    EXPECT_FALSE(archive.IsOpen());

    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Open));
    // 1000 is a size cap for the read; an entry larger than the cap fails with TooLarge, as the
    // round-trip test shows.
    auto content = archive.ReadEntry("dump.dat", 1000);
    ASSERT_TRUE(content) << content.GetError().message;
    EXPECT_EQ(Text(content.Value()), "new content");
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"book.qxb"});
}

TEST(ZipArchiveTest, DiscardedOrAbandonedArchiveLeavesTheOldFileAndNoLeftovers)
{
    CTempFolder folder;
    const std::string path = folder / "chapter.qxe";
    WriteFile(path, "previous archive");
    {
        CZipArchive archive;
        ASSERT_TRUE(archive.Open(path, ZipOpenMode::Create));
        ASSERT_TRUE(archive.AddData("dump.dat", Bytes("lost")));
        archive.Discard();
        EXPECT_FALSE(archive.IsOpen());

        // Opening another archive abandons an unfinished one in the same way.
        ASSERT_TRUE(archive.Open(path, ZipOpenMode::Create));
        ASSERT_TRUE(archive.AddData("dump.dat", Bytes("lost too")));
        // Opening other.zip abandons the chapter.qxe archive, and the destructor then abandons
        // other.zip itself. The folder listing shows that neither one left a file behind.
        ASSERT_TRUE(archive.Open(folder / "other.zip", ZipOpenMode::Create));
    }
    EXPECT_EQ(ReadFile(path), "previous archive");
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"chapter.qxe"});
}

TEST(ZipArchiveTest, FailedAddLeavesTheEarlierEntriesUsable)
{
    CTempFolder folder;
    const std::string path = folder / "bundle.zip";
    WriteFile(folder / "first.qxe", MakeText(200000, 1));
    WriteFile(folder / "third.qxe", "third");

    CZipArchive archive;
    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Create));
    ASSERT_TRUE(archive.AddNewFile(folder / "first.qxe", "first.qxe"));
    // A missing source gives NotFound, a folder as source fails, and a name already taken fails.
    // After each failure the archive still accepts third.qxe and closes, holding just two entries.
    auto missing = archive.AddNewFile(folder / "second.qxe", "second.qxe");
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.GetError().kind, ErrorKind::NotFound);
    EXPECT_FALSE(archive.AddNewFile(folder.Path(), "folder.qxe"));
    EXPECT_FALSE(archive.AddNewFile(folder / "third.qxe", "first.qxe")) << "a name taken twice";
    ASSERT_TRUE(archive.AddNewFile(folder / "third.qxe", "third.qxe"));
    ASSERT_TRUE(archive.Close());

    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Open));
    EXPECT_EQ(archive.GetEntryNames(), (std::vector<std::string>{"first.qxe", "third.qxe"}));
    CTempFolder target;
    // Entries are extracted by index into target, which is created empty.
    for (size_t i = 0; i < archive.GetCount(); ++i)
        ASSERT_TRUE(archive.ExtractFile(i, target.Path()));
    EXPECT_EQ(ReadFile(target / "first.qxe"), MakeText(200000, 1));
    EXPECT_EQ(ReadFile(target / "third.qxe"), "third");
}

TEST(ZipArchiveTest, EntryCutOffByAFullDiskLeavesAValidArchive)
{
    // A child process whose file size limit stops the archive at 1 MiB stands in for a full
    // disk: the large entry fails after part of it reached the file and must be cut off.
    CTempFolder folder;
    WriteFile(folder / "small1.bin", MakeNoise(100000, 1));
    WriteFile(folder / "large.bin", MakeNoise(3000000, 2));
    WriteFile(folder / "small2.bin", MakeNoise(100000, 3));
    // The forked child inherits the test files; its only report back is the exit code read by
    // waitpid.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of killing the
        // process.
        signal(SIGXFSZ, SIG_IGN);
        // 1 << 20 is 1048576 bytes. The 100000-byte small1 fits, while the 3000000-byte large file
        // and the 3000000-byte prepared entry cannot. small2 must then still fit, which works only
        // if each failed entry was cut back off the file.
        const struct rlimit limit = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string noise = MakeNoise(3000000, 4);
        auto prepared = PrepareZipEntry(Bytes(noise), 0);
        CZipArchive archive;
        const bool ok = prepared && archive.Open(folder / "out.zip", ZipOpenMode::Create) &&
                        archive.AddNewFile(folder / "small1.bin", "small1.bin") &&
                        !archive.AddNewFile(folder / "large.bin", "large.bin") &&
                        !archive.AddPrepared("large prepared.bin", *prepared) &&
                        archive.AddNewFile(folder / "small2.bin", "small2.bin") && archive.Close();
        // _exit ends the child without running the exit handlers and destructors it shares with
        // the parent test process.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // unzip -tqq quietly tests every entry; exit code 0 means Info-ZIP found the archive valid.
    EXPECT_EQ(RunProgram({"unzip", "-tqq", folder / "out.zip"}, ""), 0);
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(folder / "out.zip", ZipOpenMode::Open));
    EXPECT_EQ(archive.GetEntryNames(), (std::vector<std::string>{"small1.bin", "small2.bin"}));
    auto second = archive.ReadEntry("small2.bin", 100000);
    ASSERT_TRUE(second);
    EXPECT_TRUE(Text(second.Value()) == MakeNoise(100000, 3));
}

TEST(ZipArchiveTest, RoundTripsAcrossSizesLevelsAndPasswords)
{
    struct Case {
        const char* label;
        std::string data;
        int level;
        const char* password;
    };
    // Levels cover -1, 0 for stored, and 1 and 9, with sizes from zero to 1500000 bytes, each
    // written both from a file and from memory.
    const Case cases[] = {
        {"empty", "", -1, ""},
        {"empty encrypted", "", -1, "pw"},
        {"one byte stored encrypted", "x", 0, "pw"},
        {"noise deflated", MakeNoise(300000, 2), -1, ""},
        {"noise stored encrypted", MakeNoise(300000, 3), 0, "9C21E6A0-4B7D-4F13-A5E8-6D0C93F1B7A4"},
        {"text level 9 encrypted", MakeText(1500000, 4), 9, "pw"},
        {"text level 1", MakeText(70000, 5), 1, ""},
    };
    CTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string source = folder / "source.bin";
        WriteFile(source, c.data);
        CZipArchive archive;
        ASSERT_TRUE(archive.Open(folder / "a.zip", ZipOpenMode::Create));
        archive.SetPassword(c.password);
        ASSERT_TRUE(archive.AddNewFile(source, "from file", c.level));
        ASSERT_TRUE(archive.AddData("from memory", Bytes(c.data), c.level));
        ASSERT_TRUE(archive.Close());

        ASSERT_TRUE(archive.Open(folder / "a.zip", ZipOpenMode::Open));
        archive.SetPassword(c.password);
        for (const char* name : {"from file", "from memory"}) {
            // A cap equal to the entry size succeeds. The check below shows that one byte less
            // fails: for 300000 bytes, a cap of 299999 gives TooLarge.
            auto read = archive.ReadEntry(name, c.data.size());
            ASSERT_TRUE(read) << name << ": " << read.GetError().message;
            EXPECT_TRUE(Text(read.Value()) == c.data) << name;
        }
        // Skipped for empty data, where size() - 1 would wrap around to the largest size_t.
        if (!c.data.empty()) {
            EXPECT_EQ(archive.ReadEntry("from file", c.data.size() - 1).GetError().kind, ErrorKind::TooLarge);
        }
    }
}

TEST(ZipArchiveTest, EntriesPreparedOnOtherThreadsReadBackAmongOrdinaryOnes)
{
    struct Case {
        const char* name;
        std::string data;
        int level;
    };
    const Case cases[] = {
        {"text.xml", MakeText(900000, 6), -1},
        {"empty.xml", "", -1},
        {"noise level 9.bin", MakeNoise(300000, 7), 9},
        {"stored.png", MakeNoise(5000, 8), 0},
        {"하나.txt", "x", 1},
    };
    std::vector<std::future<Result<CZipPreparedEntry>>> prepared;
    for (const Case& c : cases)
        prepared.push_back(std::async(std::launch::async, [&c] { return PrepareZipEntry(Bytes(c.data), c.level); }));
    // One preparer for all of them in turn keeps its state across sizes and levels.
    CZipEntryPreparer preparer;

    CTempFolder folder;
    const std::string path = folder / "parts.zip";
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Create));
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string ordinary = "ordinary " + std::to_string(i);
        // The ordinary entry gets an extra "!" so its content differs from the prepared ones, and
        // it is added between prepared entries to check that the two kinds interleave.
        ASSERT_TRUE(archive.AddData(ordinary, Bytes(cases[i].data + "!"), cases[i].level));
        auto entry = prepared[i].get();
        ASSERT_TRUE(entry) << entry.GetError().message;
        ASSERT_TRUE(archive.AddPrepared(cases[i].name, *entry));
        const std::string reused = "reused " + std::to_string(i);
        auto again = preparer.Prepare(Bytes(cases[i].data), cases[i].level);
        ASSERT_TRUE(again) << again.GetError().message;
        ASSERT_TRUE(archive.AddPrepared(reused, *again));
        // Names are recorded in the order they were added, three per case, which is the order
        // GetEntryNames must return.
        names.insert(names.end(), {ordinary, cases[i].name, reused});
    }
    ASSERT_TRUE(archive.Close());

    EXPECT_EQ(RunProgram({"unzip", "-tqq", path}, ""), 0);
    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Open));
    EXPECT_EQ(archive.GetEntryNames(), names);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const std::string& name : {std::string(cases[i].name), "reused " + std::to_string(i)}) {
            auto read = archive.ReadEntry(name, cases[i].data.size());
            ASSERT_TRUE(read) << name << ": " << read.GetError().message;
            EXPECT_TRUE(Text(read.Value()) == cases[i].data) << name;
        }
        // The cap is one larger here to fit the trailing "!".
        auto ordinary = archive.ReadEntry("ordinary " + std::to_string(i), cases[i].data.size() + 1);
        ASSERT_TRUE(ordinary) << ordinary.GetError().message;
        EXPECT_TRUE(Text(ordinary.Value()) == cases[i].data + "!");
    }
}

TEST(ZipArchiveTest, PreparedEntriesAreRefusedWhereTheyCannotBeAdded)
{
    const std::string text = MakeText(10000, 9);
    // Level 10 is refused as Invalid, while -1 is accepted.
    EXPECT_EQ(PrepareZipEntry(Bytes(text), 10).GetError().kind, ErrorKind::Invalid);
    auto prepared = PrepareZipEntry(Bytes(text), -1);
    ASSERT_TRUE(prepared);

    CTempFolder folder;
    CZipArchive archive;
    // AddPrepared fails with no archive open and with Unsupported while a password is set. It also
    // fails on a repeated name, and none of these failures stops the later Close.
    EXPECT_FALSE(archive.AddPrepared("early.xml", *prepared)) << "no archive open";
    ASSERT_TRUE(archive.Open(folder / "a.zip", ZipOpenMode::Create));
    archive.SetPassword("pw");
    EXPECT_EQ(archive.AddPrepared("secret.xml", *prepared).GetError().kind, ErrorKind::Unsupported);
    archive.SetPassword("");
    ASSERT_TRUE(archive.AddPrepared("part.xml", *prepared));
    EXPECT_FALSE(archive.AddPrepared("part.xml", *prepared)) << "a name taken twice";
    ASSERT_TRUE(archive.Close());

    ASSERT_TRUE(archive.Open(folder / "a.zip", ZipOpenMode::Open));
    EXPECT_EQ(archive.GetEntryNames(), std::vector<std::string>{"part.xml"});
    auto read = archive.ReadEntry("part.xml", text.size());
    ASSERT_TRUE(read);
    EXPECT_TRUE(Text(read.Value()) == text);
}

TEST(ZipArchiveTest, OpeningForgetsThePassword)
{
    CTempFolder folder;
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(folder / "secret.zip", ZipOpenMode::Create));
    archive.SetPassword("pw");
    ASSERT_TRUE(archive.AddData("dump.dat", Bytes("secret")));
    ASSERT_TRUE(archive.Close());

    ASSERT_TRUE(archive.Open(folder / "plain.zip", ZipOpenMode::Create));
    ASSERT_TRUE(archive.AddData("dump.dat", Bytes("plain")));
    ASSERT_TRUE(archive.Close());

    // The second archive was written without a password: Info-ZIP reads it without one.
    CTempFolder out;
    // Info-ZIP extracts plain.zip without a password, so the second Open did not carry "pw" over.
    EXPECT_EQ(RunProgram({"unzip", "-qq", folder / "plain.zip", "-d", out.Path()}, ""), 0);
    EXPECT_EQ(ReadFile(out / "dump.dat"), "plain");

    ASSERT_TRUE(archive.Open(folder / "secret.zip", ZipOpenMode::Open));
    // The reopened secret.zip also has no password set, so reading its encrypted entry fails as
    // WrongPassword.
    EXPECT_EQ(archive.ReadEntry("dump.dat", 100).GetError().kind, ErrorKind::WrongPassword);
}

TEST(ZipArchiveTest, FolderEntriesMakeFoldersAndExtractionReplacesOldFiles)
{
    CTempFolder folder;
    const std::string path = folder / "tree.zip";
    // Two folder entries, named with a trailing "/", and one file. Extraction must create the
    // folders and overwrite the old file, leaving nothing else beside it.
    WriteFile(path, BuildRawZip({{.name = "dir/"}, {.name = "dir/sub/"}, {.name = "dir/sub/file.txt", .data = "new"}}));
    CTempFolder target;
    WriteFile(target / "dir/sub/file.txt", "old");

    CZipArchive archive;
    ASSERT_TRUE(archive.Open(path, ZipOpenMode::Open));
    ASSERT_EQ(archive.GetCount(), 3u);
    for (size_t i = 0; i < archive.GetCount(); ++i)
        ASSERT_TRUE(archive.ExtractFile(i, target.Path()));
    EXPECT_EQ(ReadFile(target / "dir/sub/file.txt"), "new");
    EXPECT_EQ(ListFolder(target / "dir/sub"), std::vector<std::string>{"file.txt"});
}

TEST(ZipArchiveTest, FourGibibytesAndMoreFailCleanly)
{
    CTempFolder folder;
    // 1 << 32 is 4294967296 bytes, one more than the largest size a 32-bit ZIP field holds.
    const off_t huge = off_t{1} << 32;

    // A source file that needs ZIP64 is refused before any byte is read from it.
    const std::string source = folder / "huge.bin";
    {
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate gives the file its full size without writing any data.
        ASSERT_EQ(ftruncate(fd, huge), 0);
        close(fd);
    }
    CZipArchive archive;
    ASSERT_TRUE(archive.Open(folder / "out.zip", ZipOpenMode::Create));
    // The refusal leaves the archive usable: a small entry and Close still succeed.
    EXPECT_EQ(archive.AddNewFile(source, "huge.bin").GetError().kind, ErrorKind::Unsupported);
    ASSERT_TRUE(archive.AddData("small", Bytes("small")));
    ASSERT_TRUE(archive.Close());

    // An archive beyond 4 GiB is refused at open, even with a well-formed end record.
    const std::string big = folder / "big.zip";
    WriteFile(big, "");
    {
        const int fd = open(big.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // BuildRawZip with no entries gives just an end record. Writing it at offset 1 << 32 makes
        // the file 4294967296 bytes plus that record.
        const std::string end = BuildRawZip({});
        ASSERT_EQ(pwrite(fd, end.data(), end.size(), huge), static_cast<ssize_t>(end.size()));
        close(fd);
    }
    EXPECT_EQ(archive.Open(big, ZipOpenMode::Open).GetError().kind, ErrorKind::Unsupported);
    // A failed Open leaves the archive closed.
    EXPECT_FALSE(archive.IsOpen());
}

TEST(ZipArchiveTest, MissingOrForeignFilesDoNotOpen)
{
    CTempFolder folder;
    WriteFile(folder / "text.zip", "this is not an archive at all, only text");
    CZipArchive archive;
    // A missing file gives NotFound, and a file without ZIP structure gives Invalid.
    EXPECT_EQ(archive.Open(folder / "missing.zip", ZipOpenMode::Open).GetError().kind, ErrorKind::NotFound);
    EXPECT_EQ(archive.Open(folder / "text.zip", ZipOpenMode::Open).GetError().kind, ErrorKind::Invalid);
    EXPECT_FALSE(archive.Open(folder / "no/such/folder.zip", ZipOpenMode::Create));
    EXPECT_FALSE(archive.IsOpen());
    // Close on an archive that is not open returns true.
    EXPECT_TRUE(archive.Close());
}

} // namespace
