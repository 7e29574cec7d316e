/*
 * Starts a program directly with posix_spawnp, with standard input read from /dev/null and
 * standard output and error written to two files in a fresh temporary folder. It then waits on the
 * process under a 120-second watchdog and reads both files into the result.
 */
#include "ProgramRun.h"

#include "TestSupport.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

CProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder)
{
    CTempFolder capture;
    const std::string outputPath = capture / "stdout";
    const std::string errorPath = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    CProgramRun run;
    pid_t pid = 0;
    // posix_spawnp searches PATH when args[0] has no slash, so tools such as "zbarimg" can be
    // named bare. A nonzero result means no process was made, and the run keeps exitStatus -1 with
    // empty output.
    const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return run;
    run.exitStatus = WaitWithWatchdog(pid, std::chrono::seconds(120));
    run.output = ReadFile(outputPath);
    run.errors = ReadFile(errorPath);
    return run;
}
