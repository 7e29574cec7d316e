// `cmake --install` into a temporary prefix, then kestrin run from there on the small
// sample book against the local service: the installed program finds its program-files
// folder (templates, QR encoder, icons) beside itself, with no KESTRIN_PROGRAM_FILES.

#include "LocalService.h"

#include "app/LaunchBlock.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"

#include "TestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstallTest : public CServiceTest {
protected:
    InstallTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", "1"),
          m_script("KESTRIN_AUTOMATION", m_folder / "script.txt"), m_programFiles("KESTRIN_PROGRAM_FILES", std::nullopt)
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        fs::copy(std::string(KESTRIN_BUILD_DIR) + "/content", Service().ContentFolder(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(Roaming() + "/drennick/sorvane");
    }
    ~InstallTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    std::string Prefix() const { return m_folder / "prefix"; }

    CTempFolder m_folder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_script;
    CScopedEnvironment m_programFiles;
};

} // namespace

TEST_F(InstallTest, InstalledKestrinBuildsTheSmallBookFromItsOwnFolders)
{
    auto install = SpawnProgram({KESTRIN_CMAKE_COMMAND, "--install", KESTRIN_BUILD_DIR, "--prefix", Prefix()},
                                SpawnWindow::Normal);
    ASSERT_TRUE(install.IsOk());
    ASSERT_EQ(WaitWithWatchdog(*install, 120s), 0);

    const std::string velmora = Prefix() + "/share/kestrin/drennick/sorvane/velmora";
    for (const std::string& path :
         {"/bin/kestrin", "/bin/tessaly", "/bin/velmora-host", "/share/kestrin/icons/128.png",
          "/share/kestrin/icons/142.png", "/share/tessaly/icons/128.png", "/share/applications/tessaly.desktop",
          "/share/icons/hicolor/32x32/apps/tessaly.png"})
        EXPECT_TRUE(fs::exists(Prefix() + path)) << path;
    // Only the service's host starts kestrin, with the launch values of a real job: an entry
    // of its own could only start it on made-up values.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Prefix() + "/share")) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.ends_with(".desktop") && name != "tessaly.desktop") << entry.path();
        if (name.ends_with(".desktop"))
            EXPECT_EQ(ReadFile(entry.path().string()).find("kestrin"), std::string::npos) << entry.path();
    }
    for (const char* name : {"Sigilpress.exe", "hwp_file/obj_format.hwp", "hwp_file/all_answer_line.hwp"})
        EXPECT_TRUE(fs::exists(velmora + "/" + name)) << name;
    EXPECT_TRUE((fs::status(velmora + "/Sigilpress.exe").permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Tessaly's entry starts the program that the installation put on the path.
    EXPECT_NE(ReadFile(Prefix() + "/share/applications/tessaly.desktop").find("Exec=tessaly"), std::string::npos);

    WriteFile(m_folder / "script.txt", "timeout 240\nwait-layout working\nclose\n");
    auto host = SpawnProgram({Prefix() + "/bin/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book", "K24A",
                              "--mode", "create_velmora", "--title", "고등 국어", "--grade", "고2", "--version", "0",
                              "--format-set", "basic", "--description", SourceFolder() + "/data/books/small.json"},
                             SpawnWindow::Normal);
    ASSERT_TRUE(host.IsOk());
    const std::string log = Roaming() + "/drennick/sorvane/workbook_action.log";
    ASSERT_EQ(WaitWithWatchdog(*host, 300s), 0) << ReadFile(log);
    const std::string book = Roaming() + "/drennick/sorvane/velmora/K24A";
    // The exam sections were laid out in the installed item frames, and the answer chapter
    // has QR pictures from the installed encoder.
    EXPECT_TRUE(fs::exists(book + "/K24A.qxb")) << ReadFile(log);
    EXPECT_TRUE(fs::exists(book + "/unit1_s-exam.qxe")) << ReadFile(log);
    EXPECT_TRUE(fs::exists(book + "/answer.qxe")) << ReadFile(log);
    EXPECT_EQ(ReadFile(log).find("Sigilpress"), std::string::npos) << ReadFile(log);
}
