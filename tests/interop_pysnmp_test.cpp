// SNMPv3 interoperation with a second, independent USM receiver built on Debian's
// python3-pysnmp4 (pysnmp_usm_receiver.py): it authenticates, decrypts and accepts the built
// tool's v3 traps for every authentication and privacy protocol, and acknowledges its v3
// informs. Skipped when /usr/bin/python3 cannot import pysnmp.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "v3_test_support.h"

namespace {

using namespace std::chrono_literals;
using v3_test::ChildProcess;
using v3_test::ReadFile;
using v3_test::RunKestrune;
using v3_test::TempDir;

// The interpreter used both to check that pysnmp imports and to run the receiver script.
constexpr char kPython[] = "/usr/bin/python3";
// Every user registered on the receiver and every kestrune run share this one pair of passwords.
constexpr char kAuthPass[] = "auth-pass-7";
constexpr char kPrivPass[] = "priv-pass-8";
// kestrune's engine for the traps, given with --engine-id: RFC 3411 text format, "pysnmp".
constexpr char kEngineId[] = "80007ed90470797336";

// The receiver registers 6 × 4 = 24 users, one per pair of these lists, and the trap test sends
// one trap for each pair.
const std::vector<std::string> kAuthProtocols{"MD5", "SHA", "SHA-224", "SHA-256", "SHA-384",
                                              "SHA-512"};
const std::vector<std::string> kPrivProtocols{"none", "AES", "AES-192", "AES-256"};

// Both the receiver's --user list and each kestrune run build names this way, so they must agree.
// For example, ("SHA-256", "AES") gives "u-SHA-256-AES".
std::string UserName(const std::string& auth, const std::string& priv) {
    return "u-" + auth + "-" + priv;
}

// True only when the import exits with status 0 within 20 s. Its output goes to a temporary
// directory that is dropped afterwards.
bool PysnmpInstalled() {
    TempDir dir;
    ChildProcess check({kPython, "-c", "import pysnmp.entity.engine"}, dir.File("out"),
                       dir.File("err"));
    return check.Started() && check.Wait(20s) == 0;
}

class PysnmpReceiver : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PysnmpInstalled()) GTEST_SKIP() << "pysnmp is not installed for " << kPython;
        ASSERT_TRUE(dir.Made());
        std::vector<std::string> argv{kPython, KESTRUNE_SOURCE_DIR "/tests/pysnmp_usm_receiver.py",
                                      "--trap-engine", kEngineId, "--lifetime", "120"};
        for (const std::string& auth : kAuthProtocols) {
            for (const std::string& priv : kPrivProtocols) {
                // Each --user takes five words after it: name, auth protocol, auth password,
                // privacy protocol and privacy password. A privacy protocol of "none" is passed
                // through as it is.
                argv.insert(argv.end(), {"--user", UserName(auth, priv), auth, kAuthPass, priv,
                                         kPrivPass});
            }
        }
        receiver = std::make_unique<ChildProcess>(argv, dir.File("out"), dir.File("err"));
        ASSERT_TRUE(receiver->Started());
        // It prints its port once it listens.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Polls the receiver's standard output every 50 ms for up to 20 s. The port is taken only
        // once the first line is complete. For "PORT 40123\n", find('\n') is 10, so substr(5, 5)
        // gives "40123".
        while (port.empty() && std::chrono::steady_clock::now() < deadline) {
            const std::string out = ReadFile(dir.File("out"));
            if (out.rfind("PORT ", 0) == 0 && out.find('\n') != std::string::npos) {
                port = out.substr(5, out.find('\n') - 5);
            } else {
                std::this_thread::sleep_for(50ms);
            }
        }
        ASSERT_FALSE(port.empty()) << ReadFile(dir.File("err"));
    }

    void TearDown() override {
        // The receiver is null when SetUp skipped or failed before starting it.
        if (receiver) receiver->Stop();
    }

    // The printed block whose lines contain `marker`, within 5 s.
    std::optional<std::vector<std::string>> Block(const std::string& marker) const {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        do {
            // Rereads the whole output on each pass, because earlier notifications stay in the
            // file. The per-user marker keeps an older block from matching.
            std::istringstream out(ReadFile(dir.File("out")));
            std::vector<std::string> block;
            for (std::string line; std::getline(out, line);) {
                // A "NOTIFICATION " line drops whatever was gathered before it. When "END" is
                // reached, the block collected so far is returned if any of its lines holds the
                // marker; "END" itself is never included.
                if (line.rfind("NOTIFICATION ", 0) == 0) block.clear();
                if (line != "END") {
                    block.push_back(line);
                    continue;
                }
                for (const std::string& each : block) {
                    if (each.find(marker) != std::string::npos) return block;
                }
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }

    std::vector<std::string> Words(const std::string& auth, const std::string& priv,
                                   const std::string& marker) const {
        // Destination, engine ID and log file are fixed by the fixture. The sysName binding
        // carries the marker so that Block can find this run's notification. The counter is given
        // as -1.
        std::vector<std::string> words{"v3", "--user", UserName(auth, priv), "--auth", auth,
                                       "--auth-pass", kAuthPass, "-d", "127.0.0.1:" + port,
                                       "--engine-id", kEngineId, "-l", dir.File("kestrune.log"),
                                       "-v", "1.3.6.1.2.1.1.5.0", "s", marker,
                                       "-v", "1.3.6.1.4.1.32473.1.4", "a", "192.0.2.9",
                                       "-v", "1.3.6.1.4.1.32473.1.2", "c", "-1"};
        // Privacy options are added only for a real privacy protocol; without them the expected
        // level below is 2 instead of 3.
        if (priv != "none") words.insert(words.end(), {"--priv", priv, "--priv-pass", kPrivPass});
        return words;
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> receiver;
    std::string port;
};

TEST_F(PysnmpReceiver, DecryptsAndAcceptsTrapsOfEveryProtocolPair) {
    for (const std::string& auth : kAuthProtocols) {
        for (const std::string& priv : kPrivProtocols) {
            const std::string name = UserName(auth, priv);
            SCOPED_TRACE(name);
            EXPECT_EQ(RunKestrune(Words(auth, priv, "trap " + name)).status, 0);
            const auto block = Block("OctetString: trap " + name);
            ASSERT_TRUE(block.has_value()) << ReadFile(dir.File("out")) << ReadFile(dir.File("err"));
            // Level 2 when no privacy protocol is used, 3 when one is.
            const std::string level = priv == "none" ? "2" : "3";
            EXPECT_EQ(block->front(),
                      "NOTIFICATION pdu=SNMPv2TrapPDU user=" + name + " level=" + level + " context=");
            // The block holds the header plus five binding lines. Entries 1 and 3 are not compared
            // exactly.
            ASSERT_EQ(block->size(), 6u);
            // No -o, -g or -s is given, yet this identity is expected as the snmpTrapOID.0 value.
            EXPECT_EQ((*block)[2], "1.3.6.1.6.3.1.1.4.1.0 = ObjectIdentifier: 1.3.6.1.4.1.32473.0.1");
            EXPECT_EQ((*block)[4], "1.3.6.1.4.1.32473.1.4 = IpAddress: 192.0.2.9");
            // The -1 given for the counter arrives as 4294967295, which is 2^32 − 1.
            EXPECT_EQ((*block)[5], "1.3.6.1.4.1.32473.1.2 = Counter32: 4294967295");
        }
    }
}

TEST_F(PysnmpReceiver, AcknowledgesInforms) {
    // A sample of three pairs covers SHA-2 with AES, the widest keys, and MD5 without privacy.
    for (const auto& [auth, priv] : std::vector<std::pair<std::string, std::string>>{
             {"SHA-256", "AES"}, {"SHA-512", "AES-256"}, {"MD5", "none"}}) {
        const std::string name = UserName(auth, priv);
        SCOPED_TRACE(name);
        std::vector<std::string> words = Words(auth, priv, "inform " + name);
        // Inform mode and a context are appended after the common words. The header must then show
        // context=ctx1, where traps show an empty context.
        words.insert(words.end(), {"inform", "-m", "5", "--context", "ctx1"});
        // Status 0 is required; on failure, kestrune's own log is printed with the message.
        EXPECT_EQ(RunKestrune(words).status, 0) << ReadFile(dir.File("kestrune.log"));
        const auto block = Block("OctetString: inform " + name);
        ASSERT_TRUE(block.has_value()) << ReadFile(dir.File("out")) << ReadFile(dir.File("err"));
        EXPECT_EQ(block->front(), "NOTIFICATION pdu=InformRequestPDU user=" + name + " level=" +
                                      (priv == "none" ? "2" : "3") + " context=ctx1");
    }
}

}  // namespace
