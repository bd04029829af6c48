/*
 * Wraps one datagram socket. Construction opens an IPv4 socket through CommonInit, and Port writes
 * the port into both the IPv4 and IPv6 destinations. OpenSocket can swap in a socket of the other
 * family and keeps that port. Sends either encode a Packet into a temporary buffer or pass raw
 * bytes to sendto. Receives wait with select until mTimeout runs out, read into a scratch buffer,
 * then copy into the read buffer that callers hold pointers to; ReceiveFromDestination and
 * Receive(int) also drop datagrams from anyone but the destination.
 */
#include "transport/udp.h"

#include <arpa/inet.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "ber/snmp_parser.h"
#include "message/packet.h"

namespace kestrune {

namespace {

// recvfrom cuts a datagram longer than the read buffer to the buffer's size.
constexpr unsigned int kDefaultReadBufferSize = 4096;

}  // namespace

Udp::Udp() {
    CommonInit();
}

// mTimeout is set in the initializer, before CommonInit runs; Port then writes the port into both
// destinations of the socket just opened.
Udp::Udp(int port, unsigned int timeout) : mTimeout(timeout) {
    CommonInit();
    Port(port);
}

Udp::~Udp() {
    if (mSocket != -1) ::close(mSocket);
}

void Udp::CommonInit() {
    std::memset(&mDestination, 0, sizeof mDestination);
    std::memset(&mLocalAddress, 0, sizeof mLocalAddress);
    std::memset(&mDestination6, 0, sizeof mDestination6);
    std::memset(&mLocalAddress6, 0, sizeof mLocalAddress6);
    // The buffer is sized before the socket is opened, so a socket failure still leaves a usable
    // buffer, with mSocket at -1.
    ReadBufferSize(kDefaultReadBufferSize);
    OpenSocket(AF_INET);
}

void Udp::OpenSocket(int family) {
    // Close-on-exec, so that a program started by the process never inherits the socket. A
    // second call replaces the socket of the first.
    if (mSocket != -1) ::close(mSocket);
    mSocket = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // mSocket stays -1 here, and Receive refuses a negative descriptor.
    if (mSocket == -1) GetErrorCode();

    mFamily = family;
    mDestination.sin_family = static_cast<sa_family_t>(family);
    mDestination6.sin6_family = AF_INET6;
    // The IPv6 destination copies the port already set, so reopening in another family keeps the
    // port that Port gave.
    mDestination6.sin6_port = mDestination.sin_port;

    const int allow = 1;
    static_cast<void>(::setsockopt(mSocket, SOL_SOCKET, SO_BROADCAST, &allow, sizeof allow));
}

void Udp::Port(int port) {
    mPort = port;
    // Only the low 16 bits are kept, in network order: port 65697 (65536 + 161) becomes 161.
    mDestination.sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    mDestination6.sin6_port = mDestination.sin_port;
}

const sockaddr* Udp::DestinationAddress() const {
    if (mFamily == AF_INET6) return reinterpret_cast<const sockaddr*>(&mDestination6);
    return reinterpret_cast<const sockaddr*>(&mDestination);
}

socklen_t Udp::DestinationLength() const {
    return mFamily == AF_INET6 ? socklen_t{sizeof mDestination6} : socklen_t{sizeof mDestination};
}

void Udp::ReadBufferSize(unsigned int size) {
    // Swapping with a fresh, zero-filled vector frees the old storage, so a pointer returned by an
    // earlier Receive no longer points into the buffer.
    std::vector<char>(size).swap(mReadBuffer);
    mReadBufferSize = size;
}

void Udp::GetErrorCode() {
    mErrorCode = errno;
}

int Udp::Send(const char* bytes, unsigned int count, sockaddr* destination, int size) {
    const ssize_t sent =
        ::sendto(mSocket, bytes, count, 0, destination, static_cast<socklen_t>(std::max(size, 0)));
    if (sent < 0) {
        GetErrorCode();
        return 0;
    }
    return static_cast<int>(sent);
}

int Udp::Send(Packet* packet, sockaddr* destination, int size) {
    if (packet == nullptr) return 0;
    try {
        // An exception from TotalLength, the allocation or Build is caught below, and the result
        // is 0 with mErrorCode untouched.
        const unsigned int length = packet->TotalLength();
        std::vector<unsigned char> encoded(length);
        unsigned char* cursor = encoded.data();
        packet->Build(cursor);  // writes exactly `length` bytes; the cursor stays at the start
        return Send(reinterpret_cast<const char*>(encoded.data()), length, destination, size);
    } catch (...) {
        // A message that cannot be measured or encoded is simply not sent.
        return 0;
    }
}

char* Udp::Receive(sockaddr* sender, int* size) {
    // Reset first, so a call that times out or fails never leaves an old length beside the buffer.
    mReceivedLength = 0;
    // select() cannot watch a descriptor outside its fixed-size set.
    if (mSocket < 0 || mSocket >= FD_SETSIZE) return nullptr;

    // A signal that interrupts the wait does not end it: the wait goes on for the time left.
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, before the loop, so a retry after EINTR waits only the
    // remainder: with mTimeout 5 and an interrupt at 2 s, select gets about 3 s.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(mTimeout);
    int ready = 0;
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(mSocket, &readable);
        timeval limit{};
        // A null limit makes select wait without end, which is what mTimeout 0 means.
        timeval* limitPointer = nullptr;
        if (mTimeout != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                std::max(deadline - Clock::now(), Clock::duration::zero()));
            limit.tv_sec = static_cast<time_t>(left.count() / 1000000);
            limit.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
            limitPointer = &limit;
        }
        ready = ::select(mSocket + 1, &readable, nullptr, nullptr, limitPointer);
        if (ready < 0 && errno == EINTR) continue;
        break;
    }
    // Time ran out or select failed: nothing is recorded and the buffer is left as it was.
    if (ready <= 0) return nullptr;

    // recvfrom writes into a scratch vector first, so a failed read leaves mReadBuffer untouched.
    std::vector<char> scratch(mReadBufferSize);
    socklen_t senderLength = 0;
    const bool wantSender = sender != nullptr && size != nullptr;
    // The caller's room becomes recvfrom's in/out length; a negative room becomes 0.
    if (wantSender) senderLength = static_cast<socklen_t>(std::max(*size, 0));
    const ssize_t count =
        ::recvfrom(mSocket, scratch.data(), scratch.size(), 0, wantSender ? sender : nullptr,
                   wantSender ? &senderLength : nullptr);
    if (count > 0) {
        // The whole buffer is zeroed before the copy, so a datagram shorter than the previous one
        // leaves none of the older bytes after it.
        std::fill(mReadBuffer.begin(), mReadBuffer.end(), '\0');
        std::copy_n(scratch.begin(), count, mReadBuffer.begin());
        mReceivedLength = static_cast<int>(count);
        if (wantSender) *size = static_cast<int>(senderLength);
        return mReadBuffer.data();
    }
    GetErrorCode();
    mReceivedLength = 0;
    return nullptr;
}

bool Udp::IsDestination(const sockaddr_storage& sender, int size) const {
    if (mFamily == AF_INET6) {
        const auto& from = reinterpret_cast<const sockaddr_in6&>(sender);
        // A destination with a zone (a link-local address) answers from that zone only.
        return size >= static_cast<int>(sizeof from) && from.sin6_family == AF_INET6 &&
               IN6_ARE_ADDR_EQUAL(&from.sin6_addr, &mDestination6.sin6_addr) &&
               from.sin6_port == mDestination6.sin6_port &&
               (mDestination6.sin6_scope_id == 0 ||
                from.sin6_scope_id == mDestination6.sin6_scope_id);
    }
    const auto& from = reinterpret_cast<const sockaddr_in&>(sender);
    return size >= static_cast<int>(sizeof from) && from.sin_family == AF_INET &&
           from.sin_addr.s_addr == mDestination.sin_addr.s_addr &&
           from.sin_port == mDestination.sin_port;
}

char* Udp::ReceiveFromDestination() {
    sockaddr_storage sender{};
    // senderSize starts at the full storage size, so recvfrom has room for either family.
    int senderSize = sizeof sender;
    if (Receive(reinterpret_cast<sockaddr*>(&sender), &senderSize) == nullptr) return nullptr;
    // A datagram from another address or port has still been read, so it is consumed and not left
    // queued.
    if (mReceivedLength == 0 || !IsDestination(sender, senderSize)) return nullptr;
    return mReadBuffer.data();
}

Packet* Udp::Receive(int) {
    if (ReceiveFromDestination() == nullptr) return nullptr;
    // The parser gets only the received bytes, not the zero padding after them.
    SnmpParser parser(reinterpret_cast<const unsigned char*>(mReadBuffer.data()),
                      static_cast<unsigned int>(mReceivedLength));
    return parser.packet();
}

}  // namespace kestrune
