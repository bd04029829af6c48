// The one resolver of host texts: numeric forms of both families without any lookup, the
// families a caller allows, the choice between the families of a name, and the failures it
// reports. No name server is asked: names come from a private /etc/hosts or are rejected
// before any query.

#include "transport/resolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netdb.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "child_process.h"
#include "tool/run.h"
#include "tool/settings.h"
#include "transport/udp_client.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

// A name the resolver rejects without asking any server: one label is longer than 63 bytes.
const std::string kUnresolvable = std::string(70, 'a') + ".example";

std::string Text(const SocketAddress& address) {
    return udp_test::AddressText(address.storage);
}

TEST(Resolver, NumericFormsOfBothFamiliesNeedNoLookup) {
    struct Row {
        const char* name;
        const char* host;
        AddressFamilies families;
        int family;  // 0: refused
        const char* text;
    };
    const Row rows[] = {
        {"dotted quad", "192.0.2.7", AddressFamilies::kIpv4ThenIpv6, AF_INET, "192.0.2.7"},
        {"short dotted form", "127.1", AddressFamilies::kIpv4ThenIpv6, AF_INET, "127.0.0.1"},
        {"all-ones address", "255.255.255.255", AddressFamilies::kIpv4, AF_INET, "255.255.255.255"},
        {"IPv6 address", "2001:db8::1", AddressFamilies::kIpv4ThenIpv6, AF_INET6, "2001:db8::1"},
        {"IPv6 loopback", "::1", AddressFamilies::kIpv4ThenIpv6, AF_INET6, "::1"},
        {"IPv4-mapped IPv6 address", "::ffff:192.0.2.7", AddressFamilies::kIpv4ThenIpv6, AF_INET6,
         "::ffff:192.0.2.7"},
        // The agent-address lookup asks for IPv4 only.
        {"IPv6 address where only IPv4 is allowed", "::1", AddressFamilies::kIpv4, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SocketAddress address;
        const int status = ResolveHost(row.host, row.families, address);
        if (row.family == 0) {
            EXPECT_NE(status, 0);
            EXPECT_EQ(address.length, 0u);  // left as it was
            continue;
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(address.Family(), row.family);
        EXPECT_EQ(address.length,
                  row.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
        EXPECT_EQ(Text(address), row.text);
        EXPECT_EQ(udp_test::PortOf(address.storage), 0);
    }
}

TEST(Resolver, ZoneOfALinkLocalAddressIsKept) {
    const unsigned int loopback = ::if_nametoindex("lo");
    if (loopback == 0) GTEST_SKIP() << "no interface named lo";
    SocketAddress address;
    ASSERT_EQ(ResolveHost("fe80::1%lo", AddressFamilies::kIpv4ThenIpv6, address), 0);
    ASSERT_EQ(address.Family(), AF_INET6);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_scope_id, loopback);

    sockaddr_in6 parsed{};
    EXPECT_TRUE(ParseIpv6Address("fe80::1%lo", parsed));
    EXPECT_EQ(parsed.sin6_scope_id, loopback);
    for (const char* text : {"", "127.0.0.1", "[::1]", "::g", "1:2:3:4:5:6:7:8:9", "fe80::1%"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseIpv6Address(text, parsed));
    }
}

TEST(Resolver, FailuresReportTheLookupsCode) {
    SocketAddress untouched;
    untouched.length = 7;
    for (const AddressFamilies families :
         {AddressFamilies::kIpv4, AddressFamilies::kIpv4ThenIpv6}) {
        SocketAddress address = untouched;
        EXPECT_EQ(ResolveHost(nullptr, families, address), EDESTADDRREQ);
        EXPECT_EQ(ResolveHost("", families, address), EDESTADDRREQ);
        // The resolver's own codes are negative, so they are never taken for an errno.
        EXPECT_LT(ResolveHost(kUnresolvable.c_str(), families, address), 0);
        EXPECT_EQ(address.length, 7u);
    }
}

// The process gets mount and host-name namespaces of its own, with its own /etc/hosts, so
// that names resolve to documentation addresses without any name server; nothing is sent to
// them. The mounts are made private first, so nothing reaches the host's namespace. Skipped
// where the process may not do so.
class PrivateHosts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Made());
        const std::string hosts = dir.Write("hosts",
                                            "127.0.0.1 localhost\n"
                                            "2001:db8::5 v6only.test\n"
                                            "2001:db8::6 both.test\n"
                                            "192.0.2.6 both.test\n");
        if (::unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
            GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
        }
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2("/etc/hosts", MNT_DETACH);
    }

    test_process::TempDir dir;
    bool mounted = false;
};

TEST_F(PrivateHosts, NameWithoutIpv4AddressResolvesToIpv6AndDualNamesToIpv4) {
    SocketAddress address;
    ASSERT_EQ(ResolveHost("v6only.test", AddressFamilies::kIpv4ThenIpv6, address), 0);
    EXPECT_EQ(address.Family(), AF_INET6);
    EXPECT_EQ(Text(address), "2001:db8::5");
    SocketAddress ipv4Only;
    EXPECT_LT(ResolveHost("v6only.test", AddressFamilies::kIpv4, ipv4Only), 0);

    // The IPv6 address comes first in the file; the IPv4 one is taken, as before IPv6.
    ASSERT_EQ(ResolveHost("both.test", AddressFamilies::kIpv4ThenIpv6, address), 0);
    EXPECT_EQ(Text(address), "192.0.2.6");
}

TEST_F(PrivateHosts, ClientOfAnIpv6OnlyNameGetsAnIpv6Socket) {
    UdpClient client(10162, "v6only.test");
    ASSERT_TRUE(client.mReady);
    EXPECT_EQ(client.Family(), AF_INET6);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &client.Destination6().sin6_addr, text, sizeof text);
    EXPECT_STREQ(text, "2001:db8::5");
    EXPECT_EQ(client.Destination6().sin6_port, htons(10162));
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(::getsockname(client.Socket(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(bound.ss_family, AF_INET6);
    EXPECT_EQ(udp_test::AddressText(bound), "::");
}

TEST_F(PrivateHosts, AgentAddressComesFromTheHostNamesIpv4AddressOnly) {
    struct Row {
        const char* hostName;
        const char* senderIp;
    };
    const Row rows[] = {
        {"both.test", "192.0.2.6"},
        // No IPv4 address: the fixed fallback, as for a name that does not resolve.
        {"v6only.test", "240.30.20.10"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hostName);
        ASSERT_EQ(::sethostname(row.hostName, std::strlen(row.hostName)), 0);
        ResetSettings();
        DiscoverSenderIp();
        ASSERT_NE(gSenderIP, nullptr);
        EXPECT_STREQ(gSenderIP, row.senderIp);
    }
    ResetSettings();
}

}  // namespace
