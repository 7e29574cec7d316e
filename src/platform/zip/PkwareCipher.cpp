/*
 * Implements the traditional PKWARE stream cipher. The constructor folds each password byte into
 * three keys. Encrypt and Decrypt XOR each byte with a keystream byte taken from the third key,
 * then advance all three keys with the plain byte. The keys persist between calls, so consecutive
 * calls continue one stream. MakeEncryptionHeader therefore encrypts its header first, leaving the
 * cipher ready for the entry's data.
 */
#include "platform/zip/PkwareCipher.h"

#include <sys/random.h>

#include <random>

namespace {

// Builds the byte-indexed table for CrcStep at compile time; entry n is n after eight
// shift-and-reduce steps.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// One table-driven CRC update of crc by a single byte, with no initial or final inversion, so the
// keys pass through it as they are.
inline uint32_t CrcStep(uint32_t crc, uint8_t byte)
{
    return kCrcTable[(crc ^ byte) & 0xff] ^ (crc >> 8);
}

inline void UpdateKeys(uint32_t& key0, uint32_t& key1, uint32_t& key2, uint8_t plain)
{
    key0 = CrcStep(key0, plain);
    key1 = (key1 + (key0 & 0xff)) * 134775813u + 1;
    key2 = CrcStep(key2, static_cast<uint8_t>(key1 >> 24));
}

inline uint8_t KeyStreamByte(uint32_t key2)
{
    // Setting bit 1 means t is at least 2, and only the low 16 bits of key2 affect the keystream
    // byte.
    const uint32_t t = (key2 | 2) & 0xffff;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

} // namespace

CPkwareCipher::CPkwareCipher(std::string_view password)
{
    for (char c : password)
        UpdateKeys(m_key0, m_key1, m_key2, static_cast<uint8_t>(c));
}

void CPkwareCipher::Encrypt(uint8_t* data, size_t size)
{
    uint32_t key0 = m_key0, key1 = m_key1, key2 = m_key2;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t plain = data[i];
        data[i] = plain ^ KeyStreamByte(key2);
        // Keys advance with the plain byte, not the encrypted one, which is why Decrypt recovers
        // the plain byte before updating.
        UpdateKeys(key0, key1, key2, plain);
    }
    m_key0 = key0;
    m_key1 = key1;
    m_key2 = key2;
}

void CPkwareCipher::Decrypt(uint8_t* data, size_t size)
{
    uint32_t key0 = m_key0, key1 = m_key1, key2 = m_key2;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t plain = data[i] ^ KeyStreamByte(key2);
        data[i] = plain;
        UpdateKeys(key0, key1, key2, plain);
    }
    m_key0 = key0;
    m_key1 = key1;
    m_key2 = key2;
}

std::array<uint8_t, 12> MakeEncryptionHeader(CPkwareCipher& cipher, uint8_t checkByte)
{
    // The random bytes only need to differ between entries; a generator seeded once from
    // the system keeps this to one system call per process.
    static thread_local std::mt19937 generator = [] {
        uint32_t seed = 0;
        if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed))
            seed = std::random_device{}();
        return std::mt19937(seed);
    }();
    std::array<uint8_t, 12> header{};
    // Fills the first eleven bytes with the top byte of each generator output; the last byte is
    // the check byte that a reader compares after decrypting.
    for (size_t i = 0; i + 1 < header.size(); ++i)
        header[i] = static_cast<uint8_t>(generator() >> 24);
    header.back() = checkByte;
    cipher.Encrypt(header.data(), header.size());
    return header;
}
