/*
 * Reads a picture file whole, recognises its format from its first bytes and turns it into an
 * embedded picture sized in points. LoadPictureFile runs the steps in order: ReadPictureBytes,
 * then DetectPictureFormat, then NaturalSize, which reads the PNG or BMP header only when a size
 * is missing.
 */
#include "docengine/PictureFile.h"

#include "docengine/DocumentFile.h"

#include <cstdio>
#include <memory>

namespace {

struct CFileCloser {
    void operator()(FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) | bytes[at + 3];
}

int32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<int32_t>(uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
                                (uint32_t(bytes[at + 3]) << 24));
}

// The picture's size in pixels where the header tells it plainly.
bool NaturalSize(const std::vector<uint8_t>& bytes, const std::string& format, double& width, double& height)
{
    // PNG keeps width and height big-endian at bytes 16 and 20, inside its header chunk; BMP keeps
    // them little-endian at 18 and 22, and a negative BMP height (rows stored top down) counts by
    // its size.
    if (format == "png" && bytes.size() >= 24) {
        width = BigEndian32(bytes, 16);
        height = BigEndian32(bytes, 20);
    } else if (format == "bmp" && bytes.size() >= 26) {
        width = LittleEndian32(bytes, 18);
        height = std::abs(static_cast<double>(LittleEndian32(bytes, 22)));
    } else {
        return false;
    }
    // A zero, negative or implausibly large size (100000 pixels or more) leaves the size unknown.
    return width > 0 && height > 0 && width < 100000 && height < 100000;
}

} // namespace

std::string DetectPictureFormat(const std::vector<uint8_t>& bytes)
{
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return "png";
    if (starts({'B', 'M'}))
        return "bmp";
    if (starts({0xFF, 0xD8, 0xFF}))
        return "jpg";
    if (starts({'G', 'I', 'F', '8'}))
        return "gif";
    return {};
}

Result<std::vector<uint8_t>> ReadPictureBytes(const std::string& path)
{
    std::unique_ptr<FILE, CFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return MakeError(ErrorKind::NotFound, "cannot open the picture " + path);
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The cap is checked before each chunk is appended, so the bytes never grow past
        // kMaxPictureSize.
        if (bytes.size() + read > kMaxPictureSize)
            return MakeError(ErrorKind::TooLarge, "the picture is larger than a document may hold");
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    // fread returning 0 ends the loop both at end of file and on an error; ferror tells the two
    // apart.
    if (std::ferror(file.get()))
        return MakeError(ErrorKind::Io, "cannot read the picture " + path);
    return bytes;
}

Result<CPicture> LoadPictureFile(const std::string& path, double width, double height)
{
    auto read = ReadPictureBytes(path);
    if (!read)
        return read.GetError();
    std::vector<uint8_t> bytes = std::move(read).Value();
    std::string format = DetectPictureFormat(bytes);
    if (format.empty())
        return MakeError(ErrorKind::Unsupported, "not a picture: " + path);
    // Either size missing makes both come from the header. Pixels at 96 per inch become points at
    // 72 per inch: 960 × 480 pixels give 720 × 360 points.
    if (width <= 0 || height <= 0) {
        double pixelsWide = 0, pixelsHigh = 0;
        if (!NaturalSize(bytes, format, pixelsWide, pixelsHigh))
            return MakeError(ErrorKind::Invalid, "the picture's size is unknown: " + path);
        width = pixelsWide * 72.0 / 96.0;
        height = pixelsHigh * 72.0 / 96.0;
    }
    CPicture picture;
    picture.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    picture.format = format;
    picture.width = width;
    picture.height = height;
    return picture;
}
