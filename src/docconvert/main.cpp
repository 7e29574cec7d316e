// kestrin-convert: documents to PDF, page pictures or plain text from the command line, many
// at once on all processors. Usage: ConvertOptions.h or `kestrin-convert --help`.

#include "docconvert/ConvertDocument.h"
#include "docconvert/ConvertOptions.h"
#include "docconvert/ConvertProcesses.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One line that is rewritten in place on a terminal; elsewhere (a log, a pipe) a line a
// document, so the output stays readable.
class CProgressLine {
public:
    // Status goes to stderr, so whether descriptor 2 is a terminal decides between one rewritten
    // line and one line per converted document.
    CProgressLine(size_t total, bool quiet) : m_total(total), m_quiet(quiet), m_terminal(::isatty(2) != 0) {}

    // The counters are updated first so the status shows this document. Failures are printed even
    // when quiet, each after ClearLine so it does not land on a half-written status line.
    void Report(const CConvertJob& job, const CConvertOutcome& outcome)
    {
        ++m_done;
        outcome.converted ? ++m_converted : ++m_failed;
        if (!outcome.converted) {
            ClearLine();
            std::fprintf(stderr, "kestrin-convert: %s: %s\n", job.input.c_str(), outcome.message.c_str());
        }
        if (m_quiet)
            return;
        if (outcome.converted && !outcome.result.unshown.empty()) {
            ClearLine();
            std::string kinds;
            for (const std::string& kind : outcome.result.unshown)
                kinds += (kinds.empty() ? "" : ", ") + kind;
            std::fprintf(stderr, "kestrin-convert: %s: not shown yet (kept as text where it has any): %s\n",
                         job.input.c_str(), kinds.c_str());
        }
        // On a terminal the status is rewritten from the start of the line and left without a
        // newline, so m_lineOpen tells ClearLine to erase it. Elsewhere a failed document already
        // has its message line, and only successes get one here.
        if (m_terminal) {
            std::fprintf(stderr, "\r[%zu/%zu] %zu converted, %zu failed", m_done, m_total, m_converted, m_failed);
            m_lineOpen = true;
        } else if (outcome.converted) {
            std::fprintf(stderr, "[%zu/%zu] %s -> %s\n", m_done, m_total, job.input.c_str(), job.output.c_str());
        }
        std::fflush(stderr);
    }

    // Erases an open status line, then prints the totals unless the run is quiet with nothing
    // failed.
    void Finish()
    {
        ClearLine();
        if (!m_quiet || m_failed > 0)
            std::fprintf(stderr, "%zu converted, %zu failed\n", m_converted, m_failed);
    }

    size_t Failed() const { return m_failed; }

private:
    void ClearLine()
    {
        // Carriage return to the start of the line, then the ANSI sequence that erases to its end.
        if (m_lineOpen)
            std::fputs("\r\033[K", stderr);
        m_lineOpen = false;
    }

    size_t m_total;
    bool m_quiet;
    bool m_terminal;
    bool m_lineOpen = false;
    size_t m_done = 0;
    size_t m_converted = 0;
    size_t m_failed = 0;
};

// Output folders named with --out-dir are made before the first conversion starts.
bool MakeOutputFolders(const std::vector<CConvertJob>& jobs)
{
    // A bare file name has an empty parent and needs no folder, and an existing directory is left
    // alone. The first folder that cannot be made stops the run before any conversion starts.
    for (const CConvertJob& job : jobs) {
        const std::filesystem::path folder = std::filesystem::path(job.output).parent_path();
        std::error_code error;
        if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
            !std::filesystem::create_directories(folder, error)) {
            std::fprintf(stderr, "kestrin-convert: cannot make the folder %s: %s\n", folder.c_str(),
                         error.message().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a bad command line (printed with the usage text), 0 for help, and 1 when a
    // folder cannot be made or any conversion failed.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto plan = ParseConvertArguments(arguments, static_cast<int>(std::thread::hardware_concurrency()));
    if (!plan) {
        std::fprintf(stderr, "kestrin-convert: %s\n\n%s", plan.GetError().message.c_str(), kConvertUsage);
        return 2;
    }
    if (plan->helpAsked) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    if (!MakeOutputFolders(plan->jobs))
        return 1;

    CProgressLine progress(plan->jobs.size(), plan->quiet);
    // The conversion lambda runs in each forked child, which holds its own copy of the parent's
    // memory, so capturing settings by reference is enough.
    const CConvertSettings settings = plan->settings;
    ConvertInChildProcesses(
        plan->jobs, plan->workers, [&settings](const CConvertJob& job) { return ConvertDocument(job, settings); },
        [&](size_t job, const CConvertOutcome& outcome) { progress.Report(plan->jobs[job], outcome); });
    progress.Finish();
    return progress.Failed() == 0 ? 0 : 1;
}
