#include "RunFixture.h"

#include "app/LaunchBlock.h"
#include "docengine/Document.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/kernel/Kernel.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"
#include "platform/text/Text.h"
#include "hwp/HwpPrimitives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string RunAndRead(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, read);
        pclose(pipe);
    }
    return text;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

CRobustRunTest::CRobustRunTest()
    : m_runtime("XDG_RUNTIME_DIR", m_runtimeFolder.Path()), m_headless("KESTRIN_HEADLESS", "1"),
      m_script("KESTRIN_AUTOMATION", m_folder / "script.txt")
{
    (void)CSharedBlock::Remove(kLaunchBlockName);
    (void)CNamedEvent::Remove(kReadDoneEventName);
    const std::string build = BinaryFolder() + "/..";
    fs::copy(build + "/content", Service().ContentFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string install = ProgramFiles() + "/drennick/sorvane/velmora";
    fs::create_directories(install);
    fs::copy(build + "/share/kestrin/drennick/sorvane/velmora/hwp_file", install + "/hwp_file",
             fs::copy_options::recursive);
    fs::copy_file(build + "/share/kestrin/drennick/sorvane/velmora/Sigilpress.exe", install + "/Sigilpress.exe");
    fs::create_directories(WorkRoot());
}

CRobustRunTest::~CRobustRunTest()
{
    (void)CSharedBlock::Remove(kLaunchBlockName);
    (void)CNamedEvent::Remove(kReadDoneEventName);
}

pid_t CRobustRunTest::StartBook(const std::string& description, const std::string& script)
{
    WriteFile(m_folder / "script.txt", script);
    std::vector<std::string> argv = {BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12",
                                     "--book", m_bookCode, "--mode", "create_velmora", "--title", "고등 국어",
                                     "--grade", "고2", "--version", "0", "--format-set", "basic"};
    if (!description.empty()) {
        argv.push_back("--description");
        argv.push_back(description);
    }
    auto host = SpawnProgram(argv, SpawnWindow::Normal);
    EXPECT_TRUE(host.IsOk());
    return host.IsOk() ? *host : -1;
}

int CRobustRunTest::RunBook(const std::string& description, const std::string& script)
{
    const pid_t host = StartBook(description, script);
    return host > 0 ? WaitWithWatchdog(host, 300s) : -1;
}

int CRobustRunTest::RunKestrinAlone(const std::string& script)
{
    WriteFile(m_folder / "script.txt", script);
    auto kestrin = SpawnProgram({BinaryFolder() + "/kestrin"}, SpawnWindow::Normal);
    EXPECT_TRUE(kestrin.IsOk());
    return kestrin.IsOk() ? WaitWithWatchdog(*kestrin, 300s) : -1;
}

std::string CRobustRunTest::SmallBook() const
{
    return SourceFolder() + "/data/books/small.json";
}

std::string CRobustRunTest::WorkRoot() const
{
    return Roaming() + "/drennick/sorvane";
}

std::string CRobustRunTest::BookFolder() const
{
    return WorkRoot() + "/velmora/" + m_bookCode;
}

std::string CRobustRunTest::ItemCacheFolder() const
{
    return WorkRoot() + "/7/12";
}

std::string CRobustRunTest::Log() const
{
    return ReadFile(WorkRoot() + "/workbook_action.log");
}

std::vector<std::string> CRobustRunTest::DamagedFinalFiles() const
{
    std::vector<std::string> damaged;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(BookFolder(), error)) {
        const std::string extension = entry.path().extension().string();
        std::string password;
        if (extension == ".qxe")
            password = GetSetting("chapter_password");
        else if (extension == ".qxb")
            password = GetSetting("book_password");
        else if (extension != ".hwp")
            continue;
        const std::string command = "unzip -tqq " + (password.empty() ? "" : "-P " + Quote(password) + " ") +
                                    Quote(entry.path().string()) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            damaged.push_back(entry.path().filename().string());
    }
    return damaged;
}

std::string CRobustRunTest::UnpackedChapter(const std::string& fileName) const
{
    return RunAndRead("unzip -P " + Quote(GetSetting("chapter_password")) + " -p " +
                      Quote(BookFolder() + "/" + fileName + ".qxe") + " dump.dat 2>/dev/null");
}

std::string CRobustRunTest::ChapterText(const std::string& fileName) const
{
    const std::string document = m_folder / "extracted.hwp";
    WriteFile(document, UnpackedChapter(fileName));
    CHwpctrl control;
    if (!control.OpenDocument(document, "", kDocumentOptions))
        return {};
    return AnsiToUtf8Text(control.GetDocument().GetPlainText());
}

std::vector<std::string> CRobustRunTest::ListTree(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        paths.push_back(fs::relative(it->path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}
