/*
 * Turns option text into addresses. ReadPort accepts only 1 to 5 decimal digits with a value up to
 * 65535. SplitBracketed splits "[INSIDE]" from an optional ":PORT", checks INSIDE with
 * ParseIpv6Address, and writes its outputs only once every check has passed. ReadBracketedAddress
 * passes its outputs straight to SplitBracketed. ReadSourceAddress builds a SocketAddress from
 * either the bracketed IPv6 form or an IPv4 dotted quad, copying the sockaddr into the storage and
 * setting the length to match.
 */
#include "tool/address_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

using namespace kestrune;

namespace {

bool ReadPort(std::string_view digits, int& port) {
    // The five-digit cap keeps the running value at most 99999, so the int cannot overflow before
    // the 65535 check.
    if (digits.empty() || digits.size() > 5) return false;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

// Splits "[INSIDE]" or "[INSIDE]:PORT"; `hasPort` tells which.
std::string SplitBracketed(std::string_view text, std::string& inside, int& port, bool& hasPort) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return "no closing bracket";
    const std::string_view rest = text.substr(close + 1);
    int readPort = 0;
    if (!rest.empty()) {
        if (rest[0] != ':') return "text after the closing bracket is not :PORT";
        if (!ReadPort(rest.substr(1), readPort)) return "the port is not a number from 0 to 65535";
    }
    // This assumes text[0] is '['. For "[]" the candidate is empty, and it is left to
    // ParseIpv6Address to refuse it.
    const std::string candidate(text.substr(1, close - 1));
    sockaddr_in6 ipv6{};
    if (!ParseIpv6Address(candidate.c_str(), ipv6))
        return "not an IPv6 address inside the brackets";
    inside = candidate;
    // Outputs are written only after every check has passed, so a failure leaves the caller's
    // values untouched.
    hasPort = !rest.empty();
    if (hasPort) port = readPort;
    return {};
}

}  // namespace

std::string ReadBracketedAddress(std::string_view text, std::string& address, int& port) {
    bool hasPort = false;
    return SplitBracketed(text, address, port, hasPort);
}

std::string ReadSourceAddress(std::string_view text, SocketAddress& source) {
    int port = 0;
    if (!text.empty() && text[0] == '[') {
        std::string inside;
        bool hasPort = false;
        std::string problem = SplitBracketed(text, inside, port, hasPort);
        if (!problem.empty()) return problem;
        sockaddr_in6 ipv6{};
        // The result is not checked because SplitBracketed has just parsed this same text
        // successfully.
        ParseIpv6Address(inside.c_str(), ipv6);
        // The port is still 0 when no ":PORT" was written, since SplitBracketed leaves it alone
        // then.
        ipv6.sin6_port = htons(static_cast<std::uint16_t>(port));
        source = SocketAddress{};
        std::memcpy(&source.storage, &ipv6, sizeof ipv6);
        source.length = sizeof ipv6;
        return {};
    }
    // Without a colon, colon is npos and substr takes the whole text as the dotted quad.
    const std::size_t colon = text.find(':');
    const std::string dotted(text.substr(0, colon));
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    if (::inet_pton(AF_INET, dotted.c_str(), &ipv4.sin_addr) != 1) {
        return "not an IPv4 address or a bracketed IPv6 address";
    }
    if (colon != std::string_view::npos && !ReadPort(text.substr(colon + 1), port)) {
        return "the port is not a number from 0 to 65535";
    }
    ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
    // The whole SocketAddress is reset first, so bytes beyond the copied sockaddr are zero.
    source = SocketAddress{};
    std::memcpy(&source.storage, &ipv4, sizeof ipv4);
    source.length = sizeof ipv4;
    return {};
}
