/*
 * Inflates raw deflate data into a byte vector under a size cap. CRawInflater owns the zlib
 * stream, so every return path ends it. InflateRaw hands over the whole input at once and drains
 * the output through a fixed 64 KiB buffer, checking the cap before each append.
 */
#include "docengine/format/hwp5/Hwp5Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// Owns an inflate stream for the length of one call.
class CRawInflater {
public:
    // -MAX_WBITS selects zlib's raw mode, with no header or checksum; m_ready records whether
    // inflateEnd is owed.
    CRawInflater() { m_ready = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK; }
    ~CRawInflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    CRawInflater(const CRawInflater&) = delete;
    CRawInflater& operator=(const CRawInflater&) = delete;

    bool IsReady() const { return m_ready; }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

Result<std::vector<uint8_t>> InflateRaw(std::span<const uint8_t> data, size_t cap, std::string_view what)
{
    CRawInflater inflater;
    if (!inflater.IsReady())
        return MakeError(ErrorKind::Io, "zlib could not start inflating " + std::string(what));
    // avail_in is a uInt, so larger input could not be handed to zlib in one piece.
    if (data.size() > UINT_MAX)
        return MakeError(ErrorKind::TooLarge, std::string(what) + " is too large to inflate");
    z_stream& stream = inflater.Stream();
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    std::vector<uint8_t> out;
    uint8_t chunk[64 * 1024];
    while (true) {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        int status = inflate(&stream, Z_NO_FLUSH);
        size_t produced = sizeof(chunk) - stream.avail_out;
        // Checked before appending, so out never passes cap and cap - out.size() cannot wrap: with
        // cap 100000, a first full chunk leaves 34464 and a second full chunk of 65536 fails.
        if (produced > cap - out.size())
            return MakeError(ErrorKind::TooLarge, std::string(what) + " inflates to more than " + std::to_string(cap) + " bytes");
        out.insert(out.end(), chunk, chunk + produced);
        if (status == Z_STREAM_END)
            return out;
        // No output and no input left means the stream stopped before its end marker.
        if (status != Z_OK || (produced == 0 && stream.avail_in == 0))
            return MakeError(ErrorKind::Invalid, std::string(what) + " does not inflate: " +
                                                     (stream.msg ? stream.msg : "the deflate data ends early"));
    }
}
