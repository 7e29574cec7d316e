/*
 * Turns a configured server text into a host and port, checking its characters, and
 * percent-encodes text for a URL path. A leading bracket marks an IPv6 address, which keeps its
 * brackets; otherwise the host runs up to the first colon. Anything after the host must be a colon
 * and a port, else the default port stays.
 */
#include "platform/inet/Inet.h"

#include <cctype>
#include <charconv>

namespace {

bool IsHostNameCharacter(char c)
{
    // The cast to unsigned char keeps bytes above 127 inside the range isalnum accepts.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

Result<uint16_t> ParsePort(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes digits only, so a sign or space fails, and the end check refuses trailing
    // text: "80x" is rejected, "8080" gives 8080, and port 0 is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535)
        return MakeError(ErrorKind::Invalid, "not a port number: " + std::string(text));
    return static_cast<uint16_t>(value);
}

} // namespace

Result<CInetAddress> ParseInetAddress(std::string_view configured, uint16_t defaultPort)
{
    CInetAddress address;
    address.port = defaultPort;
    std::string_view rest;
    if (configured.starts_with('[')) {
        const size_t close = configured.find(']');
        if (close == std::string_view::npos)
            return MakeError(ErrorKind::Invalid, "unclosed IPv6 address");
        // For "[::1]:8080" the inner text is "::1", the host becomes "[::1]" and the rest ":8080";
        // the brackets let host and port be joined with a colon later.
        const std::string_view inner = configured.substr(1, close - 1);
        if (inner.empty() || inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
            return MakeError(ErrorKind::Invalid, "not an IPv6 address");
        address.host = "[" + std::string(inner) + "]";
        rest = configured.substr(close + 1);
    } else {
        // An unbracketed "::1" leaves an empty name and is refused; "a:b:c" leaves ":b:c", whose
        // port text fails.
        const size_t colon = configured.find(':');
        const std::string_view name = configured.substr(0, colon);
        if (name.empty())
            return MakeError(ErrorKind::Invalid, "no host name");
        for (char c : name) {
            if (!IsHostNameCharacter(c))
                return MakeError(ErrorKind::Invalid, "not a host name");
        }
        address.host = std::string(name);
        rest = colon == std::string_view::npos ? std::string_view() : configured.substr(colon);
    }
    if (rest.empty())
        return address;
    if (rest[0] != ':')
        return MakeError(ErrorKind::Invalid, "unexpected text after the host");
    auto port = ParsePort(rest.substr(1));
    if (!port)
        return port.GetError();
    address.port = *port;
    return address;
}

std::string EscapeUrlSegment(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += c;
        } else {
            escaped += '%';
            // Upper-case hex, high nibble first: a space gives "%20", a slash "%2F".
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        }
    }
    return escaped;
}
