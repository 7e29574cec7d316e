#include "BookFixture.h"

#include "generate/ItemLayout.h"
#include "generate/QrImage.h"
#include "hwp/HwpPrimitives.h"
#include "storage/Folders.h"

#include <chrono>
#include <cstdio>
#include <future>

namespace {

class QrImageTest : public CBookTest {
protected:
    // Waits, under a watchdog, until the encoder's run is over.
    static bool EncoderEnded(const std::shared_future<void>& run)
    {
        return run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
};

TEST_F(QrImageTest, EncoderGetsTheTextAsOneArgumentWhateverItHolds)
{
    // Spaces, quotes, a dollar sign and a semicolon would each change a shell command line.
    const std::string texts[] = {"K24A", "A \"B\" C", "$(touch pwned); x", "한글 코드"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::shared_future<void> run = MakeQrImage(text, BookFolder());
        const std::string picture = BookFolder() + "/" + text + ".png";
        // The picture is whole once the encoder has ended.
        ASSERT_TRUE(EncoderEnded(run));
        ASSERT_TRUE(PathExists(picture));
        EXPECT_EQ(DecodeQrPicture(picture), text);
    }
    EXPECT_FALSE(PathExists(BookFolder() + "/pwned"));
}

TEST_F(QrImageTest, TextThatCannotNameAFileInTheBookFolderIsRefused)
{
    EXPECT_TRUE(EncoderEnded(MakeQrImage("../K24A", BookFolder())));
    EXPECT_FALSE(PathExists(GetWorkRoot() + "/velmora/K24A.png"));
    EXPECT_NE(ActionLog().find("QR code not made"), std::string::npos);
}

TEST_F(QrImageTest, MissingEncoderIsLoggedAndNothingAppears)
{
    std::remove((GetInstallFolder() + "/Sigilpress.exe").c_str());
    EXPECT_TRUE(EncoderEnded(MakeQrImage("K24A", BookFolder())));
    EXPECT_FALSE(PathExists(BookFolder() + "/K24A.png"));
    EXPECT_NE(ActionLog().find("QR encoder not started"), std::string::npos);
}

TEST_F(QrImageTest, ItemQrPictureOnlyWhereTheFileServerHasOne)
{
    // Item 1003 has no QR picture on the server; key 0 has none either.
    struct Case {
        uint32_t examKey;
        size_t pictures;
    };
    const Case cases[] = {{1001, 1}, {1003, 0}, {0, 0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.examKey);
        m_work.ResetDocument(1);
        InsertHwpFile(GetInstalledDocumentPath("all_answer_line.hwp"), kInsertAdoptHostShapes, m_work);
        Context().placeItemQrImage(test.examKey, 0);
        EXPECT_EQ(DecodeQrPictures(m_work).size(), test.pictures);
    }
}

} // namespace
