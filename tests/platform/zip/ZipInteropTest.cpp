// Archives exchanged with Info-ZIP zip and unzip, with and without a password, in both
// directions, byte for byte.

#include "ZipTestSupport.h"
#include "TestSupport.h"

#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A small tree with the shapes that matter: empty, tiny, compressible across several
// buffers, incompressible, nested folders and a Korean name.
std::map<std::string, std::string> SampleFiles()
{
    return {
        {"empty.txt", ""},
        {"tiny.txt", "a"},
        {"text.hwp", MakeText(700000, 11)},
        {"noise.bin", MakeNoise(150000, 12)},
        {"sub/dir/nested.txt", MakeText(5000, 13)},
        {"\xeb\xac\xb8\xec\xa0\x9c.hwp", MakeText(3000, 14)},
    };
}

void ExpectSameFiles(const std::map<std::string, std::string>& files, const std::string& folder)
{
    // ASSERT_TRUE returns only from this helper. Comparing with == keeps large contents out of the
    // failure output.
    for (const auto& [name, content] : files) {
        ASSERT_TRUE(PathExists(folder + "/" + name)) << name;
        EXPECT_TRUE(ReadFile(folder + "/" + name) == content) << name;
    }
}

// Returns the result of the first failing step, Open or an extraction, and otherwise whatever
// Close reports. The password is set after Open.
Result<void> ExtractAll(const std::string& path, const std::string& password, const std::string& target)
{
    CZipArchive archive;
    if (auto opened = archive.Open(path, ZipOpenMode::Open); !opened)
        return opened;
    archive.SetPassword(password);
    for (size_t i = 0; i < archive.GetCount(); ++i)
        if (auto extracted = archive.ExtractFile(i, target); !extracted)
            return extracted;
    return archive.Close();
}

struct PasswordCase {
    const char* label;
    const char* password;
    // -1 asks for the default compression; 0 stores the data and adds -0 to the zip command.
    int level;
};
// An empty password marks the plain case: the tests then skip zip's -P and the wrong-password
// checks.
const PasswordCase kCases[] = {
    {"plain deflated", "", -1},
    {"encrypted deflated", "7E02A1B6-5D3F-4a92-B8C4-19F6D0E7A2C5", -1},
    {"encrypted stored", "pw", 0},
};

TEST(ZipInteropTest, UnzipExtractsOurArchivesByteForByte)
{
    const auto files = SampleFiles();
    for (const PasswordCase& c : kCases) {
        SCOPED_TRACE(c.label);
        CTempFolder source;
        for (const auto& [name, content] : files)
            WriteFile(source / name, content);
        CZipArchive archive;
        ASSERT_TRUE(archive.Open(source / "out.zip", ZipOpenMode::Create));
        archive.SetPassword(c.password);
        for (const auto& [name, content] : files)
            ASSERT_TRUE(archive.AddNewFile(source / name, name, c.level));
        ASSERT_TRUE(archive.Close());

        CTempFolder target;
        // unzip -t first tests each entry against its CRC, then -o extracts without asking about
        // existing files; both must exit with 0.
        EXPECT_EQ(RunProgram({"unzip", "-t", "-P", c.password, source / "out.zip"}, ""), 0);
        ASSERT_EQ(RunProgram({"unzip", "-o", "-P", c.password, source / "out.zip", "-d", target.Path()}, ""), 0);
        ExpectSameFiles(files, target.Path());

        if (*c.password) {
            CTempFolder wrong;
            EXPECT_NE(RunProgram({"unzip", "-o", "-P", "wrong password", source / "out.zip", "-d", wrong.Path()}, ""), 0);
        }
    }
}

TEST(ZipInteropTest, WeExtractArchivesMadeByZip)
{
    const auto files = SampleFiles();
    for (const PasswordCase& c : kCases) {
        SCOPED_TRACE(c.label);
        CTempFolder source;
        for (const auto& [name, content] : files)
            WriteFile(source / ("tree/" + name), content);
        // zip runs inside tree with . as input, so stored names are relative to tree, and
        // made.zip, written one level up, is not archived into itself.
        std::vector<std::string> command = {"zip", "-q", "-r"};
        if (c.level == 0)
            command.push_back("-0");
        if (*c.password) {
            command.push_back("-P");
            command.push_back(c.password);
        }
        command.push_back(source / "made.zip");
        command.push_back(".");
        ASSERT_EQ(RunProgram(command, source / "tree"), 0);

        CTempFolder target;
        auto extracted = ExtractAll(source / "made.zip", c.password, target.Path());
        ASSERT_TRUE(extracted) << extracted.GetError().message;
        ExpectSameFiles(files, target.Path());

        if (*c.password) {
            CTempFolder wrong;
            // CountFiles counts only files and links, so folders are not held to zero here.
            auto refused = ExtractAll(source / "made.zip", "wrong password", wrong.Path());
            EXPECT_FALSE(refused);
            EXPECT_EQ(CountFiles(wrong.Path()), 0u);
        }
    }
}

TEST(ZipInteropTest, ZipStreamedFromAPipeUsesDataDescriptors)
{
    // zip marks its encrypted entries with a data descriptor and checks them by the time's
    // high byte; written to a pipe, it also leaves the local header's sizes and CRC zero.
    CTempFolder folder;
    const std::string content = MakeText(90000, 21);
    WriteFile(folder / "in.txt", content);
    const std::string script = "zip -q -P pw - in.txt | cat > streamed.zip";
    // Piping through cat makes zip write to a pipe, where it cannot seek back to fill in the local
    // header.
    ASSERT_EQ(RunProgram({"sh", "-c", script}, folder.Path()), 0);

    CTempFolder target;
    auto extracted = ExtractAll(folder / "streamed.zip", "pw", target.Path());
    ASSERT_TRUE(extracted) << extracted.GetError().message;
    EXPECT_TRUE(ReadFile(target / "in.txt") == content);
    // The wrong password must be refused even though target already holds in.txt from the good
    // run.
    EXPECT_FALSE(ExtractAll(folder / "streamed.zip", "px", target.Path()));
}

} // namespace
