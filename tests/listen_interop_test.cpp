// Interoperation of kestrune-listen as a receiver, with no configuration file: net-snmp's
// snmptrap and snmpinform and a pysnmp sender send to it on loopback; every notification is
// shown with its fields and every InformRequest is acknowledged (the senders' exit status 0).
// Skipped where a sender is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "listen_process.h"

namespace {

using listen_test::Listener;
using listen_test::RunProgram;
using listen_test::TempDir;

bool Installed(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// net-snmp tools read no configuration, MIB or state of the user's: everything lives in a
// fresh folder.
class NetSnmpSender : public ::testing::Test {
  protected:
    // Both snmptrap and snmpinform must be executable, or the test is skipped. The environment
    // points net-snmp's persistent state, configuration path and HOME at the fresh folder. MIBS is
    // empty and MIBDIRS is /dev/null, so the senders print and parse numeric OIDs only.
    void SetUp() override {
        if (!Installed("/usr/bin/snmptrap") || !Installed("/usr/bin/snmpinform")) {
            GTEST_SKIP() << "net-snmp's snmptrap is not installed";
        }
        ASSERT_TRUE(dir.Made());
        env = {"SNMP_PERSISTENT_DIR=" + dir.path(), "SNMPCONFPATH=" + dir.path(),
               "MIBS=", "MIBDIRS=/dev/null", "HOME=" + dir.path()};
    }
    // Puts the absolute /usr/bin path of the program in front of its arguments and runs it with
    // the folder's environment. The tests compare the result with 0, so any other outcome counts
    // as a failure.
    std::optional<int> Run(const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/" + program);
        return RunProgram(args, env);
    }
    TempDir dir;
    std::vector<std::string> env;
};

// Triples of OID, net-snmp type letter and value, appended after each command's own words.
// kBindingsJson holds their JSON display in the same order: "c" shows as Counter, "u" as Gauge,
// and "x" 00ff10 as an OctetString "00ff10".
const std::vector<std::string> kBindings{
    "1.3.6.1.2.1.1.5.0",   "s", "host7",     "1.3.6.1.4.1.32473.1", "i", "-5",
    "1.3.6.1.4.1.32473.2", "c", "7",         "1.3.6.1.4.1.32473.3", "u", "9",
    "1.3.6.1.4.1.32473.4", "a", "192.0.2.9", "1.3.6.1.4.1.32473.5", "o", "1.3.6.1",
    "1.3.6.1.4.1.32473.6", "x", "00ff10",    "1.3.6.1.4.1.32473.7", "t", "55",
};
// The text ends with "]}", so a match also proves that these eight bindings are the last in the
// notification and that nothing follows them.
const std::string kBindingsJson =
    R"({"oid":"1.3.6.1.2.1.1.5.0","type":"String","value":"host7"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1","type":"Integer","value":"-5"},)"
    R"({"oid":"1.3.6.1.4.1.32473.2","type":"Counter","value":"7"},)"
    R"({"oid":"1.3.6.1.4.1.32473.3","type":"Gauge","value":"9"},)"
    R"({"oid":"1.3.6.1.4.1.32473.4","type":"IpAddress","value":"192.0.2.9"},)"
    R"({"oid":"1.3.6.1.4.1.32473.5","type":"OID","value":"1.3.6.1"},)"
    R"({"oid":"1.3.6.1.4.1.32473.6","type":"OctetString","value":"00ff10"},)"
    R"({"oid":"1.3.6.1.4.1.32473.7","type":"TimeTick","value":"55"}]})";

// Appends the bindings last, after the address, uptime and trap OID the caller has already given.
std::vector<std::string> With(std::vector<std::string> words) {
    words.insert(words.end(), kBindings.begin(), kBindings.end());
    return words;
}

// After the address, snmptrap takes the enterprise, the agent address, generic trap 6
// (enterpriseSpecific), specific code 42 and timestamp 307. Each of these must come back as its
// own JSON field.
TEST_F(NetSnmpSender, SnmpV1TrapIsShownWithEveryField) {
    Listener listener({"--count", "1", "--timeout", "15", "--format", "json"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    EXPECT_EQ(Run("snmptrap", With({"-v", "1", "-c", "net-v1", listener.Address(),
                                    "1.3.6.1.4.1.32473.9", "10.1.2.3", "6", "42", "307"})),
              0);
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"("version":"SNMPv1","community":"net-v1","pdu":"Trap",)"
                           R"("enterprise":"1.3.6.1.4.1.32473.9","agent_address":"10.1.2.3",)"
                           R"("generic":6,"specific":42,"timestamp":307,"bindings":[)" +
                           kBindingsJson),
              std::string::npos)
        << run.out;
}

// For v2c, 308 is the sysUpTime and the OID is the snmpTrapOID. With -t 3 -r 0 the inform waits 3
// seconds and never retries, so a missing acknowledgment fails at once.
TEST_F(NetSnmpSender, SnmpV2cTrapAndInformAreShownAndTheInformAcknowledged) {
    for (const std::string program : {"snmptrap", "snmpinform"}) {
        Listener listener({"--count", "1", "--timeout", "15", "--format", "json"});
        ASSERT_TRUE(listener.Ready()) << listener.Err();
        // snmpinform's status 0 says a Response with its request-id came back.
        EXPECT_EQ(Run(program, With({"-v", "2c", "-c", "net-v2c", "-t", "3", "-r", "0",
                                     listener.Address(), "308", "1.3.6.1.6.3.1.1.5.1"})),
                  0)
            << program;
        const auto run = listener.Finish();
        EXPECT_EQ(run.status, 0) << run.err;
        // Both programs send the same words; only the PDU the listener names differs.
        const std::string pdu = program == "snmptrap" ? "SNMPv2-Trap" : "InformRequest";
        EXPECT_NE(run.out.find(R"("version":"SNMPv2c","community":"net-v2c","pdu":")" + pdu),
                  std::string::npos)
            << run.out;
        // The sender's uptime and trap OID lead as sysUpTime.0 and snmpTrapOID.0, then the eight
        // bindings follow in the order given.
        EXPECT_NE(
            run.out.find(
                R"("bindings":[{"oid":"1.3.6.1.2.1.1.3.0","type":"TimeTick","value":"308"},)"
                R"({"oid":"1.3.6.1.6.3.1.1.4.1.0","type":"OID","value":"1.3.6.1.6.3.1.1.5.1"},)" +
                kBindingsJson),
            std::string::npos)
            << run.out;
    }
}

TEST_F(NetSnmpSender, SnmpV2cTrapOverIpv6IsShown) {
    // Port 0 leaves the choice of port to the system; Port() reads it back to build snmptrap's
    // udp6 address. With no --format the text display is checked.
    Listener listener({"--listen", "[::1]:0", "--count", "1", "--timeout", "15"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    EXPECT_EQ(
        Run("snmptrap", {"-v", "2c", "-c", "six", "udp6:[::1]:" + std::to_string(listener.Port()),
                         "1", "1.3.6.1.6.3.1.1.5.1"}),
        0);
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    // In the text form the sender's address [::1] follows a field ending in Z.
    EXPECT_NE(run.out.find("Z [::1]:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" SNMPv2c community six SNMPv2-Trap request-id "), std::string::npos);
}

// SNMPv3 users of every authentication protocol and both privacy key sizes, as the
// receiver's options and as the senders' words.
struct V3User {
    const char* name;
    // Empty strings are checked with *auth != '\0'; a user without authentication has no privacy
    // either.
    const char* auth;  // empty: noAuthNoPriv
    const char* priv;  // empty: no privacy
    // The level is given to net-snmp's -l and is also expected, word for word, in the listener's
    // output.
    const char* level;
};
// Each authentication protocol appears once, and each AES key size at least once. "SHA" is SHA-1.
const std::vector<V3User> kV3Users{
    {"u-none", "", "", "noAuthNoPriv"},
    {"u-md5", "MD5", "", "authNoPriv"},
    {"u-sha", "SHA", "AES", "authPriv"},
    {"u-sha224", "SHA-224", "", "authNoPriv"},
    {"u-sha256", "SHA-256", "AES", "authPriv"},
    {"u-sha384", "SHA-384", "AES-256", "authPriv"},
    {"u-sha512", "SHA-512", "AES-192", "authPriv"},
};

// Passphrases hold blanks and differ per user, e.g. "auth pass of u-md5", so a user whose key is
// derived from another user's passphrase would fail.
std::string AuthPass(const V3User& user) {
    return std::string("auth pass of ") + user.name;
}
std::string PrivPass(const V3User& user) {
    return std::string("priv pass of ") + user.name;
}

// The receiver's user options for every user of kV3Users; the passphrases go into a users
// file, which cannot hold blanks, so they are written there without them.
std::vector<std::string> ListenUserWords() {
    // One --user per entry, each followed by its own --auth and --priv options. u-none gets only
    // its name.
    std::vector<std::string> words;
    for (const V3User& user : kV3Users) {
        words.insert(words.end(), {"--user", user.name});
        if (*user.auth != '\0')
            words.insert(words.end(), {"--auth", user.auth, "--auth-pass", AuthPass(user)});
        if (*user.priv != '\0')
            words.insert(words.end(), {"--priv", user.priv, "--priv-pass", PrivPass(user)});
    }
    return words;
}

// Maps a user onto net-snmp's -l, -a/-A and -x/-X; u-none gets only -v 3 -u NAME -l noAuthNoPriv.
std::vector<std::string> NetSnmpUserWords(const V3User& user) {
    std::vector<std::string> words{"-v", "3", "-u", user.name, "-l", user.level};
    if (*user.auth != '\0') words.insert(words.end(), {"-a", user.auth, "-A", AuthPass(user)});
    if (*user.priv != '\0') words.insert(words.end(), {"-x", user.priv, "-X", PrivPass(user)});
    return words;
}

TEST_F(NetSnmpSender, SnmpV3TrapsAndInformsOfEveryProtocolAreShownAndAcknowledged) {
    // One trap and one inform per user: 2 × 7 = 14 notifications.
    std::vector<std::string> args{"--count", std::to_string(2 * kV3Users.size()), "--timeout", "60",
                                  "--verbose"};
    const auto userWords = ListenUserWords();
    args.insert(args.end(), userWords.begin(), userWords.end());
    Listener listener(args);
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    for (const V3User& user : kV3Users) {
        // A trap from an engine the receiver has never heard of: it localizes the keys for it.
        auto trap = NetSnmpUserWords(user);
        // Every trap carries the same fixed engine ID given by -e, not the receiver's. 401 is the
        // sysUpTime.
        trap.insert(trap.end(), {"-e", "0x80001f8804" + std::string("74726170"), listener.Address(),
                                 "401", "1.3.6.1.6.3.1.1.5.1", "1.3.6.1.2.1.1.5.0", "s",
                                 std::string("trap of ") + user.name});
        EXPECT_EQ(Run("snmptrap", trap), 0) << user.name;
        // An inform: discovery of the receiver's engine, then the authenticated exchange.
        auto inform = NetSnmpUserWords(user);
        // No -e here, so snmpinform first learns the receiver's engine ID. It exits 0 only when
        // the acknowledgment comes back within 3 s with no retry.
        inform.insert(inform.end(),
                      {"-t", "3", "-r", "0", listener.Address(), "402", "1.3.6.1.6.3.1.1.5.1",
                       "1.3.6.1.2.1.1.5.0", "s", std::string("inform of ") + user.name});
        EXPECT_EQ(Run("snmpinform", inform), 0) << user.name;
    }
    const auto run = listener.Finish(std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.err;
    for (const V3User& user : kV3Users) {
        // The head has a blank on each side of the name and level, so "u-sha" cannot match inside
        // "u-sha256".
        const std::string head = std::string(" SNMPv3 user ") + user.name + " " + user.level + " ";
        EXPECT_NE(run.out.find(head + "SNMPv2-Trap request-id "), std::string::npos) << head;
        EXPECT_NE(run.out.find(head + "InformRequest request-id "), std::string::npos) << head;
        // The trailing newline makes the value exact: "trap of u-sha\n" is not found in "trap of
        // u-sha256\n".
        EXPECT_NE(run.out.find(std::string("\tData: trap of ") + user.name + "\n"),
                  std::string::npos);
        EXPECT_NE(run.out.find(std::string("\tData: inform of ") + user.name + "\n"),
                  std::string::npos);
    }
}

TEST_F(NetSnmpSender, SnmpV3FailuresAreAnsweredWithTheirReports) {
    // Only u-sha at authPriv is known. There is no --count, so the listener runs until Interrupt.
    Listener listener({"--timeout", "30", "--verbose", "--user", "u-sha", "--auth", "SHA",
                       "--auth-pass", "right pass 1", "--priv", "AES", "--priv-pass",
                       "right pass 2"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    struct Case {
        std::vector<std::string> words;
        std::string report;
    };
    // In order: a wrong authentication passphrase, a wrong privacy passphrase, a name the receiver
    // lacks, and u-sha at authNoPriv while it is configured for authPriv.
    const std::vector<Case> cases{
        {{"-u", "u-sha", "-l", "authPriv", "-a", "SHA", "-A", "wrong pass 1", "-x", "AES", "-X",
          "right pass 2"},
         "usmStatsWrongDigests"},
        {{"-u", "u-sha", "-l", "authPriv", "-a", "SHA", "-A", "right pass 1", "-x", "AES", "-X",
          "wrong pass 2"},
         "usmStatsDecryptionErrors"},
        {{"-u", "u-other", "-l", "authNoPriv", "-a", "SHA", "-A", "right pass 1"},
         "usmStatsUnknownUserNames"},
        {{"-u", "u-sha", "-l", "authNoPriv", "-a", "SHA", "-A", "right pass 1"},
         "usmStatsUnsupportedSecLevels"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"-v", "3"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        words.insert(words.end(),
                     {"-t", "2", "-r", "0", listener.Address(), "1", "1.3.6.1.6.3.1.1.5.1"});
        // Each refused inform must make snmpinform fail (-t 2 -r 0 keeps the wait at 2 s).
        EXPECT_NE(Run("snmpinform", words), 0) << c.report;
    }
    const auto run = listener.Interrupt();
    // No refused request may be shown as a notification; standard output stays empty.
    EXPECT_EQ(run.out, "");
    for (const Case& c : cases) {
        // Each refusal is described on standard error together with the name of the Report counter
        // it answered with.
        EXPECT_NE(run.err.find("answered with a " + c.report + " Report"), std::string::npos)
            << c.report << "\n"
            << run.err;
    }
}

class PysnmpSender : public ::testing::Test {
  protected:
    // Skipped when python3 is missing or cannot import pysnmp.hlapi (a nonzero exit status).
    void SetUp() override {
        // The system's Python, which carries the Debian pysnmp package.
        if (!Installed("/usr/bin/python3") ||
            RunProgram({"/usr/bin/python3", "-c", "import pysnmp.hlapi"}) != 0) {
            GTEST_SKIP() << "pysnmp is not installed";
        }
    }
    std::optional<int> Send(const Listener& listener, const std::vector<std::string>& args) {
        std::vector<std::string> words{"/usr/bin/python3",
                                       KESTRUNE_SOURCE_DIR "/tests/peers/pysnmp_notify.py",
                                       "127.0.0.1", std::to_string(listener.Port())};
        words.insert(words.end(), args.begin(), args.end());
        std::string out;
        const auto status = RunProgram(words, {}, &out);
        if (status != 0) ADD_FAILURE() << out;
        return status;
    }
};

TEST_F(PysnmpSender, CommunityNotificationsAreShownAndTheInformAcknowledged) {
    // The three kinds below send one notification each, matching --count 3.
    Listener listener({"--count", "3", "--timeout", "30"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    for (const char* kind : {"trap-v1", "trap-v2c", "inform-v2c"})
        EXPECT_EQ(Send(listener, {kind}), 0);
    const auto run = listener.Finish(std::chrono::seconds(20));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" SNMPv1 community pysnmp-trap-v1 Trap\n"), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv2c community pysnmp-trap-v2c SNMPv2-Trap request-id "),
              std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv2c community pysnmp-inform-v2c InformRequest request-id "),
              std::string::npos);
    // This Integer binding of -9 comes from the peer script; it is matched as three lines of the
    // text display.
    EXPECT_NE(run.out.find("\tOid: 1.3.6.1.4.1.32473.1.1\n\tType: Integer\n\tData: -9\n"),
              std::string::npos)
        << run.out;
}

TEST_F(PysnmpSender, SnmpV3TrapsAndInformsAreShownAndAcknowledged) {
    // Three users, each sending one trap and one inform: 6 notifications, matching --count. The
    // listener knows every user of kV3Users.
    std::vector<std::string> args{"--count", "6", "--timeout", "60", "--verbose"};
    const auto userWords = ListenUserWords();
    args.insert(args.end(), userWords.begin(), userWords.end());
    Listener listener(args);
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    for (const char* name : {"u-md5", "u-sha256", "u-sha384"}) {
        const V3User* user = nullptr;
        // Looks the user up by name; ASSERT_NE ends the test if the list no longer holds it.
        for (const V3User& candidate : kV3Users) {
            if (std::string(candidate.name) == name) user = &candidate;
        }
        ASSERT_NE(user, nullptr);
        for (const char* kind : {"trap-v3", "inform-v3"}) {
            // The script's words are kind, name, auth protocol, auth passphrase, priv protocol
            // ("none" for u-md5) and priv passphrase, which is passed even when unused.
            EXPECT_EQ(Send(listener, {kind, user->name, user->auth, AuthPass(*user),
                                      *user->priv != '\0' ? user->priv : "none", PrivPass(*user)}),
                      0)
                << name << " " << kind;
        }
    }
    const auto run = listener.Finish(std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" SNMPv3 user u-md5 authNoPriv SNMPv2-Trap "), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv3 user u-md5 authNoPriv InformRequest "), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv3 user u-sha256 authPriv SNMPv2-Trap "), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv3 user u-sha256 authPriv InformRequest "), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv3 user u-sha384 authPriv SNMPv2-Trap "), std::string::npos);
    EXPECT_NE(run.out.find(" SNMPv3 user u-sha384 authPriv InformRequest "), std::string::npos);
}

}  // namespace
