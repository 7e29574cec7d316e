/*
 * Fetches a web picture into memory under a size cap, and builds the QR picture's address on the
 * file server. FetchPictureFromAddress splits the address into scheme, host and path and sends a
 * GET. CPictureSink accepts only a status-200 body within the cap. The sink's status and overflow
 * flag then tell a picture that is too large from a missing one.
 */
#include "net/PictureFetch.h"

#include "net/HttpCommon.h"
#include "net/ServiceRequests.h"
#include "platform/settings/Settings.h"

namespace {

class CPictureSink : public IInetResponseSink {
public:
    explicit CPictureSink(size_t maxBytes) : m_maxBytes(maxBytes) {}

    InetVerdict OnHead(const CInetResponseHead& head) override
    {
        m_status = head.status;
        // A length announced above the cap stops before any body is read; a zero or unknown length
        // is left to the running count in OnBody.
        if (head.status != 200 || (head.contentLength > 0 && static_cast<uint64_t>(head.contentLength) > m_maxBytes))
            return InetVerdict::Stop;
        return InetVerdict::Continue;
    }

    InetVerdict OnBody(std::span<const char> block) override
    {
        // With a cap of 1024, 1000 bytes held plus a 100-byte block makes 1100, over the cap, so
        // the block is dropped and the fetch stops.
        if (m_bytes.size() + block.size() > m_maxBytes) {
            m_tooLarge = true;
            return InetVerdict::Stop;
        }
        m_bytes.insert(m_bytes.end(), block.begin(), block.end());
        return InetVerdict::Continue;
    }

    long Status() const { return m_status; }
    bool IsTooLarge() const { return m_tooLarge; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    size_t m_maxBytes;
    long m_status = 0;
    bool m_tooLarge = false;
    std::vector<uint8_t> m_bytes;
};

} // namespace

Result<std::vector<uint8_t>> FetchPictureFromAddress(const std::string& address, size_t maxBytes)
{
    InetSecurity security;
    std::string rest;
    if (address.starts_with("http://")) {
        security = InetSecurity::Plain;
        rest = address.substr(7);
    } else if (address.starts_with("https://")) {
        security = InetSecurity::Tls;
        rest = address.substr(8);
    } else {
        return MakeError(ErrorKind::Unsupported, "not a web address");
    }
    const size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    auto request = MakeInetRequest(host, security == InetSecurity::Tls ? kHttpsPort : kHttpPort, security, "GET",
                                   InetVersion::Default, kKestrinUserAgent, path);
    if (!request)
        return MakeError(ErrorKind::Invalid, "not a host: " + host);
    request->headers = {"Accept: */*"};

    CPictureSink sink(maxBytes);
    const CInetOutcome outcome = PerformInetRequest(*request, sink);
    // With status 200, a stop can only come from an announced length over the cap, so it also
    // counts as too large; any other stop means a status other than 200.
    if (sink.IsTooLarge() || (sink.Status() == 200 && outcome.stage == InetStage::Stopped))
        return MakeError(ErrorKind::TooLarge, "the picture is larger than " + std::to_string(maxBytes) + " bytes");
    if (outcome.stage == InetStage::Stopped)
        return MakeError(ErrorKind::NotFound, "status " + std::to_string(sink.Status()));
    if (outcome.stage != InetStage::Complete)
        return MakeError(outcome.stage == InetStage::ReadHead || outcome.stage == InetStage::ReadBody
                             ? ErrorKind::Io
                             : ErrorKind::NotFound,
                         outcome.detail);
    return std::move(sink.Bytes());
}

std::string GetQrImageAddress(uint32_t examKey)
{
    return "http://" + GetSetting("file_host") + GetQrImageServerPath(examKey);
}
