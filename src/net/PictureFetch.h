#pragma once

// Loads a picture that a document names by its web address ("http://host[:port]/path" or
// "https://..."), for the editing control's picture placing. The answer must have status 200
// and fit within the cap; anything else is an error, never a partial picture.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kMaxPictureBytes = 32 * 1024 * 1024;

Result<std::vector<uint8_t>> FetchPictureFromAddress(const std::string& address,
                                                     size_t maxBytes = kMaxPictureBytes);

// "http://{file host}/contents/1/qr_code/..." for an item's QR picture. The file host is
// the setting as written, so a configured port is part of the address.
std::string GetQrImageAddress(uint32_t examKey);
