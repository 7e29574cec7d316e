// Printing without a display writes numbered PDFs into the print folder; with one, the
// GTK print operation draws the pages (checked through its export action on a private Xvfb
// server, since the dialog itself waits for a person).

#include "docengine/Document.h"
#include "platform/print/Print.h"
#include "platform/shell/Shell.h"
#include "platform/settings/Settings.h"
#include "PrintGtk.h"

#include "ProgramRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed to posix_spawn, so Xvfb gets this process's environment.
extern char** environ;

// LeakSanitizer reads these suppressions at start-up, so leaks reported inside libfontconfig are
// ignored.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Builds count pages, putting a BreakPage before every page after the first, each page holding
// text with its 1-based number; count 3 gives two breaks and pages numbered 1 to 3.
CDocument MakePages(int count)
{
    CDocument document;
    for (int page = 0; page < count; ++page) {
        if (page > 0)
            document.BreakPage();
        document.InsertText("인쇄 시험 " + std::to_string(page + 1) + "쪽");
    }
    return document;
}

// Runs pdfinfo and parses its Pages: line, returning -1 when pdfinfo fails or prints no such line.
int PdfPageCount(const std::string& path)
{
    CProgramRun run = RunProgram({"pdfinfo", path});
    std::smatch match;
    if (run.exitStatus != 0 || !std::regex_search(run.output, match, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(match[1]);
}

class PrintTest : public CIsolatedFolderTest {
protected:
    // Turns headless mode on and points the print folder at a temporary folder, then reloads
    // settings so the variables take effect. m_prints is declared before m_folder, so its path
    // exists when used here.
    PrintTest() : m_headless("KESTRIN_HEADLESS", "1"), m_folder("KESTRIN_PRINT_FOLDER", m_prints.Path())
    {
        ReloadSettings();
    }
    ~PrintTest() override { ReloadSettings(); }

    CTempFolder m_prints;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_folder;
};

// A private X server on the first free display from :150 on, stopped with the test.
class CXvfb {
public:
    bool Start()
    {
        // Displays 150 to 199 are tried in order, and one whose socket or lock file already exists
        // is skipped.
        for (int display = 150; display < 200; ++display) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                continue;
            std::string name = ":" + std::to_string(display);
            const char* argv[] = {"/usr/bin/Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset", nullptr};
            // A failed spawn ends the search at once.
            if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
                return false;
            // Waits up to 250 × 20 ms = 5 s for the server to create its socket.
            for (int i = 0; i < 250 && !std::filesystem::exists(socket); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::filesystem::exists(socket)) {
                m_display = name;
                return true;
            }
            // A server whose socket never appears is stopped and the next display is tried.
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (m_pid > 0) {
            // SIGTERM is sent, then a blocking waitpid reaps the server. Resetting m_pid makes
            // later Stop calls do nothing.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    ~CXvfb() { Stop(); }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace

TEST_F(PrintTest, HeadlessPrintsAreNumberedPdfsInThePrintFolder)
{
    ASSERT_TRUE(IsHeadlessSession());
    CDocument document = MakePages(2);
    CPrintRequest request;
    request.jobName = "국어 문제집";
    // The same job name twice: the first PDF is named after the job, and the second gets -2 before
    // the extension instead of replacing the first.
    auto first = PrintDocument(document, request);
    auto second = PrintDocument(document, request);
    ASSERT_TRUE(first) << first.GetError().message;
    ASSERT_TRUE(second) << second.GetError().message;
    EXPECT_EQ(first->writtenPath, m_prints / "국어 문제집.pdf");
    EXPECT_EQ(second->writtenPath, m_prints / "국어 문제집-2.pdf");
    EXPECT_EQ(PdfPageCount(first->writtenPath), 2);
    EXPECT_NE(RunProgram({"pdftotext", second->writtenPath, "-"}).output.find("인쇄 시험 2쪽"), std::string::npos);
    // Exactly the two PDFs land in the print folder.
    EXPECT_EQ(ListFolder(m_prints.Path()).size(), 2u);
}

TEST_F(PrintTest, JobNamesStayInsideThePrintFolder)
{
    CDocument document = MakePages(1);
    // Dot-dot, an absolute path, an empty name, and a name with a backslash and a newline; each
    // must still print.
    for (const char* name : {"../escape", "/etc/passwd", "..", "", "a\\b\nc"}) {
        SCOPED_TRACE(name);
        CPrintRequest request;
        request.jobName = name;
        auto printed = PrintDocument(document, request);
        ASSERT_TRUE(printed) << printed.GetError().message;
        // Every written file lies directly in the print folder.
        EXPECT_EQ(std::filesystem::path(printed->writtenPath).parent_path(), std::filesystem::path(m_prints.Path()));
        EXPECT_EQ(PdfPageCount(printed->writtenPath), 1);
    }
    // The ../escape name must not have produced escape.pdf beside the print folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_prints.Path()).parent_path() / "escape.pdf"));
}

TEST_F(PrintTest, HeadlessWithoutAFolderFails)
{
    CDocument document = MakePages(1);
    for (const char* folder : {"", "/nonexistent/prints"}) {
        SCOPED_TRACE(folder);
        // Overrides the fixture's folder for this iteration only. Settings are reloaded, so
        // PrintDocument sees the empty or missing folder.
        CScopedEnvironment unset("KESTRIN_PRINT_FOLDER", std::string(folder));
        ReloadSettings();
        auto printed = PrintDocument(document, CPrintRequest{});
        ASSERT_FALSE(printed);
        // An empty setting and a folder that does not exist both report NotFound.
        EXPECT_EQ(printed.GetError().kind, ErrorKind::NotFound);
    }
}

TEST_F(PrintTest, GtkPrintOperationDrawsEveryPage)
{
    CXvfb server;
    // The test is skipped when Xvfb is not installed or no display could be started.
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !server.Start())
        GTEST_SKIP() << "no Xvfb to open a display on";
    CScopedEnvironment display("DISPLAY", server.Display());
    // With DISPLAY set and the headless variable given no value, the session must count as having
    // a display.
    CScopedEnvironment windowed("KESTRIN_HEADLESS", std::nullopt);
    ASSERT_FALSE(IsHeadlessSession());
    ASSERT_TRUE(IsGtkPrintAvailable());

    CDocument document = MakePages(3);
    const std::string path = m_prints / "gtk.pdf";
    // ExportPdf writes the pages straight to path, without the print dialog.
    Result<void> printed = RunGtkPrint(document, CPrintRequest{}, GtkPrintTarget::ExportPdf, path);
    ASSERT_TRUE(printed) << printed.GetError().message;
    EXPECT_EQ(PdfPageCount(path), 3);
    std::string info = RunProgram({"pdfinfo", path}).output;
    // 595.28 x 841.89 points is the A4 page size.
    EXPECT_NE(info.find("595.28 x 841.89 pts"), std::string::npos) << info;
    // -f 3 -l 3 limits text extraction to the third page, which must hold its own numbered text.
    EXPECT_NE(RunProgram({"pdftotext", "-f", "3", "-l", "3", path, "-"}).output.find("인쇄 시험 3쪽"), std::string::npos);
}
