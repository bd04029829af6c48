#pragma once

#include <string>

#include "transport/resolver.h"
#include "transport/udp.h"

namespace kestrune {

class Packet;

// A Udp endpoint tied to one destination host and port. It resolves the host (IPv4, or IPv6
// for an IPv6 address or a name without IPv4 addresses; see ResolveHost), binds its socket to
// an ephemeral port on every local interface (or to the chosen source) and becomes ready;
// until then its sends answer 0 and its receives null without touching the socket. An IPv6
// destination gets an IPv6 socket in place of the IPv4 one of construction.
class UdpClient : public Udp {
  public:
    // No host: not ready until Host() is called. The destination port is 0.
    UdpClient();
    // Destination `port` and `host` (a dotted IPv4 address, an IPv6 address without brackets
    // or a host name), timeout 5 s.
    UdpClient(int port, const char* host);
    ~UdpClient() = default;

    // Keeps a copy of a non-empty (non-null) name, then resolves and binds (CommonInit).
    void Host(const char* host);
    // The destination host name, or null while none was given.
    const char* Host() const { return mHost.empty() ? nullptr : mHost.c_str(); }

    // Resolves the host into the destination address and, the first time it succeeds, binds
    // the socket to INADDR_ANY port 0 (in6addr_any for IPv6, or the source when one was
    // chosen); sets mReady on success. A failure leaves the client as it was and records an
    // error code in mErrorCode. Once bound, the socket's family is fixed: a later host of the
    // other family is refused with EAFNOSUPPORT.
    void CommonInit();

    // Binds the socket to `local` (address and port; port 0: an ephemeral one) in place of
    // every interface. Only the first binding uses it, so it is chosen before Host(). A source
    // of another family than the destination fails that binding with EAFNOSUPPORT.
    void Source(const SocketAddress& local);
    // True when the last CommonInit failed at the binding rather than at the resolution.
    bool BindFailed() const { return mBindFailed; }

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
    bool Bind(int family);

    std::string mHost;
    bool mBound = false;
    bool mBindFailed = false;
    bool mHasSource = false;
    SocketAddress mSource;
};

}  // namespace kestrune
