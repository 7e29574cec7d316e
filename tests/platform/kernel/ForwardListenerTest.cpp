#include "KernelTestSupport.h"

#include "platform/kernel/ForwardListener.h"
#include "platform/kernel/InstanceLock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Counts the requests the listener passes on, as a window would count posted messages.
class CRequestCounter {
public:
    std::function<void()> Callback()
    {
        return [this] {
            std::lock_guard lock(m_mutex);
            ++m_count;
            m_changed.notify_all();
        };
    }

    // Waits (with a watchdog) until at least `count` requests arrived; returns the count.
    int WaitFor(int count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return m_count >= count; });
        return m_count;
    }

    int Count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Connects to a socket file and sends raw bytes; returns what came back before the peer
// closed the connection.
std::string SendRaw(const std::string& socketPath, const std::string& bytes)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char buffer[64];
        ssize_t count;
        while ((count = ::read(fd, buffer, sizeof(buffer))) > 0)
            answer.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return answer;
}

} // namespace

class ForwardListenerTest : public CKernelTest {
protected:
    std::string SocketPath(const std::string& name) { return RuntimeFolder() + "/" + name + ".sock"; }
};

TEST_F(ForwardListenerTest, SecondInstanceReachesTheFirstAcrossProcesses)
{
    std::string name = UniqueName("forward");
    auto lock = CInstanceLock::TryAcquire(name);
    ASSERT_TRUE(lock);

    // The child is forked before the listener thread exists and waits for the go.
    CNotePipe listening;
    CChildProcess secondInstance([&] {
        if (!listening.Receive())
            return 3;
        if (CInstanceLock::TryAcquire(name).GetError().kind != ErrorKind::Busy)
            return 2;
        return RequestBringForward(name) ? 0 : 1;
    });

    CRequestCounter requests;
    auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
    ASSERT_TRUE(listener) << listener.GetError().message;
    listening.Send();

    EXPECT_EQ(secondInstance.WaitForExit(), 0);
    EXPECT_EQ(requests.WaitFor(1), 1);
}

TEST_F(ForwardListenerTest, RequestWithoutAListenerGivesUp)
{
    std::string name = UniqueName("nobody");
    EXPECT_FALSE(RequestBringForward(name));

    // A socket file left by a dead instance answers nobody either.
    int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", SocketPath(name).c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    ASSERT_TRUE(PathExists(SocketPath(name)));
    EXPECT_FALSE(RequestBringForward(name));

    // The next first instance clears that file and listens in its place.
    auto lock = CInstanceLock::TryAcquire(name);
    ASSERT_TRUE(lock);
    CRequestCounter requests;
    auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
    ASSERT_TRUE(listener) << listener.GetError().message;
    EXPECT_TRUE(RequestBringForward(name));
    EXPECT_EQ(requests.WaitFor(1), 1);
}

TEST_F(ForwardListenerTest, OnlyTheExactRequestIsPassedOn)
{
    std::string name = UniqueName("garbage");
    auto lock = CInstanceLock::TryAcquire(name);
    ASSERT_TRUE(lock);
    CRequestCounter requests;
    auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
    ASSERT_TRUE(listener);

    const std::string attempts[] = {"", "BRING", "HELLO\n", "BRING_FORWARD", "BRING_FORWARDX\n",
                                    std::string(100000, 'B')};
    for (const auto& bytes : attempts) {
        SCOPED_TRACE(bytes.substr(0, 20));
        EXPECT_EQ(SendRaw(SocketPath(name), bytes), "");
    }
    EXPECT_EQ(requests.Count(), 0);

    // The listener still serves after all that.
    EXPECT_EQ(SendRaw(SocketPath(name), "BRING_FORWARD\n"), "OK\n");
    EXPECT_TRUE(RequestBringForward(name));
    EXPECT_EQ(requests.WaitFor(2), 2);
}

TEST_F(ForwardListenerTest, StoppedListenerRemovesItsSocket)
{
    std::string name = UniqueName("stop");
    auto lock = CInstanceLock::TryAcquire(name);
    ASSERT_TRUE(lock);
    CRequestCounter requests;
    {
        auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
        ASSERT_TRUE(listener);
        CForwardListener moved = std::move(listener.Value());
        EXPECT_TRUE(RequestBringForward(name)) << "a moved listener keeps listening";
    }
    EXPECT_FALSE(PathExists(SocketPath(name)));
    EXPECT_FALSE(RequestBringForward(name));
    EXPECT_EQ(requests.Count(), 1);

    // A socket that has replaced ours since (another instance's) is left alone.
    {
        auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
        ASSERT_TRUE(listener);
        ASSERT_EQ(::unlink(SocketPath(name).c_str()), 0);
        WriteFile(SocketPath(name), "another instance's");
    }
    EXPECT_TRUE(PathExists(SocketPath(name)));
}

TEST_F(ForwardListenerTest, RequestsFromAnotherUserAreIgnored)
{
    if (!RunsAsRoot())
        GTEST_SKIP() << "needs root to act as another user";
    std::string name = UniqueName("foreign");
    auto lock = CInstanceLock::TryAcquire(name);
    ASSERT_TRUE(lock);

    CNotePipe listening;
    CChildProcess stranger([&] {
        if (!listening.Receive() || ::setuid(kNobodyUid) != 0)
            return 3;
        return SendRaw(SocketPath(name), "BRING_FORWARD\n").empty() ? 0 : 1;
    });

    CRequestCounter requests;
    auto listener = CForwardListener::Start(lock.Value(), requests.Callback());
    ASSERT_TRUE(listener);
    // Open the way to the socket so that only the listener's own check can stop the stranger.
    ASSERT_EQ(::chmod(RuntimeFolder().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(SocketPath(name).c_str(), 0777), 0);
    listening.Send();

    EXPECT_EQ(stranger.WaitForExit(), 0);
    EXPECT_EQ(requests.Count(), 0);
}
