// Random wrong passwords against encrypted entries. About one in 256 passes the check byte
// of the encryption header; the data checks must still refuse it and leave no file.

#include "ZipTestSupport.h"
#include "TestSupport.h"

#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ZipPasswordTest, ThousandsOfWrongPasswordsAreAllRefused)
{
    const std::string password = "9C21E6A0-4B7D-4F13-A5E8-6D0C93F1B7A4";
    CTempFolder folder;
    const std::string content = MakeText(20000, 41);
    WriteFile(folder / "doc.hwp", content);

    for (int level : {0, -1}) {
        SCOPED_TRACE(level == 0 ? "stored" : "deflated");
        CZipArchive archive;
        ASSERT_TRUE(archive.Open(folder / "locked.zip", ZipOpenMode::Create));
        archive.SetPassword(password);
        ASSERT_TRUE(archive.AddNewFile(folder / "doc.hwp", "doc.hwp", level));
        ASSERT_TRUE(archive.Close());

        CTempFolder target;
        ASSERT_TRUE(archive.Open(folder / "locked.zip", ZipOpenMode::Open));
        std::mt19937 random(level == 0 ? 1234 : 5678);
        std::uniform_int_distribution<int> length(1, 40);
        std::uniform_int_distribution<int> character(0x21, 0x7e);
        int passedCheckByte = 0;
        for (int attempt = 0; attempt < 4000; ++attempt) {
            std::string guess(static_cast<size_t>(length(random)), ' ');
            for (char& c : guess)
                c = static_cast<char>(character(random));
            if (guess == password)
                continue;
            archive.SetPassword(guess);
            auto extracted = archive.ExtractFile(0, target.Path());
            ASSERT_FALSE(extracted) << "accepted " << guess;
            if (extracted.GetError().kind != ErrorKind::WrongPassword)
                ++passedCheckByte;
            ASSERT_FALSE(archive.ReadEntry("doc.hwp", content.size())) << "read with " << guess;
        }
        EXPECT_EQ(CountFiles(target.Path()), 0u);
        // The data checks were really reached, not only the check byte.
        EXPECT_GT(passedCheckByte, 0);

        archive.SetPassword(password);
        ASSERT_TRUE(archive.ExtractFile(0, target.Path()));
        EXPECT_TRUE(ReadFile(target / "doc.hwp") == content);
    }
}

} // namespace
