/*
 * A Udp endpoint bound to one host. Host stores the name, and CommonInit resolves it: IPv4 first,
 * and IPv6 only for a name that has no IPv4 address. CommonInit reopens the socket when the family
 * differs, writes the destination and, on the first success, binds a local address. mReady gates
 * every send and receive, so no traffic passes until a bind has succeeded, and Source takes effect
 * only if it is set before that bind.
 */
#include "transport/udp_client.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>

namespace kestrune {

namespace {

constexpr unsigned int kClientTimeout = 5;

}  // namespace

UdpClient::UdpClient() = default;

// The base constructor has already opened an IPv4 socket and set the port; Host then resolves the
// name and may replace that socket.
UdpClient::UdpClient(int port, const char* host) : Udp(port, kClientTimeout) {
    Host(host);
}

void UdpClient::Host(const char* host) {
    // A null or empty host keeps the earlier name; when no name was ever given, resolution fails
    // with EDESTADDRREQ.
    if (host != nullptr && host[0] != '\0') mHost = host;
    CommonInit();
}

void UdpClient::Source(const SocketAddress& local) {
    mSource = local;
    mHasSource = true;
}

void UdpClient::CommonInit() {
    // A second call (Host again) re-resolves: the destination changes only when the new
    // resolution succeeds, and the socket keeps the binding of the first success.
    mBindFailed = false;
    SocketAddress resolved;
    const int status = ResolveHost(mHost.c_str(), AddressFamilies::kIpv4ThenIpv6, resolved);
    if (status != 0) {
        // This may be a negative resolver code, not only an errno.
        mErrorCode = status;
        return;
    }
    const int family = resolved.Family();
    if (family != mFamily) {
        // A bound socket cannot change family, so a name that now resolves to the other family
        // fails and the old destination stays.
        if (mBound) {
            mErrorCode = EAFNOSUPPORT;
            return;
        }
        OpenSocket(family);
        // OpenSocket has already recorded the errno.
        if (mSocket == -1) return;
    }
    if (family == AF_INET6) {
        const auto& address = reinterpret_cast<const sockaddr_in6&>(resolved.storage);
        mDestination6.sin6_addr = address.sin6_addr;
        // The scope id is kept, so a link-local destination such as fe80::1%eth0 is reached
        // through its zone.
        mDestination6.sin6_scope_id = address.sin6_scope_id;
    } else {
        mDestination.sin_addr = reinterpret_cast<const sockaddr_in&>(resolved.storage).sin_addr;
    }
    // Binding happens only once; a later Host call changes the destination but not the local
    // address.
    if (mBound) return;
    if (!Bind(family)) {
        mBindFailed = true;
        return;
    }
    mBound = true;
    mReady = true;
}

bool UdpClient::Bind(int family) {
    // A source whose family differs from the destination's cannot be bound, so the client stays
    // not ready.
    if (mHasSource && mSource.Family() != family) {
        mErrorCode = EAFNOSUPPORT;
        return false;
    }
    if (family == AF_INET6) {
        mLocalAddress6.sin6_family = AF_INET6;
        mLocalAddress6.sin6_addr = in6addr_any;
        // Port 0 lets the system pick a free local port.
        mLocalAddress6.sin6_port = htons(0);
        // A given source replaces these wildcard defaults entirely, its port included.
        if (mHasSource) std::memcpy(&mLocalAddress6, &mSource.storage, sizeof mLocalAddress6);
        // The IPv4 field also gets the family and port, so LocalAddress() reports the family the
        // same way Destination() does.
        mLocalAddress.sin_family = AF_INET6;
        mLocalAddress.sin_port = mLocalAddress6.sin6_port;
    } else {
        mLocalAddress.sin_family = AF_INET;
        mLocalAddress.sin_addr.s_addr = htonl(INADDR_ANY);
        mLocalAddress.sin_port = htons(0);
        if (mHasSource) std::memcpy(&mLocalAddress, &mSource.storage, sizeof mLocalAddress);
    }
    const sockaddr* local = family == AF_INET6 ? reinterpret_cast<const sockaddr*>(&mLocalAddress6)
                                               : reinterpret_cast<const sockaddr*>(&mLocalAddress);
    const socklen_t length =
        family == AF_INET6 ? socklen_t{sizeof mLocalAddress6} : socklen_t{sizeof mLocalAddress};
    if (::bind(mSocket, local, length) != 0) {
        GetErrorCode();
        return false;
    }
    return true;
}

int UdpClient::Send(const char* bytes, unsigned int count) {
    // Before a successful bind, sends return 0 without touching mErrorCode.
    if (!mReady) return 0;
    return Udp::Send(bytes, count, const_cast<sockaddr*>(DestinationAddress()),
                     static_cast<int>(DestinationLength()));
}

int UdpClient::Send(Packet* packet) {
    if (!mReady) return 0;
    return Udp::Send(packet, const_cast<sockaddr*>(DestinationAddress()),
                     static_cast<int>(DestinationLength()));
}

Packet* UdpClient::Receive(int unused) {
    if (!mReady) return nullptr;
    return Udp::Receive(unused);
}

char* UdpClient::Receive() {
    if (!mReady) return nullptr;
    // No sender is asked for, so a datagram from any address is accepted.
    return Udp::Receive(nullptr, nullptr);
}

char* UdpClient::ReceiveFromDestination() {
    if (!mReady) return nullptr;
    return Udp::ReceiveFromDestination();
}

}  // namespace kestrune
