// Launch blocks as a faulty or hostile host might leave them, each read by a real kestrin:
// it must signal the host, end by itself, and write nothing outside its own folders.

#include "RunFixture.h"

#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Writes the bytes as they are at the start of a new block of the given size; a block the
// size of the bytes holds no terminating NUL.
bool WriteRawBlock(const std::string& bytes, size_t size)
{
    (void)CSharedBlock::Remove(kLaunchBlockName);
    const std::string name = std::string("/") + kLaunchBlockName;
    const int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0)
        return false;
    const bool written = fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                         pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return written;
}

std::string Block(const std::vector<std::string>& fields)
{
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? "" : "|,|") + fields[i];
    return text;
}

enum class Terminator { Nul, None };

class BadLaunchBlockTest : public CRobustRunTest {};

TEST_F(BadLaunchBlockTest, OverlongMissingAndHostileFieldsEndTheRunCleanly)
{
    const std::string huge(200000, 'x');
    const struct {
        const char* name;
        std::string bytes;
        Terminator terminator = Terminator::Nul;
    } cases[] = {
        {"no NUL anywhere", std::string(4096, 'A'), Terminator::None},
        {"eight fields and no NUL", Block({"7", "12", "K24A", "create_velmora", "T", "G", "0", "basic"}), Terminator::None},
        {"overlong title and grade", Block({"7", "12", "K24A", "create_velmora", huge, huge, "0", "basic"})},
        {"numbers out of range", Block({"99999999999999999999", "-5", "K24A", "create_velmora", "T", "G",
                                        "77777777777777777777", "basic"})},
        {"numbers that are text", Block({"seven", "0x0c", "K24A", "create_velmora", "T", "G", "v1", "basic"})},
        {"separators only", std::string(30, '|') + "|,||,||,||,||,||,||,|"},
        {"format set leaving its folder", Block({"7", "12", "K24A", "create_velmora", "T", "G", "0", "../../x"})},
        {"unknown mode and format directives", Block({"7", "12", "K24A", "%s%n%x", "%s%s%s", "%n", "0", "%p"})},
        {"control bytes and broken UTF-8", Block({"7", "12", "K24A", "create_velmora", "\x01\xff\xfe", "\xc0", "0",
                                                  "basic"})},
        {"twenty fields", Block(std::vector<std::string>(20, "1"))},
    };
    // A book to build for the blocks that name K24A.
    WriteFile(BookFolder() + "/velmora.dat", R"({"chapter_type_id": "cover", "file_name": "cover",)"
                                             R"( "format_file_key": 101, "chapter_name": "표지"})");
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const size_t nul = example.terminator == Terminator::Nul ? 1 : 0;
        ASSERT_TRUE(WriteRawBlock(example.bytes, example.bytes.size() + nul));
        (void)CNamedEvent::Remove(kReadDoneEventName);

        EXPECT_EQ(RunKestrinAlone(), 0) << Log();
        auto readDone = CNamedEvent::CreateOrOpen(kReadDoneEventName);
        ASSERT_TRUE(readDone.IsOk());
        EXPECT_TRUE(readDone->Wait(0ms)) << "the host was not told that the block was read";
        for (const std::string& path : ListTree(Roaming()))
            EXPECT_TRUE(path.starts_with("drennick") || path.starts_with("smart_back")) << path;
        EXPECT_FALSE(PathExists(Roaming() + "/drennick/x"));
    }
}

} // namespace
