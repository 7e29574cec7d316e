// velmora-host: stands in for the host program of the web service. It writes the launch
// block and the book description, starts kestrin, waits until kestrin has read the block and
// then until it ends, and exits with kestrin's status.

#include "app/LaunchBlock.h"
#include "app/LaunchValues.h"
#include "platform/kernel/Kernel.h"
#include "platform/shell/Shell.h"
#include "storage/Folders.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: velmora-host kestrin --clg N --pri N --book CODE --mode MODE --title TITLE\n"
    "                            --grade GRADE --version N --format-set NAME\n"
    "                            [--description FILE] [--program PATH] [--timeout SECONDS]\n";

constexpr const char* kLaunchOptions[] = {"--clg", "--pri", "--book", "--mode",
                                          "--title", "--grade", "--version", "--format-set"};

volatile sig_atomic_t g_kestrinPid = 0;

// A host that is told to stop asks kestrin to close too, then cleans up when it has ended.
void ForwardStopSignal(int signal)
{
    if (g_kestrinPid > 0)
        kill(g_kestrinPid, signal);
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

HostOptions ParseOptions(int argc, char** argv)
{
    HostOptions options;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (!name.starts_with("--") || i + 1 >= argc) {
            options.error = "unexpected argument " + name;
            return options;
        }
        options.values[name] = argv[++i];
    }
    for (const char* required : kLaunchOptions) {
        if (!options.values.count(required))
            options.error = std::string("missing ") + required;
    }
    return options;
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

// Puts the description where kestrin looks for it: velmora.dat in the book folder.
bool InstallDescription(const std::string& source, const std::string& bookCode, std::string& error)
{
    if (!IsSafePathComponent(bookCode)) {
        error = "the book code must be one plain folder name";
        return false;
    }
    std::error_code copyError;
    const std::string target = GetBookFolder(bookCode) + "/velmora.dat";
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, copyError);
    if (copyError) {
        error = "cannot copy " + source + " to " + target + ": " + copyError.message();
        return false;
    }
    return true;
}

int RunKestrin(const HostOptions& options)
{
    const auto& values = options.values;
    if (values.count("--description")) {
        std::string error;
        if (!InstallDescription(values.at("--description"), values.at("--book"), error))
            return Fail(error);
    }

    const std::string blockName = kLaunchBlockName;
    const std::string eventName = kReadDoneEventName;
    const std::string text = LaunchText(options);
    // A block or a signal left behind by an earlier exchange is ours to replace: a stale
    // signal would end the wait below at once.
    (void)CSharedBlock::Remove(blockName);
    (void)CNamedEvent::Remove(eventName);
    auto block = CSharedBlock::Create(blockName, text.size() + 1);
    if (!block)
        return Fail("cannot create the launch block: " + block.GetError().message);
    if (auto written = block->Write(text); !written)
        return Fail("cannot write the launch block: " + written.GetError().message);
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
    g_kestrinPid = *child;
    std::printf("velmora-host: started kestrin (pid %d)\n", static_cast<int>(*child));
    std::fflush(stdout);

    const int timeoutSeconds = values.count("--timeout") ? std::atoi(values.at("--timeout").c_str()) : 60;
    const bool read = readDone->Wait(std::chrono::seconds(timeoutSeconds > 0 ? timeoutSeconds : 60));
    if (!read) {
        std::fprintf(stderr, "velmora-host: kestrin did not read the launch block within %d seconds\n",
                     timeoutSeconds);
        kill(*child, SIGTERM);
    }

    auto status = WaitForProgram(*child);
    (void)CSharedBlock::Remove(blockName);
    (void)CNamedEvent::Remove(eventName);
    if (!status)
        return Fail(status.GetError().message);
    if (!read)
        return 3;
    return *status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != "kestrin") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const HostOptions options = ParseOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "velmora-host: %s\n%s", options.error.c_str(), kUsage);
        return 2;
    }
    struct sigaction forward {};
    forward.sa_handler = ForwardStopSignal;
    sigemptyset(&forward.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &forward, nullptr);
    return RunKestrin(options);
}
