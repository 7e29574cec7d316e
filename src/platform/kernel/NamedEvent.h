#pragma once

// A named auto-reset event shared between processes, made on a named POSIX semaphore: the
// "read-done" signal that Kestrin gives the host once it has copied its launch block.
//
// The event starts not signalled. Set signals it; setting a signalled event changes nothing.
// Wait consumes the signal, so one Set releases one Wait.
//
// Like the shared block, the semaphore outlives the processes that use it: whoever owns the
// exchange (the host) removes it when done, and removes a stale one before starting again,
// since a left-over signal would release its next Wait at once.

#include "platform/Result.h"

#include <chrono>
#include <semaphore.h>
#include <string>

#include "platform/UniqueFd.h"

class CNamedEvent {
public:
    // Opens the event, making it (mode 0600, not signalled) when it does not exist yet. An
    // existing event of another user, or one that group or others may use, is Refused.
    static Result<CNamedEvent> CreateOrOpen(const std::string& name);

    static Result<void> Remove(const std::string& name);

    CNamedEvent(CNamedEvent&& other) noexcept;
    CNamedEvent& operator=(CNamedEvent&& other) noexcept;
    CNamedEvent(const CNamedEvent&) = delete;
    CNamedEvent& operator=(const CNamedEvent&) = delete;
    ~CNamedEvent();

    Result<void> Set();

    // True when the event was signalled within the time-out (a zero time-out only looks);
    // the signal is consumed.
    bool Wait(std::chrono::milliseconds timeout);

    // True when we made the event rather than found it.
    bool WasCreated() const { return m_created; }

private:
    CNamedEvent(sem_t* semaphore, CUniqueFd backingFile, bool created)
        : m_semaphore(semaphore), m_backingFile(std::move(backingFile)), m_created(created)
    {
    }
    void Close();

    sem_t* m_semaphore = nullptr;
    // The semaphore's own file, held to check its owner and to serialise Set between
    // processes with flock.
    CUniqueFd m_backingFile;
    bool m_created = false;
};
