#pragma once

// A UDP socket on a loopback address (127.0.0.0/8 or ::1) with an ephemeral port, standing in
// for a manager or a stranger in the transport and delivery tests, plus small helpers to
// encode messages. Every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "message/packet.h"

namespace udp_test {

using Bytes = std::vector<unsigned char>;

struct Datagram {
    Bytes bytes;
    sockaddr_in from{};         // the sender, when it is an IPv4 one
    sockaddr_storage sender{};  // the sender, of either family
};

inline sockaddr_in Loopback(std::uint16_t port, const char* address = "127.0.0.1") {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

inline sockaddr_in6 Loopback6(std::uint16_t port, const char* address = "::1") {
    sockaddr_in6 result{};
    result.sin6_family = AF_INET6;
    result.sin6_port = htons(port);
    ::inet_pton(AF_INET6, address, &result.sin6_addr);
    return result;
}

inline socklen_t LengthOf(const sockaddr_storage& address) {
    return address.ss_family == AF_INET6 ? socklen_t{sizeof(sockaddr_in6)}
                                         : socklen_t{sizeof(sockaddr_in)};
}

class Peer {
  public:
    // Binds to `address` (IPv6 when it holds a ':') and `port` (0: an ephemeral port).
    explicit Peer(const char* address = "127.0.0.1", std::uint16_t port = 0) {
        const bool ipv6 = std::strchr(address, ':') != nullptr;
        mSocket = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (mSocket < 0) return;
        int bound = -1;
        if (ipv6) {
            sockaddr_in6 local = Loopback6(port, address);
            bound = ::bind(mSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        } else {
            sockaddr_in local = Loopback(port, address);
            bound = ::bind(mSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        }
        if (bound != 0) return;
        socklen_t length = sizeof mAny;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&mAny), &length);
        if (!ipv6) std::memcpy(&mAddress, &mAny, sizeof mAddress);
        mBound = true;
    }
    ~Peer() {
        if (mSocket >= 0) ::close(mSocket);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Bound() const { return mBound; }
    // Both families keep the port at the same place.
    std::uint16_t Port() const {
        return ntohs(reinterpret_cast<const sockaddr_in&>(mAny).sin_port);
    }
    const sockaddr_in& Address() const { return mAddress; }  // an IPv4 peer's address

    // The next datagram, or nothing when none arrives within `wait`.
    std::optional<Datagram> Receive(std::chrono::milliseconds wait) const {
        pollfd watch{mSocket, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
        Datagram datagram;
        datagram.bytes.resize(70000);
        socklen_t length = sizeof datagram.sender;
        const ssize_t count = ::recvfrom(mSocket, datagram.bytes.data(), datagram.bytes.size(), 0,
                                         reinterpret_cast<sockaddr*>(&datagram.sender), &length);
        if (count < 0) return std::nullopt;
        datagram.bytes.resize(static_cast<std::size_t>(count));
        if (datagram.sender.ss_family == AF_INET) {
            std::memcpy(&datagram.from, &datagram.sender, sizeof datagram.from);
        }
        return datagram;
    }

    // Sends to the sender of `received`, of either family.
    bool ReplyTo(const Datagram& received, const Bytes& bytes) const {
        const ssize_t sent = ::sendto(mSocket, bytes.data(), bytes.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&received.sender),
                                      LengthOf(received.sender));
        return sent == static_cast<ssize_t>(bytes.size());
    }

    bool SendTo(const sockaddr_in& to, const Bytes& bytes) const {
        const ssize_t sent = ::sendto(mSocket, bytes.data(), bytes.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return sent == static_cast<ssize_t>(bytes.size());
    }

  private:
    int mSocket = -1;
    bool mBound = false;
    sockaddr_in mAddress{};
    sockaddr_storage mAny{};
};

// The complete encoding of a message.
inline Bytes Encode(const kestrune::Packet& packet) {
    Bytes bytes(packet.TotalLength());
    unsigned char* cursor = bytes.data();
    packet.Build(cursor);
    return bytes;
}

// An SNMPv2c message of PDU type `type` (0xA2 GetResponse by default) with `requestId`.
inline Bytes Reply(int requestId, unsigned int type = 0xA2, const char* community = "public") {
    kestrune::Packet reply(type, 1);
    reply.Community(community);
    reply.RequestId(requestId);
    return Encode(reply);
}

inline bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_family == b.sin_family && a.sin_addr.s_addr == b.sin_addr.s_addr &&
           a.sin_port == b.sin_port;
}

inline std::string Dotted(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// The address of either family as text ("127.0.0.1", "::1").
inline std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                    sizeof text);
    } else {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                    sizeof text);
    }
    return text;
}

inline std::uint16_t PortOf(const sockaddr_storage& address) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace udp_test
