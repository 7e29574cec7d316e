#pragma once

// Raw deflate (no zlib header), as the word processor compresses its record streams and
// embedded binary data.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Fails on data that is not a whole deflate stream, and with TooLarge once the output would
// pass `cap` bytes.
Result<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> data, size_t cap, std::string_view what);
