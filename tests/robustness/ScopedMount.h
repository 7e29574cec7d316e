#pragma once

// A small tmpfs mounted over a folder for the time of a test: a full disk or a read-only
// folder for the program under test. Mounting needs root (the test machines run the tests
// as root); without the right the mount fails and the test says so.

#include <cstddef>
#include <string>

enum class MountAccess { ReadWrite, ReadOnly };

class CScopedMount {
public:
    // Mounts a tmpfs of `bytes` bytes over the folder, which must exist.
    CScopedMount(std::string folder, size_t bytes);
    ~CScopedMount();
    CScopedMount(const CScopedMount&) = delete;
    CScopedMount& operator=(const CScopedMount&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    bool SetAccess(MountAccess access);
    // Unmounts now; what was in the tmpfs is gone.
    void Unmount();

private:
    std::string m_folder;
    size_t m_bytes;
    bool m_mounted = false;
    std::string m_error;
};
