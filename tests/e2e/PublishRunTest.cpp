// The publishing buttons in whole runs of the small sample book: save and upload through the
// file-transfer dialog, the PDF and picture exports of the save button, printing, and the
// chapter save of the chapter modes.

#include "KestrinRun.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

class PublishRunTest : public CKestrinRunTest {
protected:
    // Requests of the web server since the test began whose path holds the command.
    size_t CountRequests(const std::string& command)
    {
        size_t count = 0;
        for (const auto& request : NewRequests())
            count += request.server == "web" && request.head.find("reqCmd=" + command) != std::string::npos &&
                     (command == "UploadWorBookFile" || request.body == "book_code=K24A");
        return count;
    }

    // The messages of the file-transfer dialog in the log since `from`, as the dialog
    // wrote them: "start", "size", each percent, "end RESULT".
    std::vector<std::string> TransferSteps(size_t from) const
    {
        std::vector<std::string> steps;
        std::istringstream lines(Log().substr(from));
        std::string line;
        while (std::getline(lines, line)) {
            int value = 0;
            const size_t text = line.find(" -- ");
            const std::string message = text == std::string::npos ? "" : line.substr(text + 4);
            if (message.starts_with("파일 전송 시작"))
                steps.push_back("start");
            else if (message.find("번째 파일") != std::string::npos)
                steps.push_back("size");
            else if (std::sscanf(message.c_str(), "파일 전송 끝: %d", &value) == 1)
                steps.push_back("end " + std::to_string(value));
            else if (std::sscanf(message.c_str(), "파일 전송: %d%%", &value) == 1)
                steps.push_back(std::to_string(value));
        }
        return steps;
    }

    std::vector<std::string> PackedChapters() const
    {
        std::vector<std::string> names;
        for (const std::string& name : ListFolder(BookFolder()))
            if (name.ends_with(".qxe"))
                names.push_back(name);
        return names;
    }
};

} // namespace

TEST_F(PublishRunTest, FailedUploadsKeepEverythingAndASuccessfulOneRemovesTheBookAndEnds)
{
    const std::string upload = "timeout 240\nwait-layout working\nclick 1011\n";
    // The update version 0 of the launch is raised to 1.
    const std::string bundle = BookFolder() + "/K24A_1.zip";
    for (const char* faults : {R"([{"server": "web", "fault": "upload_empty"}])",
                               R"([{"server": "web", "fault": "upload_no"}])",
                               R"([{"server": "web", "fault": "upload_answer", "answer": "OK"}])"}) {
        SCOPED_TRACE(faults);
        Service().SetFaults(faults);
        const size_t logBefore = Log().size();
        // The window stays open after a failed upload, without a message.
        ASSERT_EQ(Run(upload + "timeout 60\nwait upload 1001\nexpect layout working\nclose\n"), 0) << Log();
        EXPECT_TRUE(PathExists(bundle)) << ::testing::PrintToString(ListFolder(BookFolder()));
        EXPECT_TRUE(PathExists(BookFolder() + "/K24A.qxb"));
        const auto steps = TransferSteps(logBefore);
        ASSERT_GE(steps.size(), 3u) << Log();
        EXPECT_EQ(steps.back(), "end 1001");
        EXPECT_EQ(Log().find("[message]", logBefore), std::string::npos);
    }
    EXPECT_EQ(CountRequests("UploadWorBookFile"), 3u);
    const size_t uploadsBefore = 3;

    // Another attempt succeeds: the bundle is made again, sent, the book folder goes and the
    // program ends by itself (a wait for a layout that never comes would fail the run).
    const std::vector<std::string> chapters = PackedChapters();
    ASSERT_GE(chapters.size(), 8u);
    std::vector<std::string> chapterBytes;
    for (const std::string& name : chapters)
        chapterBytes.push_back(ReadFile(BookFolder() + "/" + name));
    // The answer comes after two seconds; a second click meanwhile starts nothing.
    Service().SetFaults(R"([{"server": "web", "fault": "upload_slow", "seconds": 2}])");
    const size_t logBefore = Log().size();
    ASSERT_EQ(Run(upload + "click 1011\ntimeout 120\nwait-layout progress\n"), 0) << Log();
    EXPECT_NE(Log().find("업로드 중에는 다시 업로드하지 않습니다.", logBefore), std::string::npos);
    EXPECT_FALSE(PathExists(BookFolder())) << Log();

    // 2035, 2036, the file bar in rising steps to 100, 2038 with success.
    const auto steps = TransferSteps(logBefore);
    ASSERT_GE(steps.size(), 4u) << Log();
    EXPECT_EQ(steps[0], "start");
    EXPECT_EQ(steps[1], "size");
    EXPECT_EQ(steps[steps.size() - 2], "100");
    EXPECT_EQ(steps.back(), "end 1000");
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "start"), 1);
    int last = 0;
    for (size_t i = 2; i + 1 < steps.size(); ++i) {
        const int percent = std::atoi(steps[i].c_str());
        EXPECT_GT(percent, last) << steps[i];
        last = percent;
    }

    // The service holds every packed chapter, byte for byte, under its own name, although
    // this run found the packed book and opened no chapter.
    const std::string received = Service().StateFolder() + "/uploads/K24A.bundle";
    std::istringstream listing(RunAndRead("unzip -Z1 " + Quote(received)));
    std::vector<std::string> entries;
    for (std::string entry; std::getline(listing, entry);)
        entries.push_back(entry);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, chapters);
    for (size_t i = 0; i < chapters.size(); ++i)
        EXPECT_TRUE(RunAndRead("unzip -p " + Quote(received) + " " + Quote(chapters[i])) == chapterBytes[i])
            << chapters[i];
    EXPECT_NE(Log().find("업로드 결과: 1000", logBefore), std::string::npos);
    EXPECT_EQ(CountRequests("UploadWorBookFile"), uploadsBefore + 1);
}

TEST_F(PublishRunTest, SaveButtonExportsTheBookAndCountsOnlyDoneSaves)
{
    const std::string out = m_folder / "out";
    fs::create_directories(out);
    WriteFile(out + "/book.PDF.pdf", "an older file");
    const std::string script = "timeout 240\nwait-layout working\nselect-tree \"고등 국어\"\n"
                               "click 1009\nanswer-file \"" + out + "/book.PDF\"\n"
                               "click 1009\nanswer-file cancel\n"
                               "click 1012\n"
                               "select-tree \"정답\"\nclick 1009\n"
                               "close\n";
    ASSERT_EQ(Run(script), 0) << Log();
    // Replaced without a question; the name kept its ".PDF" and got ".pdf".
    const std::string info = RunAndRead("pdfinfo " + Quote(out + "/book.PDF.pdf"));
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_EQ(ListFolder(out), (std::vector<std::string>{"book.PDF.pdf"}));
    // One save counted (the cancelled dialog and the answer chapter send nothing); the
    // print counter is sent although nothing could be printed here.
    EXPECT_EQ(CountRequests("UpdateSaveCount"), 1u);
    EXPECT_EQ(CountRequests("UpdatePrintCount"), 1u);
    EXPECT_NE(Log().find("인쇄하지 않았습니다."), std::string::npos);

    // A control of version 0x8000000 exactly exports page pictures instead.
    CScopedEnvironment version("KESTRIN_CONTROL_VERSION", "134217728");
    ASSERT_EQ(Run("timeout 240\nwait-layout working\nselect-tree \"고등 국어\"\n"
                  "click 1009\nanswer-file \"" + out + "/pages.jpg\"\nclose\n"),
              0)
        << Log();
    const std::string pictures = out + "/고등 국어";
    const std::vector<std::string> names = ListFolder(pictures);
    ASSERT_GE(names.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(PathExists(pictures + "/pages_" + std::to_string(i + 1) + ".jpg")) << i + 1;
        EXPECT_EQ(ReadFile(pictures + "/" + names[i]).substr(0, 8), kPngSignature) << names[i];
    }
    EXPECT_EQ(CountRequests("UpdateSaveCount"), 2u);
    EXPECT_FALSE(PathExists(out + "/pages.jpg.pdf"));
}

TEST_F(PublishRunTest, ChapterSaveClosesTheWindowOnlyInTheChapterModes)
{
    // The chapter modes show no tree: the save button saves the current chapter.
    const std::string script = "timeout 240\nwait-layout working\nclick 1009\ntimeout 10\nwait-layout progress\n";
    // The close that follows the save ends the program while the script still waits.
    CKestrinLaunch chapterMode;
    chapterMode.mode = "create_chapter";
    EXPECT_EQ(Run(script, chapterMode), 0) << Log();
    // In a book mode nothing follows the save of a chapter: the wait runs out and fails the
    // script.
    EXPECT_EQ(Run("timeout 240\nwait-layout working\nselect-tree \"표지\"\nclick 1009\ntimeout 10\n"
                  "wait-layout progress\n"),
              3)
        << Log();
    EXPECT_EQ(CountRequests("UpdateSaveCount"), 0u);
}
