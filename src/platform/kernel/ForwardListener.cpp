/*
 * Lets one process listen on a Unix socket in the runtime folder so that another process of the
 * same user can ask it, with a fixed one-line request, to run a callback, and then get a fixed
 * answer back. Start removes any file already at the socket path, binds and listens, records the
 * bound file's device and inode, and starts Run on a thread. Run polls the listening socket and an
 * eventfd, and Serve checks the peer's user, reads the request, calls onRequest and replies. The
 * destructor writes the eventfd, joins the thread and unlinks the path only while it still names
 * the file that was bound. RequestBringForward is the client side.
 */
#include "platform/kernel/ForwardListener.h"

#include "platform/kernel/InstanceLock.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Both sides must match these byte for byte: ReceiveExactly fails on the first byte that differs
// and never reads past the expected length.
constexpr std::string_view kRequest = "BRING_FORWARD\n";
constexpr std::string_view kAnswer = "OK\n";
// A peer gets this long to deliver its request or its answer.
constexpr auto kExchangeTimeout = std::chrono::milliseconds(2000);
// A client makes kTries attempts with this pause between them, so there is exactly one pause plus
// each try's own time-outs.
constexpr auto kPauseBetweenTries = std::chrono::milliseconds(300);
constexpr int kTries = 2;

// The path plus its terminating NUL must fit in sun_path, so a path of exactly sizeof(sun_path)
// characters is already refused as TooLarge.
Result<sockaddr_un> MakeSocketAddress(const std::string& name)
{
    auto path = GetRuntimeFilePath(name, ".sock");
    if (!path)
        return path.GetError();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path->size() >= sizeof(address.sun_path))
        return MakeError(ErrorKind::TooLarge, "the socket path " + path.Value() + " is too long");
    // Copies size() + 1 bytes so the NUL comes along; the check above leaves room for it.
    std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
    return address;
}

// Compares the peer's uid, as the kernel reports it for the connection, with our effective uid. If
// the credentials cannot be read, the peer counts as a stranger.
bool IsPeerThisUser(int socket)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

// Reads until the expected text has arrived, the peer stops, more than that text arrives, or
// time runs out. stopFd, when given, ends the wait as soon as it becomes readable.
bool ReceiveExactly(int socket, std::string_view expected, int stopFd)
{
    // One deadline covers the whole exchange, so a peer that sends one byte at a time still runs
    // out after kExchangeTimeout in total.
    auto deadline = std::chrono::steady_clock::now() + kExchangeTimeout;
    std::string received;
    while (received.size() < expected.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd watched[2] = {{socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
        // With stopFd at -1, only the first entry is polled.
        int ready = ::poll(watched, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A time-out (ready is 0), a poll error, or a readable stopFd all end the read with false.
        if (ready <= 0 || (stopFd >= 0 && (watched[1].revents & POLLIN)))
            return false;
        // Never more than what is still missing: the buffer is capped by the expected text.
        char buffer[32];
        size_t wanted = std::min(sizeof(buffer), expected.size() - received.size());
        // poll already reported data, and MSG_DONTWAIT keeps a spurious wake-up from blocking past
        // the deadline; EAGAIN goes back to poll.
        ssize_t count = ::recv(socket, buffer, wanted, MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A count of 0 means the peer closed before the whole text arrived.
        if (count <= 0)
            return false;
        received.append(buffer, static_cast<size_t>(count));
        // Every chunk is checked as a prefix. For example, with "OK\n" expected, receiving "OX"
        // fails at once instead of waiting for a third byte.
        if (expected.compare(0, received.size(), received) != 0)
            return false;
    }
    return true;
}

bool SendAll(int socket, std::string_view text)
{
    while (!text.empty()) {
        // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of a SIGPIPE.
        // Partial sends loop on the remainder.
        ssize_t count = ::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

// A single attempt. CUniqueFd closes the socket on every return path.
bool TryBringForwardOnce(const sockaddr_un& address)
{
    CUniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsValid())
        return false;
    // Without a listener (no file, or a stale one) connect fails at once. The send time-out
    // also bounds a connect that waits because the listener's queue is full.
    timeval sendTimeout {static_cast<time_t>(kExchangeTimeout.count() / 1000), 0};
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return false;
    // The client checks the listener's user too, so a socket that another user bound at this path
    // never receives the request.
    if (!IsPeerThisUser(socket.Get()))
        return false;
    // True only when the whole request went out and exactly kAnswer came back before the time-out.
    return SendAll(socket.Get(), kRequest) && ReceiveExactly(socket.Get(), kAnswer, -1);
}

} // namespace

// Kept on the heap behind m_state, so the pointer that the thread holds stays valid when the
// CForwardListener object is moved.
struct CForwardListener::CState {
    std::string path;
    // The socket file we bound, so that stopping never removes another instance's socket.
    dev_t socketDevice = 0;
    // Both IDs stay 0 when the lstat after listen fails.
    ino_t socketInode = 0;
    CUniqueFd listening;
    CUniqueFd stop; // an eventfd; readable once the listener must end
    std::function<void()> onRequest;
    std::thread thread;

    void Run();
    void Serve(int connection);
};

void CForwardListener::CState::Run()
{
    for (;;) {
        pollfd watched[2] = {{listening.Get(), POLLIN, 0}, {stop.Get(), POLLIN, 0}};
        // Waits without a time-out; only the eventfd or a poll error ends the loop.
        int ready = ::poll(watched, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The eventfd is never read here, so once it is written it stays readable and wins even
        // when a connection is also pending.
        if (ready < 0 || (watched[1].revents & POLLIN))
            return;
        // Wake-ups without POLLIN on the listening socket are ignored.
        if (!(watched[0].revents & POLLIN))
            continue;
        // A failed accept is skipped. Connections are served one at a time, and each is closed at
        // the end of its iteration.
        CUniqueFd connection(::accept4(listening.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.IsValid())
            Serve(connection.Get());
    }
}

void CForwardListener::CState::Serve(int connection)
{
    // Only this user's own processes may move our window.
    if (!IsPeerThisUser(connection))
        return;
    // Passing stop lets the destructor cut short a client that is slow to send its request.
    if (!ReceiveExactly(connection, kRequest, stop.Get()))
        return;
    // An exception escaping the thread function would call std::terminate, so every exception
    // stops here.
    try {
        onRequest();
    } catch (...) {
        // The caller's handler failed; the listener keeps serving.
    }
    // The answer is sent even when the handler threw; a failed send is ignored.
    SendAll(connection, kAnswer);
}

Result<CForwardListener> CForwardListener::Start(const CInstanceLock& heldLock, std::function<void()> onRequest)
{
    auto address = MakeSocketAddress(heldLock.Name());
    if (!address)
        return address.GetError();

    auto state = std::make_unique<CState>();
    state->path = address->sun_path;
    state->onRequest = std::move(onRequest);
    state->listening = CUniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    state->stop = CUniqueFd(::eventfd(0, EFD_CLOEXEC));
    if (!state->listening.IsValid() || !state->stop.IsValid())
        return MakeError(ErrorKind::Io, std::string("cannot make the listening socket: ") + std::strerror(errno));

    // We hold the instance lock, so a socket file here belongs to an instance that has died.
    if (::unlink(state->path.c_str()) != 0 && errno != ENOENT)
        return MakeError(ErrorKind::Io, "cannot remove the stale socket " + state->path + ": " + std::strerror(errno));
    // bind creates the socket file and would fail if a file already existed there, which is why
    // the unlink above comes first.
    if (::bind(state->listening.Get(), reinterpret_cast<const sockaddr*>(&address.Value()), sizeof(sockaddr_un)) != 0)
        return MakeError(ErrorKind::Io, "cannot bind " + state->path + ": " + std::strerror(errno));
    // Backlog of 8. If listen fails, the file that bind just made is removed before returning.
    if (::listen(state->listening.Get(), 8) != 0) {
        Error error = MakeError(ErrorKind::Io, "cannot listen on " + state->path + ": " + std::strerror(errno));
        ::unlink(state->path.c_str());
        return error;
    }

    struct stat bound {};
    if (::lstat(state->path.c_str(), &bound) == 0) {
        state->socketDevice = bound.st_dev;
        state->socketInode = bound.st_ino;
    }

    // The thread keeps a raw pointer; the destructor joins it before m_state, and with it the
    // state, is destroyed.
    CState* running = state.get();
    state->thread = std::thread([running] { running->Run(); });
    return CForwardListener(std::move(state));
}

CForwardListener::CForwardListener(std::unique_ptr<CState> state) : m_state(std::move(state)) {}
CForwardListener::CForwardListener(CForwardListener&&) noexcept = default;

CForwardListener& CForwardListener::operator=(CForwardListener&& other) noexcept
{
    if (this != &other) {
        // Moving the old state into a temporary runs the destructor on it, which stops its thread
        // and removes its socket before other's state is taken over.
        CForwardListener old(std::move(*this));
        m_state = std::move(other.m_state);
    }
    return *this;
}

CForwardListener::~CForwardListener()
{
    if (!m_state)
        return;
    // Adds 1 to the eventfd counter, which makes it readable for both Run and ReceiveExactly.
    // EINTR retries the write.
    uint64_t one = 1;
    while (::write(m_state->stop.Get(), &one, sizeof(one)) < 0 && errno == EINTR) {
    }
    if (m_state->thread.joinable())
        m_state->thread.join();
    // Unlinks only when the device and inode match the file that was bound, so a socket that a
    // later instance bound at the same path is left alone.
    struct stat current {};
    if (::lstat(m_state->path.c_str(), &current) == 0 && current.st_dev == m_state->socketDevice &&
        current.st_ino == m_state->socketInode)
        ::unlink(m_state->path.c_str());
}

bool RequestBringForward(const std::string& name)
{
    auto address = MakeSocketAddress(name);
    if (!address)
        return false;
    // With kTries 2, this tries once, sleeps kPauseBetweenTries, and tries again.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(kPauseBetweenTries);
        if (TryBringForwardOnce(address.Value()))
            return true;
    }
    return false;
}
