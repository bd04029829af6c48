#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

namespace kestrune {

// A socket address of either family, with its length.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int Family() const { return storage.ss_family; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The families a lookup may answer with.
enum class AddressFamilies {
    kIpv4,          // IPv4 only
    kIpv4ThenIpv6,  // IPv4 when the host has such an address, else IPv6
};

// Turns a host text into one address (port 0). Numeric forms need no lookup: a dotted IPv4 address
// (also the shorter forms such as 127.1, and 255.255.255.255), and with kIpv4ThenIpv6 an IPv6
// address (a zone such as %eth0 allowed, no brackets). A name is looked up for its IPv4
// addresses and the first one in the resolver's order is taken; with kIpv4ThenIpv6 a name
// without any IPv4 address is looked up again for IPv6 and its first IPv6 address is taken.
//
// Returns 0 on success. On failure the address is left as it was and the result is
// EDESTADDRREQ for a null or empty text, errno when the resolver reports a system failure,
// and otherwise the resolver's own code (EAI_NONAME, EAI_AGAIN, ... — negative, so never
// taken for an errno) of the IPv4 lookup. errno is left as the last lookup left it.
int ResolveHost(const char* host, AddressFamilies families, SocketAddress& address);

// Reads a numeric IPv6 address (a zone allowed, no brackets) without any lookup. Returns
// false for any other text.
bool ParseIpv6Address(const char* text, sockaddr_in6& address);

}  // namespace kestrune
