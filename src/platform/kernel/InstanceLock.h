#pragma once

// The single-instance rule: one process at a time holds the lock of a given name. The lock
// is an flock on "<name>.lock" in the user's runtime folder, so the system releases it when
// the holder dies, however it dies. The lock file itself stays; it holds nothing.

#include "platform/Result.h"

#include <string>

#include "platform/UniqueFd.h"

class CInstanceLock {
public:
    // Takes the lock, or fails with Busy when another holder has it (another process, or
    // another CInstanceLock of this process). The lock file is not inherited by programs that
    // this process starts, so a started child never keeps the instance alive.
    static Result<CInstanceLock> TryAcquire(const std::string& name);

    CInstanceLock(CInstanceLock&&) noexcept = default;
    CInstanceLock& operator=(CInstanceLock&&) noexcept = default;
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;
    ~CInstanceLock() = default;

    const std::string& Name() const { return m_name; }

private:
    CInstanceLock(std::string name, CUniqueFd file) : m_name(std::move(name)), m_file(std::move(file)) {}

    std::string m_name;
    // Closing the file releases the lock.
    CUniqueFd m_file;
};
