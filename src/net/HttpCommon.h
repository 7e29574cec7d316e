#pragma once

// What the four request operations share: how a request is formed, how an answer text is
// collected, and how a failed step becomes a transfer code.

#include "platform/inet/Inet.h"

#include <cstdint>
#include <optional>
#include <string>

inline constexpr uint16_t kHttpPort = 80;
inline constexpr uint16_t kHttpsPort = 443;

// An answer text larger than this is not an answer of the service; the exchange fails.
inline constexpr size_t kMaxAnswerLength = 16 * 1024 * 1024;

inline constexpr const char* kKestrinUserAgent = "Kestrin";
inline constexpr const char* kOmbrelUserAgent = "Ombrel";

// The header block of the form post, the download and the probe. The service reads
// "Accept_Encoding" with an underscore, so no compressed answer is ever asked for.
inline const char* const kFormHeaderLines[] = {
    "Accept-Language: ko",
    "Content-Type: application/x-www-form-urlencoded",
    "Accept_Encoding: gzip, deflate",
    "Accept: */*",
};

// A request to the configured host (which may carry ":port") with the given defaults;
// nothing when the host text is not a host.
std::optional<CInetRequest> MakeInetRequest(const std::string& host, uint16_t defaultPort, InetSecurity security,
                                            const char* method, InetVersion version, const char* userAgent,
                                            const std::string& path);

uint32_t TransferCodeOfStage(InetStage stage);

// Collects an answer's body as text. Each block counts up to its first zero byte, as the
// service's answers are text; an answer over kMaxAnswerLength stops the exchange.
class CAnswerTextSink : public IInetResponseSink {
public:
    InetVerdict OnHead(const CInetResponseHead&) override { return InetVerdict::Continue; }
    InetVerdict OnBody(std::span<const char> block) override;

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};
