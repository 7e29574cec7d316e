/*
 * Tests ConvertFirstPage against a live document control: most tests write the sample document,
 * open it in m_control, convert its first page, then inspect the PNG, the folder listing and the
 * captured messages. The fixture's constructor routes every message-log line into m_messages, and
 * its destructor detaches the sink, so a test can assert exactly which messages one conversion
 * showed. Success returns 1 and leaves only the document and its picture in the folder. Failure
 * returns 0 and logs kFailed once per call.
 */
#include "converter/ConvertFirstPage.h"

#include "ConverterFixtures.h"
#include "TestSupport.h"
#include "docengine/DocumentFile.h"
#include "hwp/HwpPrimitives.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialogs.h"

#include <filesystem>

namespace {

// Compared as the whole logged line, prefix included, so any change to the message text or its tag
// breaks every failure test.
const std::string kFailed = "[message] 문제지파일을 이미지파일로 변환하는데 실패하였습니다.";

class ConvertFirstPageTest : public CIsolatedFolderTest {
protected:
    ConvertFirstPageTest()
    {
        // The lambda captures this, so the sink is reset to nullptr in the destructor; a log line
        // written after the fixture is gone would otherwise push into a destroyed vector.
        SetMessageLogSink([this](const std::string& line) { m_messages.push_back(line); });
    }
    ~ConvertFirstPageTest() override { SetMessageLogSink(nullptr); }

    void OpenSample(const std::string& name = "Report.hwp")
    {
        WriteSampleDocument(m_folder / name);
        ASSERT_TRUE(m_control.OpenDocument(m_folder / name, "", kDocumentOptions));
    }

    CTempFolder m_folder;
    CHwpctrl m_control;
    std::vector<std::string> m_messages;
};

} // namespace

TEST_F(ConvertFirstPageTest, WritesTheFirstPageAsPngAt96DpiAndRemovesTheBitmap)
{
    struct Case {
        std::string document;
        std::string folder; // relative to the test folder
        std::string picture;
    };
    // Only a lower-case ".hwp" is replaced: "Report.HWP" keeps its extension and gets ".png"
    // appended. A folder given with a trailing separator still yields the same file in the same
    // folder.
    const Case cases[] = {
        {"Report.hwp", "", "Report.png"},
        {"Report.HWP", "", "Report.HWP.png"},
        {"Report.hwp", "/", "Report.png"}, // a folder box that keeps its trailing separator
    };
    for (const Case& c : cases) {
        CTempFolder folder;
        WriteSampleDocument(folder / c.document);
        ASSERT_TRUE(m_control.OpenDocument(folder / c.document, "", kDocumentOptions));
        EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::Opened, folder.Path() + c.folder, c.document), 1)
            << c.document;

        const CPngPicture picture = ReadPngPicture(folder / c.picture);
        ASSERT_TRUE(picture.valid) << c.picture;
        // A4 is 210 by 297 mm; at 96 dots per inch that is 210 / 25.4 * 96 ≈ 793.7, rounded to
        // 794, and 297 / 25.4 * 96 ≈ 1122.5, rounded to 1123.
        EXPECT_EQ(picture.width, 794); // A4 at 96 dots per inch
        EXPECT_EQ(picture.height, 1123);
        EXPECT_GT(picture.darkPixels, 1000) << "the page's text is drawn";
        // The listing holds just the document and the PNG, which shows the intermediate bitmap was
        // deleted after saving.
        EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{c.document, c.picture}));
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ConvertFirstPageTest, AFailedPictureSaveIsReportedNotSuccess)
{
    OpenSample();
    // A folder that holds the picture's name: the bitmap renders, the PNG cannot be saved.
    std::filesystem::create_directory(m_folder / "Report.png");

    EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::Opened, m_folder.Path(), "Report.hwp"), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{kFailed});
    EXPECT_TRUE(std::filesystem::is_directory(m_folder / "Report.png"));
    // Even on this failure the bitmap is gone and the blocking directory is untouched.
    EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"Report.hwp", "Report.png"}))
        << "the bitmap is removed";
}

TEST_F(ConvertFirstPageTest, NothingToRenderOrNowhereToWriteShowsTheConversionMessage)
{
    // A control that holds no document, also after a document that could not be opened.
    EXPECT_FALSE(m_control.OpenDocument(m_folder / "Missing.hwp", "", kDocumentOptions));
    // With DocumentInControl::None nothing is rendered and nothing is written, not even a bitmap.
    EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::None, m_folder.Path(), "Report.hwp"), 0);
    EXPECT_TRUE(ListFolder(m_folder.Path()).empty());

    OpenSample();
    // An output folder that does not exist also fails; together with the call above, the message
    // appears twice, once per failed call.
    EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::Opened, m_folder / "missing", "Report.hwp"), 0);
    EXPECT_EQ(m_messages, (std::vector<std::string>{kFailed, kFailed}));
    EXPECT_EQ(ListFolder(m_folder.Path()), std::vector<std::string>{"Report.hwp"});
}

TEST_F(ConvertFirstPageTest, AnExistingFileWithTheBitmapsNameIsLeftAlone)
{
    OpenSample();
    // A file already holding the bitmap's name keeps its contents and stays in the folder, while
    // the PNG is still produced beside it.
    WriteFile(m_folder / "Report.bmp", "the author's own picture");

    EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::Opened, m_folder.Path(), "Report.hwp"), 1);
    EXPECT_EQ(ReadFile(m_folder / "Report.bmp"), "the author's own picture");
    EXPECT_TRUE(ReadPngPicture(m_folder / "Report.png").valid);
    EXPECT_EQ(ListFolder(m_folder.Path()), (std::vector<std::string>{"Report.bmp", "Report.hwp", "Report.png"}));
}

TEST_F(ConvertFirstPageTest, AnOpenedDocumentWithoutContentGivesABlankPage)
{
    // An empty CDocument still renders a full-width A4 page; zero dark pixels shows nothing was
    // drawn on it.
    ASSERT_TRUE(SaveDocumentFile(CDocument(), m_folder / "Blank.hwp"));
    ASSERT_TRUE(m_control.OpenDocument(m_folder / "Blank.hwp", "", kDocumentOptions));
    EXPECT_EQ(ConvertFirstPage(m_control, DocumentInControl::Opened, m_folder.Path(), "Blank.hwp"), 1);
    const CPngPicture picture = ReadPngPicture(m_folder / "Blank.png");
    EXPECT_EQ(picture.width, 794);
    EXPECT_EQ(picture.darkPixels, 0);
    EXPECT_TRUE(m_messages.empty());
}
