#pragma once

// What the kernel tests share: a private runtime folder, unique object names that are removed
// afterwards, and child processes watched by a watchdog.

#include "TestSupport.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A forked child that runs a function and exits with its result. The child kills itself
// (alarm) if it outlives kChildLifetimeSeconds, and the parent kills it if it is still there when
// the object goes, so no test can hang on a child.
class CChildProcess {
public:
    static constexpr unsigned kChildLifetimeSeconds = 20;

    explicit CChildProcess(const std::function<int()>& body);
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The exit code, or nothing when the child did not exit normally within the time-out
    // (it is killed then).
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Kills the child with SIGKILL and reaps it.
    void Kill();

private:
    pid_t m_pid = -1;
};

// A pipe for one-byte "go" and "ready" notes between a parent and its child.
class CNotePipe {
public:
    CNotePipe();
    ~CNotePipe();
    CNotePipe(const CNotePipe&) = delete;
    CNotePipe& operator=(const CNotePipe&) = delete;

    void Send();
    // True when a note arrived within the time-out.
    bool Receive(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    int m_fds[2] = {-1, -1};
};

// Gives every test its own runtime folder ($XDG_RUNTIME_DIR) and unique object names.
class CKernelTest : public ::testing::Test {
protected:
    CKernelTest();
    ~CKernelTest() override;

    // A name no other test or test program uses; shared blocks and events of that name are
    // removed when the test ends.
    std::string UniqueName(const std::string& label);
    const std::string& RuntimeFolder() const { return m_runtime.Path(); }

private:
    CTempFolder m_runtime;
    CScopedEnvironment m_runtimeVariable;
    std::vector<std::string> m_names;
};

// The file behind a shared block or a named event.
std::string SharedBlockFilePath(const std::string& name);
std::string EventFilePath(const std::string& name);

// Mode bits (07777) and owner of a path, not following a link; nothing when it is missing.
struct CFileFacts {
    mode_t mode;
    uid_t owner;
};
std::optional<CFileFacts> GetFileFacts(const std::string& path);

// Sets the umask for the scope.
class CScopedUmask {
public:
    explicit CScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CScopedUmask() { ::umask(m_old); }
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_old;
};

constexpr uid_t kNobodyUid = 65534;
bool RunsAsRoot();
