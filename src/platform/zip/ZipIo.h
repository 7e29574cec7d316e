#pragma once

// Whole reads and writes on file descriptors, retried on interruption.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>

// Reads exactly size bytes at the offset; a file that ends early is damaged (Invalid).
Result<void> ReadExactly(int fd, uint8_t* data, size_t size, uint64_t offset);

// Reads up to size bytes at the offset and returns how many there were.
Result<size_t> ReadAtMost(int fd, uint8_t* data, size_t size, uint64_t offset);

// Writes every byte at the descriptor's position.
Result<void> WriteAll(int fd, const uint8_t* data, size_t size);
