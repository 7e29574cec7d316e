#pragma once

// A named block of shared memory that one process creates and fills and another opens and
// reads: the launch blocks a host program hands to Kestrin and Tessaly.
//
// Unlike a mapping that vanishes with its last handle, a POSIX shared-memory object stays
// until it is removed: the creator removes it (Remove) once the exchange is over, and removes
// a stale one before creating it again.

#include "platform/Result.h"

#include <cstddef>
#include <string>

// Blocks larger than this are refused when opened; a launch block holds one short text.
constexpr size_t kMaxSharedBlockSize = 16 * 1024 * 1024;

class CSharedBlock {
public:
    // The host's side: makes a new block of the given size (zero-filled), readable and
    // writable by this user only. An existing block of that name is Busy.
    static Result<CSharedBlock> Create(const std::string& name, size_t size);

    // The reader's side: maps an existing block with read and write access. A block that
    // belongs to another user or that group or others may read or write is refused as
    // missing (NotFound), exactly like a block that does not exist: nobody else may plant
    // launch parameters.
    static Result<CSharedBlock> Open(const std::string& name);

    // Deletes the name; mappings that are still open keep working.
    static Result<void> Remove(const std::string& name);

    CSharedBlock(CSharedBlock&& other) noexcept;
    CSharedBlock& operator=(CSharedBlock&& other) noexcept;
    CSharedBlock(const CSharedBlock&) = delete;
    CSharedBlock& operator=(const CSharedBlock&) = delete;
    ~CSharedBlock();

    // Stores the text with its terminating NUL at the start of the block; TooLarge when the
    // text and its NUL do not fit (nothing is written then).
    Result<void> Write(const std::string& text);

    // The text at the start of the block up to its first NUL, or up to the end of the block
    // when it holds none; never reads past the block.
    std::string ReadText() const;

    size_t Size() const { return m_size; }

private:
    CSharedBlock(void* data, size_t size) : m_data(data), m_size(size) {}
    void Unmap();

    void* m_data = nullptr;
    size_t m_size = 0;
};
