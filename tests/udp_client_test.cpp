// The client on loopback: resolving the destination without lookups for dotted addresses,
// staying inert when not ready, and decoding only replies from the destination's address and
// port.

#include "transport/udp_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "message/packet.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using udp_test::Bytes;
using udp_test::Peer;
using Clock = std::chrono::steady_clock;

// A name the resolver rejects without asking any server: one label is longer than 63 bytes.
const std::string kUnresolvable = std::string(70, 'a') + ".example";

// The result of getsockname is not checked. On failure the zeroed address is returned, and an
// unbound socket reports port 0. NotReadyClientSendsNothingAndReturnsAtOnce reads port 0 as "never
// sent".
sockaddr_in BoundAddress(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return address;
}

TEST(UdpClient, ResolvesDottedAddressesWithoutLookupAndRejectsBadNames) {
    struct Row {
        const char* name;
        const char* host;
        bool ready;
        const char* destination;  // when ready
        int error;                // when not ready; 0: any non-zero code
    };
    // "127.1" uses the short dotted form, in which the last number fills the remaining three
    // bytes, giving 127.0.0.1. The unresolvable name's code varies with the resolver, so error 0
    // only requires it to be non-zero.
    const Row rows[] = {
        {"dotted quad", "127.0.0.1", true, "127.0.0.1", 0},
        {"short dotted form", "127.1", true, "127.0.0.1", 0},
        // The all-ones address is a valid destination, not a failed conversion. Never sent to.
        {"all-ones address", "255.255.255.255", true, "255.255.255.255", 0},
        {"label over 63 characters", kUnresolvable.c_str(), false, nullptr, 0},
        {"empty name", "", false, nullptr, EDESTADDRREQ},
        {"no name", nullptr, false, nullptr, EDESTADDRREQ},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UdpClient client(162, row.host);
        ASSERT_EQ(client.mReady, row.ready);
        if (row.ready) {
            EXPECT_EQ(client.mErrorCode, 0);
            // Host() hands back the same text that was given, not the converted address.
            EXPECT_STREQ(client.Host(), row.host);
            EXPECT_EQ(client.Port(), 162);
            EXPECT_EQ(udp_test::Dotted(client.Destination().sin_addr), row.destination);
            EXPECT_EQ(client.Destination().sin_port, htons(162));
            EXPECT_EQ(client.Destination().sin_family, AF_INET);
            // Bound to an ephemeral port on every interface.
            const sockaddr_in local = BoundAddress(client.Socket());
            // An address of INADDR_ANY with a non-zero port means the client bound before sending
            // and the kernel chose the ephemeral port.
            EXPECT_EQ(local.sin_addr.s_addr, htonl(INADDR_ANY));
            EXPECT_NE(local.sin_port, 0);
            EXPECT_EQ(client.LocalAddress().sin_family, AF_INET);
            // LocalAddress keeps the requested bind address with port 0, not the port the kernel
            // assigned.
            EXPECT_EQ(client.LocalAddress().sin_port, 0);
        } else if (row.error != 0) {
            EXPECT_EQ(client.mErrorCode, row.error);
        } else {
            EXPECT_NE(client.mErrorCode, 0);
        }
    }
}

TEST(UdpClient, NotReadyClientSendsNothingAndReturnsAtOnce) {
    UdpClient client(162, kUnresolvable.c_str());
    ASSERT_FALSE(client.mReady);
    Packet trap(0xA7, 1);
    // Both Send overloads report 0 bytes sent.
    EXPECT_EQ(client.Send(&trap), 0);
    EXPECT_EQ(client.Send("abc", 3), 0);
    EXPECT_EQ(BoundAddress(client.Socket()).sin_port, 0);  // the socket never left the host

    // A waiting Receive would take 5 s with this timeout, so the under-1-second check proves that
    // neither call waits on a client that is not ready.
    client.mTimeout = 5;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(client.Receive(0), nullptr);
    EXPECT_EQ(client.Receive(), nullptr);
    EXPECT_LT(Clock::now() - start, 1s);

    // A client made without a host is not ready and has a null Host().
    UdpClient empty;
    EXPECT_FALSE(empty.mReady);
    EXPECT_EQ(empty.Host(), nullptr);
    EXPECT_EQ(empty.Send(&trap), 0);
}

TEST(UdpClient, Ipv6DestinationGetsAnIpv6SocketWhoseFamilyStays) {
    UdpClient client(162, "::1");
    // EADDRNOTAVAIL from a "::1" destination means the host has no IPv6, so the test skips instead
    // of failing.
    if (!client.mReady && client.mErrorCode == EADDRNOTAVAIL) GTEST_SKIP() << "no IPv6 here";
    ASSERT_TRUE(client.mReady);
    EXPECT_EQ(client.mErrorCode, 0);
    EXPECT_EQ(client.Family(), AF_INET6);
    // Viewed as sockaddr_in, the family and port fields sit where sockaddr_in6 keeps its own, so
    // these checks hold for an IPv6 destination too.
    EXPECT_EQ(client.Destination().sin_family, AF_INET6);
    EXPECT_EQ(client.Destination().sin_port, htons(162));
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&client.Destination6().sin6_addr));
    EXPECT_EQ(client.Destination6().sin6_port, htons(162));
    EXPECT_EQ(client.DestinationLength(), sizeof(sockaddr_in6));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(client.Socket(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    // The IPv6 socket is bound to the "::" wildcard on an ephemeral port, matching the IPv4 bind
    // to INADDR_ANY.
    EXPECT_EQ(udp_test::AddressText(bound), "::");
    EXPECT_NE(udp_test::PortOf(bound), 0);

    // Once bound, a host of the other family cannot be reached from this socket.
    client.Host("127.0.0.1");
    EXPECT_TRUE(client.mReady);
    EXPECT_EQ(client.mErrorCode, EAFNOSUPPORT);
    EXPECT_TRUE(IN6_IS_ADDR_LOOPBACK(&client.Destination6().sin6_addr));

    UdpClient ipv4(162, "127.0.0.1");
    ASSERT_TRUE(ipv4.mReady);
    // The same refusal holds the other way round: an IPv4 socket cannot take an IPv6 host, and its
    // destination and family stay as they were.
    ipv4.Host("::1");
    EXPECT_EQ(ipv4.mErrorCode, EAFNOSUPPORT);
    EXPECT_EQ(udp_test::Dotted(ipv4.Destination().sin_addr), "127.0.0.1");
    EXPECT_EQ(ipv4.Family(), AF_INET);
}

TEST(UdpClient, Ipv6ExchangeAcceptsRepliesFromTheDestinationOnly) {
    Peer manager("::1");
    Peer otherPort("::1");
    if (!manager.Bound() || !otherPort.Bound()) GTEST_SKIP() << "::1 cannot be bound here";
    UdpClient client(manager.Port(), "::1");
    ASSERT_TRUE(client.mReady);
    client.mTimeout = 2;
    Packet inform(0xA6, 1);
    inform.RequestId(4001);
    // Send returns the byte count written, which must be the packet's full encoded length.
    ASSERT_EQ(client.Send(&inform), static_cast<int>(inform.TotalLength()));
    const auto request = manager.Receive(2s);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->bytes, udp_test::Encode(inform));

    // The reply from the same address but another port is refused, so this receive yields null.
    // The manager's reply, sent afterwards, is then decoded.
    ASSERT_TRUE(otherPort.ReplyTo(*request, udp_test::Reply(4001)));
    EXPECT_EQ(client.Receive(0), nullptr);
    ASSERT_TRUE(manager.ReplyTo(*request, udp_test::Reply(4001)));
    const std::unique_ptr<Packet> reply(client.Receive(0));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->RequestId(), 4001);
}

SocketAddress Ipv4Source(const char* dotted, std::uint16_t port = 0) {
    // Port 0 lets the kernel choose the source port when the client binds.
    const sockaddr_in address = udp_test::Loopback(port, dotted);
    SocketAddress source;
    std::memcpy(&source.storage, &address, sizeof address);
    source.length = sizeof address;
    return source;
}

TEST(UdpClient, SourceIsBoundInPlaceOfEveryInterface) {
    UdpClient client;
    client.Port(162);
    client.Source(Ipv4Source("127.0.0.2"));
    // Host is the call after which these tests read mReady and BindFailed, so the port and the
    // source are set before it.
    client.Host("127.0.0.1");
    if (!client.mReady && client.mErrorCode == EADDRNOTAVAIL) {
        GTEST_SKIP() << "127.0.0.2 cannot be bound here";
    }
    ASSERT_TRUE(client.mReady);
    EXPECT_FALSE(client.BindFailed());
    EXPECT_EQ(udp_test::Dotted(BoundAddress(client.Socket()).sin_addr), "127.0.0.2");
    // Both the kernel's view of the socket and the client's own record show the source in place of
    // the wildcard.
    EXPECT_EQ(udp_test::Dotted(client.LocalAddress().sin_addr), "127.0.0.2");

    struct Row {
        const char* name;
        SocketAddress source;
        const char* host;
        bool bindFailed;
        int error;
    };
    SocketAddress ipv6Source;
    const sockaddr_in6 loopback6 = udp_test::Loopback6(0);
    std::memcpy(&ipv6Source.storage, &loopback6, sizeof loopback6);
    ipv6Source.length = sizeof loopback6;
    // A host that does not resolve fails before any bind, so BindFailed stays false. The other two
    // rows fail at the bind, with its specific error code.
    const Row rows[] = {
        {"address of no local interface", Ipv4Source("192.0.2.1"), "127.0.0.1", true,
         EADDRNOTAVAIL},
        {"source of the other family", ipv6Source, "127.0.0.1", true, EAFNOSUPPORT},
        {"host that does not resolve", Ipv4Source("127.0.0.1"), kUnresolvable.c_str(), false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UdpClient failing;
        failing.Port(162);
        failing.Source(row.source);
        failing.Host(row.host);
        EXPECT_FALSE(failing.mReady);
        EXPECT_EQ(failing.BindFailed(), row.bindFailed);
        if (row.error != 0) {
            EXPECT_EQ(failing.mErrorCode, row.error);
        } else {
            EXPECT_NE(failing.mErrorCode, 0);
        }
        // A client that failed to bind or resolve sends nothing.
        EXPECT_EQ(failing.Send("abc", 3), 0);
    }
}

// A client whose destination is an in-test manager on 127.0.0.1.
class UdpClientExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager.Bound());
        client = std::make_unique<UdpClient>(manager.Port(), "127.0.0.1");
        ASSERT_TRUE(client->mReady);
        client->mTimeout = 2;
        // The manager can address the client directly because clientAddress is built from the port
        // the kernel bound, without first receiving from it.
        clientAddress = udp_test::Loopback(ntohs(BoundAddress(client->Socket()).sin_port));
    }

    // Sends an InformRequest and returns what the manager got.
    Bytes SendInform(int requestId) {
        Packet inform(0xA6, 1);
        inform.RequestId(requestId);
        inform.AddV2TrapVarbinds(42, "1.3.6.1.4.1.32473", 6, 3);
        EXPECT_EQ(client->Send(&inform), static_cast<int>(inform.TotalLength()));
        const auto got = manager.Receive(2s);
        // An empty result means nothing arrived; callers ASSERT that it is not empty.
        if (!got.has_value()) return {};
        EXPECT_EQ(got->bytes.size(), inform.TotalLength());
        // The manager must receive exactly the bytes the packet encodes to, with the same length.
        EXPECT_EQ(got->bytes, udp_test::Encode(inform));
        return got->bytes;
    }

    Peer manager;
    std::unique_ptr<UdpClient> client;
    sockaddr_in clientAddress{};
};

TEST_F(UdpClientExchange, DecodesOneReplyFromTheDestinationPerCall) {
    ASSERT_FALSE(SendInform(1001).empty());
    // Both replies are queued before any receive, and each Receive(0) decodes exactly one of them
    // in arrival order. The reply with ID 1002 is accepted even though only 1001 was sent, and one
    // of type 0xA7 is accepted as well.
    ASSERT_TRUE(manager.SendTo(clientAddress, udp_test::Reply(1001)));
    ASSERT_TRUE(manager.SendTo(clientAddress, udp_test::Reply(1002, 0xA7)));

    const std::unique_ptr<Packet> first(client->Receive(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->RequestId(), 1001);
    // 0xA2 is the type udp_test::Reply builds when no type is given, as with the 0xA7 passed for
    // 1002.
    EXPECT_EQ(first->Type(), 0xA2);
    EXPECT_STREQ(first->Community(), "public");

    const std::unique_ptr<Packet> second(client->Receive(0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->RequestId(), 1002);
    EXPECT_EQ(second->Type(), 0xA7);

    // The raw receive hands back the bytes of any sender.
    ASSERT_TRUE(manager.SendTo(clientAddress, Bytes{0x01, 0x02}));
    // The raw Receive returns the received buffer undecoded, and ReceivedLength holds its byte
    // count, here 2.
    const char* raw = client->Receive();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(client->ReceivedLength(), 2);
    EXPECT_EQ(raw[1], 0x02);
}

TEST_F(UdpClientExchange, IgnoresDatagramsFromElsewhereAndUndecodableOnes) {
    Peer otherPort;
    ASSERT_TRUE(otherPort.Bound());
    // Same port number as the manager, another loopback address.
    Peer otherAddress("127.0.0.2", manager.Port());
    if (!otherAddress.Bound()) GTEST_SKIP() << "127.0.0.2 cannot be bound here";

    const Bytes reply = udp_test::Reply(2001);
    // Outer length 0x7F runs past the datagram: no message.
    const Bytes undecodable{0x30, 0x7F, 0x02, 0x01, 0x01};
    struct Row {
        const char* name;
        const Peer* from;
        const Bytes* bytes;
    };
    const Row rows[] = {
        {"another port", &otherPort, &reply},
        {"another address", &otherAddress, &reply},
        {"undecodable from the destination", &manager, &undecodable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sends one datagram and then calls Receive(0), so the null result comes from
        // refusing that datagram.
        ASSERT_TRUE(row.from->SendTo(clientAddress, *row.bytes));
        EXPECT_EQ(client->Receive(0), nullptr);
        // It did arrive: it was only refused.
        EXPECT_EQ(client->ReceivedLength(), static_cast<int>(row.bytes->size()));
    }

    // The client is unharmed: the genuine reply still gets through.
    ASSERT_TRUE(manager.SendTo(clientAddress, reply));
    const std::unique_ptr<Packet> got(client->Receive(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->RequestId(), 2001);
}

TEST_F(UdpClientExchange, NoReplyGivesNullAfterTheTimeout) {
    ASSERT_FALSE(SendInform(3001).empty());
    // The timeout is in seconds here. The wait must last at least about 1 s (900 ms allows for
    // clock slack) and end well before 3 s.
    client->mTimeout = 1;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(client->Receive(0), nullptr);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
}

TEST_F(UdpClientExchange, SecondHostChangesTheDestinationOnlyWhenItResolves) {
    const in_port_t boundPort = BoundAddress(client->Socket()).sin_port;
    client->Host(kUnresolvable.c_str());
    EXPECT_TRUE(client->mReady);
    EXPECT_NE(client->mErrorCode, 0);
    EXPECT_EQ(udp_test::Dotted(client->Destination().sin_addr), "127.0.0.1");

    client->Host("127.0.0.2");
    EXPECT_TRUE(client->mReady);
    EXPECT_EQ(udp_test::Dotted(client->Destination().sin_addr), "127.0.0.2");
    // The new destination reuses the existing socket: the bound port is unchanged.
    EXPECT_EQ(BoundAddress(client->Socket()).sin_port, boundPort);
}

}  // namespace
