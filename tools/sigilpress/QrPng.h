#pragma once

// QR code pictures: a text encoded with libqrencode and drawn as a black-on-white PNG. The
// encoder program and the content generator share this.

#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts longer than this are refused before encoding; a QR code holds at most 2953 bytes,
// and a picture of that size would be far too dense to print at the sizes a book uses.
inline constexpr size_t kMaxQrTextBytes = 1024;

struct CQrPngStyle {
    int pixelsPerModule = 8;
    int quietZoneModules = 4; // the white margin that decoders need around the symbol
};

// The PNG bytes of a QR code that encodes the text's bytes as they are (8-bit mode, error
// correction level M, the smallest version that holds them).
Result<std::vector<uint8_t>> MakeQrPng(std::string_view text, const CQrPngStyle& style = {});

// Writes the PNG beside its final name first and renames it into place, so a reader that
// waits for the file never sees half of it.
Result<void> WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
