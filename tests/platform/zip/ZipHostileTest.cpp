// Archives from a server may be built to do harm. Each one here must fail cleanly: nothing
// written outside the target folder, and nothing of the refused entry inside it.

#include "ZipTestSupport.h"
#include "TestSupport.h"

#include "platform/zip/ZipArchive.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// A sandbox with the target folder and a sibling "outside" that must stay untouched.
class ZipHostileTest : public ::testing::Test {
protected:
    // All three paths sit in one sandbox, so a single ../ from the target lands in outside.
    std::string Target() const { return m_sandbox / "target"; }
    std::string Outside() const { return m_sandbox / "outside"; }
    std::string ArchivePath() const { return m_sandbox / "hostile.zip"; }

    void SetUp() override
    {
        std::filesystem::create_directories(Target());
        std::filesystem::create_directories(Outside());
        WriteFile(Outside() + "/victim.txt", "victim");
    }

    // Opens the archive and extracts the entries in order as the callers do, stopping at
    // the first failure; true when a step failed.
    bool ExtractionFails(const std::string& bytes)
    {
        WriteFile(ArchivePath(), bytes);
        CZipArchive archive;
        // A refusal at Open counts as a failure. The empty-file case can only pass here, since
        // with no entries the loop would return false.
        if (!archive.Open(ArchivePath(), ZipOpenMode::Open))
            return true;
        for (size_t i = 0; i < archive.GetCount(); ++i)
            if (!archive.ExtractFile(i, Target()))
                return true;
        return false;
    }

    void ExpectOutsideUntouched()
    {
        EXPECT_EQ(ListFolder(Outside()), std::vector<std::string>{"victim.txt"});
        EXPECT_EQ(ReadFile(Outside() + "/victim.txt"), "victim");
        // The sandbox must also hold exactly these three names, which catches a name that climbs
        // out of target and lands beside it.
        EXPECT_EQ(ListFolder(m_sandbox.Path()), (std::vector<std::string>{"hostile.zip", "outside", "target"}));
    }

    CTempFolder m_sandbox;
};

TEST_F(ZipHostileTest, UnsafeNamesAndLinksAreRefused)
{
    const std::string outsideFile = Outside() + "/evil.txt";
    // These include names that look harmless, such as a\b.txt, a//b.txt and ./a.txt; all of them
    // must be refused.
    const std::vector<std::string> names = {
        "../outside/evil.txt", "a/../../outside/evil.txt", "..\\outside\\evil.txt", "a\\b.txt",
        outsideFile, "C:/evil.txt", "c:evil.txt", "a//b.txt", "./a.txt", "..", "a/./b.txt",
        std::string("a\nb.txt"),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ExtractionFails(BuildRawZip({{.name = name, .data = "evil"}})));
        EXPECT_EQ(CountFiles(Target()), 0u);
        ExpectOutsideUntouched();
    }

    SCOPED_TRACE("symbolic link entry");
    // The first entry carries a Unix symbolic-link mode and a target in outside, and the second
    // would write through it. CountFiles counts links, so zero files also shows the link was never
    // made.
    EXPECT_TRUE(ExtractionFails(BuildRawZip({{.name = "link", .data = "../outside/victim.txt", .method = 0,
                                               .externalAttributes = 0120777u << 16},
                                              {.name = "link/victim.txt", .data = "evil"}})));
    EXPECT_EQ(CountFiles(Target()), 0u);
    ExpectOutsideUntouched();
}

TEST_F(ZipHostileTest, LinksAlreadyInTheTargetAreNotFollowed)
{
    ASSERT_EQ(symlink(Outside().c_str(), (Target() + "/sub").c_str()), 0);
    ASSERT_EQ(symlink((Outside() + "/victim.txt").c_str(), (Target() + "/file.txt").c_str()), 0);

    // sub/evil.txt would pass through the planted folder link into outside.
    EXPECT_TRUE(ExtractionFails(BuildRawZip({{.name = "sub/evil.txt", .data = "evil"}})));
    ExpectOutsideUntouched();

    // A link where the file goes is replaced by the file; what it pointed to stays.
    EXPECT_FALSE(ExtractionFails(BuildRawZip({{.name = "file.txt", .data = "safe"}})));
    EXPECT_FALSE(std::filesystem::is_symlink(Target() + "/file.txt"));
    EXPECT_EQ(ReadFile(Target() + "/file.txt"), "safe");
    ExpectOutsideUntouched();
}

TEST_F(ZipHostileTest, DamagedAndDeceitfulArchivesLeaveNothingOfTheEntry)
{
    const std::string text = MakeText(300000, 31);
    const std::string deflated = Deflate(text);
    // The first 100 bytes stay intact, so the damage is met only partway into decoding.
    std::string corrupt = deflated;
    for (size_t i = 100; i < 200; ++i)
        corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    // With honest size fields, only the ratio of this entry is hostile: about 20 MiB out of
    // roughly 20 KB of deflate.
    const std::string zeros(20 * 1024 * 1024, '\0');
    const std::string good = BuildRawZip({{.name = "doc.hwp", .data = text}});

    struct Case {
        const char* label;
        std::string archive;
    };
    // The stored bytes equal Deflate(text), so 40 extra declared bytes reach into the central
    // directory. In the overlapping case, the second central record reuses the first local header.
    const std::vector<Case> cases = {
        {"CRC mismatch", BuildRawZip({{.name = "doc.hwp", .data = text, .declaredCrc = 0x12345678}})},
        {"stored CRC mismatch", BuildRawZip({{.name = "doc.hwp", .data = text, .method = 0, .declaredCrc = 1}})},
        {"corrupt deflate data", BuildRawZip({{.name = "doc.hwp", .data = text, .rawData = corrupt}})},
        {"deflate data cut short", BuildRawZip({{.name = "doc.hwp", .data = text, .rawData = deflated.substr(0, deflated.size() / 2)}})},
        {"more data than declared", BuildRawZip({{.name = "doc.hwp", .data = text, .declaredSize = 1000}})},
        {"less data than declared", BuildRawZip({{.name = "doc.hwp", .data = text, .declaredSize = 300001}})},
        {"stored sizes disagree", BuildRawZip({{.name = "doc.hwp", .data = text, .method = 0, .declaredSize = 5}})},
        {"1000:1 bomb", BuildRawZip({{.name = "doc.hwp", .data = zeros}})},
        {"bomb declaring a small size", BuildRawZip({{.name = "doc.hwp", .data = zeros, .declaredSize = 100}})},
        {"unknown method", BuildRawZip({{.name = "doc.hwp", .data = text, .method = 12, .rawData = deflated}})},
        {"local name differs", BuildRawZip({{.name = "doc.hwp", .data = text, .localName = "../x.hwp"}})},
        {"data runs into the directory", BuildRawZip({{.name = "doc.hwp", .data = text, .declaredCompressedSize = static_cast<uint32_t>(deflated.size() + 40)}})},
        {"overlapping entries", BuildRawZip({{.name = "doc.hwp", .data = text}, {.name = "copy.hwp", .data = text, .sharesHeaderWith = 0}})},
        {"duplicate names", BuildRawZip({{.name = "doc.hwp", .data = "one"}, {.name = "doc.hwp", .data = "two"}})},
        {"duplicate folder and file", BuildRawZip({{.name = "doc.hwp/"}, {.name = "doc.hwp", .data = "two"}})},
        {"truncated in the data", good.substr(0, 20) + good.substr(good.size() - 200)},
        {"truncated at the end", good.substr(0, good.size() - 10)},
        {"truncated to the headers", good.substr(0, 60)},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The earlier doc.hwp must survive unchanged with nothing beside it, so a refused entry
        // may neither replace it nor leave partial files. Because extraction stops at the first
        // failure, the duplicate-name refusals must come at Open or on the first entry.
        WriteFile(Target() + "/doc.hwp", "kept");
        EXPECT_TRUE(ExtractionFails(c.archive));
        EXPECT_EQ(ListFolder(Target()), std::vector<std::string>{"doc.hwp"});
        EXPECT_EQ(ReadFile(Target() + "/doc.hwp"), "kept");
        ExpectOutsideUntouched();
    }
}

TEST_F(ZipHostileTest, EntryLargerThanTheSettingIsRefused)
{
    CScopedEnvironment cap("KESTRIN_ZIP_MAX_ENTRY_SIZE", "4096");
    // A 5000-byte entry is refused while one of exactly 4096 bytes passes, so a size equal to the
    // cap is allowed.
    EXPECT_TRUE(ExtractionFails(BuildRawZip({{.name = "big.bin", .data = MakeNoise(5000, 1)}})));
    EXPECT_EQ(CountFiles(Target()), 0u);
    EXPECT_FALSE(ExtractionFails(BuildRawZip({{.name = "small.bin", .data = MakeNoise(4096, 1)}})));
}

TEST_F(ZipHostileTest, Zip64RecordsAreRefused)
{
    std::string archive = BuildRawZip({{.name = "doc.hwp", .data = "x"}});
    std::string marked = archive;
    // Bytes 8 to 11 of the end record hold the two 16-bit entry counts, and 0xffff in both is the
    // Zip64 marker.
    marked.replace(marked.size() - 22 + 8, 4, "\xff\xff\xff\xff");
    EXPECT_TRUE(ExtractionFails(marked));
    std::string entrySizes = archive;
    // Offset 20 of the central record is the 32-bit compressed size; 0xffffffff there points to a
    // Zip64 extra field.
    const size_t central = entrySizes.find("PK\x01\x02");
    entrySizes.replace(central + 20, 4, "\xff\xff\xff\xff");
    EXPECT_TRUE(ExtractionFails(entrySizes));
    EXPECT_EQ(CountFiles(Target()), 0u);
}

} // namespace
