/*
 * Prepares and starts whole runs of kestrin. The constructor points the runtime folder, the
 * headless flag and the automation script at the test's temporary folder, clears the launch block
 * and the read-done event, and copies the sample content and the installed templates into place.
 * Run writes the script and starts velmora-host under a watchdog. The environment members are
 * built from m_folder, so m_folder must stay declared before them, as it is in the header.
 * BookFolder and Log read the roaming folder that every run writes to.
 */
#include "KestrinRun.h"

#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

CKestrinRunTest::CKestrinRunTest()
    : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", "1"),
      m_script("KESTRIN_AUTOMATION", m_folder / "script.txt")
{
    (void)CSharedBlock::Remove(kLaunchBlockName);
    (void)CNamedEvent::Remove(kReadDoneEventName);
    // Content and templates are taken from the build tree, one level above the binary folder.
    const std::string build = BinaryFolder() + "/..";
    // The content copy overwrites what an earlier run left in the service's content folder.
    fs::copy(build + "/content", Service().ContentFolder(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string install = ProgramFiles() + "/drennick/sorvane/velmora";
    fs::create_directories(install);
    fs::copy(build + "/share/kestrin/drennick/sorvane/velmora/hwp_file", install + "/hwp_file",
             fs::copy_options::recursive);
    fs::copy_file(build + "/share/kestrin/drennick/sorvane/velmora/Sigilpress.exe", install + "/Sigilpress.exe");
    fs::create_directories(Roaming() + "/drennick/sorvane");
}

CKestrinRunTest::~CKestrinRunTest()
{
    (void)CSharedBlock::Remove(kLaunchBlockName);
}

int CKestrinRunTest::Run(const std::string& script, const CKestrinLaunch& launch)
{
    WriteFile(m_folder / "script.txt", script);
    // Book K24A, the grade, the version and the format set are fixed. Only the mode, the title and
    // the description come from the launch, and the description path is made absolute below the
    // source folder.
    auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book",
                              "K24A", "--mode", launch.mode, "--title", launch.title, "--grade", "고2", "--version",
                              "0", "--format-set", "basic", "--description",
                              SourceFolder() + "/" + launch.description},
                             SpawnWindow::Normal);
    EXPECT_TRUE(host.IsOk());
    // The result is -1 when the host could not be spawned, so the caller's status check fails
    // without waiting.
    return host.IsOk() ? WaitWithWatchdog(*host, launch.limit) : -1;
}

std::string CKestrinRunTest::BookFolder() const
{
    return Roaming() + "/drennick/sorvane/velmora/K24A";
}

std::string CKestrinRunTest::Log() const
{
    return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log");
}

std::string CKestrinRunTest::Unzip(const std::string& packedPath, const std::string& password)
{
    // The -p option writes the entry's bytes to standard output, and unzip's messages are thrown
    // away, so only the entry's content comes back.
    return RunAndRead("unzip -P " + Quote(password) + " -p " + Quote(packedPath) + " dump.dat 2>/dev/null");
}
