/*
 * Holds one file descriptor, closes it on destruction or on move-assignment, and passes it on by
 * move only, so each descriptor has exactly one owner.
 */
#pragma once

// Owns one file descriptor and closes it when it goes. Private to the kernel layer.

#include <unistd.h>
#include <utility>

class CUniqueFd {
public:
    CUniqueFd() = default;
    // Takes ownership of the descriptor as given, even -1, which then counts as empty.
    explicit CUniqueFd(int fd) : m_fd(fd) {}
    ~CUniqueFd() { Close(); }

    // The source is set to -1, so only the new owner closes the descriptor.
    CUniqueFd(CUniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept
    {
        // A self-move would otherwise close the descriptor and then keep the closed number.
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    CUniqueFd(const CUniqueFd&) = delete;
    CUniqueFd& operator=(const CUniqueFd&) = delete;

    int Get() const { return m_fd; }
    // Zero is a valid descriptor; only negative values mean empty.
    bool IsValid() const { return m_fd >= 0; }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Resetting to -1 makes a second Close and the destructor harmless.
        m_fd = -1;
    }

private:
    int m_fd = -1;
};
