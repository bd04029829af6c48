// Interoperation with an independent manager: net-snmp's snmptrapd, started on a free
// loopback port with a configuration of its own, receives an SNMPv1 Trap, an SNMPv2c Trap and
// an InformRequest from the built tool, acknowledges the InformRequest, and logs every field
// that was sent; on [::1] it receives the SNMPv2c Trap and the InformRequest over IPv6.
// Skipped when snmptrapd is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delivery_process.h"
#include "message/packet.h"
#include "transport/udp_client.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using delivery_test::ChildProcess;
using delivery_test::ReadFile;
using delivery_test::RunTool;
using delivery_test::TempDir;

std::string FindTrapDaemon() {
    std::vector<std::string> places{"/usr/sbin/snmptrapd", "/usr/local/sbin/snmptrapd"};
    if (const char* path = std::getenv("PATH")) {
        std::istringstream dirs(path);
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            if (!dir.empty()) places.push_back(dir + "/snmptrapd");
        }
    }
    for (const std::string& place : places) {
        if (::access(place.c_str(), X_OK) == 0) return place;
    }
    return {};
}

// Every notification is logged as one block: a header line with the message-level fields,
// one line per binding (numeric names, typed values), then END.
constexpr const char kFormat[] =
    "NOTIFICATION version=%s security=[%P] community=%u enterprise=%N agent=%a generic=%w "
    "specific=%q uptime=%T\\n%V\\n%v\\nEND\\n";

// Bindings of every value type the tool offers, and how snmptrapd shows each of them.
const std::vector<std::string> kBindingWords{
    "-v", "1.3.6.1.2.1.1.5.0",     "s", "host7",                //
    "-v", "1.3.6.1.2.1.1.3.0",     "t", "1234",                 //
    "-v", "1.3.6.1.4.1.32473.1.1", "i", "-17",                  //
    "-v", "1.3.6.1.4.1.32473.1.2", "c", "-1",                   //
    "-v", "1.3.6.1.4.1.32473.1.3", "g", "77",                   //
    "-v", "1.3.6.1.4.1.32473.1.4", "a", "192.0.2.9",            //
    "-v", "1.3.6.1.4.1.32473.1.5", "o", "1.3.6.1.6.3.1.1.5.1",  //
    "-v", "1.3.6.1.4.1.32473.1.6", "h", "0x00ff10",             //
};
const std::vector<std::string> kBindingLines{
    ".1.3.6.1.2.1.1.5.0 = STRING: \"host7\"",
    ".1.3.6.1.2.1.1.3.0 = Timeticks: (1234) 0:00:12.34",
    ".1.3.6.1.4.1.32473.1.1 = INTEGER: -17",
    ".1.3.6.1.4.1.32473.1.2 = Counter32: 4294967295",
    ".1.3.6.1.4.1.32473.1.3 = Gauge32: 77",
    ".1.3.6.1.4.1.32473.1.4 = IpAddress: 192.0.2.9",
    ".1.3.6.1.4.1.32473.1.5 = OID: .1.3.6.1.6.3.1.1.5.1",
    ".1.3.6.1.4.1.32473.1.6 = Hex-STRING: 00 FF 10",
};

std::string TrimRight(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

class SnmpTrapDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string program = FindTrapDaemon();
        if (program.empty()) GTEST_SKIP() << "snmptrapd is not installed";
        ASSERT_TRUE(dir.Made());
        {
            // A port that was free a moment ago; the daemon takes it over at once.
            udp_test::Peer probe(Loopback());
            if (ipv6 && !probe.Bound()) GTEST_SKIP() << "::1 cannot be bound here";
            ASSERT_TRUE(probe.Bound());
            port = probe.Port();
        }
        const std::string config =
            dir.Write("snmptrapd.conf", std::string("authCommunity log,execute,net public\n"
                                                    "disableAuthorization yes\n"
                                                    "format1 ") +
                                            kFormat + "\nformat2 " + kFormat + "\n");
        logPath = dir.File("traps.log");
        // Foreground, only this configuration, log to a file, numeric addresses and names,
        // no MIB files, no AgentX, persistent state inside the temporary directory.
        daemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                program, "-f", "-C", "-c", config, "-Lf", logPath, "-n", "-On", "-X", "-M",
                "/dev/null", "-m", "",
                (ipv6 ? "udp6:[::1]:" : "udp:127.0.0.1:") + std::to_string(port)},
            dir.File("stdout"), dir.File("stderr"),
            std::vector<std::string>{"SNMP_PERSISTENT_DIR=" + dir.File("persist")});
        ASSERT_TRUE(daemon->Started());
        ASSERT_TRUE(WaitUntilListening()) << "snmptrapd did not answer; its log:\n"
                                          << ReadFile(logPath) << ReadFile(dir.File("stderr"));
    }

    void TearDown() override {
        if (daemon) daemon->Stop();
    }

    // The daemon is ready once it acknowledges an InformRequest (at most ten tries of 1 s).
    bool WaitUntilListening() {
        UdpClient client(port, Loopback());
        if (!client.mReady) return false;
        client.mTimeout = 1;
        Packet probe(0xA6, 1);
        probe.Community("probe");
        // snmptrapd drops an SNMPv2 notification without its sysUpTime.0 and snmpTrapOID.0.
        probe.AddV2TrapVarbinds(0, "1.3.6.1.4.1.32473", 6, 1);
        for (int attempt = 0; attempt < 10; ++attempt) {
            probe.RequestId(9000 + attempt);
            client.Send(&probe);
            const std::unique_ptr<Packet> reply(client.Receive(0));
            if (reply != nullptr && reply->Type() == 0xA2 && reply->RequestId() == 9000 + attempt) {
                return true;
            }
        }
        return false;
    }

    // The logged block whose header names `community`: its lines without the END line, or
    // nothing when it has not been logged within 5 s.
    std::optional<std::vector<std::string>> LoggedBlock(const std::string& community) {
        const std::string marker = "community=" + community + " ";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        do {
            std::istringstream log(ReadFile(logPath));
            std::vector<std::string> block;
            bool inside = false;
            for (std::string line; std::getline(log, line);) {
                line = TrimRight(line);
                if (!inside && line.rfind("NOTIFICATION ", 0) == 0 &&
                    line.find(marker) != std::string::npos) {
                    inside = true;
                }
                if (!inside) continue;
                if (line == "END") return block;
                block.push_back(line);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    const char* Loopback() const { return ipv6 ? "::1" : "127.0.0.1"; }
    std::string Destination() const {
        return (ipv6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port);
    }

    // The SNMPv2c Trap and the InformRequest, sent and logged field by field.
    void ExpectV2cTrapLogged();
    void ExpectInformAcknowledgedAndLogged();

    std::vector<std::string> Args(std::vector<std::string> words) const {
        words.insert(words.begin(), {"-d", Destination()});
        words.insert(words.end(), kBindingWords.begin(), kBindingWords.end());
        return words;
    }

    // Set by the IPv6 fixture before SetUp: the daemon then listens on [::1].
    bool ipv6 = false;
    TempDir dir;
    std::uint16_t port = 0;
    std::string logPath;
    std::unique_ptr<ChildProcess> daemon;
};

TEST_F(SnmpTrapDaemon, LogsEveryFieldOfAnSnmpV1Trap) {
    const auto run = RunTool(Args({"-c", "kestrel-v1", "-i", "10.1.2.3", "-t", "307", "-o",
                                   "1.3.6.1.4.1.32473.9", "-g", "6", "-s", "42"}));
    EXPECT_EQ(run.status, 0);
    const auto block = LoggedBlock("kestrel-v1");
    ASSERT_TRUE(block.has_value()) << ReadFile(logPath);
    ASSERT_FALSE(block->empty());
    // snmptrapd shows the specific type of an enterprise-specific trap as the OID arc ".42".
    EXPECT_EQ(block->front(),
              "NOTIFICATION version=0 security=[TRAP, SNMP v1, community kestrel-v1] "
              "community=kestrel-v1 enterprise=.1.3.6.1.4.1.32473.9 agent=10.1.2.3 generic=6 "
              "specific=.42 uptime=307");
    EXPECT_EQ(std::vector<std::string>(block->begin() + 1, block->end()), kBindingLines);
}

void SnmpTrapDaemon::ExpectV2cTrapLogged() {
    const auto run = RunTool(Args({"v2", "-c", "kestrel-v2", "-r", "4242", "-t", "308", "-o",
                                   "1.3.6.1.4.1.32473.9", "-g", "6", "-s", "42"}));
    EXPECT_EQ(run.status, 0);
    const auto block = LoggedBlock("kestrel-v2");
    ASSERT_TRUE(block.has_value()) << ReadFile(logPath);
    ASSERT_FALSE(block->empty());
    EXPECT_EQ(block->front().substr(0, block->front().find(" enterprise=")),
              "NOTIFICATION version=1 security=[TRAP2, SNMP v2c, community kestrel-v2] "
              "community=kestrel-v2");
    // The time stamp and the trap identity travel as the two leading bindings.
    std::vector<std::string> expected{
        ".1.3.6.1.2.1.1.3.0 = Timeticks: (308) 0:00:03.08",
        ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.9.0.42",
    };
    expected.insert(expected.end(), kBindingLines.begin(), kBindingLines.end());
    EXPECT_EQ(std::vector<std::string>(block->begin() + 1, block->end()), expected);
}

void SnmpTrapDaemon::ExpectInformAcknowledgedAndLogged() {
    const auto run = RunTool(Args({"inform", "-c", "kestrel-inform", "-r", "4243", "-t", "309",
                                   "-m", "5", "-o", "1.3.6.1.4.1.32473.9", "-g", "2", "-s", "0"}));
    // 0: the daemon's GetResponse carried our request-id and came from the port we sent to.
    EXPECT_EQ(run.status, 0);
    const auto block = LoggedBlock("kestrel-inform");
    ASSERT_TRUE(block.has_value()) << ReadFile(logPath);
    ASSERT_FALSE(block->empty());
    EXPECT_EQ(block->front().substr(0, block->front().find(" enterprise=")),
              "NOTIFICATION version=1 security=[INFORM, SNMP v2c, community kestrel-inform] "
              "community=kestrel-inform");
    // Generic type 2 (linkDown) maps to the standard trap identity.
    std::vector<std::string> expected{
        ".1.3.6.1.2.1.1.3.0 = Timeticks: (309) 0:00:03.09",
        ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.6.3.1.1.5.3",
    };
    expected.insert(expected.end(), kBindingLines.begin(), kBindingLines.end());
    EXPECT_EQ(std::vector<std::string>(block->begin() + 1, block->end()), expected);
}

TEST_F(SnmpTrapDaemon, LogsEveryFieldOfAnSnmpV2cTrap) {
    ExpectV2cTrapLogged();
}

TEST_F(SnmpTrapDaemon, AcknowledgesTheInformRequestAndLogsIt) {
    ExpectInformAcknowledgedAndLogged();
}

class SnmpTrapDaemonIpv6 : public SnmpTrapDaemon {
  protected:
    SnmpTrapDaemonIpv6() { ipv6 = true; }
};

TEST_F(SnmpTrapDaemonIpv6, LogsEveryFieldOfAnSnmpV2cTrap) {
    ExpectV2cTrapLogged();
}

TEST_F(SnmpTrapDaemonIpv6, AcknowledgesTheInformRequestAndLogsIt) {
    ExpectInformAcknowledgedAndLogged();
}

TEST_F(SnmpTrapDaemon, AcknowledgesAnInformRequestOfTenKilobytes) {
    // The daemon's GetResponse echoes every binding, so it is as large as the request.
    std::vector<std::string> words{"inform", "-c", "kestrel-big", "-r", "4244", "-m", "5"};
    for (int i = 0; i < 20; ++i) {
        words.insert(words.end(), {"-v", "1.3.6.1.4.1.32473.2." + std::to_string(i), "s",
                                   std::string(500, static_cast<char>('a' + i))});
    }
    const auto run = RunTool(Args(words));
    EXPECT_EQ(run.status, 0);
    const auto block = LoggedBlock("kestrel-big");
    ASSERT_TRUE(block.has_value()) << ReadFile(logPath);
    // The header, the two standard bindings, our 20 and the 8 of every test.
    EXPECT_EQ(block->size(), 1u + 2 + 20 + kBindingLines.size());
}

}  // namespace
