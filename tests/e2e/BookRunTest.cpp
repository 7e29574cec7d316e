#include "DocumentSummary.h"
#include "KestrinRun.h"
#include "PackedFileTimes.h"

#include "docengine/Document.h"
#include "docengine/DocumentFile.h"
#include "hwp/HwpPrimitives.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/settings/Settings.h"
#include "platform/text/Text.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {


class BookRunTest : public CKestrinRunTest {
protected:
    // One start for the small sample book; the script waits for the working layout, checks
    // the tree, does the further steps and closes.
    int Run(const std::string& steps = "")
    {
        return CKestrinRunTest::Run(std::string("timeout 240\nwait-layout working\nexpect tree \"") + kSmallBookTree +
                                    "\"\n" + steps + "close\n");
    }

    // Opens a document extracted with unzip in a control.
    bool OpenExtracted(const std::string& packedPath, const std::string& password, CHwpctrl& control)
    {
        const std::string document = m_folder / "extracted.hwp";
        WriteFile(document, Unzip(packedPath, password));
        return control.OpenDocument(document, "", kDocumentOptions);
    }
};

TEST_F(BookRunTest, SmallBookComesOutWholeAndASecondRunRebuildsOnlyWhatIsMissing)
{
    // The book's PDF is saved as the author saves it: the book root selected, the save button.
    const std::string pdf = m_folder / "book.pdf";
    ASSERT_EQ(Run("select-tree \"고등 국어\"\nclick 1009\nanswer-file \"" + pdf + "\"\n"), 0) << Log();

    // Every chapter and answer chapter is packed and opens with unzip and its password.
    const std::string chapterPassword = GetSetting("chapter_password");
    for (const char* chapter : {"cover", "index", "unit1", "unit1_concept", "unit1_s-exam", "unit1_s-test",
                                "unit1_s-exam_answer", "answer"}) {
        SCOPED_TRACE(chapter);
        const std::string packed = BookFolder() + "/" + chapter + ".qxe";
        ASSERT_TRUE(PathExists(packed));
        CHwpctrl control;
        EXPECT_TRUE(OpenExtracted(packed, chapterPassword, control));
        EXPECT_TRUE(Unzip(packed, "wrong password").empty());
        EXPECT_FALSE(PathExists(BookFolder() + "/" + chapter + ".hwp"));
    }

    // The packed whole book holds the book; its contents name each section with the page on
    // which the saved PDF shows it beginning.
    CHwpctrl book;
    ASSERT_TRUE(OpenExtracted(BookFolder() + "/K24A.qxb", GetSetting("book_password"), book));
    // It is an HWPX package, as the chapters are, made from HWPX templates and items; read,
    // written and read again, it shows the same pages, fields, bookmarks and running texts.
    for (const char* packed : {"K24A.qxb", "unit1_s-exam.qxe"}) {
        const std::string bytes = Unzip(BookFolder() + "/" + packed,
                                        GetSetting(packed == std::string("K24A.qxb") ? "book_password" : "chapter_password"));
        EXPECT_EQ(SniffDocumentFormat({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}),
                  DocumentFileFormat::Hwpx)
            << packed;
    }
    ASSERT_TRUE(SaveDocumentFile(book.GetDocument(), m_folder / "again.hwpx"));
    auto again = LoadDocumentFile(m_folder / "again.hwpx");
    ASSERT_TRUE(again) << again.GetError().message;
    EXPECT_EQ(SummarizeDocument(book.GetDocument()), SummarizeDocument(again.Value()));
    const std::string contents = AnsiToUtf8Text(book.ReadFieldText("chapter_list"));
    EXPECT_EQ(CountOccurrences(contents, "\t"), 3u) << contents;
    const std::string text = RunAndRead("pdftotext -layout " + Quote(pdf) + " -");
    std::vector<std::string> pages;
    for (size_t start = 0, feed; (feed = text.find('\f', start)) != std::string::npos; start = feed + 1)
        pages.push_back(text.substr(start, feed - start));
    // What each begins with: its first item's lecture number, the answer chapter's first sheet.
    const std::pair<std::string, std::string> lines[] = {
        {"기출 문제", "1001"}, {"단원 평가", "1003"}, {"정답", "■ [기출 문제] 기출"}};
    for (const auto& [name, start] : lines) {
        SCOPED_TRACE(name);
        const size_t at = contents.find(name + "\t");
        ASSERT_NE(at, std::string::npos) << contents;
        const int page = std::atoi(contents.c_str() + at + name.size() + 1);
        ASSERT_GE(page, 2);
        ASSERT_LE(page, static_cast<int>(pages.size()));
        EXPECT_NE(pages[page - 1].find(start), std::string::npos) << pages[page - 1];
        EXPECT_EQ(pages[page - 2].find(start), std::string::npos) << pages[page - 2];
    }

    // The answer chapter: one block per exam item, with its lecture number and the QR picture
    // the file server has for it.
    CHwpctrl answer;
    ASSERT_TRUE(OpenExtracted(BookFolder() + "/answer.qxe", chapterPassword, answer));
    const std::string answerText = AnsiToUtf8Text(answer.GetDocument().GetPlainText());
    EXPECT_EQ(CountOccurrences(answerText, "◈강의번호 "), 2u) << answerText;
    EXPECT_NE(answerText.find("◈강의번호 1001"), std::string::npos);
    EXPECT_NE(answerText.find("◈강의번호 1002"), std::string::npos);
    int qrPictures = 0;
    for (const auto& [id, object] : answer.GetDocument().GetObjects()) {
        if (const auto* picture = std::get_if<CPicture>(&object); picture && picture->bytes) {
            WriteFile(m_folder / "picture", std::string(picture->bytes->begin(), picture->bytes->end()));
            const std::string decoded = RunAndRead("zbarimg --raw -q " + Quote(m_folder / "picture") + " 2>/dev/null");
            qrPictures += decoded.starts_with("https://lecture.velmora.example/exam/100") ? 1 : 0;
        }
    }
    EXPECT_EQ(qrPictures, 2);

    // A second start with the packed book present opens it and rebuilds nothing.
    const auto firstTimes = PackedFileTimes(BookFolder());
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(Run(), 0) << Log();
    EXPECT_EQ(PackedFileTimes(BookFolder()), firstTimes);

    // Without the packed book and one chapter, only that chapter (and the book) is made again.
    fs::remove(BookFolder() + "/unit1_concept.qxe");
    fs::remove(BookFolder() + "/K24A.qxb");
    ASSERT_EQ(Run(), 0) << Log();
    auto times = PackedFileTimes(BookFolder());
    for (const char* remade : {"unit1_concept.qxe", "K24A.qxb"}) {
        EXPECT_EQ(times.count(remade), 1u) << remade;
        times.erase(remade);
    }
    auto expected = firstTimes;
    expected.erase("unit1_concept.qxe");
    expected.erase("K24A.qxb");
    EXPECT_EQ(times, expected);
}

} // namespace
