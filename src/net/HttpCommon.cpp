/*
 * Turns a configured host into a request with an operation's defaults and the policy from the
 * settings. It also maps the stage where an exchange ended to a transfer code, and collects an
 * answer's body as text.
 */
#include "net/HttpCommon.h"

#include <cstring>

std::optional<CInetRequest> MakeInetRequest(const std::string& host, uint16_t defaultPort, InetSecurity security,
                                            const char* method, InetVersion version, const char* userAgent,
                                            const std::string& path)
{
    auto address = ParseInetAddress(host, defaultPort);
    if (!address)
        return std::nullopt;
    CInetRequest request;
    request.security = security;
    request.address = *address;
    request.method = method;
    request.version = version;
    request.userAgent = userAgent;
    request.path = path;
    request.policy = GetInetPolicyFromSettings();
    return request;
}

uint32_t TransferCodeOfStage(InetStage stage)
{
    switch (stage) {
    case InetStage::Complete:
        return 1000;
    case InetStage::Open:
        return 1002;
    case InetStage::Connect:
        return 1003;
    case InetStage::CreateRequest:
        return 1004;
    case InetStage::Send:
        return 1005;
    case InetStage::ReadHead:
        return 1006;
    case InetStage::ReadBody:
    // A stop asked for by a sink counts as a broken body here; the download and the probe handle
    // Stopped themselves before calling this.
    case InetStage::Stopped:
        return 1010;
    }
    return 1010;
}

InetVerdict CAnswerTextSink::OnBody(std::span<const char> block)
{
    // The text ends at a block's first zero byte, and the rest of that block is dropped, but later
    // blocks are still appended from their start.
    const void* zero = std::memchr(block.data(), '\0', block.size());
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - block.data()) : block.size();
    if (m_text.size() + length > kMaxAnswerLength)
        return InetVerdict::Stop;
    m_text.append(block.data(), length);
    return InetVerdict::Continue;
}
