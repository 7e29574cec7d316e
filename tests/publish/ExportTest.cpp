/*
 * Drives PDF and page-picture export on a headless view holding a three-page document. A hook
 * answers every file dialog and records each request, and the user messages are captured in a
 * list. Tests choose a name through AnswerFiles, call ExportPdf, ExportPageImages or
 * RenderPagesToImages, then check the files written, their leading bytes, the dialog request and
 * the messages. The fixture clears both hooks when it ends.
 */
#include "publish/Export.h"

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/ui/Dialogs.h"
#include "storage/ActionLog.h"
#include "storage/CodePage.h"

#include "TestSupport.h"

#include <filesystem>

namespace {

// The eight bytes every PNG file starts with.
const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

class ExportTest : public CIsolatedFolderTest {
protected:
    // m_headless is declared before m_view, so KESTRIN_HEADLESS is already set when the view is
    // built.
    ExportTest() : m_headless("KESTRIN_HEADLESS", "1")
    {
        // A document of three pages.
        m_view.RunAction("BreakPage");
        m_view.RunAction("BreakPage");
        SetMessageLogSink([this](const std::string& line) { m_messages.push_back(line); });
    }
    ~ExportTest() override
    {
        // Both hooks capture this, so they are cleared before the fixture's lists go away.
        SetFileDialogAnswerer(nullptr);
        SetMessageLogSink(nullptr);
    }

    // The next file dialogs are answered with the path (or cancelled); their requests are kept.
    void AnswerFiles(std::optional<std::string> path)
    {
        // Each dialog until the next AnswerFiles gets the same answer; an empty optional acts as a
        // cancelled dialog.
        SetFileDialogAnswerer([this, path](const CFileDialogRequest& request) {
            m_requests.push_back(request);
            return std::optional(path);
        });
    }

    CScopedEnvironment m_headless;
    CTempFolder m_folder;
    CHwpctrl m_view;
    std::vector<CFileDialogRequest> m_requests;
    std::vector<std::string> m_messages;
};

// Makes a folder the current one while it lives.
class CScopedCurrentFolder {
public:
    // current_path throws if the folder cannot be entered.
    explicit CScopedCurrentFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CScopedCurrentFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

} // namespace

TEST_F(ExportTest, PdfNamesGetPdfAddedUnlessTheyHoldItInExactCase)
{
    ASSERT_EQ(m_view.DocumentPageCount(), 3);
    struct Case {
        const char* chosen;
        const char* written;
    };
    // The .pdf check is case-sensitive and looks anywhere in the name. "book" and "book.pdf" both
    // write book.pdf, so four cases leave three files.
    const Case cases[] = {
        {"book.PDF", "book.PDF.pdf"},
        {"book", "book.pdf"},
        {"book.pdf", "book.pdf"},
        {"my.pdf.copy", "my.pdf.copy"}, // ".pdf" anywhere counts
    };
    for (const Case& c : cases) {
        AnswerFiles(m_folder / c.chosen);
        EXPECT_TRUE(ExportPdf(m_view, "국어 문제집"));
        EXPECT_EQ(ReadFile(m_folder / c.written).substr(0, 5), "%PDF-") << c.written;
    }
    ASSERT_FALSE(m_requests.empty());
    const CFileDialogRequest& request = m_requests.front();
    EXPECT_EQ(request.kind, FileDialogKind::Save);
    EXPECT_EQ(request.initialName, "국어 문제집");
    EXPECT_TRUE(request.defaultExtension.empty());
    // An existing file is therefore replaced without asking, as the next test shows.
    EXPECT_EQ(request.overwritePrompt, OverwritePrompt::None);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, "PDF Files(*.pdf)");
    EXPECT_EQ(request.filters[0].pattern, "*.pdf");
    EXPECT_EQ(ListFolder(m_folder.Path()),
              (std::vector<std::string>{"book.PDF.pdf", "book.pdf", "my.pdf.copy"}));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ExportTest, ExistingPdfIsReplacedAndAFailureIsShown)
{
    WriteFile(m_folder / "book.pdf", "old contents");
    AnswerFiles(m_folder / "book.pdf");
    EXPECT_TRUE(ExportPdf(m_view, "T"));
    EXPECT_EQ(ReadFile(m_folder / "book.pdf").substr(0, 5), "%PDF-");

    AnswerFiles(m_folder / "missing-folder/book.pdf");
    EXPECT_FALSE(ExportPdf(m_view, "T"));
    // A folder that does not exist makes the save fail, and exactly one message is shown,
    // converted by Utf8ToAnsi.
    EXPECT_EQ(m_messages, (std::vector<std::string>{"[message] " + Utf8ToAnsi("PDF 파일로 저장하는데 실패하였습니다.")}));
}

TEST_F(ExportTest, CancelledDialogsWriteNothing)
{
    AnswerFiles(std::nullopt);
    EXPECT_FALSE(ExportPdf(m_view, "T"));
    EXPECT_FALSE(ExportPageImages(m_view, "T"));
    // Each export asks once, and a cancel returns false without writing anything or showing a
    // message.
    EXPECT_EQ(m_requests.size(), 2u);
    EXPECT_TRUE(ListFolder(m_folder.Path()).empty());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ExportTest, PagePicturesArePngDataInTheBookTitleFolder)
{
    AnswerFiles(m_folder / "pages.jpg");
    ASSERT_TRUE(ExportPageImages(m_view, "고등 국어"));
    const std::string folder = m_folder / "고등 국어";
    // Pages are numbered from 1 in a folder named after the title, beside the chosen file, and
    // hold PNG data despite the .jpg name.
    EXPECT_EQ(ListFolder(folder), (std::vector<std::string>{"pages_1.jpg", "pages_2.jpg", "pages_3.jpg"}))
        << "numbered from 1, no BMP left";
    for (const std::string& name : ListFolder(folder))
        EXPECT_EQ(ReadFile(folder + "/" + name).substr(0, 8), kPngSignature) << name;
    EXPECT_EQ(m_requests.front().filters[0].name, "Image Files(*.jpg)");

    // Without ".jpg" the name is used whole; every ".jpg" in it is dropped from the base.
    AnswerFiles(m_folder / "a.jpg.b");
    // "a.jpg.b" gives the base "a.b", so only the last of pages a.b_1.jpg to a.b_3.jpg is checked.
    ASSERT_TRUE(ExportPageImages(m_view, "고등 국어"));
    EXPECT_TRUE(PathExists(folder + "/a.b_3.jpg"));
    AnswerFiles(m_folder / "plain");
    ASSERT_TRUE(ExportPageImages(m_view, "고등 국어"));
    EXPECT_TRUE(PathExists(folder + "/plain_1.jpg"));
}

TEST_F(ExportTest, PicturesAt180DotsPerInch)
{
    ASSERT_EQ(RenderPagesToImages(m_view, m_folder.Path(), "p"), 3);
    const std::string png = ReadFile(m_folder / "p_1.jpg");
    ASSERT_GE(png.size(), 24u);
    const auto word = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    // The page's size in points at 180 dots per inch.
    const auto size = m_view.GetDocument().Layout().GetPageSize(0);
    ASSERT_TRUE(size);
    // A PNG holds its width and height as big-endian words at bytes 16 and 20, after the signature
    // and the IHDR length and type. A 72-point side gives 180 pixels, and the tolerance of 1
    // allows for rounding.
    EXPECT_NEAR(word(16), size->first * 180 / 72, 1.0);
    EXPECT_NEAR(word(20), size->second * 180 / 72, 1.0);
}

TEST_F(ExportTest, FailedPagesStopTheExportWithTheirMessage)
{
    // A folder that does not exist: the first page cannot be rendered.
    EXPECT_EQ(RenderPagesToImages(m_view, m_folder / "none", "p"), 3);
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{"[message] " + Utf8ToAnsi("문제지파일을 이미지파일로 변환하는데 실패하였습니다.")}));
}

TEST_F(ExportTest, TitleThatIsNoFolderNameKeepsThePicturesInTheChosenFolder)
{
    std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    EnableActionLog();
    AnswerFiles(m_folder / "pages.jpg");
    // A title that climbs out is not used as a folder: the pages go straight into the chosen
    // folder, and the title is still logged in brackets.
    ASSERT_TRUE(ExportPageImages(m_view, "../../escape"));
    EXPECT_TRUE(PathExists(m_folder / "pages_1.jpg"));
    EXPECT_FALSE(PathExists(m_folder / "../../escape"));
    EXPECT_NE(ReadFile(GetActionLogPath()).find("[../../escape]"), std::string::npos);
}

TEST_F(ExportTest, ANameWithoutAFolderPutsThePicturesInTheCurrentFolder)
{
    CScopedCurrentFolder current(m_folder.Path());
    struct Case {
        const char* title;
        std::string folder; // where the pictures belong
    };
    const Case cases[] = {
        {"../../escape", m_folder.Path()},
        {"Title", m_folder / "Title"},
    };
    for (const Case& c : cases) {
        // A relative answer with no folder part resolves against the current folder, which is
        // m_folder here.
        AnswerFiles("nofolderpart.jpg");
        EXPECT_TRUE(ExportPageImages(m_view, c.title)) << c.title;
        for (int page = 1; page <= 3; ++page) {
            const std::string name = "nofolderpart_" + std::to_string(page) + ".jpg";
            EXPECT_TRUE(PathExists(c.folder + "/" + name)) << c.title << " " << name;
            // The empty folder part must not turn into the root path. Any stray file there is
            // removed so it cannot affect a later case or run.
            EXPECT_FALSE(PathExists("/" + name)) << c.title << ": written into the root folder";
            std::error_code ignored;
            std::filesystem::remove("/" + name, ignored);
        }
    }
}
