#pragma once

#include <string>

#include "transport/udp.h"

namespace kestrune {

class Packet;

// A Udp endpoint tied to one destination host and port. It resolves the host (IPv4 only),
// binds its socket to an ephemeral port on every local interface and becomes ready; until
// then its sends answer 0 and its receives null without touching the socket.
class UdpClient : public Udp {
  public:
    // No host: not ready until Host() is called. The destination port is 0.
    UdpClient();
    // Destination `port` and `host` (a dotted IPv4 address or a host name), timeout 5 s.
    UdpClient(int port, const char* host);
    ~UdpClient() = default;

    // Keeps a copy of a non-empty (non-null) name, then resolves and binds (CommonInit).
    void Host(const char* host);
    // The destination host name, or null while none was given.
    const char* Host() const { return mHost.empty() ? nullptr : mHost.c_str(); }

    // Resolves the host into the destination address and, the first time it succeeds, binds
    // the socket to INADDR_ANY port 0; sets mReady on success. A failure leaves the client as
    // it was and records an error code in mErrorCode.
    void CommonInit();

    // When ready, sends to the destination; else 0. Results as Udp::Send.
    int Send(const char* bytes, unsigned int count);
    int Send(Packet* packet);
    // When ready, Udp::Receive(int): the decoded reply from the destination, or null.
    Packet* Receive(int unused);
    // When ready, the read buffer holding the next datagram from anyone, or null.
    char* Receive();
    // When ready, Udp::ReceiveFromDestination(): the raw reply from the destination, or null.
    char* ReceiveFromDestination();

  private:
    bool Resolve(in_addr& address);

    std::string mHost;
    bool mBound = false;
};

}  // namespace kestrune
