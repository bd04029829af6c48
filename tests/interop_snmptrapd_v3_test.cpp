// SNMPv3 interoperation with an independent manager: net-snmp's snmptrapd, on a free
// loopback port with users of every authentication and privacy protocol, logs the built
// tool's v3 traps (its users localized to kestrune's engine ID, createUser -e) and
// acknowledges its v3 informs (users localized to the daemon's own engine). Engine time
// across runs hours apart is checked under faketime; the manager's refusals of an inform
// reach the log in plain words. Skipped when snmptrapd is not installed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/secret_bytes.h"
#include "security/usm_keys.h"
#include "v3_test_support.h"

using namespace kestrune;

namespace {

using v3_test::DisplayField;
using v3_test::ReadFile;
using v3_test::RunKestrune;
using v3_test::TempDir;
using v3_test::TrapDaemon;

constexpr char kAuthPass[] = "auth-pass-7";
constexpr char kPrivPass[] = "priv-pass-8";

const std::vector<std::string> kAuthProtocols{"MD5", "SHA", "SHA-224", "SHA-256", "SHA-384",
                                              "SHA-512"};
// kestrune's names and snmptrapd's createUser names of the privacy protocols; "" is none.
struct Privacy {
    std::string ours;
    std::string theirs;
};
const std::vector<Privacy> kPrivacies{{"", ""}, {"AES", "AES"}, {"AES-192", "AES192"},
                                      {"AES-256", "AES256"}};

// Bindings of every value type the tool offers, and how snmptrapd shows each of them.
const std::vector<std::string> kBindingWords{
    "-v", "1.3.6.1.4.1.32473.1.1", "i", "-17",                  //
    "-v", "1.3.6.1.4.1.32473.1.2", "c", "-1",                   //
    "-v", "1.3.6.1.4.1.32473.1.3", "g", "77",                   //
    "-v", "1.3.6.1.4.1.32473.1.4", "a", "192.0.2.9",            //
    "-v", "1.3.6.1.4.1.32473.1.5", "o", "1.3.6.1.6.3.1.1.5.1",  //
    "-v", "1.3.6.1.4.1.32473.1.6", "h", "0x00ff10",             //
    "-v", "1.3.6.1.2.1.1.3.0",     "t", "1234",                 //
};
const std::vector<std::string> kBindingLines{
    ".1.3.6.1.4.1.32473.1.1 = INTEGER: -17",
    ".1.3.6.1.4.1.32473.1.2 = Counter32: 4294967295",
    ".1.3.6.1.4.1.32473.1.3 = Gauge32: 77",
    ".1.3.6.1.4.1.32473.1.4 = IpAddress: 192.0.2.9",
    ".1.3.6.1.4.1.32473.1.5 = OID: .1.3.6.1.6.3.1.1.5.1",
    ".1.3.6.1.4.1.32473.1.6 = Hex-STRING: 00 FF 10",
    ".1.3.6.1.2.1.1.3.0 = Timeticks: (1234) 0:00:12.34",
};

std::string UserName(const std::string& kind, const std::string& auth, const Privacy& priv) {
    return kind + "-" + auth + (priv.ours.empty() ? "" : "-" + priv.ours);
}

// The kestrune words of one user (protocols and passphrases).
std::vector<std::string> UserWords(const std::string& name, const std::string& auth,
                                   const Privacy& priv) {
    std::vector<std::string> words{"v3", "--user", name, "--auth", auth, "--auth-pass", kAuthPass};
    if (!priv.ours.empty()) {
        words.insert(words.end(), {"--priv", priv.ours, "--priv-pass", kPrivPass});
    }
    return words;
}

// kestrune's default engine ID, as a user reads it off the decoded display.
std::string DefaultEngineId() {
    const auto run = RunKestrune({"v3", "--user", "reader", "-d", "127.0.0.1", "-p", "a"});
    return DisplayField(run.out, "AuthoritativeEngineID").value_or("");
}

// Users of every protocol pair: "t-..." localized to kestrune's engine for traps, "i-..."
// to the daemon's own engine for informs.
std::string Configuration(const std::string& engineId) {
    std::string config;
    for (const std::string& auth : kAuthProtocols) {
        for (const Privacy& priv : kPrivacies) {
            const std::string privWords =
                priv.ours.empty() ? "" : " " + priv.theirs + " " + kPrivPass;
            const std::string level = priv.ours.empty() ? "authNoPriv" : "authPriv";
            for (const std::string kind : {"t", "i"}) {
                const std::string name = UserName(kind, auth, priv);
                config += "createUser " + (kind == "t" ? "-e " + engineId + " " : "") + name +
                          " " + auth + " " + kAuthPass + privWords + "\n";
                config += "authUser log " + name + " " + level + "\n";
            }
        }
    }
    config += "createUser -e " + engineId + " t-none\nauthUser log t-none noauth\n";
    return config;
}

class SnmpTrapDaemonV3 : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TrapDaemon::Installed()) GTEST_SKIP() << "snmptrapd is not installed";
        engineId = DefaultEngineId();
        ASSERT_EQ(engineId.rfind("0x80007ed905", 0), 0u) << engineId;
        daemon = std::make_unique<TrapDaemon>(Configuration(engineId));
        ASSERT_TRUE(daemon->Ready()) << daemon->Log();
        ASSERT_TRUE(dir.Made());
    }

    std::vector<std::string> Send(std::vector<std::string> words, const std::string& marker) {
        words.insert(words.end(), {"-d", daemon->Destination(), "-l", dir.File("kestrune.log"),
                                   "-v", "1.3.6.1.2.1.1.5.0", "s", marker});
        return words;
    }

    std::string ToolLog() const { return ReadFile(dir.File("kestrune.log")); }

    std::string engineId;
    std::unique_ptr<TrapDaemon> daemon;
    TempDir dir;
};

TEST_F(SnmpTrapDaemonV3, LogsTrapsOfEveryProtocolPairWithEveryBindingType) {
    for (const std::string& auth : kAuthProtocols) {
        for (const Privacy& priv : kPrivacies) {
            const std::string name = UserName("t", auth, priv);
            SCOPED_TRACE(name);
            std::vector<std::string> words = Send(UserWords(name, auth, priv), "trap " + name);
            words.insert(words.end(), kBindingWords.begin(), kBindingWords.end());
            EXPECT_EQ(RunKestrune(words).status, 0);
            const auto block = daemon->Block("STRING: \"trap " + name + "\"");
            ASSERT_TRUE(block.has_value()) << daemon->Log() << ToolLog();
            ASSERT_GE(block->size(), 4u);
            EXPECT_NE(block->front().find("TRAP2, SNMP v3, user " + name), std::string::npos)
                << block->front();
            // sysUpTime.0 and snmpTrapOID.0 lead, then the bindings in the order given.
            EXPECT_EQ((*block)[1].rfind(".1.3.6.1.2.1.1.3.0 = Timeticks: ", 0), 0u);
            EXPECT_EQ((*block)[2], ".1.3.6.1.6.3.1.1.4.1.0 = OID: .1.3.6.1.4.1.32473.0.1");
            std::vector<std::string> expected{".1.3.6.1.2.1.1.5.0 = STRING: \"trap " + name + "\""};
            expected.insert(expected.end(), kBindingLines.begin(), kBindingLines.end());
            EXPECT_EQ(std::vector<std::string>(block->begin() + 3, block->end()), expected);
        }
    }
    // And without security at all.
    EXPECT_EQ(RunKestrune(Send({"v3", "--user", "t-none"}, "trap t-none")).status, 0);
    EXPECT_TRUE(daemon->Block("STRING: \"trap t-none\"").has_value()) << daemon->Log();
}

// The engine time comes from the real-time clock, so runs hours apart, with the clock moving
// forward, are all in the daemon's time window; a clock that went back by more than 150 s is
// the one case the daemon refuses.
TEST_F(SnmpTrapDaemonV3, AcceptsRunsHoursApartAndRefusesAClockGoneBack) {
    if (v3_test::FakeTime("+3h").empty()) GTEST_SKIP() << "faketime is not installed";
    const auto words = [&](const std::string& marker) {
        return Send(UserWords("t-SHA-256-AES", "SHA-256", {"AES", "AES"}), marker);
    };
    EXPECT_EQ(RunKestrune(words("three hours ahead"), {}, v3_test::FakeTime("+3h")).status, 0);
    ASSERT_TRUE(daemon->Block("three hours ahead").has_value()) << daemon->Log();
    EXPECT_EQ(RunKestrune(words("ten minutes later"), {}, v3_test::FakeTime("+190m")).status, 0);
    EXPECT_TRUE(daemon->Block("ten minutes later").has_value()) << daemon->Log();
    // Now, with the real clock: 3 h 10 min behind what the daemon last saw.
    EXPECT_EQ(RunKestrune(words("clock gone back")).status, 0);
    EXPECT_FALSE(daemon->Block("clock gone back", std::chrono::seconds(2)).has_value());
}

TEST_F(SnmpTrapDaemonV3, AcknowledgesInformsOfEveryProtocolPair) {
    for (const std::string& auth : kAuthProtocols) {
        for (const Privacy& priv : kPrivacies) {
            const std::string name = UserName("i", auth, priv);
            SCOPED_TRACE(name);
            std::vector<std::string> words = Send(UserWords(name, auth, priv), "inform " + name);
            words.insert(words.end(), {"inform", "-m", "5", "--context", "ctx-" + name});
            EXPECT_EQ(RunKestrune(words).status, 0) << ToolLog();
            const auto block = daemon->Block("STRING: \"inform " + name + "\"");
            ASSERT_TRUE(block.has_value()) << daemon->Log() << ToolLog();
            EXPECT_NE(block->front().find("INFORM, SNMP v3, user " + name + ", context ctx-" + name),
                      std::string::npos)
                << block->front();
        }
    }
}

TEST_F(SnmpTrapDaemonV3, MasterKeysStandForPassphrases) {
    const auto hexKey = [](AuthProtocol protocol, const char* passphrase) {
        SecretBytes key;
        EXPECT_EQ(passphraseToKey(protocol, passphrase, key), KeyStatus::kOk);
        std::string text;
        for (std::size_t i = 0; i < key.size(); ++i) {
            static constexpr char kDigits[] = "0123456789abcdef";
            text.push_back(kDigits[key.data()[i] >> 4]);
            text.push_back(kDigits[key.data()[i] & 0x0F]);
        }
        return text;
    };
    const std::vector<std::string> keys{"--auth", "SHA-256", "--auth-key",
                                        hexKey(AuthProtocol::kSha256, kAuthPass), "--priv", "AES",
                                        "--priv-key", "0x" + hexKey(AuthProtocol::kSha256, kPrivPass)};
    std::vector<std::string> trap = Send({"v3", "--user", "t-SHA-256-AES"}, "keyed trap");
    trap.insert(trap.end(), keys.begin(), keys.end());
    EXPECT_EQ(RunKestrune(trap).status, 0);
    EXPECT_TRUE(daemon->Block("keyed trap").has_value()) << daemon->Log();

    std::vector<std::string> inform = Send({"v3", "inform", "--user", "i-SHA-256-AES"}, "keyed inform");
    inform.insert(inform.end(), keys.begin(), keys.end());
    EXPECT_EQ(RunKestrune(inform).status, 0) << ToolLog();
}

TEST_F(SnmpTrapDaemonV3, RefusedInformsGiveOneAndTheManagersReason) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* reason;
    };
    const std::vector<Case> cases{
        {"wrong authentication passphrase",
         {"--user", "i-SHA-AES", "--auth", "SHA", "--auth-pass", "not-the-pass", "--priv", "AES",
          "--priv-pass", kPrivPass},
         "the manager reported: wrong digest (wrong authentication passphrase or protocol)"},
        // snmptrapd drops what it cannot decrypt without a Report (its own snmpinform times
        // out as well): the log says what that silence most likely means.
        {"wrong privacy passphrase",
         {"--user", "i-SHA-AES", "--auth", "SHA", "--auth-pass", kAuthPass, "--priv", "AES",
          "--priv-pass", "not-the-pass"},
         "Sent INFORM but response timed out (timeout = 3)\nthe manager answered the discovery "
         "but not the InformRequest: it may have failed to decrypt it (wrong privacy "
         "passphrase or protocol?)\n"},
        {"unknown user",
         {"--user", "nobody", "--auth", "SHA", "--auth-pass", kAuthPass},
         "the manager reported: unknown user name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words{"v3", "inform", "-m", "3"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(RunKestrune(Send(words, c.name)).status, 1);
        EXPECT_NE(ToolLog().find(c.reason), std::string::npos) << ToolLog();
        EXPECT_FALSE(daemon->Block(c.name, std::chrono::milliseconds(200)).has_value());
    }
}

}  // namespace
