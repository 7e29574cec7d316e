/*
 * Tests shared blocks, fixed-size named shared-memory areas written as NUL-terminated text and
 * opened by other processes, along with the name conversion they use. Helpers reach the backing
 * /dev/shm file directly to plant raw bytes, or blocks with chosen modes and owners. The tests
 * check reading from another process and that ReadText stops at a NUL or at the block's end. Write
 * must keep room for the NUL and leave the block alone when it refuses. Non-private blocks look
 * missing, and created blocks get 0600 under any umask. Create refuses an existing name, Remove
 * frees it, and a move carries the mapping.
 */
#include "KernelTestSupport.h"

#include "platform/kernel/ObjectName.h"
#include "platform/kernel/SharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Writes raw bytes at the start of an existing block, past what Write allows.
void WriteRawBytes(const std::string& name, const std::string& bytes)
{
    // Opens the backing file itself, so any bytes, including embedded NULs or none at all, get
    // around Write's checks; pwrite puts them at offset 0.
    int fd = ::open(SharedBlockFilePath(name).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Makes a shared-memory object directly, as a careless or hostile program would.
void MakeForeignBlock(const std::string& name, mode_t mode, uid_t owner)
{
    // O_EXCL makes sure the object is new. The mode given here is narrowed by the umask, so fchmod
    // then sets it exactly.
    int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, mode), 0);
    // 64 bytes, starting with five characters and their terminating NUL, so a block that did get
    // opened would hold readable text.
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ASSERT_EQ(::pwrite(fd, "1|,|2", 6, 0), 6);
    // fchown is called only when the owner differs, since giving the object to another user needs
    // root.
    if (owner != ::geteuid()) {
        ASSERT_EQ(::fchown(fd, owner, static_cast<gid_t>(-1)), 0);
    }
    ::close(fd);
}

} // namespace

class SharedBlockTest : public CKernelTest {};

TEST_F(SharedBlockTest, TextWrittenByCreatorIsReadByAnotherProcess)
{
    std::string name = UniqueName("block");
    auto block = CSharedBlock::Create(name, 256);
    ASSERT_TRUE(block) << block.GetError().message;
    // Fields joined by |,| with non-ASCII bytes among them; the reader must get them back byte for
    // byte.
    const std::string launch = "7|,|12|,|AB12|,|create_velmora|,|Title|,|\xea\xb3\xa0" "1|,|0|,|set";
    ASSERT_TRUE(block->Write(launch));

    CChildProcess reader([&] {
        auto opened = CSharedBlock::Open(name);
        // Exit code 2 means the open failed or the size differs from the 256 bytes given to
        // Create; 1 means the text differed.
        if (!opened || opened->Size() != 256)
            return 2;
        return opened->ReadText() == launch ? 0 : 1;
    });
    EXPECT_EQ(reader.WaitForExit(), 0);

    // The creator sees what a reader would: the mapping is shared, not copied.
    auto reopened = CSharedBlock::Open(name);
    ASSERT_TRUE(reopened);
    // The write goes through a second handle, and the first handle's ReadText sees it.
    ASSERT_TRUE(reopened->Write("changed"));
    EXPECT_EQ(block->ReadText(), "changed");
}

TEST_F(SharedBlockTest, ReadTextStopsAtTheFirstNulOrTheEndOfTheBlock)
{
    // The system page size gives the last case its block size, so that block ends exactly at a
    // page boundary.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* label;
        size_t size;
        std::string bytes;
        std::string expected;
    };
    // Each case gives a block size, the raw bytes written at its start, and the text ReadText must
    // return.
    const Case cases[] = {
        {"empty", 16, "", ""},
        {"nul-first", 16, std::string("\0abc", 4), ""},
        {"stops-at-nul", 16, std::string("ab\0cd", 5), "ab"},
        {"full-no-nul", 5, "abcde", "abcde"},
        // A whole page without a NUL: a reader that ran past the block would fault or
        // return more than the page.
        {"page-no-nul", page, std::string(page, 'x'), std::string(page, 'x')},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        std::string name = UniqueName(testCase.label);
        // Each case gets a new block under its own name. The raw bytes go into the file, then a
        // separate Open reads them back.
        auto block = CSharedBlock::Create(name, testCase.size);
        ASSERT_TRUE(block) << block.GetError().message;
        WriteRawBytes(name, testCase.bytes);
        auto opened = CSharedBlock::Open(name);
        ASSERT_TRUE(opened) << opened.GetError().message;
        EXPECT_EQ(opened->ReadText(), testCase.expected);
    }
}

TEST_F(SharedBlockTest, WriteKeepsRoomForTheTerminatingNul)
{
    std::string name = UniqueName("fit");
    auto block = CSharedBlock::Create(name, 8);
    ASSERT_TRUE(block);
    // Seven characters plus the NUL fill the 8-byte block exactly.
    ASSERT_TRUE(block->Write("1234567"));
    EXPECT_EQ(block->ReadText(), "1234567");

    // Eight characters would need 9 bytes with the NUL, one more than the block holds, so Write
    // reports TooLarge.
    auto tooLong = block->Write("12345678");
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.GetError().kind, ErrorKind::TooLarge);
    EXPECT_EQ(block->ReadText(), "1234567") << "a refused write must leave the block as it was";

    // A shorter text ends at its own NUL, not at the end of an earlier, longer one.
    ASSERT_TRUE(block->Write("ab"));
    EXPECT_EQ(block->ReadText(), "ab");
}

TEST_F(SharedBlockTest, BlocksNotPrivateToThisUserAreRefusedAsMissing)
{
    struct Case {
        const char* label;
        mode_t mode;
        bool foreignOwner;
    };
    // 0644 lets others read and 0620 lets the group write; each must count as not private.
    const Case cases[] = {
        {"readable-by-others", 0644, false},
        {"writable-by-group", 0620, false},
        {"foreign-owner", 0600, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        if (testCase.foreignOwner && !RunsAsRoot())
            continue; // only root can give an object away
        std::string name = UniqueName(testCase.label);
        MakeForeignBlock(name, testCase.mode, testCase.foreignOwner ? kNobodyUid : ::geteuid());
        auto opened = CSharedBlock::Open(name);
        ASSERT_FALSE(opened);
        // A block that is not private is reported as NotFound, the same kind as a name with no
        // block at all, as the missing case below shows.
        EXPECT_EQ(opened.GetError().kind, ErrorKind::NotFound);
    }

    auto missing = CSharedBlock::Open(UniqueName("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.GetError().kind, ErrorKind::NotFound);
}

TEST_F(SharedBlockTest, CreatedBlockIsPrivateWhateverTheUmask)
{
    // 0600 & ~0277 would be 0400, yet Create must still end at 0600 and the block must open
    // afterwards.
    CScopedUmask mask(0277);
    std::string name = UniqueName("umask");
    auto block = CSharedBlock::Create(name, 32);
    ASSERT_TRUE(block) << block.GetError().message;
    auto facts = GetFileFacts(SharedBlockFilePath(name));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->mode, 0600u);
    EXPECT_TRUE(CSharedBlock::Open(name));
}

TEST_F(SharedBlockTest, CreateRefusesAnExistingBlockAndRemoveFreesTheName)
{
    std::string name = UniqueName("twice");
    auto first = CSharedBlock::Create(name, 32);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Write("first"));

    // Create refuses an existing name as Busy and must not touch the first block's contents.
    auto second = CSharedBlock::Create(name, 32);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.GetError().kind, ErrorKind::Busy);
    EXPECT_EQ(first->ReadText(), "first");

    // Remove frees only the name: Open now fails, while the mapping held by first keeps its text.
    ASSERT_TRUE(CSharedBlock::Remove(name));
    EXPECT_EQ(CSharedBlock::Open(name).GetError().kind, ErrorKind::NotFound);
    EXPECT_EQ(first->ReadText(), "first") << "a removed name leaves open mappings working";
    EXPECT_EQ(CSharedBlock::Remove(name).GetError().kind, ErrorKind::NotFound);
    // Once removed, the name can be created again.
    EXPECT_TRUE(CSharedBlock::Create(name, 32));
}

TEST_F(SharedBlockTest, MovedBlockKeepsItsMapping)
{
    std::string name = UniqueName("move");
    auto created = CSharedBlock::Create(name, 32);
    ASSERT_TRUE(created);
    CSharedBlock block = std::move(created.Value());
    ASSERT_TRUE(block.Write("kept"));
    CSharedBlock target = std::move(block);
    EXPECT_EQ(target.ReadText(), "kept");
    // The moved-from block has no mapping left and reads as an empty text.
    EXPECT_EQ(block.ReadText(), "");
}

TEST(ObjectNameTest, PosixNamesHaveOneLeadingSlash)
{
    struct Case {
        std::string name;
        std::optional<std::string> expected;
    };
    // One leading slash is added, and a name that already starts with a single slash is kept as it
    // is; a backslash is an ordinary character. The empty name, a lone slash, an inner or doubled
    // slash, dot-dot, an embedded NUL, a newline and a name one longer than kMaxObjectNameLength
    // are refused. The limit counts the name without the added slash.
    const Case cases[] = {
        {"__VELMORA_MEM_SHARE_MAPPING_NAME__", "/__VELMORA_MEM_SHARE_MAPPING_NAME__"},
        {"/__TESSALY_MEM_SHARE_MAPPING_NAME__", "/__TESSALY_MEM_SHARE_MAPPING_NAME__"},
        {"Local\\name", "/Local\\name"},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"a/b", std::nullopt},
        {"//a", std::nullopt},
        {"..", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"a\nb", std::nullopt},
        {std::string(kMaxObjectNameLength, 'n'), "/" + std::string(kMaxObjectNameLength, 'n')},
        {std::string(kMaxObjectNameLength + 1, 'n'), std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto made = MakePosixObjectName(testCase.name);
        if (testCase.expected) {
            ASSERT_TRUE(made) << made.GetError().message;
            EXPECT_EQ(made.Value(), *testCase.expected);
        } else {
            ASSERT_FALSE(made);
            // Each refusal reports Invalid.
            EXPECT_EQ(made.GetError().kind, ErrorKind::Invalid);
        }
    }
}
