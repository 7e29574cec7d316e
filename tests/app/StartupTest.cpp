#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string kExampleBlock[] = {"--clg", "7", "--pri", "12", "--book", "AB12", "--mode", "create_velmora",
                                     "--title", "Title", "--grade", "\xea\xb3\xa0\x31", "--version", "0",
                                     "--format-set", "set"};
const std::string kLaunchLine = "실행 정보: clg_no=7 pri_no=12 book=AB12 mode=create_velmora version=0 format_set=set";
const std::string kBroughtForward = "이미 실행 중인 창을 앞으로 가져옵니다.";

class StartupTest : public CIsolatedFolderTest {
protected:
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
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Log().find(piece) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    pid_t StartHost()
    {
        WriteFile(m_runtimeFolder / "description.json", R"({"chapter_list":[]})");
        std::vector<std::string> argv = {BinaryFolder() + "/velmora-host", "kestrin"};
        argv.insert(argv.end(), std::begin(kExampleBlock), std::end(kExampleBlock));
        argv.push_back("--description");
        argv.push_back(m_runtimeFolder / "description.json");
        auto host = SpawnProgram(argv, SpawnWindow::Normal);
        EXPECT_TRUE(host.IsOk());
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
};

} // namespace

TEST_F(StartupTest, HostStartsKestrinWhichReadsTheLaunchValues)
{
    const pid_t host = StartHost();
    ASSERT_TRUE(WaitForLog(kLaunchLine)) << Log();

    const std::string bookFolder = Roaming() + "/drennick/sorvane/velmora/AB12";
    EXPECT_EQ(ReadFile(bookFolder + "/velmora.dat"), R"({"chapter_list":[]})");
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
    EXPECT_EQ(WaitWithWatchdog(second, 30s), 0);
    EXPECT_TRUE(WaitForLog(kBroughtForward)) << Log();
    EXPECT_EQ(CountOccurrences(Log(), kLaunchLine), 1u) << "the second start opened no window";

    kill(host, SIGTERM);
    EXPECT_EQ(WaitWithWatchdog(host, 30s), 0);
}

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
