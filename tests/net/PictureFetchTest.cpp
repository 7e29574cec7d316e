/*
 * Fetches pictures through FetchPictureFromAddress from the local service and checks that only a
 * whole picture within the size cap is returned; each failure is reported by its error kind.
 */
#include "net/PictureFetch.h"

#include "LocalService.h"

class PictureFetchTest : public CServiceTest {};

TEST_F(PictureFetchTest, LoadsWholePicturesOnly)
{
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(5000, 'p');
    Service().PutContent("/contents/1/qr_code/12345/B012345678.png", png);
    // The QR address is plain http on the file host. The same server path is also fetched over
    // https from the content host.
    EXPECT_EQ(GetQrImageAddress(12345678), "http://" + FileHost() + "/contents/1/qr_code/12345/B012345678.png");

    auto picture = FetchPictureFromAddress(GetQrImageAddress(12345678));
    ASSERT_TRUE(picture.IsOk()) << picture.GetError().message;
    EXPECT_EQ(std::string(picture->begin(), picture->end()), png);

    auto overTls = FetchPictureFromAddress("https://" + ContentHost() + "/contents/1/qr_code/12345/B012345678.png");
    EXPECT_TRUE(overTls.IsOk());

    struct Case {
        std::string address;
        size_t cap;
        ErrorKind kind;
    };
    // The cap of 4000 is below the 5008 bytes of the picture (an 8-byte signature plus 5000
    // bytes), so the fetch is refused as too large instead of being cut short.
    const Case cases[] = {
        {GetQrImageAddress(1), kMaxPictureBytes, ErrorKind::NotFound},
        {GetQrImageAddress(12345678), 4000, ErrorKind::TooLarge},
        {"file:///etc/passwd", kMaxPictureBytes, ErrorKind::Unsupported},
        {"http://bad host/x.png", kMaxPictureBytes, ErrorKind::Invalid},
    };
    for (const auto& c : cases) {
        auto result = FetchPictureFromAddress(c.address, c.cap);
        ASSERT_FALSE(result.IsOk()) << c.address;
        EXPECT_EQ(result.GetError().kind, c.kind) << c.address;
    }

    Service().SetFaults(R"([{"server": "file", "fault": "cut_body"}])");
    auto cut = FetchPictureFromAddress(GetQrImageAddress(12345678));
    ASSERT_FALSE(cut.IsOk());
    EXPECT_EQ(cut.GetError().kind, ErrorKind::Io);
}
