/*
 * Pulls a BMP picture out of an embedded OLE object. It finds the compound file, with or without
 * its length prefix, and opens it as a container. It then copies the BMP bytes that follow the
 * length field of the native data stream.
 */
#include "docengine/format/hwp5/Hwp5OleObject.h"

#include "docengine/format/hwp5/Hwp5Container.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint8_t kCompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

bool StartsCompoundFile(std::span<const uint8_t> bytes)
{
    return bytes.size() >= sizeof kCompoundSignature &&
           std::equal(std::begin(kCompoundSignature), std::end(kCompoundSignature), bytes.begin());
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

std::optional<CPicture> OleObjectPicture(std::span<const uint8_t> storage)
{
    // The length prefix, or none in files that store the compound file alone.
    std::span<const uint8_t> file = storage.size() > 4 && StartsCompoundFile(storage.subspan(4)) ? storage.subspan(4) : storage;
    if (!StartsCompoundFile(file))
        return std::nullopt;
    auto container = CHwp5Container::Open(file);
    if (!container)
        return std::nullopt;
    auto native = container->ReadStream("\x01Ole10Native");
    if (!native || native->size() < 4 + 2)
        return std::nullopt;
    // The stream's own length field is clamped to what follows it: a 1000-byte stream that claims
    // 2000 bytes yields 996.
    const size_t length = std::min<size_t>(LittleEndian32(native->data()), native->size() - 4);
    // Only data that begins with the BMP file signature "BM" is taken.
    if (length < 2 || (*native)[4] != 'B' || (*native)[5] != 'M')
        return std::nullopt;
    CPicture picture;
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(native->begin() + 4, native->begin() + 4 + length);
    picture.format = "bmp";
    return picture;
}
