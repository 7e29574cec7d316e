/*
 * Resolves the user's and the installation's folders from environment variables and
 * /proc/self/exe, and starts and waits for child programs. Folder lookups return empty text when
 * nothing is known, and lose trailing slashes except for a lone "/". SpawnProgram starts a program
 * from an argument vector without a shell, and WaitForProgram turns its end into one exit number.
 */
#include "platform/shell/Shell.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, passed unchanged to each child.
extern char** environ;

namespace {

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSeparator(std::string path)
{
    // "/a//" becomes "/a", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string GetUserDataFolder()
{
    // An empty variable counts as unset and falls through to the next source.
    std::string folder = EnvironmentValue("KESTRIN_ROAMING");
    if (folder.empty())
        folder = EnvironmentValue("XDG_DATA_HOME");
    if (folder.empty()) {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty())
            return {};
        folder = home + "/.local/share";
    }
    return WithoutTrailingSeparator(folder);
}

std::string GetUserCacheFolder()
{
    std::string folder = EnvironmentValue("XDG_CACHE_HOME");
    if (folder.empty()) {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty())
            return {};
        folder = home + "/.cache";
    }
    return WithoutTrailingSeparator(folder);
}

bool IsHeadlessSession()
{
    // Only exactly "1" forces headless mode; "true" or "0" fall through to the display check.
    if (EnvironmentValue("KESTRIN_HEADLESS") == "1")
        return true;
    return EnvironmentValue("DISPLAY").empty() && EnvironmentValue("WAYLAND_DISPLAY").empty();
}

std::string GetExecutableFolder()
{
    char buffer[PATH_MAX];
    // readlink does not add a NUL; leaving one byte spare and using the returned length keeps the
    // text within the buffer.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // "/usr/bin/kestrin" gives "/usr/bin".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetProgramDataFolder()
{
    std::string folder = EnvironmentValue("KESTRIN_PROGRAM_FILES");
    if (!folder.empty())
        return WithoutTrailingSeparator(folder);
    const std::string executableFolder = GetExecutableFolder();
    if (executableFolder.empty())
        return {};
    // The ".." is left in place for the file system to resolve, so the folder need not exist for
    // this to return it.
    return executableFolder + "/../share/kestrin";
}

Result<pid_t> SpawnProgram(const std::vector<std::string>& argv, SpawnWindow /*window*/)
{
    if (argv.empty())
        return MakeError(ErrorKind::Invalid, "no program to start");
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const auto& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    // A program is started hidden simply by being a process without a window of its own;
    // nothing else differs here.
    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, and returns its error number instead
    // of setting errno.
    const int error = posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ);
    if (error != 0)
        return MakeError(error == ENOENT ? ErrorKind::NotFound : ErrorKind::Io,
                         "cannot start " + argv[0] + ": " + std::strerror(error));
    return pid;
}

Result<int> WaitForProgram(pid_t pid)
{
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        return MakeError(ErrorKind::Io, std::string("cannot wait for a program: ") + std::strerror(errno));
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return MakeError(ErrorKind::Io, "unexpected program status");
}
