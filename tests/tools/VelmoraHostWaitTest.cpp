// How velmora-host waits for the program it started: on the program's end, not by waking up
// at intervals to look. The host runs under strace, which records every sleep it takes.

#include "ProgramRun.h"
#include "TestSupport.h"

#include <filesystem>

namespace {

class VelmoraHostWaitTest : public CIsolatedFolderTest {
protected:
    // A stand-in for tessaly that runs for a moment and ends without a picture.
    std::string WriteProgram(const std::string& body)
    {
        const std::string path = m_folder / "program";
        WriteFile(path, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Runs the host under strace and gives its run and the sleeps it took.
    CProgramRun RunTraced(const std::string& program, const std::string& timeout, size_t& sleeps)
    {
        const std::string trace = m_folder / "trace.txt";
        const CProgramRun run = RunProgram({"strace", "-o", trace, "-e", "trace=nanosleep,clock_nanosleep",
                                            BinaryFolder() + "/velmora-host", "tessaly", m_folder / "Report.hwp",
                                            "--program", program, "--timeout", timeout});
        const std::string traced = ReadFile(trace);
        EXPECT_NE(traced.find("+++ exited with"), std::string::npos) << "the host ran to its end under strace";
        sleeps = CountOccurrences(traced, "nanosleep(");
        return run;
    }

    CTempFolder m_folder;
};

TEST_F(VelmoraHostWaitTest, HostSleepsNeitherWhileTheProgramRunsNorWhenItOverruns)
{
    WriteFile(m_folder / "Report.hwp", "not read");
    size_t sleeps = 0;
    CProgramRun run = RunTraced(WriteProgram("sleep 0.5"), "40", sleeps);
    EXPECT_EQ(run.exitStatus, 1) << run.output << run.errors;
    EXPECT_NE(run.output.find("tessaly ended with status 0"), std::string::npos) << run.output;
    EXPECT_EQ(sleeps, 0u);

    // A program that overruns is stopped, and its end after the stop is waited on too.
    run = RunTraced(WriteProgram("exec sleep 60"), "1", sleeps);
    EXPECT_EQ(run.exitStatus, 3) << run.output << run.errors;
    EXPECT_NE(run.errors.find("did not end within 1 seconds"), std::string::npos) << run.errors;
    EXPECT_EQ(sleeps, 0u);
}

} // namespace
