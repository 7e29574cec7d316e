/*
 * Implements the helpers shared by the kernel tests: forked children that cannot outlive the test,
 * a one-byte note pipe between parent and child, and a fixture that points XDG_RUNTIME_DIR at a
 * temporary folder and hands out unique object names. UniqueName records each name, so the
 * fixture's destructor can remove any shared block and named event left under it. The path helpers
 * and GetFileFacts let tests inspect the files behind those objects without following links.
 */
#include "KernelTestSupport.h"

#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/SharedBlock.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

CChildProcess::CChildProcess(const std::function<int()>& body)
{
    m_pid = ::fork();
    // In the child (pid 0) the default SIGALRM action ends the process after kChildLifetimeSeconds
    // if body hangs. body runs on a copy of the parent's memory, so what it captured by reference
    // is still at hand there.
    if (m_pid == 0) {
        ::alarm(kChildLifetimeSeconds);
        int code = body();
        // _exit: the child must not run the test program's exit handlers.
        ::_exit(code);
    }
    // When fork fails, m_pid stays negative, which makes WaitForExit and Kill do nothing.
    if (m_pid < 0)
        ADD_FAILURE() << "fork failed";
}

CChildProcess::~CChildProcess()
{
    Kill();
}

std::optional<int> CChildProcess::WaitForExit(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 5 ms
        // until the child is reaped or the deadline passes.
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            // A child ended by a signal, including its own alarm, is reaped but yields no exit
            // code.
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        // A waitpid error also ends the loop and is reported like a time-out.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "child " << m_pid << " did not end in time; killed";
    Kill();
    return std::nullopt;
}

void CChildProcess::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    // The blocking wait reaps the child. Resetting m_pid makes a second Kill, such as the
    // destructor's after WaitForExit, do nothing.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

CNotePipe::CNotePipe()
{
    // Close-on-exec keeps both ends out of programs started by exec; a fork still shares both ends
    // with the child.
    if (::pipe2(m_fds, O_CLOEXEC) != 0)
        ADD_FAILURE() << "pipe failed";
}

CNotePipe::~CNotePipe()
{
    for (int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void CNotePipe::Send()
{
    // One byte per note. A failed write is ignored and shows up as a Receive that times out.
    char note = 'x';
    (void)!::write(m_fds[1], &note, 1);
}

bool CNotePipe::Receive(std::chrono::milliseconds timeout)
{
    pollfd watched {m_fds[0], POLLIN, 0};
    // poll must report the read end ready within the time-out before read is called, so read does
    // not block; each Receive consumes one note.
    if (::poll(&watched, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    char note = 0;
    return ::read(m_fds[0], &note, 1) == 1;
}

// m_runtime is declared before m_runtimeVariable, so the folder exists when the variable is set
// from its path.
CKernelTest::CKernelTest() : m_runtimeVariable("XDG_RUNTIME_DIR", m_runtime.Path()) {}

CKernelTest::~CKernelTest()
{
    // Every recorded name is tried for both kinds of object; errors for names that never had one
    // are ignored.
    for (const auto& name : m_names) {
        (void)CSharedBlock::Remove(name);
        (void)CNamedEvent::Remove(name);
    }
}

std::string CKernelTest::UniqueName(const std::string& label)
{
    // The process id keeps concurrent test programs apart and the count keeps names within one
    // test apart. For example, pid 4242 and a first call with label lock give the prefix followed
    // by 4242-0-lock.
    std::string name = "kestrin-kernel-test-" + std::to_string(::getpid()) + "-" +
                       std::to_string(m_names.size()) + "-" + label;
    m_names.push_back(name);
    return name;
}

std::string SharedBlockFilePath(const std::string& name)
{
    // On Linux, shm_open objects appear as files under /dev/shm, named without their leading
    // slash.
    return "/dev/shm/" + name;
}

std::string EventFilePath(const std::string& name)
{
    // glibc keeps named semaphores in /dev/shm under a sem. prefix.
    return "/dev/shm/sem." + name;
}

std::optional<CFileFacts> GetFileFacts(const std::string& path)
{
    // lstat reports on a link itself, so a planted link is seen as a link and not as its target.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
    // directory with st_mode 040700 gives 0700.
    return CFileFacts{static_cast<mode_t>(info.st_mode & 07777), info.st_uid};
}

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}
