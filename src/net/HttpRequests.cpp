#include "net/HttpClient.h"

#include "net/HttpCommon.h"
#include "storage/CodePage.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CInetRequest WithFormHeaders(CInetRequest request, const std::string& body)
{
    for (const char* line : kFormHeaderLines)
        request.headers.emplace_back(line);
    request.body = body;
    return request;
}

bool IsSuccessStatus(long status)
{
    return status >= 200 && status <= 299;
}

// Streams the body of a download into a temporary file beside the local file, and puts it
// in the local file's place only once the whole body has arrived. An error page, a body
// that breaks off or a full disk therefore never replaces a good copy, and never leaves a
// truncated file where a cache would take it for a complete one.
class CDownloadFileSink : public IInetResponseSink {
public:
    explicit CDownloadFileSink(const std::string& localPath) : m_localPath(localPath) {}
    ~CDownloadFileSink() override
    {
        CloseFile();
        if (!m_temporaryPath.empty())
            ::unlink(m_temporaryPath.c_str());
    }

    InetVerdict OnHead(const CInetResponseHead& head) override
    {
        if (head.status == 0)
            return Refuse(kTransferHeadFailed);
        // An answer without a success status is an error page whatever its length.
        if (!IsSuccessStatus(head.status))
            return Refuse(kTransferRefused);
        if (head.contentLength < 0)
            return Refuse(kTransferHeadFailed);
        if (head.contentLength < kMinimumDownloadLength)
            return Refuse(kTransferRefused);
        std::string temporaryPath = m_localPath + ".partXXXXXX";
        m_fd = ::mkostemp(temporaryPath.data(), O_CLOEXEC);
        if (m_fd < 0)
            return Refuse(kTransferCreateFailed);
        m_temporaryPath = std::move(temporaryPath);
        // mkostemp makes the file private; the downloaded copy is an ordinary file.
        (void)::fchmod(m_fd, 0644);
        return InetVerdict::Continue;
    }

    InetVerdict OnBody(std::span<const char> block) override
    {
        if (m_fd < 0)
            return Refuse(kTransferCreateFailed);
        size_t written = 0;
        while (written < block.size()) {
            const ssize_t result = ::write(m_fd, block.data() + written, block.size() - written);
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0)
                return Refuse(kTransferWriteFailed);
            written += static_cast<size_t>(result);
        }
        return InetVerdict::Continue;
    }

    // Moves the complete body to the local path, replacing what was there (a read-only copy
    // too, as renaming needs only the folder to be writable). False when the body did not
    // reach the disk whole or could not take its place; the temporary file then goes.
    bool Commit()
    {
        if (m_temporaryPath.empty() || !CloseFile())
            return false;
        if (::rename(m_temporaryPath.c_str(), m_localPath.c_str()) != 0)
            return false;
        m_temporaryPath.clear();
        return true;
    }

    uint32_t RefusalCode() const { return m_refusal; }

private:
    // Closes the file; false when the last writes did not reach it.
    bool CloseFile()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }

    InetVerdict Refuse(uint32_t code)
    {
        m_refusal = code;
        return InetVerdict::Stop;
    }

    std::string m_localPath;
    std::string m_temporaryPath; // while it holds a body that has not taken its place
    int m_fd = -1;
    uint32_t m_refusal = kTransferHeadFailed;
};

// Takes the status from the head and stops before the body.
class CStatusSink : public IInetResponseSink {
public:
    InetVerdict OnHead(const CInetResponseHead& head) override
    {
        m_status = head.status;
        return InetVerdict::Stop;
    }
    InetVerdict OnBody(std::span<const char>) override { return InetVerdict::Stop; }
    long Status() const { return m_status; }

private:
    long m_status = 0;
};

} // namespace

std::string HttpPostForm(const std::string& host, const std::string& path, const std::string& body)
{
    try {
        auto request = MakeInetRequest(host, kHttpPort, InetSecurity::Plain, "POST", InetVersion::Default,
                                       kKestrinUserAgent, path);
        if (!request)
            return {};
        CAnswerTextSink sink;
        const CInetOutcome outcome = PerformInetRequest(WithFormHeaders(*request, body), sink);
        if (outcome.stage != InetStage::Complete)
            return {};
        return ExtractAnswer(Utf8ToAnsi(sink.Text()));
    } catch (...) {
        return {};
    }
}

uint32_t HttpDownloadToFile(const std::string& host, const std::string& path, const std::string& body,
                            const std::string& localPath)
{
    try {
        auto request = MakeInetRequest(host, kHttpsPort, InetSecurity::Tls, "GET", InetVersion::Http10,
                                       kKestrinUserAgent, path);
        if (!request)
            return kTransferRequestFailed;
        CDownloadFileSink sink(localPath);
        const CInetOutcome outcome = PerformInetRequest(WithFormHeaders(*request, body), sink);
        if (outcome.stage == InetStage::Stopped)
            return sink.RefusalCode();
        if (outcome.stage != InetStage::Complete)
            return TransferCodeOfStage(outcome.stage);
        return sink.Commit() ? kTransferOk : kTransferWriteFailed;
    } catch (...) {
        return kTransferReadFailed;
    }
}

uint32_t HttpCheckUrl(const std::string& host, const std::string& path, const std::string& body)
{
    try {
        auto request = MakeInetRequest(host, kHttpPort, InetSecurity::Plain, "GET", InetVersion::Http10,
                                       kOmbrelUserAgent, path);
        if (!request)
            return kTransferRequestFailed;
        CStatusSink sink;
        const CInetOutcome outcome = PerformInetRequest(WithFormHeaders(*request, body), sink);
        if (outcome.stage != InetStage::Complete && outcome.stage != InetStage::Stopped)
            return TransferCodeOfStage(outcome.stage);
        if (sink.Status() == 0)
            return kTransferHeadFailed;
        return sink.Status() == 200 ? kTransferOk : kTransferRefused;
    } catch (...) {
        return kTransferHeadFailed;
    }
}
