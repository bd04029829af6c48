#include "transport/udp_client.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <memory>

namespace kestrune {

namespace {

constexpr unsigned int kClientTimeout = 5;

struct AddrInfoDeleter {
    void operator()(addrinfo* info) const { ::freeaddrinfo(info); }
};

}  // namespace

UdpClient::UdpClient() = default;

UdpClient::UdpClient(int port, const char* host) : Udp(port, kClientTimeout) {
    Host(host);
}

void UdpClient::Host(const char* host) {
    if (host != nullptr && host[0] != '\0') mHost = host;
    CommonInit();
}

bool UdpClient::Resolve(in_addr& address) {
    if (mHost.empty()) {
        // Nothing to send to: recorded as "destination address required".
        mErrorCode = EDESTADDRREQ;
        return false;
    }
    // A dotted address is converted without any lookup: first the strict four-part form
    // (which also takes 255.255.255.255), then the shorter forms such as 127.1.
    if (::inet_pton(AF_INET, mHost.c_str(), &address) == 1) return true;
    const in_addr_t dotted = ::inet_addr(mHost.c_str());
    if (dotted != INADDR_NONE) {
        address.s_addr = dotted;
        return true;
    }

    // A host name: its first IPv4 address.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(mHost.c_str(), nullptr, &hints, &found);
    const std::unique_ptr<addrinfo, AddrInfoDeleter> owned(found);
    if (status != 0 || found == nullptr || found->ai_addr == nullptr ||
        found->ai_family != AF_INET) {
        // The resolver does not report its failures through errno. mErrorCode gets errno when
        // the resolver says a system call failed (EAI_SYSTEM), and otherwise the resolver's own
        // code, which is negative (EAI_NONAME, EAI_AGAIN, ...) and so never taken for an errno.
        mErrorCode = status == EAI_SYSTEM ? errno : (status != 0 ? status : EAI_NONAME);
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    return true;
}

void UdpClient::CommonInit() {
    // A second call (Host again) re-resolves: the destination changes only when the new
    // resolution succeeds, and the socket keeps the binding of the first success.
    in_addr address{};
    if (!Resolve(address)) return;
    mDestination.sin_addr = address;
    if (mBound) return;

    mLocalAddress.sin_family = AF_INET;
    mLocalAddress.sin_addr.s_addr = htonl(INADDR_ANY);
    mLocalAddress.sin_port = htons(0);
    if (::bind(mSocket, reinterpret_cast<const sockaddr*>(&mLocalAddress), sizeof mLocalAddress) !=
        0) {
        GetErrorCode();
        return;
    }
    mBound = true;
    mReady = true;
}

int UdpClient::Send(const char* bytes, unsigned int count) {
    if (!mReady) return 0;
    return Udp::Send(bytes, count, reinterpret_cast<sockaddr*>(&mDestination), sizeof mDestination);
}

int UdpClient::Send(Packet* packet) {
    if (!mReady) return 0;
    return Udp::Send(packet, reinterpret_cast<sockaddr*>(&mDestination), sizeof mDestination);
}

Packet* UdpClient::Receive(int unused) {
    if (!mReady) return nullptr;
    return Udp::Receive(unused);
}

char* UdpClient::Receive() {
    if (!mReady) return nullptr;
    return Udp::Receive(nullptr, nullptr);
}

char* UdpClient::ReceiveFromDestination() {
    if (!mReady) return nullptr;
    return Udp::ReceiveFromDestination();
}

}  // namespace kestrune
