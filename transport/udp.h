#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

namespace kestrune {

class Packet;

// One datagram socket with a read buffer, a receive timeout and the last system error. The
// socket is an IPv4 one unless a client reopens it for an IPv6 destination (OpenSocket).
// Nothing here throws on a system failure: the operation answers 0 or null and the errno of
// the failing call is kept in mErrorCode. Endpoints are not copied.
class Udp {
  public:
    // Timeout 5 s, no destination port (0); the socket is opened at once.
    Udp();
    // As Udp(), with the destination port and the receive timeout given.
    Udp(int port, unsigned int timeout);
    // Closes the socket.
    ~Udp();

    Udp(const Udp&) = delete;
    Udp& operator=(const Udp&) = delete;

    // Clears both socket addresses, sets a 4096-byte read buffer, opens an IPv4 socket (a
    // failure is recorded and construction goes on), sets the destination family and allows
    // datagrams to broadcast addresses.
    void CommonInit();

    // Destination port; its low 16 bits go into the destination address (of either family).
    int Port() const { return mPort; }
    void Port(int port);

    // Replaces the read buffer with one of `size` bytes. A longer datagram is cut to this size.
    unsigned int ReadBufferSize() const { return mReadBufferSize; }
    void ReadBufferSize(unsigned int size);

    // Stores the current errno in mErrorCode.
    void GetErrorCode();

    // Sends `count` bytes as one datagram to `destination` (of `size` bytes). Returns the
    // number of bytes sent, or 0 after a failure (errno recorded).
    int Send(const char* bytes, unsigned int count, sockaddr* destination, int size);
    // Encodes the message (TotalLength() bytes) and sends it as one datagram. Returns the
    // number of bytes sent, or 0 when encoding or sending failed; no exception leaves it.
    int Send(Packet* packet, sockaddr* destination, int size);

    // Waits up to mTimeout seconds (without limit when 0) for one datagram. On arrival the read
    // buffer holds the datagram, cut to the buffer size, followed by zero bytes up to its end;
    // the sender's address is stored through `sender` and `size` (in: room, out: length) when
    // both are given. Returns the read buffer, or null when nothing was received, in which case
    // the buffer keeps its earlier contents. The buffer stays valid until the next receive,
    // ReadBufferSize or destruction.
    char* Receive(sockaddr* sender, int* size);
    // Waits like Receive(sockaddr*, int*) and decodes the datagram only when it came from the
    // destination's address and port. Returns a new message that the caller owns, or null.
    // The argument is not read.
    Packet* Receive(int unused);
    // Waits like Receive(sockaddr*, int*) and hands back the read buffer (ReceivedLength()
    // bytes) only when the datagram came from the destination's address and port; null when
    // nothing arrived in time or it came from anywhere else. Nothing is decoded, so a caller
    // can read a message the v1/v2c decoder does not know.
    char* ReceiveFromDestination();

    // Observers.
    int ReceivedLength() const { return mReceivedLength; }
    const char* ReadBuffer() const { return mReadBuffer.data(); }
    int Socket() const { return mSocket; }
    // The IPv4 destination and local address. For an IPv6 socket these hold only the family
    // AF_INET6 and the port; the addresses are in Destination6() and LocalAddress6().
    const sockaddr_in& Destination() const { return mDestination; }
    const sockaddr_in& LocalAddress() const { return mLocalAddress; }
    const sockaddr_in6& Destination6() const { return mDestination6; }
    const sockaddr_in6& LocalAddress6() const { return mLocalAddress6; }
    // AF_INET or AF_INET6: the family of the socket, and so of the destination.
    int Family() const { return mFamily; }
    // The destination of the socket's family, as sendto takes it.
    const sockaddr* DestinationAddress() const;
    socklen_t DestinationLength() const;

  protected:
    // Replaces the socket with a new one of `family` (AF_INET or AF_INET6), set up as
    // CommonInit sets up its socket; the destination and local addresses take that family.
    // A failure is recorded in mErrorCode and leaves no socket.
    void OpenSocket(int family);
    // True when `sender` (of `size` bytes) is the destination's address and port.
    bool IsDestination(const sockaddr_storage& sender, int size) const;

    int mPort = 0;
    unsigned int mReadBufferSize = 0;
    std::vector<char> mReadBuffer;
    int mReceivedLength = 0;

  public:
    // errno of the last failure; 0 until one happens.
    int mErrorCode = 0;
    // Receive timeout in whole seconds; 0 waits without limit. May be changed at any time.
    unsigned int mTimeout = 5;

  protected:
    int mSocket = -1;
    sockaddr_in mDestination{};
    sockaddr_in mLocalAddress{};
    sockaddr_in6 mDestination6{};
    sockaddr_in6 mLocalAddress6{};
    int mFamily = AF_INET;

  public:
    // True once a client's host is resolved and its socket bound. Only UdpClient sets it.
    bool mReady = false;
};

}  // namespace kestrune
