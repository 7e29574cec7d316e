/*
 * Implements the record cursor's reads: each asks Take whether its bytes remain, then builds
 * little-endian values byte by byte and advances the offset. The first shortfall sets the failure
 * flag and the requested count, which Status reports later; every read after that returns zero and
 * leaves the offset where it stopped.
 */
#include "docengine/format/hwp5/Hwp5Cursor.h"

#include "platform/text/Text.h"

CHwp5Cursor::CHwp5Cursor(std::span<const uint8_t> data, std::string what) : m_data(data), m_what(std::move(what)) {}

bool CHwp5Cursor::Take(size_t count)
{
    if (m_failed)
        return false;
    // The offset never passes the size, so this subtraction cannot wrap, and comparing against
    // what remains avoids overflowing offset plus count.
    if (count > m_data.size() - m_offset) {
        m_failed = true;
        m_wanted = count;
        return false;
    }
    return true;
}

uint8_t CHwp5Cursor::U8()
{
    if (!Take(1))
        return 0;
    return m_data[m_offset++];
}

uint16_t CHwp5Cursor::U16()
{
    if (!Take(2))
        return 0;
    uint16_t value = static_cast<uint16_t>(m_data[m_offset] | (m_data[m_offset + 1] << 8));
    m_offset += 2;
    return value;
}

uint32_t CHwp5Cursor::U32()
{
    if (!Take(4))
        return 0;
    uint32_t value = static_cast<uint32_t>(m_data[m_offset]) | (static_cast<uint32_t>(m_data[m_offset + 1]) << 8) |
                     (static_cast<uint32_t>(m_data[m_offset + 2]) << 16) |
                     (static_cast<uint32_t>(m_data[m_offset + 3]) << 24);
    m_offset += 4;
    return value;
}

void CHwp5Cursor::Skip(size_t count)
{
    if (Take(count))
        m_offset += count;
}

bool CHwp5Cursor::Holds(size_t count, size_t size) const
{
    // Dividing what remains avoids overflowing count times size: with 5 bytes left and size 2,
    // three units fail and two fit.
    return !m_failed && (size == 0 || count <= (m_data.size() - m_offset) / size);
}

std::string CHwp5Cursor::Utf16(size_t count)
{
    if (!Holds(count, 2)) {
        // Marks the cursor failed with the length the record asked for.
        Take(count > SIZE_MAX / 2 ? SIZE_MAX : count * 2);
        return {};
    }
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(U16());
    return Utf16ToUtf8(units);
}

std::string CHwp5Cursor::LengthPrefixedUtf16()
{
    uint16_t length = U16();
    return Utf16(length);
}

Result<void> CHwp5Cursor::Status() const
{
    if (!m_failed)
        return Ok();
    return MakeError(ErrorKind::Invalid, m_what + " is too short: " + std::to_string(m_wanted) + " bytes needed at byte " +
                                             std::to_string(m_offset) + " of " + std::to_string(m_data.size()));
}
