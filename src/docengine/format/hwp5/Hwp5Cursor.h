#pragma once

// A bounded little-endian cursor over the bytes of one record. Every read is checked against
// what is left; the first read that would run past the end marks the cursor failed, and from
// then on reads give zero and move nowhere, so a record's reader can read its fields in a row
// and ask once at the end. The failure names the record and the byte it stopped at.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CHwp5Cursor {
public:
    // `what` names the record in messages ("DocInfo record 21 at offset 96").
    CHwp5Cursor(std::span<const uint8_t> data, std::string what);

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    void Skip(size_t count);
    // `count` UTF-16 code units, as UTF-8; unpaired surrogates become U+FFFD.
    std::string Utf16(size_t count);
    // A WORD length followed by that many UTF-16 code units.
    std::string LengthPrefixedUtf16();

    // Whether `count` elements of `size` bytes each fit in what is left.
    bool Holds(size_t count, size_t size) const;
    size_t Remaining() const { return m_failed ? 0 : m_data.size() - m_offset; }
    size_t Offset() const { return m_offset; }
    bool Failed() const { return m_failed; }
    // Ok, or the error that says where the record ran short.
    Result<void> Status() const;

private:
    bool Take(size_t count);

    std::span<const uint8_t> m_data;
    std::string m_what;
    size_t m_offset = 0;
    size_t m_wanted = 0;
    bool m_failed = false;
};
