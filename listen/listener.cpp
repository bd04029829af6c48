#include "listen/listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "listen/notification_output.h"

namespace kestrune {

namespace {

// The largest UDP payload: a datagram is always read whole.
constexpr std::size_t kLargestDatagram = 65535;
// Datagrams taken from one socket before the others get their turn and the output is flushed.
constexpr int kBatch = 64;
// Asked of the kernel so that a burst waits in the socket rather than being dropped while the
// output is written; the kernel may grant less (net.core.rmem_max).
constexpr int kReceiveBuffer = 8 << 20;

class Socket {
  public:
    explicit Socket(int fd) : mFd(fd) {}
    ~Socket() {
        if (mFd >= 0) ::close(mFd);
    }
    Socket(Socket&& other) noexcept : mFd(other.mFd) { other.mFd = -1; }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket& operator=(Socket&&) = delete;
    int fd() const { return mFd; }

  private:
    int mFd;
};

PeerAddress peerOf(const sockaddr_storage& address) {
    PeerAddress peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        }
        peer.port = ntohs(v6.sin6_port);
    } else if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        peer.port = ntohs(v4.sin_port);
    }
    peer.address = text;
    return peer;
}

std::string boundText(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "?";
    const PeerAddress peer = peerOf(address);
    const bool v6 = address.ss_family == AF_INET6;
    return (v6 ? "[" + peer.address + "]" : peer.address) + ":" + std::to_string(peer.port);
}

bool openSocket(const std::string& text, std::vector<Socket>& sockets, std::FILE* err) {
    ListenAddress address;
    if (!parseListenAddress(text, address)) {
        std::fprintf(err, "kestrune-listen: not ADDRESS:PORT: %s\n", text.c_str());
        return false;
    }
    const int family = address.address.ss_family;
    Socket socket(::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0) {
        std::fprintf(err, "kestrune-listen: cannot open a socket for %s: %s\n", text.c_str(),
                     std::strerror(errno));
        return false;
    }
    if (family == AF_INET6) {
        // [::] then means IPv6 only, so that 0.0.0.0 on the same port can be given beside it.
        const int on = 1;
        static_cast<void>(::setsockopt(socket.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on));
    }
    const int size = kReceiveBuffer;
    static_cast<void>(::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size));
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address.address), address.size) !=
        0) {
        std::fprintf(err, "kestrune-listen: cannot listen on %s: %s\n", text.c_str(),
                     std::strerror(errno));
        return false;
    }
    std::fprintf(err, "kestrune-listen: listening on %s\n", boundText(socket.fd()).c_str());
    sockets.push_back(std::move(socket));
    return true;
}

}  // namespace

int runListener(ListenOptions& options, std::FILE* out, std::FILE* err) {
    // SIGINT and SIGTERM are held back and let through only while waiting, so that a signal
    // ends the run between two datagrams and never in the middle of an output line.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    static volatile sig_atomic_t stopRequested = 0;
    stopRequested = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { stopRequested = 1; };
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::fprintf(err, "kestrune-listen: SNMPv3 engine ID %s\n",
                 hexText(options.receiver.usm.engineId).c_str());
    std::vector<Socket> sockets;
    for (const std::string& text : options.listen) {
        if (!openSocket(text, sockets, err)) return kListenSetupError;
    }
    std::fflush(err);

    Receiver receiver(std::move(options.receiver));
    std::vector<pollfd> watched;
    for (const Socket& socket : sockets) watched.push_back({socket.fd(), POLLIN, 0});
    std::vector<std::uint8_t> datagram(kLargestDatagram);
    std::vector<std::uint8_t> reply;

    using Clock = std::chrono::steady_clock;
    const bool bounded = options.timeout > 0;
    const Clock::time_point deadline =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
    long shown = 0;
    for (;;) {
        timespec limit{};
        if (bounded) {
            const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
            if (left == Clock::duration::zero()) break;
            const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            limit.tv_sec = static_cast<time_t>(nanos / 1000000000);
            limit.tv_nsec = static_cast<long>(nanos % 1000000000);
        }
        const int ready =
            ::ppoll(watched.data(), watched.size(), bounded ? &limit : nullptr, &waitMask);
        if (stopRequested) break;
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(err, "kestrune-listen: waiting failed: %s\n", std::strerror(errno));
            break;
        }
        for (const pollfd& entry : watched) {
            if ((entry.revents & (POLLIN | POLLERR)) == 0) continue;
            for (int i = 0; i < kBatch; ++i) {
                sockaddr_storage source{};
                socklen_t sourceSize = sizeof source;
                const ssize_t count =
                    ::recvfrom(entry.fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&source), &sourceSize);
                if (count < 0) break;  // drained (EAGAIN), or an ICMP error of an earlier reply
                const PeerAddress peer = peerOf(source);
                const bool accepted = receiver.Handle(
                    std::span<const std::uint8_t>(datagram.data(), static_cast<std::size_t>(count)),
                    peer, out, err, reply);
                if (!reply.empty()) {
                    // A lost Response is the sender's to retry; nothing to do about it here.
                    static_cast<void>(::sendto(entry.fd, reply.data(), reply.size(), 0,
                                               reinterpret_cast<const sockaddr*>(&source),
                                               sourceSize));
                }
                if (accepted && options.count > 0 && ++shown >= options.count) {
                    std::fflush(out);
                    return kListenDone;
                }
                if (accepted && options.count == 0) ++shown;
            }
        }
        std::fflush(out);
        std::fflush(err);
    }
    std::fflush(out);
    // The run ended by time or by a signal. With --count its target was not reached; without
    // it, the run succeeded when something arrived.
    if (options.count > 0) return kListenNothing;
    return shown > 0 ? kListenDone : kListenNothing;
}

}  // namespace kestrune
