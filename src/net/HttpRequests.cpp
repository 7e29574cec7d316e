#include "net/HttpClient.h"

#include "net/HttpCommon.h"
#include "storage/Folders.h"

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

// Streams the body of a download into the local file. The file is touched only once the
// answer has shown a success status and an acceptable length, so an error page never
// replaces a good copy.
class CDownloadFileSink : public IInetResponseSink {
public:
    explicit CDownloadFileSink(const std::string& localPath) : m_localPath(localPath) {}
    ~CDownloadFileSink() override { CloseFile(); }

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
        // A read-only copy must go too: make it writable, then remove it. Failures show
        // up when the new file is made.
        ::chmod(m_localPath.c_str(), 0644);
        ::unlink(m_localPath.c_str());
        m_fd = ::open(m_localPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd < 0)
            return Refuse(kTransferCreateFailed);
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

    // Closes the file; false when the last writes did not reach it.
    bool CloseFile()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }

    uint32_t RefusalCode() const { return m_refusal; }

private:
    InetVerdict Refuse(uint32_t code)
    {
        m_refusal = code;
        return InetVerdict::Stop;
    }

    std::string m_localPath;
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
        const bool closed = sink.CloseFile();
        if (outcome.stage == InetStage::Stopped)
            return sink.RefusalCode();
        if (outcome.stage != InetStage::Complete)
            return TransferCodeOfStage(outcome.stage);
        return closed ? kTransferOk : kTransferWriteFailed;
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
