// Interoperation of the SNMPv3 library with an independent receiver: net-snmp's snmptrapd,
// configured with one user per authentication and privacy protocol (localized to the
// sending engine), logs the bindings of our authNoPriv and authPriv traps. It also settles
// which AES-192/256 key extension it speaks: the hash extension is logged, the other
// (re-running passphrase-to-key, keys from the independent implementation's vectors) is not.
// Skipped when snmptrapd is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "hex_helpers.h"
#include "message/packet.h"
#include "transport/udp_client.h"
#include "udp_test_peer.h"
#include "v3_test_messages.h"
#include "vectors/usm_key_vectors.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;

// SetUp skips every test in the fixture when this path is not executable.
constexpr const char kDaemon[] = "/usr/sbin/snmptrapd";

std::string netSnmpAuth(AuthProtocol auth) {
    return authProtocolName(auth);  // MD5, SHA, SHA-224 ... as its createUser reads them
}
// Only AES-192 and AES-256 get their own names, and every other value maps to "AES"; SetUp calls
// this only when privacy is not kNone.
std::string netSnmpPriv(PrivProtocol priv) {
    switch (priv) {
        case PrivProtocol::kAes192: return "AES192";
        case PrivProtocol::kAes256: return "AES256";
        default: return "AES";
    }
}

// Each test gets its own snmptrapd on a loopback port, configured with one user per protocol pair,
// plus a UDP sender for the traps.
class V3TrapDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::access(kDaemon, X_OK) != 0) GTEST_SKIP() << "snmptrapd is not installed";
        ASSERT_TRUE(dir.Made());
        {
            // Binding a throwaway peer picks a free port; the peer is closed at the end of the
            // scope so the daemon can bind the same port.
            udp_test::Peer probe;
            ASSERT_TRUE(probe.Bound());
            port = probe.Port();
        }
        // The "probe" community lets the v2c readiness inform through, and format2 logs each
        // notification as a header line, its bindings, and END, which LoggedBlock parses.
        std::string config =
            "authCommunity log,execute,net probe\n"
            "format2 NOTIFICATION %P\\n%V\\n%v\\nEND\\n\n";
        for (const AuthProtocol auth : v3_test::kAuths) {
            for (const PrivProtocol priv : v3_test::kPrivs) {
                const std::string user = v3_test::userFor(auth, priv);
                std::ostringstream line;
                // The -e option localizes the user to kEngineHex, the engine ID the traps carry,
                // so the keys that keysFor derives from the same passphrases match.
                line << "createUser -e 0x" << v3_test::kEngineHex << ' ' << user << ' '
                     << netSnmpAuth(auth) << ' ' << v3_test::kAuthPassphrase;
                if (priv != PrivProtocol::kNone) {
                    line << ' ' << netSnmpPriv(priv) << ' ' << v3_test::kPrivPassphrase;
                }
                // The authUser level matches how the user was created, so authNoPriv users never
                // send encrypted traps.
                line << "\nauthUser log " << user
                     << (priv == PrivProtocol::kNone ? " authNoPriv\n" : " authPriv\n");
                config += line.str();
            }
        }
        const std::string configPath = dir.Write("snmptrapd.conf", config);
        logPath = dir.File("traps.log");
        // -C ignores the default configuration files, -Lf logs to the file, -On prints numeric
        // OIDs as expected below, and -M /dev/null with -m "" loads no MIBs; the daemon's
        // persistent state goes to the temporary folder.
        daemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{kDaemon, "-f", "-C", "-c", configPath, "-Lf", logPath, "-n",
                                     "-On", "-X", "-M", "/dev/null", "-m", "",
                                     "udp:127.0.0.1:" + std::to_string(port)},
            dir.File("stdout"), dir.File("stderr"),
            std::vector<std::string>{"SNMP_PERSISTENT_DIR=" + dir.File("persist")});
        ASSERT_TRUE(daemon->Started());
        ASSERT_TRUE(WaitUntilListening()) << ReadFile(logPath) << ReadFile(dir.File("stderr"));
    }

    void TearDown() override {
        // daemon is still null when SetUp skipped or failed before creating it.
        if (daemon) daemon->Stop();
    }

    // Ready once it acknowledges an SNMPv2c InformRequest (at most ten tries of 1 s).
    bool WaitUntilListening() {
        UdpClient client(port, "127.0.0.1");
        if (!client.mReady) return false;
        client.mTimeout = 1;
        // 0xA6 is an InformRequest and 0xA2 is a Response; each attempt gets the request ID 9000 +
        // attempt, so a late reply to an earlier attempt is not taken for this one.
        Packet probe(0xA6, 1);
        probe.Community("probe");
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

    void Send(const v3_test::Bytes& bytes) {
        // The assertions return only from this helper; an empty buffer means trap() failed to
        // encode.
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(sender.SendTo(udp_test::Loopback(port), bytes));
    }

    // The logged block holding the binding STRING: "<caseName>", without its END line; nothing
    // when it is not logged within `wait`.
    std::optional<std::vector<std::string>> LoggedBlock(const std::string& caseName,
                                                        std::chrono::milliseconds wait = 5s) {
        // The closing quote stops "case x" from matching a block whose string is "case xy".
        const std::string marker = "= STRING: \"" + caseName + "\"";
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // Because the loop runs at least once, a zero wait still reads the log a single time.
        do {
            std::istringstream log(ReadFile(logPath));
            std::vector<std::string> block;
            for (std::string line; std::getline(log, line);) {
                while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
                // A header starts a new block and discards any lines that no END closed.
                if (line.rfind("NOTIFICATION ", 0) == 0) block.clear();
                if (line == "END") {
                    for (const std::string& l : block) {
                        if (l.find(marker) != std::string::npos) return block;
                    }
                    block.clear();
                    continue;
                }
                block.push_back(line);
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    TempDir dir;
    std::uint16_t port = 0;
    std::string logPath;
    std::unique_ptr<ChildProcess> daemon;
    udp_test::Peer sender;
};

// All 24 traps are sent before any is looked up, so the lookups only wait for logging.
TEST_F(V3TrapDaemon, LogsTheBindingsOfEveryAuthAndPrivProtocol) {
    std::vector<std::string> cases;
    for (const AuthProtocol auth : v3_test::kAuths) {
        for (const PrivProtocol priv : v3_test::kPrivs) {
            const std::string user = v3_test::userFor(auth, priv);
            const SecurityLevel level =
                priv == PrivProtocol::kNone ? SecurityLevel::kAuthNoPriv : SecurityLevel::kAuthPriv;
            Send(v3_test::trap(user, level, v3_test::keysFor(auth, priv), "case " + user));
            cases.push_back(user);
        }
    }
    for (const std::string& user : cases) {
        const auto block = LoggedBlock("case " + user);
        ASSERT_TRUE(block.has_value()) << user << " not logged:\n" << ReadFile(logPath)
                                       << ReadFile(dir.File("stderr"));
        ASSERT_GE(block->size(), 3u);
        // The header comes from %P, the security description, and it must name the sending user.
        EXPECT_NE(block->front().find("SNMP v3, user " + user), std::string::npos) << block->front();
        const std::vector<std::string> expected{
            ".1.3.6.1.2.1.1.3.0 = Timeticks: (307) 0:00:03.07",
            ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.9.0.42",
            ".1.3.6.1.2.1.1.5.0 = STRING: \"case " + user + "\"",
            ".1.3.6.1.4.1.32473.1.1 = INTEGER: -17",
            ".1.3.6.1.4.1.32473.1.4 = IpAddress: 192.0.2.9",
            ".1.3.6.1.4.1.32473.1.7 = Counter64: 1234567890123",
        };
        // Skips the header and compares every binding line in order.
        EXPECT_EQ(std::vector<std::string>(block->begin() + 1, block->end()), expected) << user;
    }
}

TEST_F(V3TrapDaemon, SpeaksTheHashExtensionOfAes192And256) {
    // Only keys shorter than the cipher's are extended: MD5 (16 bytes) and SHA-1 (20 bytes)
    // for both ciphers. The other extension first: the daemon handles datagrams in order, so
    // once the later traps are logged, these were refused rather than still on their way.
    const AuthProtocol shortKeys[] = {AuthProtocol::kMd5, AuthProtocol::kSha1};
    // Only the MD5 and SHA-1 rows for the test engine are used, matching shortKeys.
    for (const PrivKeyVector& row : kOtherExtensionVectors) {
        if (row.auth == AuthProtocol::kSha224 || row.auth == AuthProtocol::kSha256 ||
            row.auth == AuthProtocol::kSha384 || row.auth == AuthProtocol::kSha512 ||
            std::string(row.engine) != v3_test::kEngineHex) {
            continue;
        }
        // The authentication key stays the one the daemon derives, so only the replaced privacy
        // key differs from what it expects.
        LocalizedKeys keys = v3_test::keysFor(row.auth, row.priv);
        const hex::Bytes other = hex::Parse(row.key);
        keys.privKey = SecretBytes(other.data(), other.size());
        const std::string user = v3_test::userFor(row.auth, row.priv);
        // The "other " prefix keeps these blocks apart from the "hash " traps of the same user.
        Send(v3_test::trap(user, SecurityLevel::kAuthPriv, keys, "other " + user));
    }
    for (const AuthProtocol auth : shortKeys) {
        for (const PrivProtocol priv : {PrivProtocol::kAes192, PrivProtocol::kAes256}) {
            const std::string user = v3_test::userFor(auth, priv);
            Send(v3_test::trap(user, SecurityLevel::kAuthPriv, v3_test::keysFor(auth, priv),
                               "hash " + user));
        }
    }
    for (const AuthProtocol auth : shortKeys) {
        for (const PrivProtocol priv : {PrivProtocol::kAes192, PrivProtocol::kAes256}) {
            const std::string user = v3_test::userFor(auth, priv);
            EXPECT_TRUE(LoggedBlock("hash " + user).has_value()) << user << "\n" << ReadFile(logPath);
            // A zero wait reads the log once, which is enough because the later "hash" trap of
            // this user has already been found.
            EXPECT_FALSE(LoggedBlock("other " + user, 0ms).has_value()) << user;
        }
    }
}

}  // namespace
