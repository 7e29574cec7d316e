#include "LaunchHandshake.h"

#include "platform/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A process descriptor becomes readable when the program ends, without reaping it.
CUniqueFd OpenProgramEnd(pid_t program)
{
    return CUniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, program, 0)));
}

} // namespace

HandshakeResult WaitForReadOrEnd(CNamedEvent& readDone, pid_t program, std::chrono::seconds timeout)
{
    // On a kernel without process descriptors only the event is waited on (poll skips a
    // negative descriptor).
    CUniqueFd programEnd = OpenProgramEnd(program);
    CUniqueFd eventOver(::eventfd(0, EFD_CLOEXEC));
    if (!eventOver.IsValid())
        return readDone.Wait(timeout) ? HandshakeResult::Read : HandshakeResult::TimedOut;

    // The semaphore behind the event has no descriptor, so a helper thread waits on it and
    // says when its wait is over.
    std::atomic<bool> read{false};
    std::thread eventWaiter([&] {
        read = readDone.Wait(timeout);
        const uint64_t one = 1;
        (void)::write(eventOver.Get(), &one, sizeof one);
    });

    pollfd waits[2] = {{eventOver.Get(), POLLIN, 0}, {programEnd.Get(), POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
    }

    if (waits[0].revents & POLLIN) {
        eventWaiter.join();
        return read ? HandshakeResult::Read : HandshakeResult::TimedOut;
    }
    // The program has ended without reading. The event belongs to this exchange and is
    // removed after it, so setting it is how its waiter is let go early.
    (void)readDone.Set();
    eventWaiter.join();
    return HandshakeResult::ProgramEnded;
}

ProgramEnd WaitForEnd(pid_t program, std::chrono::milliseconds timeout)
{
    CUniqueFd programEnd = OpenProgramEnd(program);
    if (!programEnd.IsValid()) {
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(program), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        return ProgramEnd::Ended;
    }
    // A stop signal forwarded to the program interrupts the wait; it goes on for what is left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait = {programEnd.Get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (ready > 0)
            return ProgramEnd::Ended;
        if (ready == 0 || errno != EINTR)
            return ProgramEnd::StillRunning;
    }
}
