#pragma once

// The traditional PKWARE stream cipher of the ZIP application note: three 32-bit keys
// seeded from the password and advanced by every plain byte. Whole buffers are processed
// in one call so the keys stay in registers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class CPkwareCipher {
public:
    explicit CPkwareCipher(std::string_view password);

    void Encrypt(uint8_t* data, size_t size);
    void Decrypt(uint8_t* data, size_t size);

private:
    uint32_t m_key0 = 0x12345678;
    uint32_t m_key1 = 0x23456789;
    uint32_t m_key2 = 0x34567890;
};

// Builds the 12-byte header that starts an encrypted entry's data: eleven random bytes and
// the check byte, all encrypted. The cipher is left ready for the entry's data.
std::array<uint8_t, 12> MakeEncryptionHeader(CPkwareCipher& cipher, uint8_t checkByte);
