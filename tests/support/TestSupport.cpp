/*
 * Implements the shared test helpers over POSIX and std::filesystem: temporary folders made with
 * mkdtemp, environment overrides that reload settings on each change, child-process waits with a
 * SIGKILL watchdog, and small file and shell helpers. CIsolatedFolderTest declares its four
 * folders before the four overrides that name them. So the variables are set only once the folders
 * exist, and they are restored before the folders are removed.
 */
#include "TestSupport.h"

#include "platform/settings/Settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

CTempFolder::CTempFolder()
{
    // mkdtemp replaces the six X's in place, so the pattern string itself becomes the folder path.
    std::string pattern = (fs::temp_directory_path() / "kestrin-test-XXXXXX").string();
    // On failure the test is marked failed but keeps running.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make a temporary folder";
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // Owner rights are added back first so remove_all can enter and delete a folder whose
    // permissions were narrowed. Errors are swallowed so the destructor never throws.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

CScopedEnvironment::CScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name))
{
    // The old value is saved before any change so the destructor can put it back; an unset
    // variable leaves m_old empty and is unset again.
    if (const char* old = std::getenv(m_name.c_str()))
        m_old = old;
    if (value)
        setenv(m_name.c_str(), value->c_str(), 1);
    else
        unsetenv(m_name.c_str());
    // Settings are reloaded after the change here and again after the restore in the destructor.
    ReloadSettings();
}

CScopedEnvironment::~CScopedEnvironment()
{
    if (m_old)
        setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_name.c_str());
    ReloadSettings();
}

CIsolatedFolderTest::CIsolatedFolderTest()
    : m_roamingVariable("KESTRIN_ROAMING", m_roaming.Path()),
      m_programFilesVariable("KESTRIN_PROGRAM_FILES", m_programFiles.Path()),
      m_configVariable("XDG_CONFIG_HOME", m_config.Path()),
      m_cacheVariable("XDG_CACHE_HOME", m_cache.Path())
{
}

CIsolatedFolderTest::~CIsolatedFolderTest() = default;

int WaitWithWatchdog(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // WNOHANG returns at once. A child ended by a signal maps to 128 plus the signal, e.g.
        // SIGKILL (9) gives 137.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > deadline) {
            // The overrunning child is killed, then reaped with a blocking wait so no zombie
            // remains.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void StopProgram(pid_t pid, std::chrono::seconds limit)
{
    // Skipped because kill with 0 or a negative pid would signal a process group rather than one
    // child.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    (void)WaitWithWatchdog(pid, limit);
}

bool ProgramExists(const std::string& name)
{
    return std::filesystem::exists("/usr/bin/" + name) || std::filesystem::exists("/usr/local/bin/" + name);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Missing parent folders are made first, and an existing file is truncated.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // Streaming rdbuf copies the whole file; a file that cannot be opened yields an empty string.
    content << file.rdbuf();
    return content.str();
}

bool PathExists(const std::string& path)
{
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as existing; an error reads
    // as absent.
    return fs::exists(fs::symlink_status(path, ignored));
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened yields an empty list instead of throwing.
    for (const auto& entry : fs::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string BinaryFolder()
{
    const char* folder = std::getenv("KESTRIN_BIN_DIR");
    return folder ? folder : "";
}

std::string SourceFolder()
{
    const char* folder = std::getenv("KESTRIN_SOURCE_DIR");
    return folder ? folder : "";
}

std::string RunAndRead(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        // Reads in 4096-byte chunks to end of output. A failed popen gives empty text, and the
        // command's exit status is dropped.
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, read);
        pclose(pipe);
    }
    return text;
}

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Each search resumes after the previous match, so matches never overlap: "aa" in "aaaa"
    // counts 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
