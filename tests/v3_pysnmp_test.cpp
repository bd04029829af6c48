// An independent decoder agrees: a USM notification receiver built on Debian's
// python3-pysnmp4 (tests/v3_pysnmp_receiver.py) accepts our authNoPriv and authPriv traps
// for every authentication and privacy protocol and shows the bindings we sent. Skipped when
// /usr/bin/python3 lacks pysnmp.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "udp_test_peer.h"
#include "v3_test_messages.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;

constexpr const char kPython[] = "/usr/bin/python3";

// The probe counts pysnmp as present only if the interpreter is executable and a one-line import
// of the engine and the AES privacy module ends with status 0 within 30 s; a missing module makes
// the import fail.
bool pysnmpInstalled(const TempDir& dir) {
    if (::access(kPython, X_OK) != 0) return false;
    ChildProcess probe({kPython, "-c", "import pysnmp.entity.engine, pysnmp.proto.secmod.rfc3826.priv.aes"},
                       dir.File("probe.out"), dir.File("probe.err"));
    return probe.Started() && probe.Wait(30s) == 0;
}

// Builds one case per authentication and privacy pair (6 × 4 = 24), sends each as a trap to the
// receiver, and then compares the block printed for each user with the bindings that were sent.
TEST(V3Pysnmp, AcceptsEveryProtocolAndShowsTheSameBindings) {
    TempDir dir;
    ASSERT_TRUE(dir.Made());
    if (!pysnmpInstalled(dir)) GTEST_SKIP() << "/usr/bin/python3 has no pysnmp";

    // Privacy kNone means authNoPriv and every AES variant means authPriv, so each case stores its
    // user and level.
    std::vector<std::pair<std::string, SecurityLevel>> cases;
    for (const AuthProtocol auth : v3_test::kAuths) {
        for (const PrivProtocol priv : v3_test::kPrivs) {
            cases.emplace_back(v3_test::userFor(auth, priv), priv == PrivProtocol::kNone
                                                                  ? SecurityLevel::kAuthNoPriv
                                                                  : SecurityLevel::kAuthPriv);
        }
    }
    const std::string portFile = dir.File("port");
    // The receiver gets the file to write its port to and the number of notifications to expect,
    // which is cases.size(), 24 here.
    ChildProcess receiver({kPython, std::string(KESTRUNE_SOURCE_DIR) + "/tests/v3_pysnmp_receiver.py",
                           portFile, std::to_string(cases.size())},
                          dir.File("out"), dir.File("err"));
    ASSERT_TRUE(receiver.Started());
    // Its start makes two keys per user in Python: allow it a generous bound.
    std::string portText;
    // Polls every 100 ms until the port file holds text or 60 s pass; reading it before the
    // receiver has written it yields an empty string, so the loop keeps going.
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         portText.empty() && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        portText = ReadFile(portFile);
    }
    ASSERT_FALSE(portText.empty()) << ReadFile(dir.File("err"));
    // The text is parsed with std::stoi and narrowed to a 16-bit port.
    const auto port = static_cast<std::uint16_t>(std::stoi(portText));

    udp_test::Peer sender;
    // Only the user name is stored, so its protocol pair is found again by comparing userFor of
    // every pair with it; if several pairs matched, the last one would win.
    for (const auto& [user, level] : cases) {
        AuthProtocol auth = AuthProtocol::kNone;
        PrivProtocol priv = PrivProtocol::kNone;
        for (const AuthProtocol a : v3_test::kAuths) {
            for (const PrivProtocol p : v3_test::kPrivs) {
                if (v3_test::userFor(a, p) == user) {
                    auth = a;
                    priv = p;
                }
            }
        }
        // The sysName binding carries "case <user>", so every printed block can be tied to the
        // trap that produced it.
        const v3_test::Bytes wire = v3_test::trap(user, level, v3_test::keysFor(auth, priv), "case " + user);
        ASSERT_FALSE(wire.empty()) << user;
        ASSERT_TRUE(sender.SendTo(udp_test::Loopback(port), wire));
    }
    // A nonzero status or a timeout is recorded as a failure, but the output is still parsed so
    // that the per-user checks below also report.
    EXPECT_EQ(receiver.Wait(60s), 0) << ReadFile(dir.File("err"));

    // One block per accepted notification, keyed by its user.
    std::map<std::string, std::vector<std::string>> blocks;
    // A line starting "NOTIFICATION " opens a block keyed by the word after that 13-character
    // prefix; "NOTIFICATION md5-none 2" gives the key "md5-none". Later lines join the current
    // block until the next header, END lines are dropped, and lines before any header are ignored.
    std::istringstream out(ReadFile(dir.File("out")));
    std::string current;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("NOTIFICATION ", 0) == 0) {
            current = line.substr(13, line.find(' ', 13) - 13);
            blocks[current].push_back(line);
        } else if (line != "END" && !current.empty()) {
            blocks[current].push_back(line);
        }
    }
    for (const auto& [user, level] : cases) {
        SCOPED_TRACE(user);
        // A map key is present once or not at all, so this only catches missing users; a repeated
        // notification adds lines to the same block and fails the comparison below.
        ASSERT_EQ(blocks.count(user), 1u) << ReadFile(dir.File("out")) << ReadFile(dir.File("err"));
        // The header ends in 3 for authPriv and 2 for authNoPriv; the bindings follow in the order
        // trap() adds them: uptime 307, the trap OID, then the four from addBindings.
        const std::vector<std::string> expected{
            "NOTIFICATION " + user + (level == SecurityLevel::kAuthPriv ? " 3" : " 2"),
            "1.3.6.1.2.1.1.3.0|TimeTicks|307",
            "1.3.6.1.6.3.1.1.4.1.0|ObjectIdentifier|1.3.6.1.4.1.32473.9.0.42",
            "1.3.6.1.2.1.1.5.0|OctetString|case " + user,
            "1.3.6.1.4.1.32473.1.1|Integer|-17",
            "1.3.6.1.4.1.32473.1.4|IpAddress|192.0.2.9",
            "1.3.6.1.4.1.32473.1.7|Counter64|1234567890123",
        };
        EXPECT_EQ(blocks[user], expected);
    }
}

}  // namespace
