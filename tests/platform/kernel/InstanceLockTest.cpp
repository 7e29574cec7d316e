/*
 * Tests the single-instance lock and the runtime folder that holds it. The fixture gives each test
 * its own temporary folder as XDG_RUNTIME_DIR. The lock tests take a lock by name, then try again
 * from this process, after a forked holder is killed, or while a spawned program runs. Each checks
 * that a second attempt reports Busy until the holder is destroyed or gone. Other tests plant a
 * symbolic link, pass malformed names, or prepare folders with wrong modes, types or owners, and
 * expect refusal without anything being created or changed.
 */
#include "KernelTestSupport.h"

#include "platform/kernel/InstanceLock.h"
#include "platform/kernel/RuntimeFolder.h"

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class InstanceLockTest : public CKernelTest {};

TEST_F(InstanceLockTest, SecondHolderIsBusyUntilTheFirstLetsGo)
{
    std::string name = UniqueName("lock");
    {
        auto first = CInstanceLock::TryAcquire(name);
        ASSERT_TRUE(first) << first.GetError().message;
        EXPECT_EQ(first->Name(), name);
        auto second = CInstanceLock::TryAcquire(name);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.GetError().kind, ErrorKind::Busy);

        // The lock now lives in moved, and a second attempt must still be Busy, so the move may
        // not release it. Both moved and the emptied result end with this scope.
        CInstanceLock moved = std::move(first.Value());
        EXPECT_EQ(CInstanceLock::TryAcquire(name).GetError().kind, ErrorKind::Busy) << "moving keeps the lock";
    }
    // Out of the scope both first and moved are destroyed, so the name is free again.
    EXPECT_TRUE(CInstanceLock::TryAcquire(name));
    // The lock file sits in the runtime folder as the name plus .lock and must be readable and
    // writable by its owner only.
    auto facts = GetFileFacts(RuntimeFolder() + "/" + name + ".lock");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->mode, 0600u);
}

TEST_F(InstanceLockTest, LockOfAKilledHolderIsReleased)
{
    std::string name = UniqueName("killed");
    // The child notes through the pipe once it holds the lock, so the parent does not try before
    // the child has acquired it.
    CNotePipe held;
    CChildProcess holder([&] {
        auto lock = CInstanceLock::TryAcquire(name);
        if (!lock)
            return 1;
        // After the note the child sits in pause() with the lock held until Kill's SIGKILL, or its
        // own alarm, ends it.
        held.Send();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(held.Receive());

    auto whileHeld = CInstanceLock::TryAcquire(name);
    ASSERT_FALSE(whileHeld);
    EXPECT_EQ(whileHeld.GetError().kind, ErrorKind::Busy);

    // Kill sends SIGKILL and reaps the child, so nothing in the child released the lock; it must
    // go away because the process ended.
    holder.Kill();
    EXPECT_TRUE(CInstanceLock::TryAcquire(name));
}

TEST_F(InstanceLockTest, StartedProgramDoesNotKeepTheLock)
{
    std::string name = UniqueName("inherit");
    pid_t sleeper = -1;
    {
        auto lock = CInstanceLock::TryAcquire(name);
        ASSERT_TRUE(lock);
        const char* argv[] = {"sleep", "20", nullptr};
        // sleep is started through the PATH while the lock is held. If the lock's descriptor were
        // inherited across exec, sleep would keep it open past the scope.
        ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    }
    // The attempt is made while sleep is still running; only afterwards is sleep killed and
    // reaped, so the result shows whether sleep kept the lock.
    auto afterRelease = CInstanceLock::TryAcquire(name);
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);
    EXPECT_TRUE(afterRelease) << "the started program inherited the lock";
}

TEST_F(InstanceLockTest, LinkPlantedAsTheLockFileIsNotFollowed)
{
    std::string name = UniqueName("link");
    std::string target = RuntimeFolder() + "/target";
    // A symbolic link is placed where the lock file would go, pointing at a path that does not
    // exist; opening through it would create that path.
    ASSERT_EQ(::symlink(target.c_str(), (RuntimeFolder() + "/" + name + ".lock").c_str()), 0);
    auto lock = CInstanceLock::TryAcquire(name);
    EXPECT_FALSE(lock);
    EXPECT_FALSE(PathExists(target)) << "the link's target was created";
}

TEST_F(InstanceLockTest, NamesThatAreNotOneComponentAreRefused)
{
    // Empty, dot-dot and names containing a slash are not a single path component, and each must
    // be refused as Invalid.
    for (const std::string name : {"", "..", "a/b", "../escape"}) {
        SCOPED_TRACE(name);
        auto lock = CInstanceLock::TryAcquire(name);
        ASSERT_FALSE(lock);
        EXPECT_EQ(lock.GetError().kind, ErrorKind::Invalid);
    }
    // No lock file or other entry may be created for any refused name.
    EXPECT_EQ(ListFolder(RuntimeFolder()), std::vector<std::string>{});
}

class RuntimeFolderTest : public CKernelTest {};

TEST_F(RuntimeFolderTest, RuntimeFolderComesFromTheEnvironment)
{
    // The fixture set XDG_RUNTIME_DIR to its own temporary folder, so the result must equal that
    // path.
    auto folder = GetRuntimeFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder.Value(), RuntimeFolder());

    // A trailing slash in the variable is dropped: the folder followed by / comes back as the
    // folder alone.
    CScopedEnvironment trailing("XDG_RUNTIME_DIR", RuntimeFolder() + "/");
    EXPECT_EQ(GetRuntimeFolder().Value(), RuntimeFolder());
}

TEST_F(RuntimeFolderTest, PrivateFolderIsMadeOrRefused)
{
    CTempFolder base;
    const std::string existingPrivate = base / "private";
    const std::string openToOthers = base / "open";
    const std::string aFile = base / "file";
    const std::string aLink = base / "link";
    const std::string foreign = base / "foreign";
    ASSERT_EQ(::mkdir(existingPrivate.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(openToOthers.c_str(), 0700), 0);
    // Created at 0700 and then widened with chmod, so the umask cannot narrow the 0755 this case
    // needs.
    ASSERT_EQ(::chmod(openToOthers.c_str(), 0755), 0);
    WriteFile(aFile, "x");
    ASSERT_EQ(::symlink(existingPrivate.c_str(), aLink.c_str()), 0);
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    // Only root can give a folder to another user. Otherwise foreign stays owned by the caller and
    // is accepted, as its case below expects.
    if (RunsAsRoot()) {
        ASSERT_EQ(::chown(foreign.c_str(), kNobodyUid, static_cast<gid_t>(-1)), 0);
    }

    struct Case {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {existingPrivate, true},
        {openToOthers, false},
        {aFile, false},
        {aLink, false},
        {foreign, !RunsAsRoot()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        auto prepared = PreparePrivateFolder(testCase.path);
        EXPECT_EQ(prepared.IsOk(), testCase.accepted);
        if (!testCase.accepted) {
            EXPECT_EQ(prepared.GetError().kind, ErrorKind::Refused);
        }
    }
    // Refusal must not tighten the folder; it keeps the 0755 set above.
    EXPECT_EQ(GetFileFacts(openToOthers)->mode, 0755u) << "a refused folder is left as it was";

    // A new folder is private even when the umask would take the owner's rights away.
    CScopedUmask mask(0277);
    const std::string fresh = base / "fresh";
    // A plain mkdir at 0700 under this umask would give 0700 & ~0277 = 0500, so a result of 0700
    // shows PreparePrivateFolder sets the mode itself.
    ASSERT_TRUE(PreparePrivateFolder(fresh));
    EXPECT_EQ(GetFileFacts(fresh)->mode, 0700u);
}
