#pragma once

// Helpers every test program shares: temporary folders, environment overrides, files.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets (or removes) an environment variable and restores the old value when it goes.
class CScopedEnvironment {
public:
    CScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~CScopedEnvironment();
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A test whose roaming, program-files, configuration and cache folders are its own, so
// nothing it does touches the user's folders or another test's.
class CIsolatedFolderTest : public ::testing::Test {
protected:
    CIsolatedFolderTest();
    ~CIsolatedFolderTest() override;

    std::string Roaming() const { return m_roaming.Path(); }
    std::string ProgramFiles() const { return m_programFiles.Path(); }

private:
    CTempFolder m_roaming;
    CTempFolder m_programFiles;
    CTempFolder m_config;
    CTempFolder m_cache;
    CScopedEnvironment m_roamingVariable;
    CScopedEnvironment m_programFilesVariable;
    CScopedEnvironment m_configVariable;
    CScopedEnvironment m_cacheVariable;
};

// Waits for a started program with a watchdog and returns its exit status (128 + signal when
// killed). A program that overruns is killed and the result is -1, so a hang fails the test
// instead of blocking it.
int WaitWithWatchdog(pid_t pid, std::chrono::seconds limit);

// Asks a started program to end, and kills it when it has not within the limit.
void StopProgram(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(4));

// Stops a started program when the test leaves (nothing for a pid of 0 or less).
struct CStopOnExit {
    pid_t pid;
    std::chrono::seconds limit = std::chrono::seconds(4);
    ~CStopOnExit() { StopProgram(pid, limit); }
};

// Whether a program of the machine is installed (in /usr/bin or /usr/local/bin).
bool ProgramExists(const std::string& name);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
// File names directly in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& path);
// The folder of the built programs (bin/ of the build tree).
std::string BinaryFolder();
std::string SourceFolder();

// The standard output of a shell command.
std::string RunAndRead(const std::string& command);
// The text in single quotes for a shell command.
std::string Quote(const std::string& text);
// How many times the part stands in the text, without overlaps.
size_t CountOccurrences(const std::string& text, const std::string& part);
