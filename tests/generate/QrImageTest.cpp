#include "BookFixture.h"

#include "generate/ItemLayout.h"
#include "generate/QrImage.h"
#include "hwp/HwpPrimitives.h"
#include "storage/Folders.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class QrImageTest : public CBookTest {
protected:
    // Waits up to five seconds for the encoder's picture.
    bool WaitFor(const std::string& path)
    {
        for (int i = 0; i < 50 && !PathExists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return PathExists(path);
    }
};

TEST_F(QrImageTest, EncoderGetsTheTextAsOneArgumentWhateverItHolds)
{
    // Spaces, quotes, a dollar sign and a semicolon would each change a shell command line.
    const std::string texts[] = {"K24A", "A \"B\" C", "$(touch pwned); x", "한글 코드"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        MakeQrImage(text);
        const std::string picture = BookFolder() + "/" + text + ".png";
        ASSERT_TRUE(WaitFor(picture));
        EXPECT_EQ(DecodeQrPicture(picture), text);
    }
    EXPECT_FALSE(PathExists(BookFolder() + "/pwned"));
}

TEST_F(QrImageTest, TextThatCannotNameAFileInTheBookFolderIsRefused)
{
    MakeQrImage("../K24A");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(PathExists(GetWorkRoot() + "/velmora/K24A.png"));
    EXPECT_NE(ActionLog().find("QR code not made"), std::string::npos);
}

TEST_F(QrImageTest, MissingEncoderIsLoggedAndNothingAppears)
{
    std::remove((GetInstallFolder() + "/Sigilpress.exe").c_str());
    MakeQrImage("K24A");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
