#pragma once

// One blocking HTTP exchange on libcurl: the internet client that the service requests are
// built on. A request names its server, method, version, user agent and header lines; the
// body goes out from memory or is streamed from a source, and the answer is handed to a
// sink, first its head (status and announced length), then its body in blocks of at most
// kInetBlockSize bytes. Nothing survives an exchange: every call makes its own handle and
// frees it on every path.
//
// TLS peers are verified (the CA bundle setting, else the system's bundle); proxies come
// from the usual environment variables (http_proxy, https_proxy, no_proxy); time-outs come
// from the settings, so a stalled server ends the exchange instead of hanging the caller.

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kInetBlockSize = 10240;

enum class InetSecurity { Plain, Tls };
enum class InetVersion { Default, Http10 };

// A server as the settings name it: "name", "name:port", "[v6 address]" or
// "[v6 address]:port". Without a port the default applies.
struct CInetAddress {
    std::string host;
    uint16_t port = 0;
};
Result<CInetAddress> ParseInetAddress(std::string_view configured, uint16_t defaultPort);

// Limits of one exchange, in seconds; 0 means no limit. lowSpeedSeconds ends an exchange
// that has moved no byte for that long, in either direction.
struct CInetPolicy {
    long connectTimeoutSeconds = 15;
    long transferTimeoutSeconds = 300;
    long lowSpeedSeconds = 30;
    std::string caBundle; // empty: the system's bundle
};
// connect_timeout, transfer_timeout, low_speed_timeout and ca_bundle.
CInetPolicy GetInetPolicyFromSettings();

struct CInetResponseHead {
    long status = 0;
    int64_t contentLength = -1; // -1: the answer announced none
};

enum class InetVerdict { Continue, Stop };

class IInetResponseSink {
public:
    virtual ~IInetResponseSink() = default;
    // Called once per exchange that got an answer: before the first body block, or at the
    // end when the body is empty. Redirects that were followed are not shown.
    virtual InetVerdict OnHead(const CInetResponseHead& head) = 0;
    // The body in order, in blocks of 1 to kInetBlockSize bytes.
    virtual InetVerdict OnBody(std::span<const char> block) = 0;
};

// A request body streamed from elsewhere; GetLength is announced before the first Read and
// the source must deliver exactly that many bytes.
class IInetBodySource {
public:
    virtual ~IInetBodySource() = default;
    virtual uint64_t GetLength() const = 0;
    // Fills up to buffer.size() bytes and tells how many; 0 only at the end.
    virtual Result<size_t> Read(std::span<char> buffer) = 0;
    // How much of the body has reached the server so far: the bytes handed to the connection
    // less those the system still holds unacknowledged in the socket's send queue. Read runs
    // ahead of it by whatever the connection buffers. Called on the exchange's thread while
    // the exchange runs, with a count that never decreases; once the answer has come, with
    // every byte that was written (the whole body, unless the server answered early).
    virtual void OnSent(uint64_t bytesReceivedByServer) { (void)bytesReceivedByServer; }
};

struct CInetRequest {
    InetSecurity security = InetSecurity::Plain;
    CInetAddress address;
    std::string method = "GET";
    std::string path = "/"; // sent as given: the caller escapes what needs escaping
    InetVersion version = InetVersion::Default;
    std::string userAgent;
    std::vector<std::string> headers; // whole lines without line end, "Name: value"
    std::string acceptEncoding;       // when set: sent as Accept-Encoding and decoded here
    std::string body;                 // sent when there is no bodySource
    IInetBodySource* bodySource = nullptr;
    CInetPolicy policy;
};

// The step at which an exchange ended, in the order they happen. Complete means the whole
// answer went to the sink; Stopped means the sink asked to stop.
enum class InetStage {
    Complete,
    Open,          // no handle could be made
    CreateRequest, // the request could not be formed (bad host or path)
    Connect,       // name resolution or the connection failed or timed out
    Send,          // the TLS handshake or sending the request failed
    ReadHead,      // no complete answer head arrived
    ReadBody,      // the body broke off, timed out or came short of its announced length
    Stopped,
};

struct CInetOutcome {
    InetStage stage = InetStage::Complete;
    long status = 0;     // 0 when no answer head arrived
    std::string detail;  // libcurl's explanation of a failure, for logs
};

CInetOutcome PerformInetRequest(const CInetRequest& request, IInetResponseSink& sink);

// Percent-encodes every byte outside the unreserved set (letters, digits, "-._~"), so the
// text can stand as one segment of a URL path.
std::string EscapeUrlSegment(std::string_view text);
