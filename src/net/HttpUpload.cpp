#include "net/HttpClient.h"

#include "net/HttpCommon.h"
#include "net/MultipartBody.h"
#include "platform/settings/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

namespace {

// An open file descriptor, closed when it goes.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The multipart body, produced piece by piece as the connection asks for it: the field
// parts and the file part header from memory, then the file from disk in blocks of
// kInetBlockSize bytes, then "\r\n" and the closing line. Each block of the file gets its
// progress message once the server has received it, not when it is read: on a slow line the
// connection holds a good part of the file that the server has not seen yet.
class CMultipartSource : public IInetBodySource {
public:
    CMultipartSource(std::string fieldsAndHeader, int fileFd, uint64_t fileSize, IProgressWindow* progressWindow)
        : m_head(std::move(fieldsAndHeader)), m_tail("\r\n" + BuildClosingLine()), m_fileFd(fileFd),
          m_fileSize(fileSize), m_progressWindow(progressWindow)
    {
    }

    uint64_t GetLength() const override { return m_head.size() + m_fileSize + m_tail.size(); }

    Result<size_t> Read(std::span<char> buffer) override
    {
        if (m_headSent < m_head.size())
            return Copy(m_head, m_headSent, buffer);
        if (!m_fileStarted) {
            m_fileStarted = true;
            Notify(kUploadFileSizeMessage, m_fileSize);
        }
        if (m_fileSent < m_fileSize) {
            const size_t wanted = static_cast<size_t>(
                std::min<uint64_t>({uint64_t(buffer.size()), uint64_t(kInetBlockSize), m_fileSize - m_fileSent}));
            ssize_t got;
            do {
                got = ::read(m_fileFd, buffer.data(), wanted);
            } while (got < 0 && errno == EINTR);
            if (got < 0)
                return MakeError(ErrorKind::Io, std::string("reading the file failed: ") + std::strerror(errno));
            if (got == 0)
                return MakeError(ErrorKind::Io, "the file became shorter while it was sent");
            m_fileSent += static_cast<uint64_t>(got);
            return static_cast<size_t>(got);
        }
        return Copy(m_tail, m_tailSent, buffer);
    }

    void OnSent(uint64_t bytesReceivedByServer) override
    {
        const uint64_t fileReceived =
            std::min(m_fileSize, bytesReceivedByServer > m_head.size() ? bytesReceivedByServer - m_head.size() : 0);
        while (m_fileReported < fileReceived) {
            const uint64_t block = std::min<uint64_t>(kInetBlockSize, m_fileSize - m_fileReported);
            if (m_fileReported + block > fileReceived)
                break;
            m_fileReported += block;
            Notify(kUploadBlockSentMessage, block);
        }
    }

private:
    static size_t Copy(const std::string& text, size_t& sent, std::span<char> buffer)
    {
        const size_t length = std::min(buffer.size(), text.size() - sent);
        std::memcpy(buffer.data(), text.data() + sent, length);
        sent += length;
        return length;
    }

    void Notify(uint32_t message, uint64_t value)
    {
        if (m_progressWindow)
            m_progressWindow->SendProgressMessage(message, static_cast<uintptr_t>(value), 0);
    }

    std::string m_head;
    std::string m_tail;
    size_t m_headSent = 0;
    size_t m_tailSent = 0;
    int m_fileFd;
    uint64_t m_fileSize;
    uint64_t m_fileSent = 0;
    uint64_t m_fileReported = 0;
    bool m_fileStarted = false;
    IProgressWindow* m_progressWindow;
};

std::string UploadFile(IProgressWindow* progressWindow, const std::string& path, const std::string& fields,
                       const std::string& localPath)
{
    auto request = MakeInetRequest(GetSetting("web_host"), kHttpPort, InetSecurity::Plain, "POST",
                                   InetVersion::Default, kOmbrelUserAgent, path);
    if (!request)
        return {};
    const std::optional<std::string> fieldParts = BuildFieldParts(fields);
    if (!fieldParts)
        return {};

    CFileDescriptor file(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status {};
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};

    request->headers = {
        "Accept-Language: ko",
        std::string("Content-Type: multipart/form-data; boundary=") + kMultipartBoundary,
        "Accept: */*",
    };
    // Sent as "Accept-Encoding: gzip, deflate"; a compressed answer is decoded here.
    request->acceptEncoding = "gzip, deflate";
    // A large bundle on a slow line may take long; only a stalled exchange is cut off.
    request->policy.transferTimeoutSeconds = 0;
    CMultipartSource source(*fieldParts + BuildFilePartHeader(localPath), file.Get(),
                            static_cast<uint64_t>(status.st_size), progressWindow);
    request->bodySource = &source;

    CAnswerTextSink sink;
    const CInetOutcome outcome = PerformInetRequest(*request, sink);
    if (outcome.stage != InetStage::Complete)
        return {};
    return sink.Text();
}

} // namespace

std::string HttpUploadFile(IProgressWindow* progressWindow, const std::string& path, const std::string& fields,
                           const std::string& localPath)
{
    try {
        return UploadFile(progressWindow, path, fields, localPath);
    } catch (...) {
        return {};
    }
}
