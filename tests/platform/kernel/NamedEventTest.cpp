/*
 * Tests the named event, which the planting test shows is backed by a POSIX named semaphore whose
 * file EventFilePath locates. A Set stays a single signal until a wait consumes it, and waits time
 * out. A signal crosses between this process and forked children in both directions. A created
 * event gets owner-only mode under any umask, while existing events with wider modes or another
 * owner are refused untouched. Remove clears a signal left behind after every handle closed.
 */
#include "KernelTestSupport.h"

#include "platform/kernel/NamedEvent.h"

#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

class NamedEventTest : public CKernelTest {};

TEST_F(NamedEventTest, OneSetReleasesOneWaitHoweverOftenItIsSet)
{
    auto event = CNamedEvent::CreateOrOpen(UniqueName("event"));
    ASSERT_TRUE(event) << event.GetError().message;
    EXPECT_TRUE(event->WasCreated());
    // Wait(0ms) checks for a signal without blocking.
    EXPECT_FALSE(event->Wait(0ms)) << "a new event starts not signalled";

    ASSERT_TRUE(event->Set());
    ASSERT_TRUE(event->Set());
    // Two Sets leave one signal: the first wait takes it, and the second wait times out instead of
    // finding a counted second signal.
    EXPECT_TRUE(event->Wait(1s));
    EXPECT_FALSE(event->Wait(50ms)) << "the second set must not leave a second signal";

    // Signalled again after being consumed.
    ASSERT_TRUE(event->Set());
    // Once a wait consumes the signal, the event is clear again until the next Set.
    EXPECT_TRUE(event->Wait(0ms));
    EXPECT_FALSE(event->Wait(0ms));
}

TEST_F(NamedEventTest, WaitTimesOutWithoutASignal)
{
    auto event = CNamedEvent::CreateOrOpen(UniqueName("timeout"));
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->Wait(30ms));
    // A negative time-out must return false at once instead of blocking.
    EXPECT_FALSE(event->Wait(-5ms));
}

TEST_F(NamedEventTest, ProcessesShareTheEventInBothDirections)
{
    std::string name = UniqueName("shared");
    auto host = CNamedEvent::CreateOrOpen(name);
    ASSERT_TRUE(host);

    // The usual hand-shake: the host waits, the other program opens the event and sets it.
    CChildProcess setter([&] {
        auto event = CNamedEvent::CreateOrOpen(name);
        // The child must find the host's event, since creating a new one would mean the name
        // reached a different object. Exit code 2 tells that apart from a failed Set (1).
        if (!event || event->WasCreated())
            return 2;
        return event->Set() ? 0 : 1;
    });
    EXPECT_TRUE(host->Wait(10s));
    EXPECT_EQ(setter.WaitForExit(), 0);
    // The host's wait consumed the child's only signal, leaving none.
    EXPECT_FALSE(host->Wait(0ms));

    // A process blocked in Wait wakes when another process sets the event.
    CNotePipe waiting;
    CChildProcess waiter([&] {
        auto event = CNamedEvent::CreateOrOpen(name);
        if (!event)
            return 2;
        // The note goes out before Wait, so the parent knows only that the child opened the event,
        // not that it already blocks.
        waiting.Send();
        return event->Wait(10s) ? 0 : 1;
    });
    ASSERT_TRUE(waiting.Receive());
    std::this_thread::sleep_for(50ms); // let the child reach its wait (also correct without)
    ASSERT_TRUE(host->Set());
    // The child exits 0 only if its 10 s wait received the signal.
    EXPECT_EQ(waiter.WaitForExit(), 0);
    EXPECT_FALSE(host->Wait(0ms)) << "the child consumed the only signal";
}

TEST_F(NamedEventTest, CreatedEventIsPrivateWhateverTheUmask)
{
    // An event created at 0600 under this umask would end at 0600 & ~0277 = 0400, so 0600 shows
    // the mode is set explicitly.
    CScopedUmask mask(0277);
    std::string name = UniqueName("umask");
    auto event = CNamedEvent::CreateOrOpen(name);
    ASSERT_TRUE(event) << event.GetError().message;
    auto facts = GetFileFacts(EventFilePath(name));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->mode, 0600u);
}

TEST_F(NamedEventTest, EventsNotPrivateToThisUserAreRefused)
{
    struct Case {
        const char* label;
        mode_t mode;
        bool foreignOwner;
    };
    const Case cases[] = {
        {"readable-by-others", 0644, false},
        {"writable-by-group", 0660, false},
        {"foreign-owner", 0600, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        if (testCase.foreignOwner && !RunsAsRoot())
            continue; // only root can give an object away
        std::string name = UniqueName(testCase.label);
        // sem_open needs the leading slash, and O_EXCL makes sure this test made the semaphore.
        // The chmod afterwards sets the exact mode, since the umask applies at creation.
        sem_t* planted = ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, 1);
        ASSERT_NE(planted, SEM_FAILED);
        ::sem_close(planted);
        ASSERT_EQ(::chmod(EventFilePath(name).c_str(), testCase.mode), 0);
        if (testCase.foreignOwner) {
            ASSERT_EQ(::chown(EventFilePath(name).c_str(), kNobodyUid, static_cast<gid_t>(-1)), 0);
        }

        // CreateOrOpen must reject the existing object as Refused instead of opening or changing
        // it.
        auto event = CNamedEvent::CreateOrOpen(name);
        ASSERT_FALSE(event);
        EXPECT_EQ(event.GetError().kind, ErrorKind::Refused);
        auto facts = GetFileFacts(EventFilePath(name));
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->mode, testCase.mode) << "a refused event is left as it was";
    }
}

TEST_F(NamedEventTest, RemovedEventStartsAfreshWithoutAStaleSignal)
{
    std::string name = UniqueName("stale");
    {
        auto event = CNamedEvent::CreateOrOpen(name);
        ASSERT_TRUE(event);
        ASSERT_TRUE(event->Set());
    }
    // The signal outlives every handle, as a left-over from an earlier run would.
    auto reopened = CNamedEvent::CreateOrOpen(name);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->WasCreated());
    // Remove unlinks the name, so a second Remove reports NotFound.
    ASSERT_TRUE(CNamedEvent::Remove(name));
    EXPECT_EQ(CNamedEvent::Remove(name).GetError().kind, ErrorKind::NotFound);

    // A create after Remove must start unsignalled and not inherit the earlier Set.
    auto fresh = CNamedEvent::CreateOrOpen(name);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->WasCreated());
    EXPECT_FALSE(fresh->Wait(0ms));
}
