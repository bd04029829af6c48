#pragma once

// A UDP socket on a loopback address with an ephemeral port, standing in for a manager or a
// stranger in the transport and delivery tests, plus small helpers to encode messages. Every
// wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message/packet.h"

namespace udp_test {

using Bytes = std::vector<unsigned char>;

struct Datagram {
    Bytes bytes;
    sockaddr_in from{};
};

inline sockaddr_in Loopback(std::uint16_t port, const char* address = "127.0.0.1") {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

class Peer {
  public:
    // Binds to `address` and `port` (0: an ephemeral port).
    explicit Peer(const char* address = "127.0.0.1", std::uint16_t port = 0) {
        mSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local = Loopback(port, address);
        if (mSocket < 0 ||
            ::bind(mSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            return;
        }
        socklen_t length = sizeof mAddress;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&mAddress), &length);
        mBound = true;
    }
    ~Peer() {
        if (mSocket >= 0) ::close(mSocket);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool Bound() const { return mBound; }
    std::uint16_t Port() const { return ntohs(mAddress.sin_port); }
    const sockaddr_in& Address() const { return mAddress; }

    // The next datagram, or nothing when none arrives within `wait`.
    std::optional<Datagram> Receive(std::chrono::milliseconds wait) const {
        pollfd watch{mSocket, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
        Datagram datagram;
        datagram.bytes.resize(70000);
        socklen_t length = sizeof datagram.from;
        const ssize_t count = ::recvfrom(mSocket, datagram.bytes.data(), datagram.bytes.size(), 0,
                                         reinterpret_cast<sockaddr*>(&datagram.from), &length);
        if (count < 0) return std::nullopt;
        datagram.bytes.resize(static_cast<std::size_t>(count));
        return datagram;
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

}  // namespace udp_test
