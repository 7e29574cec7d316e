// kestrin's dialogs on the gtk backend, driven as an author drives them: a private Xvfb
// server, kestrin started through velmora-host without an automation script, and real
// pointer and key events from xdotool. The print counter goes to the local service.

#include "app/KestrinResources.h"
#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "LocalService.h"
#include "TestSupport.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;

// Places in the working layout of a book mode, in client pixels of the main window (the
// layout's places less the frame of 8 pixels left and 31 on top).
constexpr int kPrintButtonX = 4 + 45;
constexpr int kSaveButtonX = 104 + 45;
constexpr int kButtonY = 4 + 15;

void ClickAt(int x, int y, int button = 1)
{
    RunAndRead("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
               std::to_string(button));
}

void PressKeys(const std::string& keys)
{
    RunAndRead("xdotool key " + keys);
}

// The visible windows other than the main window (and the screen's root window).
std::vector<CVisibleWindow> OtherWindows()
{
    std::vector<CVisibleWindow> others;
    for (const CVisibleWindow& window : ListVisibleWindows()) {
        const bool root = window.geometry.x == 0 && window.geometry.y == 0 && window.geometry.width == kScreenWidth;
        if (window.name != kMainWindowCaption && window.geometry.width > 100 && !root)
            others.push_back(window);
    }
    return others;
}

std::optional<CVisibleWindow> FindMainWindow()
{
    for (const CVisibleWindow& window : ListVisibleWindows()) {
        if (window.name == kMainWindowCaption)
            return window;
    }
    return std::nullopt;
}

// The current folder of the test program, and so of the programs it starts, for a while:
// GTK's print-to-file printer writes into it.
class CScopedCurrentFolder {
public:
    explicit CScopedCurrentFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CScopedCurrentFolder() { std::filesystem::current_path(m_previous); }
    CScopedCurrentFolder(const CScopedCurrentFolder&) = delete;
    CScopedCurrentFolder& operator=(const CScopedCurrentFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

class GtkModalDialogsTest : public CServiceTest {
protected:
    GtkModalDialogsTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_currentFolder(m_printFolder.Path()),
          m_headless("KESTRIN_HEADLESS", std::nullopt), m_automation("KESTRIN_AUTOMATION", std::nullopt)
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    }
    ~GtkModalDialogsTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    // Starts kestrin through the host in "modify_velmora" with a book of two memo chapters
    // (built from empty templates); waits for the working layout and gives the main window.
    std::optional<CVisibleWindow> StartBook()
    {
        WriteFile(m_folder / "description.json",
                  R"({"chapter_list":[{"chapter_type_id":"memo","format_file_name":"메모 1","file_name":"m1"},)"
                  R"({"chapter_type_id":"memo","format_file_name":"메모 2","file_name":"m2"}]})");
        auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book",
                                  "AB12", "--mode", "modify_velmora", "--title", "시험 교재", "--grade", "G",
                                  "--version", "0", "--format-set", "set", "--description",
                                  m_folder / "description.json"},
                                 SpawnWindow::Normal);
        if (!host)
            return std::nullopt;
        m_host = *host;
        std::optional<CVisibleWindow> window;
        WaitUntil(
            [&] {
                window = FindMainWindow();
                return window && window->geometry.width > 240;
            },
            120s);
        return window && window->geometry.width > 240 ? window : std::nullopt;
    }

    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    size_t PrintCounts() const
    {
        size_t count = 0;
        for (const auto& request : NewRequests())
            count += request.head.find("UpdatePrintCount") != std::string::npos ? 1 : 0;
        return count;
    }

    CTempFolder m_folder;
    CTempFolder m_printFolder;
    CScopedEnvironment m_runtime;
    CScopedCurrentFolder m_currentFolder;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_automation;
    pid_t m_host = -1;
};

} // namespace

TEST_F(GtkModalDialogsTest, TheSaveChooserIsModalToTheMainWindow)
{
    for (const char* program : {"Xvfb", "xdotool", "xprop"})
        ASSERT_TRUE(ProgramExists(program)) << program << " is needed (scripts/setup-debian installs it)";
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));
    const std::optional<CVisibleWindow> main = StartBook();
    ASSERT_TRUE(main) << Log();
    CStopOnExit stopHost{m_host};
    const int left = main->geometry.x;
    const int top = main->geometry.y;

    // The book root is the current chapter: "PDF 파일 저장" opens the save chooser.
    ClickAt(left + kSaveButtonX, top + kButtonY);
    std::vector<CVisibleWindow> dialogs;
    ASSERT_TRUE(WaitUntil([&] { return !(dialogs = OtherWindows()).empty(); }, 20s)) << "the chooser opened";
    EXPECT_EQ(GetTransientFor(dialogs.front().id), main->id);
    // With the chooser open, the main window's print button does nothing, and Escape pressed
    // over the main window still reaches the chooser, which is cancelled.
    ClickAt(left + kPrintButtonX, top + kButtonY);
    PressKeys("Escape");
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows().empty(); }, 20s)) << "the chooser closed";
    EXPECT_EQ(CountOccurrences(Log(), "인쇄하지 않았습니다.") + CountOccurrences(Log(), "인쇄했습니다."), 0u)
        << "no print started behind the chooser: " << Log();
    EXPECT_EQ(PrintCounts(), 0u);
}

TEST_F(GtkModalDialogsTest, ThePrintDialogIsModalAndACancelOrAPrintToAFileIsCounted)
{
    for (const char* program : {"Xvfb", "xdotool", "xprop", "pdfinfo"})
        ASSERT_TRUE(ProgramExists(program)) << program << " is needed (scripts/setup-debian installs it)";
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(kScreenWidth, kScreenHeight));
    const std::optional<CVisibleWindow> main = StartBook();
    ASSERT_TRUE(main) << Log();
    CStopOnExit stopHost{m_host};
    const int left = main->geometry.x;
    const int top = main->geometry.y;

    // The print dialog belongs to the main window. Cancelling it still counts a print.
    ClickAt(left + kPrintButtonX, top + kButtonY);
    std::vector<CVisibleWindow> dialogs;
    ASSERT_TRUE(WaitUntil([&] { return !(dialogs = OtherWindows()).empty(); }, 20s)) << "the print dialog opened";
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(GetTransientFor(dialogs.front().id), main->id) << dialogs.front().name;
    // The main window takes no click meanwhile: its save button opens no chooser.
    ClickAt(left + kSaveButtonX, top + kButtonY);
    PressKeys("Escape");
    ASSERT_TRUE(WaitUntil([&] { return OtherWindows().empty(); }, 20s)) << "the print dialog closed";
    ASSERT_TRUE(WaitUntil([&] { return PrintCounts() == 1; }, 20s)) << "a cancelled print is counted";
    EXPECT_EQ(CountOccurrences(Log(), "인쇄하지 않았습니다."), 1u) << Log();

    // Printing to a file with GTK's own print-to-file printer, the only one here: chosen with
    // the keys, its default output is a PDF in the current folder, named in GTK's words for
    // "output" (Korean here: the program shows GTK's own texts in Korean).
    ClickAt(left + kPrintButtonX, top + kButtonY);
    ASSERT_TRUE(WaitUntil([&] { return !OtherWindows().empty(); }, 20s)) << "the print dialog opened again";
    std::string output;
    const auto printedPdf = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(m_printFolder.Path()))
            if (entry.path().extension() == ".pdf")
                return (output = entry.path().string(), true);
        return false;
    };
    // The printer list fills in the background: the keys are pressed again until it took them.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!OtherWindows().empty())
                PressKeys("Down Return");
            return WaitUntil([&] { return printedPdf() && OtherWindows().empty(); }, 3s);
        },
        30s))
        << "the print went to a PDF in " << m_printFolder.Path();
    ASSERT_TRUE(WaitUntil([&] { return PrintCounts() == 2; }, 20s));
    EXPECT_EQ(CountOccurrences(Log(), "인쇄했습니다."), 1u) << Log();
    EXPECT_NE(RunAndRead("pdfinfo " + Quote(output)).find("Pages:"), std::string::npos);
    EXPECT_TRUE(OtherWindows().empty()) << "no chooser was left from the click behind the print dialog";
}
