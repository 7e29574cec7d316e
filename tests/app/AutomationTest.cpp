/*
 * Runs the program end to end through the host process, on the headless backend, with an
 * automation script named by an environment value. The tests check each run's exit code and action
 * log. Each test gets its own temporary folder as the runtime directory, and a launch block or
 * read-done event left from an earlier run is removed first. A script that completes exits 0. A
 * step that cannot be done exits 3 and logs the script line and step. A script that does not parse
 * also exits 3, and no action log is written.
 */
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

// Three chapters: cover and inside, whose format names appear as tree labels under the book title,
// and an answer chapter without a format name, which the first script does not expect in the tree.
const std::string kDescription =
    R"({"chapter_list":[{"chapter_type_id":"cover","format_file_name":"Cover","file_name":"c1"},)"
    R"({"chapter_type_id":"inside","format_file_name":"Divider","file_name":"c2"},)"
    R"({"chapter_type_id":"answer","file_name":"ans"}]})";

// kestrin started by velmora-host on the headless backend with an automation script.
class AutomationTest : public CIsolatedFolderTest {
protected:
    // The environment members are built after m_folder, which is declared first, because they use
    // its path.
    AutomationTest()
        : m_runtime("XDG_RUNTIME_DIR", m_folder.Path()), m_headless("KESTRIN_HEADLESS", "1"),
          m_script("KESTRIN_AUTOMATION", m_folder / "script.txt")
    {
        (void)CSharedBlock::Remove(kLaunchBlockName);
        (void)CNamedEvent::Remove(kReadDoneEventName);
        std::filesystem::create_directories(Roaming() + "/drennick/sorvane");
    }
    ~AutomationTest() override { (void)CSharedBlock::Remove(kLaunchBlockName); }

    int RunScript(const std::string& mode, const std::string& script)
    {
        WriteFile(m_folder / "script.txt", script);
        WriteFile(m_folder / "description.json", kDescription);
        // The eight launch values (clg 7, pri 12, book AB12, mode, title, grade, version 0, format
        // set) follow the program name, then the description file.
        auto host = SpawnProgram({BinaryFolder() + "/velmora-host", "kestrin", "--clg", "7", "--pri", "12", "--book",
                                  "AB12", "--mode", mode, "--title", "Title", "--grade", "G", "--version", "0",
                                  "--format-set", "set", "--description", m_folder / "description.json"},
                                 SpawnWindow::Normal);
        EXPECT_TRUE(host.IsOk());
        // Each run is limited to 60 s. A failed spawn gives -1, which fails any exit-code
        // expectation.
        return host.IsOk() ? WaitWithWatchdog(*host, 60s) : -1;
    }

    std::string Log() const { return ReadFile(Roaming() + "/drennick/sorvane/workbook_action.log"); }

    CTempFolder m_folder;
    CScopedEnvironment m_runtime;
    CScopedEnvironment m_headless;
    CScopedEnvironment m_script;
};

} // namespace

TEST_F(AutomationTest, ScriptDrivesTheTreeMenuAndWindowAndCloses)
{
    // One step per line. Quoted texts name tree items and status texts, and numbers name controls,
    // menu commands and window sizes.
    const std::string script = R"script(# a whole session
wait-layout working
expect backend headless
expect tree "Title|Cover|Divider"
expect-control 1011 enabled
expect-control 1009 text "PDF 파일 저장"
select-tree "Cover"
expect current-chapter Cover
right-click-tree "Divider"
menu 32777
wait status "* 간지 챕터 입니다.(편집가능)"
expect current-chapter Divider
right-click-tree
expect current-chapter Divider
resize 900 400
close
)script";
    // Exit 0 and no "automation: line" entry in the log together mean that every step ran.
    EXPECT_EQ(RunScript("modify_velmora", script), 0) << Log();
    EXPECT_EQ(Log().find("automation: line"), std::string::npos) << Log();
}

TEST_F(AutomationTest, AStepThatCannotBeDoneFailsTheRun)
{
    struct Case {
        const char* mode;
        std::string script;
        std::string logLine;
    };
    // Each case starts a full run in its mode. The logged line gives the failing script line, its
    // text and the reason; "timeout 1" sets the wait limit to 1 second, as the logged reason
    // shows.
    const std::vector<Case> cases = {
        {"readonly_velmora", "wait-layout working\nclick 1011\nclose\n",
         "automation: line 2 (click 1011): button 1011 is disabled"},
        {"create_velmora", "wait-layout working\nclick 1010\nclose\n",
         "automation: line 2 (click 1010): button 1010 is hidden"},
        {"create_velmora", "wait-layout working\nselect-tree \"Nothing\"\n",
         "automation: line 2 (select-tree \"Nothing\"): the tree has no item \"Nothing\""},
        {"create_chapter", "wait-layout working\nright-click-tree\n",
         "automation: line 2 (right-click-tree): there is no visible tree"},
        {"create_velmora", "timeout 1\nwait layout progress\n",
         "automation: line 2 (wait layout progress): timed out after 1 seconds (layout is working, not progress)"},
        {"create_velmora", "timeout 1\nwait-layout working\nanswer-message ok\n",
         "automation: line 3 (answer-message ok): timed out after 1 seconds (no box or dialog opened)"},
        {"create_velmora", "wait-layout working\nexpect-control 1011 disabled\n",
         "automation: line 2 (expect-control 1011 disabled): control 1011 is not disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Exit code 3 marks a step that could not be done.
        EXPECT_EQ(RunScript(c.mode, c.script), 3);
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    }
}

TEST_F(AutomationTest, AMalformedScriptStopsTheStart)
{
    // Each script holds a step that cannot be read: an unknown command, a non-numeric control, an
    // unknown answer, an unknown key, or an unclosed quote.
    for (const std::string script : {"wait-layout working\nfly 12\n", "click twelve\n", "answer-message maybe\n",
                                     "key ctrl+nothing\n", "select-tree \"open\n"}) {
        WriteFile(m_folder / "script.txt", script);
        // Started on its own, without the host's launch values; exit 3 is still expected for each
        // script.
        auto kestrin = SpawnProgram({BinaryFolder() + "/kestrin"}, SpawnWindow::Normal);
        ASSERT_TRUE(kestrin.IsOk());
        EXPECT_EQ(WaitWithWatchdog(*kestrin, 60s), 3) << script;
    }
    // Checked once after all five scripts: none of them may have got as far as writing the action
    // log.
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/workbook_action.log")) << "no window started";
}
