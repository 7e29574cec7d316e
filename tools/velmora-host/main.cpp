// velmora-host: stands in for the host program of the web service. It writes the launch
// block and the book description, starts kestrin, waits until kestrin has read the block (or
// has ended without reading it) and then until it ends, and exits with kestrin's status.
// `velmora-host tessaly PATH` hands a document to tessaly the same way and reports whether
// its picture appeared.

#include "LaunchHandshake.h"
#include "app/LaunchBlock.h"
#include "app/LaunchValues.h"
#include "converter/TessalyNames.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"
#include "storage/Folders.h"
#include "storage/PathNames.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: velmora-host kestrin --clg N --pri N --book CODE --mode MODE --title TITLE\n"
    "                            --grade GRADE --version N --format-set NAME\n"
    "                            [--description FILE] [--program PATH] [--timeout SECONDS]\n"
    "       velmora-host tessaly PATH [--program PATH] [--timeout SECONDS]\n";

constexpr const char* kLaunchOptions[] = {"--clg", "--pri", "--book", "--mode",
                                          "--title", "--grade", "--version", "--format-set"};

// How long a program that overran its time limit has to end after it was asked to stop.
constexpr auto kStopGrace = std::chrono::seconds(5);

volatile sig_atomic_t g_childPid = 0;

// A host that is told to stop asks its program to close too, then cleans up when it has
// ended.
void ForwardStopSignal(int signal)
{
    if (g_childPid > 0)
        kill(g_childPid, signal);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "velmora-host: %s\n", message.c_str());
    return 2;
}

struct HostOptions {
    std::map<std::string, std::string> values;
    std::string error;
};

// Options "--name value" from argv[first] on.
HostOptions ParseOptions(int argc, char** argv, int first)
{
    HostOptions options;
    for (int i = first; i < argc; ++i) {
        const std::string name = argv[i];
        if (!name.starts_with("--") || i + 1 >= argc) {
            options.error = "unexpected argument " + name;
            return options;
        }
        options.values[name] = argv[++i];
    }
    return options;
}

void RequireLaunchOptions(HostOptions& options)
{
    for (const char* required : kLaunchOptions) {
        if (!options.values.count(required))
            options.error = std::string("missing ") + required;
        // The separator inside a value would make it two fields and shift every later one.
        else if (options.values.at(required).find(kLaunchFieldSeparator) != std::string::npos)
            options.error = std::string("the value of ") + required + " holds \"" + kLaunchFieldSeparator +
                            "\", which separates the launch fields";
    }
}

int TimeoutSeconds(const HostOptions& options)
{
    const int seconds = options.values.count("--timeout") ? std::atoi(options.values.at("--timeout").c_str()) : 60;
    return seconds > 0 ? seconds : 60;
}

std::string LaunchText(const HostOptions& options)
{
    std::string text;
    for (const char* name : kLaunchOptions) {
        if (!text.empty())
            text += kLaunchFieldSeparator;
        text += options.values.at(name);
    }
    return text;
}

enum class Installation { Installed, LeftToRunningInstance, Failed };

// Puts the description where kestrin looks for it: velmora.dat in the book folder. A running
// kestrin reads its book's description during its whole run, and a second start only brings
// it forward, so the description is written only while this host holds kestrin's instance
// lock: then no kestrin runs, and the one started next is the one that reads it.
Installation InstallDescription(const std::string& source, const std::string& bookCode, std::string& error)
{
    if (!IsSafePathComponent(bookCode)) {
        error = "the book code must be one plain folder name";
        return Installation::Failed;
    }
    auto instanceLock = CInstanceLock::TryAcquire(kInstanceMutexName);
    if (!instanceLock && instanceLock.GetError().kind == ErrorKind::Busy)
        return Installation::LeftToRunningInstance;
    if (!instanceLock) {
        error = "cannot check for a running kestrin: " + instanceLock.GetError().message;
        return Installation::Failed;
    }
    std::error_code copyError;
    const std::string target = GetBookFolder(bookCode) + "/velmora.dat";
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError) {
        error = "cannot copy " + source + " to " + target + ": " + copyError.message();
        return Installation::Failed;
    }
    return Installation::Installed;
}

// Makes the launch block with the text and its terminating NUL. A block left behind by an
// earlier exchange is ours to replace.
Result<CSharedBlock> WriteLaunchBlock(const std::string& name, const std::string& text)
{
    (void)CSharedBlock::Remove(name);
    auto block = CSharedBlock::Create(name, text.size() + 1);
    if (!block)
        return MakeError(block.GetError().kind, "cannot create the launch block: " + block.GetError().message);
    if (auto written = block->Write(text); !written) {
        (void)CSharedBlock::Remove(name);
        return MakeError(written.GetError().kind, "cannot write the launch block: " + written.GetError().message);
    }
    return block;
}

int RunKestrin(const HostOptions& options)
{
    const auto& values = options.values;
    if (values.count("--description")) {
        std::string error;
        switch (InstallDescription(values.at("--description"), values.at("--book"), error)) {
        case Installation::Installed:
            break;
        case Installation::LeftToRunningInstance:
            std::printf("velmora-host: kestrin is already running; its description is left as it is\n");
            break;
        case Installation::Failed:
            return Fail(error);
        }
    }

    const std::string blockName = kLaunchBlockName;
    const std::string eventName = kReadDoneEventName;
    const std::string text = LaunchText(options);
    // A signal left behind by an earlier exchange would end the wait below at once.
    (void)CNamedEvent::Remove(eventName);
    auto block = WriteLaunchBlock(blockName, text);
    if (!block)
        return Fail(block.GetError().message);
    auto readDone = CNamedEvent::CreateOrOpen(eventName);
    if (!readDone)
        return Fail("cannot create the read-done event: " + readDone.GetError().message);

    const std::string program =
        values.count("--program") ? values.at("--program") : GetExecutableFolder() + "/kestrin";
    auto child = SpawnProgram({program}, SpawnWindow::Normal);
    if (!child) {
        (void)CSharedBlock::Remove(blockName);
        return Fail(child.GetError().message);
    }
    g_childPid = *child;
    std::printf("velmora-host: started kestrin (pid %d)\n", static_cast<int>(*child));
    std::fflush(stdout);

    const int timeoutSeconds = TimeoutSeconds(options);
    const HandshakeResult handshake = WaitForReadOrEnd(*readDone, *child, std::chrono::seconds(timeoutSeconds));
    if (handshake == HandshakeResult::TimedOut) {
        std::fprintf(stderr, "velmora-host: kestrin did not read the launch block within %d seconds\n",
                     timeoutSeconds);
        kill(*child, SIGTERM);
    }

    auto status = WaitForProgram(*child);
    (void)CSharedBlock::Remove(blockName);
    (void)CNamedEvent::Remove(eventName);
    if (!status)
        return Fail(status.GetError().message);
    if (handshake == HandshakeResult::TimedOut)
        return 3;
    return *status;
}

// What tells a new picture from one an earlier run left: the file's identity and time.
struct CFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};

    bool operator==(const CFileStamp& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

CFileStamp StampOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return CFileStamp{};
    return CFileStamp{true, info.st_dev, info.st_ino, info.st_mtim};
}

// Waits for the program to end, at most `limit`; a program that overruns is asked to stop,
// then killed. Nothing when it had to be stopped.
std::optional<int> WaitWithLimit(pid_t pid, std::chrono::seconds limit)
{
    if (WaitForEnd(pid, limit) == ProgramEnd::Ended) {
        auto status = WaitForProgram(pid);
        return status ? std::optional<int>(*status) : std::nullopt;
    }
    kill(pid, SIGTERM);
    if (WaitForEnd(pid, kStopGrace) == ProgramEnd::StillRunning)
        kill(pid, SIGKILL);
    (void)WaitForProgram(pid);
    return std::nullopt;
}

// Exit status: 0 the picture appeared, 1 it did not, 2 the hand-over failed, 3 tessaly
// overran the time limit and was stopped.
int RunTessaly(const std::string& documentPath, const HostOptions& options)
{
    const auto& values = options.values;
    const std::string picture = GetPicturePath(documentPath);
    const CFileStamp before = StampOf(picture);

    const std::string blockName = kTessalyBlockName;
    auto block = WriteLaunchBlock(blockName, documentPath);
    if (!block)
        return Fail(block.GetError().message);

    const std::string program =
        values.count("--program") ? values.at("--program") : GetExecutableFolder() + "/tessaly";
    auto child = SpawnProgram({program}, SpawnWindow::Normal);
    if (!child) {
        (void)CSharedBlock::Remove(blockName);
        return Fail(child.GetError().message);
    }
    g_childPid = *child;
    const int timeoutSeconds = TimeoutSeconds(options);
    const std::optional<int> status = WaitWithLimit(*child, std::chrono::seconds(timeoutSeconds));
    g_childPid = 0;
    (void)CSharedBlock::Remove(blockName);

    if (!status) {
        std::fprintf(stderr, "velmora-host: tessaly did not end within %d seconds and was stopped\n", timeoutSeconds);
        return 3;
    }
    const CFileStamp after = StampOf(picture);
    const bool appeared = after.exists && !(after == before);
    std::printf("velmora-host: tessaly ended with status %d\n", *status);
    std::printf(appeared ? "velmora-host: picture written: %s\n" : "velmora-host: no picture at %s\n",
                picture.c_str());
    return appeared ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc >= 2 ? argv[1] : "";
    const bool tessaly = command == "tessaly";
    if ((command != "kestrin" && !tessaly) || (tessaly && (argc < 3 || std::string(argv[2]).empty()))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    HostOptions options = ParseOptions(argc, argv, tessaly ? 3 : 2);
    if (!tessaly)
        RequireLaunchOptions(options);
    if (!options.error.empty()) {
        std::fprintf(stderr, "velmora-host: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    struct sigaction forward {};
    forward.sa_handler = ForwardStopSignal;
    sigemptyset(&forward.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &forward, nullptr);
    return tessaly ? RunTessaly(argv[2], options) : RunKestrin(options);
}
