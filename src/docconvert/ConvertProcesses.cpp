/*
 * Runs each conversion job in a forked child and collects its outcome in the parent.
 * ConvertInChildProcesses starts children up to the worker limit, each with its own pipe. The
 * child (RunChild) runs the converter, writes a short outcome text and exits. The parent blocks in
 * waitpid, reads the ended child's pipe to its end (ReadAll) and turns text and exit status into a
 * CConvertOutcome (ReadOutcome) for the report callback. The map of running children, keyed by
 * pid, ties each reaped process back to its job.
 */
#include "docconvert/ConvertProcesses.h"

#include "platform/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child's outcome travels back through a pipe: "ok COUNT" with a line for every kind of
// content not shown, or "error TEXT". It fits the pipe's buffer, so the child writes it and
// ends without waiting for the parent.
constexpr size_t kMaxOutcomeText = 2048;

void WriteAll(int fd, const std::string& text)
{
    // Loops because write may take only part of the text. An interrupted call is retried; any
    // other failure, or a zero write, gives up silently and leaves the parent a short or empty
    // outcome.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        done += static_cast<size_t>(wrote);
    }
}

// The exit status, 0 or 1, must agree with the first word of the text, because ReadOutcome accepts
// an ok only with status 0.
[[noreturn]] void RunChild(int outcomeFd, const CConvertJob& job, const ConvertOne& convert)
{
    const Result<CConverted> result = convert(job);
    std::string line = result ? "ok " + std::to_string(result->count) : "error " + result.GetError().message;
    if (result) {
        for (const std::string& kind : result->unshown)
            line += "\n" + kind;
    }
    // Cut to the limit so the write cannot block on a full pipe; a long error text or list of
    // kinds loses its tail.
    if (line.size() > kMaxOutcomeText)
        line.resize(kMaxOutcomeText);
    // _exit rather than exit keeps the child from running the atexit handlers, static destructors
    // and stdio flushes it inherited through fork.
    WriteAll(outcomeFd, line);
    ::_exit(result ? 0 : 1);
}

// Reads until end of file, which arrives only once every write end of the pipe is closed. A read
// error other than EINTR ends the text where it stands.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
    }
}

// Decides in this order: a signal wins over any text, an ok counts only with exit status 0, an
// error text is taken whatever the status, and anything else (an empty text too) is reported with
// the raw status.
CConvertOutcome ReadOutcome(const std::string& line, int status)
{
    CConvertOutcome outcome;
    if (WIFSIGNALED(status)) {
        outcome.message = std::string("the conversion crashed (") + ::strsignal(WTERMSIG(status)) + ")";
    } else if (line.rfind("ok ", 0) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.converted = true;
        // atoi stops at the first newline. Example: "ok 3\nab\ncd" gives count 3; the loop finds
        // the newline at 4 and takes "ab" up to the next one at 7, then takes "cd" from 8 to the
        // end (an npos length).
        outcome.result.count = std::atoi(line.c_str() + 3);
        for (size_t end = line.find('\n'); end != std::string::npos;) {
            const size_t next = line.find('\n', end + 1);
            outcome.result.unshown.push_back(line.substr(end + 1, next == std::string::npos ? next : next - end - 1));
            end = next;
        }
    } else if (line.rfind("error ", 0) == 0) {
        outcome.message = line.substr(6);
    } else {
        outcome.message = "the conversion ended without a result (status " + std::to_string(status) + ")";
    }
    return outcome;
}

// One started child: the index of its job and the read end of its outcome pipe, kept until the
// child is reaped.
struct CRunningChild {
    size_t job;
    CUniqueFd outcome;
};

} // namespace

void ConvertInChildProcesses(const std::vector<CConvertJob>& jobs, int workers, const ConvertOne& convert,
                             const ReportOutcome& report)
{
    // Running children by pid, so a pid returned by waitpid finds its job; next is the first job
    // not yet started.
    std::map<pid_t, CRunningChild> running;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < workers) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) {
                report(next++, {false, {}, std::string("cannot start a conversion: ") + std::strerror(errno)});
                continue;
            }
            CUniqueFd readEnd(ends[0]);
            CUniqueFd writeEnd(ends[1]);
            // Flushing stdio before fork keeps buffered output from being written twice, once by
            // each process.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            // In the child RunChild never returns, so everything below runs only in the parent.
            if (child == 0)
                RunChild(writeEnd.Get(), jobs[next], convert);
            if (child < 0) {
                report(next++, {false, {}, std::string("cannot start a conversion: ") + std::strerror(errno)});
                continue;
            }
            // Only the read end is kept. writeEnd goes out of scope here, so the parent's write
            // end is closed before the next fork and before ReadAll waits for end of file.
            running.emplace(child, CRunningChild{next++, std::move(readEnd)});
        }
        // Every start so far failed: go back to the loop condition, which ends once no job is
        // left.
        if (running.empty())
            continue;
        int status = 0;
        // Waits for any child; a pid that is not on record is skipped below.
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended < 0) {
            if (errno == EINTR)
                continue;
            // No child is left to wait for although some are on record: report them as lost.
            for (auto& [pid, child] : running)
                report(child.job, {false, {}, "the conversion was lost"});
            running.clear();
            continue;
        }
        auto found = running.find(ended);
        if (found == running.end())
            continue;
        // The child has already ended, so its outcome text is complete and the read stops at end
        // of file.
        const std::string line = ReadAll(found->second.outcome.Get());
        report(found->second.job, ReadOutcome(line, status));
        running.erase(found);
    }
}
