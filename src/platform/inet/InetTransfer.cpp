#include "platform/inet/Inet.h"

#include <curl/curl.h>

#include <linux/sockios.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace {

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// Followed redirects are capped: this libcurl follows without limit once told to follow.
constexpr long kMaxRedirects = 5;

bool InitialiseCurl()
{
    // Thread-safe since libcurl 7.84; done once for the whole process.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// The state one exchange shares with libcurl's callbacks.
struct CExchange {
    CURL* handle = nullptr;
    IInetResponseSink* sink = nullptr;
    IInetBodySource* source = nullptr;
    bool headComplete = false;  // the blank line after the last answer head has arrived
    bool headDelivered = false; // the sink has seen the head
    int headStatus = 0;         // of the head being received
    bool headRedirects = false; // it carries a Location header
    bool sinkStopped = false;
    bool sourceFailed = false;
    std::string sourceError;
    curl_socket_t socket = CURL_SOCKET_BAD; // the connection's socket while it is open
    uint64_t bodyReceived = 0;              // what the source was last told has arrived

    InetVerdict DeliverHead()
    {
        headDelivered = true;
        CInetResponseHead head;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
        curl_off_t length = -1;
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        head.contentLength = length;
        return sink->OnHead(head);
    }
};

// The head is handed over at the first body byte rather than at the blank line: only then
// is it certain that this is the final answer and not a redirect that will be followed.
size_t ReceiveBody(char* data, size_t size, size_t count, void* context)
{
    auto& exchange = *static_cast<CExchange*>(context);
    const size_t total = size * count;
    if (!exchange.headDelivered && exchange.DeliverHead() == InetVerdict::Stop) {
        exchange.sinkStopped = true;
        return 0;
    }
    for (size_t offset = 0; offset < total; offset += kInetBlockSize) {
        const size_t length = std::min(kInetBlockSize, total - offset);
        if (exchange.sink->OnBody(std::span<const char>(data + offset, length)) == InetVerdict::Stop) {
            exchange.sinkStopped = true;
            return 0;
        }
    }
    return total;
}

size_t ReceiveHeaderLine(char* data, size_t size, size_t count, void* context)
{
    auto& exchange = *static_cast<CExchange*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        exchange.headComplete = false;
        exchange.headStatus = 0;
        exchange.headRedirects = false;
        const size_t space = line.find(' ');
        if (space != std::string_view::npos)
            exchange.headStatus = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    } else if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
        exchange.headRedirects = true;
    } else if (line == "\r\n" || line == "\n") {
        // An interim answer (1xx) or a redirect that will be followed is not the answer.
        const bool interim = exchange.headStatus >= 100 && exchange.headStatus <= 199;
        const bool followed = exchange.headStatus >= 300 && exchange.headStatus <= 399 && exchange.headRedirects;
        exchange.headComplete = !interim && !followed;
    }
    return size * count;
}

size_t SendBody(char* buffer, size_t size, size_t count, void* context)
{
    auto& exchange = *static_cast<CExchange*>(context);
    auto read = exchange.source->Read(std::span<char>(buffer, size * count));
    if (!read) {
        exchange.sourceFailed = true;
        exchange.sourceError = read.GetError().message;
        return CURL_READFUNC_ABORT;
    }
    return *read;
}

// The connection's socket is remembered so that the progress can ask how much of what was
// written to it the server has not acknowledged yet.
int OnSocketOpened(void* context, curl_socket_t socket, curlsocktype)
{
    static_cast<CExchange*>(context)->socket = socket;
    return CURL_SOCKOPT_OK;
}

int OnSocketClosing(void* context, curl_socket_t socket)
{
    auto& exchange = *static_cast<CExchange*>(context);
    if (exchange.socket == socket)
        exchange.socket = CURL_SOCKET_BAD;
    return ::close(socket);
}

void ReportBodyReceived(CExchange& exchange, uint64_t received)
{
    if (received <= exchange.bodyReceived)
        return;
    exchange.bodyReceived = received;
    exchange.source->OnSent(received);
}

// libcurl counts the body bytes it has written to the socket; on a slow line most of them may
// still wait in the socket's send queue, so what the server has is that count less the queue.
// Over TLS the queue holds records a little longer than their text: the count errs low.
int OnTransferProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto& exchange = *static_cast<CExchange*>(context);
    int queued = 0;
    if (exchange.socket == CURL_SOCKET_BAD || ::ioctl(exchange.socket, SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    if (uploaded > queued)
        ReportBodyReceived(exchange, static_cast<uint64_t>(uploaded - queued));
    return 0;
}

bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

InetStage StageOfFailure(CURLcode code, const CExchange& exchange, InetSecurity security)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_NOT_BUILT_IN:
        return InetStage::CreateRequest;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return InetStage::Connect;
    default:
        break;
    }
    if (IsTlsFailure(code))
        return InetStage::Send;
    if (exchange.headDelivered || exchange.headComplete)
        return InetStage::ReadBody;
    curl_off_t connected = 0;
    curl_easy_getinfo(exchange.handle, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0)
        return InetStage::Connect;
    if (security == InetSecurity::Tls) {
        curl_off_t handshaken = 0;
        curl_easy_getinfo(exchange.handle, CURLINFO_APPCONNECT_TIME_T, &handshaken);
        if (handshaken == 0)
            return InetStage::Send;
    }
    if (exchange.sourceFailed || code == CURLE_SEND_ERROR || code == CURLE_ABORTED_BY_CALLBACK ||
        code == CURLE_READ_ERROR || code == CURLE_SEND_FAIL_REWIND)
        return InetStage::Send;
    return InetStage::ReadHead;
}

bool IsSafeRequestPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '#')
            return false;
    }
    return true;
}

CInetOutcome Failure(InetStage stage, std::string detail)
{
    CInetOutcome outcome;
    outcome.stage = stage;
    outcome.detail = std::move(detail);
    return outcome;
}

} // namespace

CInetOutcome PerformInetRequest(const CInetRequest& request, IInetResponseSink& sink)
{
    if (!InitialiseCurl())
        return Failure(InetStage::Open, "libcurl could not be initialised");
    CurlEasy easy(curl_easy_init());
    if (!easy)
        return Failure(InetStage::Open, "no libcurl handle");
    CURL* handle = easy.get();

    if (request.address.host.empty() || request.address.port == 0 || !IsSafeRequestPath(request.path))
        return Failure(InetStage::CreateRequest, "bad host or path");
    const bool tls = request.security == InetSecurity::Tls;
    const std::string url = std::string(tls ? "https://" : "http://") + request.address.host + ":" +
                            std::to_string(request.address.port) + request.path;

    CurlList headers;
    for (const std::string& line : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            return Failure(InetStage::CreateRequest, "no memory for the header lines");
        headers.release();
        headers.reset(grown);
    }
    // A request body never waits for "100 Continue": some servers do not send it.
    if (curl_slist* grown = curl_slist_append(headers.get(), "Expect:")) {
        headers.release();
        headers.reset(grown);
    }

    CExchange exchange;
    exchange.handle = handle;
    exchange.sink = &sink;
    exchange.source = request.bodySource;
    char errorText[CURL_ERROR_SIZE] = {};

    const CInetPolicy& policy = request.policy;
    bool configured = true;
    const auto set = [&](CURLoption option, auto value) {
        if (curl_easy_setopt(handle, option, value) != CURLE_OK)
            configured = false;
    };
    set(CURLOPT_ERRORBUFFER, errorText);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request never falls back to plain text through a redirect.
    set(CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    set(CURLOPT_USERAGENT, request.userAgent.c_str());
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_HTTP_VERSION,
        request.version == InetVersion::Http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_BUFFERSIZE, static_cast<long>(kInetBlockSize));
    set(CURLOPT_CONNECTTIMEOUT, policy.connectTimeoutSeconds);
    set(CURLOPT_TIMEOUT, policy.transferTimeoutSeconds);
    if (policy.lowSpeedSeconds > 0) {
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, policy.lowSpeedSeconds);
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!policy.caBundle.empty())
        set(CURLOPT_CAINFO, policy.caBundle.c_str());
    if (!request.acceptEncoding.empty())
        set(CURLOPT_ACCEPT_ENCODING, request.acceptEncoding.c_str());
    set(CURLOPT_WRITEFUNCTION, &ReceiveBody);
    set(CURLOPT_WRITEDATA, &exchange);
    set(CURLOPT_HEADERFUNCTION, &ReceiveHeaderLine);
    set(CURLOPT_HEADERDATA, &exchange);

    if (request.bodySource) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_READFUNCTION, &SendBody);
        set(CURLOPT_READDATA, &exchange);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodySource->GetLength()));
        if (request.method != "POST")
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
        set(CURLOPT_SOCKOPTFUNCTION, &OnSocketOpened);
        set(CURLOPT_SOCKOPTDATA, &exchange);
        set(CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClosing);
        set(CURLOPT_CLOSESOCKETDATA, &exchange);
        set(CURLOPT_XFERINFOFUNCTION, &OnTransferProgress);
        set(CURLOPT_XFERINFODATA, &exchange);
        set(CURLOPT_NOPROGRESS, 0L);
    } else if (!request.body.empty() || request.method == "POST") {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.data());
        if (request.method != "POST")
            set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (!configured)
        return Failure(InetStage::CreateRequest, "libcurl refused an option");

    const CURLcode code = curl_easy_perform(handle);

    CInetOutcome outcome;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
    // An answer whose body is empty, or that broke off before its first body byte, still
    // shows its head, so the sink can judge the announced length before the failure.
    if (!exchange.headDelivered && !exchange.sinkStopped && exchange.headComplete &&
        (code == CURLE_OK || !IsTlsFailure(code))) {
        if (exchange.DeliverHead() == InetVerdict::Stop)
            exchange.sinkStopped = true;
    }
    if (exchange.sinkStopped) {
        outcome.stage = InetStage::Stopped;
        return outcome;
    }
    if (code == CURLE_OK) {
        // The answer has come: what was written to the connection has reached the server.
        curl_off_t uploaded = 0;
        if (request.bodySource && curl_easy_getinfo(handle, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK &&
            uploaded > 0)
            ReportBodyReceived(exchange, static_cast<uint64_t>(uploaded));
        outcome.stage = InetStage::Complete;
        return outcome;
    }
    outcome.stage = StageOfFailure(code, exchange, request.security);
    outcome.detail = errorText[0] ? errorText : curl_easy_strerror(code);
    if (exchange.sourceFailed)
        outcome.detail += " (" + exchange.sourceError + ")";
    return outcome;
}
