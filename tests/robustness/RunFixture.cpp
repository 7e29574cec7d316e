/*
 * Implements the whole-run fixture. StartBook writes the automation script, then spawns
 * velmora-host with fixed launch arguments for book K24A. RunBook and RunKestrinAlone wait on
 * their process under a 300-second watchdog. The folder helpers build the work root and item cache
 * from the roaming folder. DamagedFinalFiles, PackedChapters, ChapterText and ListTree inspect
 * what a run left behind.
 */
#include "RunFixture.h"

#include "docengine/Document.h"
#include "hwp/HwpPrimitives.h"
#include "platform/hwpctrl/Hwpctrl.h"
#include "platform/settings/Settings.h"
#include "platform/shell/Shell.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t CRobustRunTest::StartBook(const std::string& description, const std::string& script)
{
    // The script goes in place before the spawn, and each start overwrites the previous run's
    // script.
    WriteFile(m_folder / "script.txt", script);
    std::vector<std::string> argv = {BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12",
                                     "--book", kBookCode, "--mode", "create_velmora", "--title", "고등 국어",
                                     "--grade", "고2", "--version", "0", "--format-set", "basic"};
    // With an empty description the flag is left out, so kestrin uses the description already in
    // the book folder.
    if (!description.empty()) {
        argv.push_back("--description");
        argv.push_back(description);
    }
    auto host = SpawnProgram(argv, SpawnWindow::Normal);
    EXPECT_TRUE(host.IsOk());
    // On a failed spawn this returns -1, which RunBook catches with host > 0 and returns without
    // waiting.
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

std::string CRobustRunTest::ItemCacheFolder() const
{
    // The "7/12" segments are the --clg and --pri values StartBook passes.
    return WorkRoot() + "/7/12";
}

std::vector<std::string> CRobustRunTest::DamagedFinalFiles() const
{
    std::vector<std::string> damaged;
    std::error_code error;
    // With the error_code form, a missing book folder yields no entries and an empty result
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(BookFolder(), error)) {
        const std::string extension = entry.path().extension().string();
        std::string password;
        if (extension == ".qxe")
            password = GetSetting("chapter_password");
        else if (extension == ".qxb")
            password = GetSetting("book_password");
        else if (extension != ".hwp")
            continue;
        // An empty password leaves out -P, as for .hwp documents. Any nonzero exit of unzip's
        // quiet test marks the file damaged.
        const std::string command = "unzip -tqq " + (password.empty() ? "" : "-P " + Quote(password) + " ") +
                                    Quote(entry.path().string()) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            damaged.push_back(entry.path().filename().string());
    }
    return damaged;
}

std::vector<std::string> CRobustRunTest::PackedChapters() const
{
    std::vector<std::string> names;
    for (const std::string& name : ListFolder(BookFolder()))
        if (name.ends_with(".qxe"))
            names.push_back(name);
    return names;
}

std::string CRobustRunTest::ChapterText(const std::string& fileName)
{
    const std::string document = m_folder / "extracted.hwp";
    // Each call overwrites the same extracted.hwp in the test folder.
    WriteFile(document, Unzip(BookFolder() + "/" + fileName + ".qxe", GetSetting("chapter_password")));
    CHwpctrl control;
    if (!control.OpenDocument(document, "", kDocumentOptions))
        return {};
    return AnsiToUtf8Text(control.GetDocument().GetPlainText());
}

std::vector<std::string> CRobustRunTest::ListTree(const std::string& folder)
{
    std::vector<std::string> paths;
    std::error_code error;
    // The loop stops at the first error, so a missing folder gives an empty list and an unreadable
    // subfolder cuts the listing short.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        paths.push_back(fs::relative(it->path(), folder).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}
