/*
 * Mounts a size-limited tmpfs over a test folder when constructed and detaches it when destroyed.
 * m_mounted is the shared state: it gates remounting and unmounting. A failed mount leaves its
 * reason in m_error instead of throwing.
 */
#include "ScopedMount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace {

std::string SizeOption(size_t bytes)
{
    // The first mount and every remount pass the same size, so a remount keeps the limit.
    return "size=" + std::to_string(bytes) + ",mode=0700";
}

} // namespace

CScopedMount::CScopedMount(std::string folder, size_t bytes) : m_folder(std::move(folder)), m_bytes(bytes)
{
    const std::string options = SizeOption(m_bytes);
    m_mounted = ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!m_mounted)
        m_error = std::string("cannot mount a tmpfs on ") + m_folder + ": " + std::strerror(errno);
}

CScopedMount::~CScopedMount()
{
    Unmount();
}

bool CScopedMount::SetAccess(MountAccess access)
{
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (access == MountAccess::ReadOnly ? MS_RDONLY : 0);
    const std::string options = SizeOption(m_bytes);
    // When the first mount failed, this returns false without calling mount.
    return m_mounted && ::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
}

void CScopedMount::Unmount()
{
    if (m_mounted)
        (void)::umount2(m_folder.c_str(), MNT_DETACH);
    m_mounted = false;
}
