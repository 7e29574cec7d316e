// An embedded OLE object's own picture: a bitmap object keeps its BMP file in its native data
// stream, behind the four-byte length that both of the word processor's formats put before
// the object's compound file.

#include "docengine/format/hwp5/Hwp5OleObject.h"

#include "Hwp5Writer.h"

#include <gtest/gtest.h>

using namespace hwp5bytes;

namespace {

ByteString Storage(const std::string& stream, const ByteString& content, bool lengthPrefix)
{
    ByteString file = CompoundFile({{stream, content}});
    if (!lengthPrefix)
        return file;
    ByteString out;
    Put32(out, static_cast<uint32_t>(file.size()));
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

} // namespace

TEST(OleObject, ABitmapObjectShowsItsOwnPicture)
{
    const ByteString bmp = {'B', 'M', 1, 2, 3, 4, 5, 6};
    ByteString native;
    Put32(native, static_cast<uint32_t>(bmp.size()));
    native.insert(native.end(), bmp.begin(), bmp.end());
    native.insert(native.end(), {9, 9, 9}); // what follows the file is not part of it

    for (bool prefix : {true, false}) {
        auto picture = OleObjectPicture(Storage("\x01Ole10Native", native, prefix));
        ASSERT_TRUE(picture) << prefix;
        EXPECT_EQ(picture->format, "bmp");
        EXPECT_EQ(*picture->bytes, bmp);
    }

    ByteString chart;
    Put32(chart, 4);
    chart.insert(chart.end(), {'P', 'K', 3, 4});
    EXPECT_FALSE(OleObjectPicture(Storage("\x01Ole10Native", chart, true))) << "not a bitmap";
    EXPECT_FALSE(OleObjectPicture(Storage("Contents", native, true))) << "no native data";
    EXPECT_FALSE(OleObjectPicture(ByteString{0, 0, 0, 0, 'B', 'M'})) << "not a compound file";
    ByteString huge;
    Put32(huge, 0xFFFFFFFFu);
    huge.insert(huge.end(), {'B', 'M', 7});
    auto clipped = OleObjectPicture(Storage("\x01Ole10Native", huge, true));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->bytes->size(), 3u) << "a length past the stream ends with the stream";
}
