#include "transport/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kestrune {

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

void Store(SocketAddress& address, const void* socketAddress, socklen_t length) {
    address.storage = sockaddr_storage{};
    std::memcpy(&address.storage, socketAddress, length);
    address.length = length;
}

void StoreIpv4(SocketAddress& address, in_addr ipv4) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr = ipv4;
    Store(address, &result, sizeof result);
}

// The first address of `family` that the resolver gives for `host`. Returns 0 or the code
// described at ResolveHost.
int LookUp(const char* host, int family, int flags, SocketAddress& address) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(host, nullptr, &hints, &found);
    const int lookupErrno = errno;
    const std::unique_ptr<addrinfo, AddrInfoDeleter> owned(found);
    const socklen_t expected =
        family == AF_INET ? socklen_t{sizeof(sockaddr_in)} : socklen_t{sizeof(sockaddr_in6)};
    if (status != 0 || found == nullptr || found->ai_addr == nullptr ||
        found->ai_family != family || found->ai_addrlen != expected) {
        // The resolver does not report its failures through errno. The result is errno when
        // the resolver says a system call failed (EAI_SYSTEM), and otherwise the resolver's own
        // code, which is negative.
        errno = lookupErrno;
        return status == EAI_SYSTEM ? lookupErrno : (status != 0 ? status : EAI_NONAME);
    }
    Store(address, found->ai_addr, found->ai_addrlen);
    errno = lookupErrno;
    return 0;
}

}  // namespace

bool ParseIpv6Address(const char* text, sockaddr_in6& address) {
    if (text == nullptr || std::strchr(text, ':') == nullptr) return false;
    // The numeric lookup reads zones (fe80::1%eth0) as well as plain addresses, and never
    // asks a name server.
    SocketAddress found;
    if (LookUp(text, AF_INET6, AI_NUMERICHOST, found) != 0) return false;
    std::memcpy(&address, &found.storage, sizeof address);
    return true;
}

int ResolveHost(const char* host, AddressFamilies families, SocketAddress& address) {
    if (host == nullptr || host[0] == '\0') {
        // Nothing to resolve: recorded as "destination address required".
        return EDESTADDRREQ;
    }
    // A dotted address is converted without any lookup: first the strict four-part form
    // (which also takes 255.255.255.255), then the shorter forms such as 127.1.
    in_addr ipv4{};
    if (::inet_pton(AF_INET, host, &ipv4) == 1) {
        StoreIpv4(address, ipv4);
        return 0;
    }
    const in_addr_t dotted = ::inet_addr(host);
    if (dotted != INADDR_NONE) {
        ipv4.s_addr = dotted;
        StoreIpv4(address, ipv4);
        return 0;
    }
    const bool ipv6Allowed = families == AddressFamilies::kIpv4ThenIpv6;
    sockaddr_in6 ipv6{};
    if (ipv6Allowed && ParseIpv6Address(host, ipv6)) {
        Store(address, &ipv6, sizeof ipv6);
        return 0;
    }

    // A name that has an IPv4 address goes to its first one, exactly as when only IPv4 was
    // known: a manager reached over IPv4 until now is not moved to IPv6 behind its users'
    // backs because its name also has an IPv6 address. Only a name without any IPv4 address
    // is looked up again, for IPv6; when that fails too, the IPv4 lookup's failure is the one
    // reported.
    const int ipv4Status = LookUp(host, AF_INET, 0, address);
    if (ipv4Status == 0 || !ipv6Allowed) return ipv4Status;
    const int ipv4Errno = errno;
    if (LookUp(host, AF_INET6, 0, address) == 0) return 0;
    errno = ipv4Errno;
    return ipv4Status;
}

}  // namespace kestrune
