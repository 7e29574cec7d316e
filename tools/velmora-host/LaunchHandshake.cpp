#include "LaunchHandshake.h"

#include "platform/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

HandshakeResult WaitForReadOrEnd(CNamedEvent& readDone, pid_t program, std::chrono::seconds timeout)
{
    // A process descriptor becomes readable when the program ends, without reaping it. On a
    // kernel without one only the event is waited on (poll skips a negative descriptor).
    CUniqueFd programEnd(static_cast<int>(::syscall(SYS_pidfd_open, program, 0)));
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
