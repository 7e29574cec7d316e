/*
 * Starts velmora-host and kestrin as separate processes to check the hand-over at launch. The host
 * passes the example values to kestrin, which logs them, and the description ends up as
 * velmora.dat in the book's folder. A second kestrin only brings the running one forward. Tests
 * that bypass the host write the shared block themselves and start kestrin alone. Each test gets
 * its own runtime folder through XDG_RUNTIME_DIR; results are read from the action log, the
 * block's presence and exit statuses, and every wait is bounded.
 */
#include "app/LaunchBlock.h"
#include "book/BookDescription.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"
#include "platform/text/Text.h"

#include "TestSupport.h"
#include "WaitUntil.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Host options as option and value pairs, eight pairs in the order of the launch fields; the grade
// value is given as raw bytes.
const std::string kExampleBlock[] = {"--clg", "7", "--pri", "12", "--book", "AB12", "--mode", "create_velmora",
                                     "--title", "Title", "--grade", "\xea\xb3\xa0\x31", "--version", "0",
                                     "--format-set", "set"};
// The log line expected for these values; it leaves out the title and the grade.
const std::string kLaunchLine = "실행 정보: clg_no=7 pri_no=12 book=AB12 mode=create_velmora version=0 format_set=set";
const std::string kBroughtForward = "이미 실행 중인 창을 앞으로 가져옵니다.";

class StartupTest : public CIsolatedFolderTest {
protected:
    // Stale blocks and read-done events are removed first, so a leftover from an earlier test
    // cannot be picked up by this one.
    StartupTest() : m_runtime("XDG_RUNTIME_DIR", m_runtimeFolder.Path())
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        // The log goes into the working root, which an earlier run has made.
        std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    }
    ~StartupTest() override
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
    }

    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    bool WaitForLog(const std::string& piece)
    {
        return WaitUntil([&] { return Log().find(piece) != std::string::npos; }, 20s);
    }

    // A host for the example block with its own copy of the description, and further options.
    pid_t StartHost(const std::string& description = R"({"chapter_list":[]})",
                    const std::vector<std::string>& options = {})
    {
        // Each host gets a numbered file of its own, so a second host's description does not
        // overwrite the first's.
        const std::string descriptionPath = m_runtimeFolder / ("description" + std::to_string(++m_hosts) + ".json");
        WriteFile(descriptionPath, description);
        // The host gets "kestrin" first, then the example options, the description path and the
        // extra options, which come last.
        std::vector<std::string> argv = {BinaryFolder() + "/velmora-host", "kestrin"};
        argv.insert(argv.end(), std::begin(kExampleBlock), std::end(kExampleBlock));
        argv.push_back("--description");
        argv.push_back(descriptionPath);
        argv.insert(argv.end(), options.begin(), options.end());
        auto host = SpawnProgram(argv, SpawnWindow::Normal);
        EXPECT_TRUE(host.IsOk());
        // -1 marks a failed start, already reported by the EXPECT above.
        return host.IsOk() ? *host : -1;
    }

    pid_t StartKestrin()
    {
        auto kestrin = SpawnProgram({BinaryFolder() + "/kestrin"}, SpawnWindow::Normal);
        EXPECT_TRUE(kestrin.IsOk());
        return kestrin.IsOk() ? *kestrin : -1;
    }

    CTempFolder m_runtimeFolder;
    CScopedEnvironment m_runtime;
    int m_hosts = 0;
};

} // namespace

TEST_F(StartupTest, HostStartsKestrinWhichReadsTheLaunchValues)
{
    const pid_t host = StartHost();
    ASSERT_TRUE(WaitForLog(kLaunchLine)) << Log();

    const std::string bookFolder = Roaming() + "/drennick/sorvane/velmora/AB12";
    EXPECT_EQ(ReadFile(bookFolder + "/velmora.dat"), R"({"chapter_list":[]})");
    // Start-up also makes a folder for the book code under smart_back.
    EXPECT_TRUE(std::filesystem::is_directory(Roaming() + "/smart_back/AB12"));

    // Closing kestrin ends the host with kestrin's status, and the block is gone.
    kill(host, SIGTERM);
    EXPECT_EQ(WaitWithWatchdog(host, 30s), 0);
    EXPECT_FALSE(CSharedBlock::Open(kLaunchBlockName).IsOk());
}

TEST_F(StartupTest, SecondStartBringsTheRunningInstanceForwardAndEnds)
{
    const pid_t host = StartHost();
    ASSERT_TRUE(WaitForLog(kLaunchLine)) << Log();

    const pid_t second = StartKestrin();
    // The second kestrin ends with status 0 by itself, without being signalled.
    EXPECT_EQ(WaitWithWatchdog(second, 30s), 0);
    EXPECT_TRUE(WaitForLog(kBroughtForward)) << Log();
    EXPECT_EQ(CountOccurrences(Log(), kLaunchLine), 1u) << "the second start opened no window";

    kill(host, SIGTERM);
    EXPECT_EQ(WaitWithWatchdog(host, 30s), 0);
}

TEST_F(StartupTest, SecondHostLeavesTheRunningBooksDescriptionAndEndsWithKestrin)
{
    const pid_t host = StartHost();
    ASSERT_TRUE(WaitForLog(kLaunchLine)) << Log();

    // The second kestrin ends at once without reading its block; its host does not wait out
    // the time-out, and the running book's description stays as it is.
    const pid_t second = StartHost(R"({"chapter_type_id":"memo","file_name":"m1"})", {"--timeout", "600"});
    EXPECT_EQ(WaitWithWatchdog(second, 30s), 0);
    // The running book's velmora.dat still holds the first host's description, not the memo
    // record.
    EXPECT_EQ(ReadFile(Roaming() + "/drennick/sorvane/velmora/AB12/velmora.dat"), R"({"chapter_list":[]})");

    kill(host, SIGTERM);
    EXPECT_EQ(WaitWithWatchdog(host, 30s), 0);
}

// --program makes the host run another program in kestrin's place. A program that ends without
// reading the block ends the host with that program's status long before the 600 second time-out,
// and the block is removed.
TEST_F(StartupTest, HostEndsWithTheStatusOfAProgramThatEndsBeforeReading)
{
    struct Case {
        const char* program;
        int status;
    };
    for (const Case c : {Case{"/bin/false", 1}, Case{"/bin/true", 0}}) {
        const pid_t host = StartHost(R"({"chapter_list":[]})", {"--program", c.program, "--timeout", "600"});
        EXPECT_EQ(WaitWithWatchdog(host, 30s), c.status) << c.program;
        EXPECT_FALSE(CSharedBlock::Open(kLaunchBlockName).IsOk()) << c.program;
    }
}

// A value holding the field separator would split into extra fields and shift every later one. The
// host must refuse it with exit status 2 and hand nothing over.
TEST_F(StartupTest, HostRefusesAValueHoldingTheFieldSeparator)
{
    for (const std::string option : {"--title", "--format-set"}) {
        std::string command = Quote(BinaryFolder() + "/velmora-host") + " kestrin";
        // Rebuilds the example options as a shell command, swapping in a value with the separator
        // only for the option under test.
        for (size_t i = 0; i < std::size(kExampleBlock); i += 2)
            command += " " + kExampleBlock[i] + " " + Quote(kExampleBlock[i] == option ? "a|,|b" : kExampleBlock[i + 1]);
        // 2>&1 brings the host's error text into the output, and echo appends its exit status.
        const std::string output = RunAndRead(command + " --program /bin/true 2>&1; echo status=$?");
        EXPECT_NE(output.find("the value of " + option + " holds \"|,|\""), std::string::npos) << output;
        EXPECT_NE(output.find("status=2"), std::string::npos) << output;
        EXPECT_FALSE(CSharedBlock::Open(kLaunchBlockName).IsOk()) << "nothing was handed over";
    }
}

// Kestrin reads a block in CP949 whose last field carries a CR LF followed by text shaped like a
// log line.
TEST_F(StartupTest, LaunchValuesAreLoggedEscapedAndInTheAnsiCodePage)
{
    CScopedEnvironment codepage("KESTRIN_ANSI_CODEPAGE", "CP949");
    // The block is ANSI text; its format set tries to start a log line of its own.
    const std::string text = Utf8ToAnsiText("7|,|12|,|AB12|,|create_velmora|,|제목|,|고1|,|0|,|") +
                             "set\r\n2099-01-01 00:00:00 -- FORGED";
    auto block = CSharedBlock::Create(kLaunchBlockName, text.size() + 1);
    ASSERT_TRUE(block.IsOk());
    ASSERT_TRUE(block->Write(text).IsOk());

    // Without a description the run ends with its message.
    EXPECT_EQ(WaitWithWatchdog(StartKestrin(), 30s), 0);
    // The log is converted from the code page to UTF-8 before it is searched.
    const std::string log = AnsiToUtf8Text(Log());
    EXPECT_NE(log.find("화면: headless"), std::string::npos) << log;
    // The CR and LF in the value appear as two question marks, so the forged text stays on the
    // launch line and no log line starts with the forged date.
    EXPECT_NE(log.find("실행 정보: clg_no=7 pri_no=12 book=AB12 mode=create_velmora version=0 "
                       "format_set=set??2099-01-01 00:00:00 -- FORGED \r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\n2099-01-01"), std::string::npos) << "a forged line:\n" << log;
}

TEST_F(StartupTest, ADescriptionOverTheCapIsRefusedWithItsOwnMessage)
{
    const std::string record = R"({"chapter_type_id":"memo","file_name":"m1"})";
    // The description is the record followed by kMaxBookDescriptionSize spaces, so it is over the
    // cap by exactly the record's length.
    const pid_t host = StartHost(record + std::string(kMaxBookDescriptionSize, ' '));
    EXPECT_EQ(WaitWithWatchdog(host, 60s), 0);
    // The refusal has its own message, shown once, instead of the message for a missing
    // description.
    EXPECT_EQ(CountOccurrences(Log(), std::string("[message] ") + kBookDescriptionTooLargeText), 1u) << Log();
    EXPECT_EQ(Log().find("스마트북 생성정보가 없습니다."), std::string::npos) << Log();
    EXPECT_NE(Log().find("is larger than"), std::string::npos) << Log();
}

// Without a block kestrin shows its message once and ends with 0, yet still sets the read-done
// event, as Wait with a zero time-out shows; it never reaches the step that locates the
// description.
TEST_F(StartupTest, StartWithoutBlockReportsQuitsAndStillSignals)
{
    const pid_t kestrin = StartKestrin();
    EXPECT_EQ(WaitWithWatchdog(kestrin, 30s), 0);
    EXPECT_EQ(CountOccurrences(Log(), "[message] 공유메모리를 읽어오지 못했습니다."), 1u) << Log();

    auto readDone = CNamedEvent::CreateOrOpen(kReadDoneEventName);
    ASSERT_TRUE(readDone.IsOk());
    EXPECT_TRUE(readDone->Wait(0ms));
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/velmora")) << "no description is located";
}

// Three fields are fewer than the eight needed, so the log reports the shortfall and the book
// folder is never made.
TEST_F(StartupTest, BlockWithFewerThanEightFieldsStopsBeforeTheDescription)
{
    const std::string text = "7|,|12|,|AB12";
    auto block = CSharedBlock::Create(kLaunchBlockName, text.size() + 1);
    ASSERT_TRUE(block.IsOk());
    ASSERT_TRUE(block->Write(text).IsOk());

    const pid_t kestrin = StartKestrin();
    EXPECT_EQ(WaitWithWatchdog(kestrin, 30s), 0);
    EXPECT_NE(Log().find("8개 항목 중 3개만"), std::string::npos) << Log();
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/velmora/AB12"));
}

// A code with a parent step and an empty code are both refused. Neither an escape folder beside
// velmora nor a velmora.dat directly in the velmora folder, which an empty code would give, may
// appear.
TEST_F(StartupTest, BookCodeThatIsNotAFolderNameIsRefused)
{
    for (const std::string code : {"../escape", ""}) {
        const std::string text = "7|,|12|,|" + code + "|,|create_velmora|,|T|,|G|,|0|,|set";
        (void)CSharedBlock::Remove(kLaunchBlockName);
        auto block = CSharedBlock::Create(kLaunchBlockName, text.size() + 1);
        ASSERT_TRUE(block.IsOk());
        ASSERT_TRUE(block->Write(text).IsOk());

        EXPECT_EQ(WaitWithWatchdog(StartKestrin(), 30s), 0);
        EXPECT_NE(Log().find("교재 코드가 올바르지 않아"), std::string::npos) << code;
        EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/escape"));
        EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/velmora/velmora.dat"));
    }
}
