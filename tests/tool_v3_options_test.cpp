// End-to-end tests of the SNMPv3 words of the built tool: the version word and "inform", the
// long options and where their secrets may come from, the refusals that send nothing, the
// decoded and hex displays (never a secret in them), and the secrets' short life in the
// process list. The bytes a display shows are checked by decoding them with the library.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "message/v3_decoder.h"
#include "security/usm_keys.h"
#include "v3_test_support.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using v3_test::ChildProcess;
using v3_test::DisplayField;
using v3_test::HexDisplayBytes;
using v3_test::ReadFile;
using v3_test::RunKestrune;
using v3_test::TempDir;

// kEngineId and kEngineBytes are the same nine-byte engine ID, once as the text given to
// --engine-id and once as the bytes the decoder reports. Changing one means changing the other, or
// the engine-ID checks below fail.
constexpr char kEngineId[] = "0x80007ed904746f6f6c";  // RFC 3411 text format, "tool"
const std::vector<std::uint8_t> kEngineBytes{0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'o', 'o', 'l'};

// Decodes a displayed message with keys made from the passphrases (empty: none) for the
// engine ID `engine`.
V3Outcome DecodeWith(const std::vector<std::uint8_t>& wire, AuthProtocol auth,
                     const std::string& authPass, PrivProtocol priv, const std::string& privPass,
                     const std::vector<std::uint8_t>& engine, V3Received& received) {
    // ADD_FAILURE marks the test failed but does not return, so decoding still runs with the user
    // as makeUsmUser left it.
    UsmUser user;
    if (makeUsmUser("u1", auth, authPass, priv, privPass, user) != KeyStatus::kOk) {
        ADD_FAILURE() << "no user";
    }
    V3DecodeOptions options;
    // The lookup ignores the engine ID and user name carried in the message and always answers
    // with keys localized to `engine`. A decode therefore returns kOk only when the message was
    // made from the same passphrases, protocols and engine ID.
    options.lookup = [&](std::span<const std::uint8_t>, std::string_view, LocalizedKeys& keys) {
        keys = localizeUser(user, engine);
        return KeyLookupStatus::kFound;
    };
    return decodeV3Message(wire, options, received);
}

std::vector<std::string> Display(std::vector<std::string> words, const char* mode = "b") {
    words.insert(words.begin(), {"v3", "-d", "127.0.0.1", "-p", mode, "--engine-id", kEngineId});
    return words;
}

// Tests pass "a" when they read only decoded fields, "h" when they read only the hex bytes, and
// the default "b" when they read both.
TEST(ToolV3Display, ShowsTheHeaderThenTheBindingsAndNoSecret) {
    const auto run = RunKestrune(Display({"--user", "u1", "--auth", "sha256", "--auth-pass",
                                          "auth-secret-1", "--priv", "aes", "--priv-pass",
                                          "priv-secret-2", "--context", "ctx1", "-t", "100", "-v",
                                          "1.3.6.1.2.1.1.5.0", "s", "host7"}));
    // A display run exits with 1 here, as does every display run checked in this file; a refusal
    // exits with 254 instead.
    EXPECT_EQ(run.status, 1);
    // The clock is read after the run, so the expected EngineTime is at most a few seconds ahead
    // of the one the tool computed.
    const std::time_t now = std::time(nullptr);
    EXPECT_EQ(DisplayField(run.out, "Version"), "SNMPv3");
    EXPECT_EQ(DisplayField(run.out, "SecurityLevel"), "authPriv");
    EXPECT_EQ(DisplayField(run.out, "Authentication"), "SHA-256");
    EXPECT_EQ(DisplayField(run.out, "Privacy"), "AES");
    EXPECT_EQ(DisplayField(run.out, "AuthoritativeEngineID"), "0x80007ed904746f6f6c");
    EXPECT_EQ(DisplayField(run.out, "EngineBoots"), "1");
    // value_or("0") turns a missing field into the number 0, so the EXPECT_NEAR fails instead of
    // std::stol throwing on an empty string.
    const long time = std::stol(DisplayField(run.out, "EngineTime").value_or("0"));
    // EngineTime must be the wall clock in seconds minus the fixed 1577836800. The 5-second
    // tolerance covers the gap between the tool reading its clock and this test reading its own.
    EXPECT_NEAR(time, now - 1577836800, 5);
    EXPECT_EQ(DisplayField(run.out, "UserName"), "u1");
    EXPECT_EQ(DisplayField(run.out, "Context"), "ctx1");
    // Only one -v binding was given, yet three appear. The -t 100 value becomes binding 1 as a
    // TimeTick, the tool adds an OID binding as number 2, and the -v binding comes third. That is
    // why VbData(3) below reads host7.
    EXPECT_NE(run.out.find("Varbind Number 1 \n\tOid: 1.3.6.1.2.1.1.3.0\n\tType: TimeTick\n\t"
                           "Data: 100\nVarbind Number 2 \n\tOid: 1.3.6.1.6.3.1.1.4.1.0\n\tType: "
                           "OID\n\tData: 1.3.6.1.4.1.32473.0.1\nVarbind Number 3 \n\tOid: "
                           "1.3.6.1.2.1.1.5.0\n\tType: String\n\tData: host7\n\n"),
              std::string::npos)
        << run.out;
    // Both passphrases contain "secret", so finding it anywhere in the output, decoded part or
    // hex, would mean a passphrase leaked.
    EXPECT_EQ(run.out.find("secret"), std::string::npos);

    // The hex display is the encrypted message as sent: it decodes with the user's keys, its
    // length is the one shown, and the message ID matches.
    const std::vector<std::uint8_t> wire = HexDisplayBytes(run.out);
    // The Length field must equal the number of bytes parsed from the hex dump. For example, a
    // dump of 150 bytes must show Length 150.
    EXPECT_EQ(DisplayField(run.out, "Length"), std::to_string(wire.size()));
    V3Received received;
    // ASSERT stops the test on a failed decode, so the checks on received below never read an
    // unfilled result. The "aes" word is decoded as kAes128, the protocol the display names "AES".
    ASSERT_EQ(DecodeWith(wire, AuthProtocol::kSha256, "auth-secret-1", PrivProtocol::kAes128,
                         "priv-secret-2", kEngineBytes, received),
              V3Outcome::kOk);
    EXPECT_EQ(std::to_string(received.msgId), DisplayField(run.out, "MessageID"));
    EXPECT_EQ(received.security.engineId, kEngineBytes);
    EXPECT_EQ(received.contextName, "ctx1");
    ASSERT_NE(received.packet, nullptr);
    // 0xA7 is the type VersionWordsAndInformChooseThePdu expects for plain "v3" without "inform".
    EXPECT_EQ(received.packet->Type(), 0xA7);
    EXPECT_STREQ(received.packet->VbData(3), "host7");
    // Encrypted: the binding's text does not appear in the bytes.
    EXPECT_EQ(std::search(wire.begin(), wire.end(), std::begin("host7"), std::end("host7") - 1),
              wire.end());
}

TEST(ToolV3Display, EngineTimeFollowsTheRealTimeClock) {
    // An empty result is taken to mean the shifted clock cannot be arranged, and the test is
    // skipped rather than failed.
    const std::vector<std::string> threeHoursAhead = v3_test::FakeTime("+3h");
    if (threeHoursAhead.empty()) GTEST_SKIP() << "faketime is not installed";
    // Only a user is given, so the run needs no passphrase and differs between the two runs only
    // in its clock.
    const auto words = Display({"--user", "u1"}, "a");
    const auto now = RunKestrune(words);
    // The second argument is an empty environment and the third holds the words that shift the
    // clock by three hours.
    const auto later = RunKestrune(words, {}, threeHoursAhead);
    const long t0 = std::stol(DisplayField(now.out, "EngineTime").value_or("0"));
    const long t1 = std::stol(DisplayField(later.out, "EngineTime").value_or("0"));
    // EngineTime must follow the shifted wall clock: 3 h × 3600 = 10800 s, within 5 s for the time
    // between the two runs.
    EXPECT_NEAR(t1 - t0, 10800, 5);
    // The boot counter stays 1 even though the clock jumped ahead.
    EXPECT_EQ(DisplayField(later.out, "EngineBoots"), "1");
}

TEST(ToolV3Display, ProtocolNamesInAnyCaseWithOrWithoutHyphen) {
    struct Case {
        std::string auth, priv, authShown, privShown;
    };
    // Each row gives the accepted spellings and the name displayed for them. For example, "SHA"
    // and "sha-1" both show as "SHA", and "aes", "AES-128" and "aes128" all show as "AES".
    const std::vector<Case> cases{
        {"md5", "aes", "MD5", "AES"},          {"SHA", "AES-128", "SHA", "AES"},
        {"sha-1", "aes128", "SHA", "AES"},     {"Sha224", "Aes192", "SHA-224", "AES-192"},
        {"SHA-384", "aes-256", "SHA-384", "AES-256"}, {"sha512", "AES256", "SHA-512", "AES-256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.auth + " " + c.priv);
        // Both passphrases have exactly 8 characters, the shortest length the refusal test
        // accepts; 7 is refused there.
        const auto run = RunKestrune(Display({"--user", "u1", "--auth", c.auth, "--auth-pass",
                                              "12345678", "--priv", c.priv, "--priv-pass",
                                              "87654321"},
                                             "a"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(DisplayField(run.out, "Authentication"), c.authShown);
        EXPECT_EQ(DisplayField(run.out, "Privacy"), c.privShown);
    }
}

TEST(ToolV3Display, VersionWordsAndInformChooseThePdu) {
    struct Case {
        std::vector<std::string> words;
        std::string version;
        int pduType;  // 0: not an SNMPv3 message
    };
    // For "v2" and "v3", the later word wins. "v1" never switches back from v3. "inform" turns the
    // PDU into 0xA6 whether it comes before or after "v3".
    const std::vector<Case> cases{
        {{"v3"}, "SNMPv3", 0xA7},
        {{"v3", "inform"}, "SNMPv3", 0xA6},
        {{"inform", "v3"}, "SNMPv3", 0xA6},
        {{"V3"}, "SNMPv3", 0xA7},
        {{"v3", "v2"}, "SNMPv2", 0},
        {{"v2", "v3"}, "SNMPv3", 0xA7},
        // As before, v1 switches nothing back.
        {{"v3", "v1"}, "SNMPv3", 0xA7},
    };
    for (const Case& c : cases) {
        // With a single version word, front and back are the same word, so the trace shows it
        // twice.
        SCOPED_TRACE(c.words.front() + " " + c.words.back());
        std::vector<std::string> words = c.words;
        // The version words come first and the options follow, the same order Display uses.
        words.insert(words.end(), {"-d", "127.0.0.1", "-p", "b", "--user", "u1"});
        const auto run = RunKestrune(words);
        EXPECT_EQ(DisplayField(run.out, "Version"), c.version);
        // An SNMPv2 result is not an SNMPv3 message, so only its Version field is checked.
        if (c.pduType == 0) continue;
        V3Received received;
        // Default options, with no key lookup, are enough because these runs give only --user and
        // so carry neither authentication nor privacy.
        V3DecodeOptions options;
        ASSERT_EQ(decodeV3Message(HexDisplayBytes(run.out), options, received), V3Outcome::kOk);
        ASSERT_NE(received.packet, nullptr);
        EXPECT_EQ(received.packet->Type(), c.pduType);
        // The reportable flag must be set for informs (0xA6) and clear for the 0xA7 messages.
        EXPECT_EQ(received.Reportable(), c.pduType == 0xA6);
    }
}

// The passphrase that the displayed bytes were authenticated with, among the candidates.
std::string UsedPassphrase(const std::string& out) {
    // Each candidate is tried as a SHA passphrase with no privacy; at most one yields keys that
    // authenticate the bytes. "none of them" never equals an expected source, so a run that used
    // no candidate fails the comparison.
    const std::vector<std::uint8_t> wire = HexDisplayBytes(out);
    // The loop variable is a std::string copy of each literal, so `candidate + "-pass"`
    // concatenates instead of doing pointer arithmetic.
    for (const std::string candidate : {"command-line", "options-file", "environment"}) {
        V3Received received;
        if (DecodeWith(wire, AuthProtocol::kSha1, candidate + "-pass", PrivProtocol::kNone, "",
                       kEngineBytes, received) == V3Outcome::kOk) {
            return candidate;
        }
    }
    return "none of them";
}

TEST(ToolV3Secrets, CommandLineWinsOverTheFileWhichWinsOverTheEnvironment) {
    TempDir dir;
    // The options file sets the user, the protocol and the middle-ranked passphrase, one option
    // and its value per line.
    const std::string file =
        dir.Write("v3.conf", "--user u1\n--auth SHA\n--auth-pass options-file-pass\n");
    // This file names the protocol but no passphrase, so the run must fall back to the environment
    // variable.
    const std::string fileWithoutPass = dir.Write("user.conf", "--user u1\n--auth SHA\n");
    // Every run gets the environment passphrase, so the command line and the file must each beat
    // it to win.
    const std::vector<std::string> env{"KESTRUNE_AUTH_PASS=environment-pass"};
    const auto words = [&](const std::string& conf, std::vector<std::string> more) {
        // "-f FILE" goes ahead of the version word and the Display words follow it. The "h" mode
        // is used because only the hex bytes are read.
        std::vector<std::string> all{"-f", conf};
        const auto display = Display(std::move(more), "h");
        all.insert(all.end(), display.begin(), display.end());
        return all;
    };
    EXPECT_EQ(UsedPassphrase(RunKestrune(words(file, {"--auth-pass", "command-line-pass"}), env).out),
              "command-line");
    EXPECT_EQ(UsedPassphrase(RunKestrune(words(file, {}), env).out), "options-file");
    EXPECT_EQ(UsedPassphrase(RunKestrune(words(fileWithoutPass, {}), env).out), "environment");
}

TEST(ToolV3Secrets, LeaveTheProcessListOnceRead) {
    // An inform to a manager that never answers waits -m seconds: time to read the process's
    // command line as another user would.
    udp_test::Peer silent;
    // The silent peer only receives and never replies, so the inform keeps waiting for its -m
    // time.
    ASSERT_TRUE(silent.Bound());
    TempDir dir;
    // --priv-key passes the privacy key as hex instead of a passphrase. Both secrets are then
    // searched for in the process's command line.
    ChildProcess tool({KESTRUNE_BINARY, "v3", "inform", "-m", "3", "-d",
                       "127.0.0.1:" + std::to_string(silent.Port()), "--user", "u1", "--auth",
                       "SHA", "--auth-pass", "visible-secret", "--priv", "AES", "--priv-key",
                       "00112233445566778899aabbccddeeff00112233"},
                      dir.File("out"), dir.File("err"));
    ASSERT_TRUE(tool.Started());
    // The discovery probe arrives once the options have been read.
    ASSERT_TRUE(silent.Receive(5000ms).has_value());
    // /proc/PID/cmdline is the argument vector as other processes on Linux see it, read while the
    // tool is still waiting for a reply.
    const std::string cmdline = ReadFile("/proc/" + std::to_string(tool.Pid()) + "/cmdline");
    // The option name must still be present, which shows the file was read from the live process
    // and not found empty. Only the values are gone.
    EXPECT_NE(cmdline.find("--auth-pass"), std::string::npos);
    EXPECT_EQ(cmdline.find("visible-secret"), std::string::npos);
    EXPECT_EQ(cmdline.find("00112233"), std::string::npos);
    // After its -m 3 seconds with no answer, the inform exits with 1; 10 s leaves headroom for
    // process start and teardown.
    EXPECT_EQ(tool.Wait(10s), 1);
}

TEST(ToolV3Refusals, SendNothingExitWith254AndSayWhy) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string logLine;
    };
    // The worked limits: "00112233" is 4 bytes where SHA-256 needs 32, "0x80007e" is 3 bytes below
    // the minimum of 5, and 33 'u's is one byte over 32. The non-hex key has 32 characters, an
    // even count, but its last two are not hex digits.
    const std::vector<Case> cases{
        {"no user", {}, "kestrune: SNMPv3: SNMPv3 needs a user name: --user NAME"},
        {"unknown authentication protocol",
         {"--user", "u1", "--auth", "SHA-3", "--auth-pass", "12345678"},
         "kestrune: SNMPv3: unknown authentication protocol \"SHA-3\" (MD5, SHA, SHA-224, "
         "SHA-256, SHA-384 or SHA-512)"},
        {"unknown privacy protocol",
         {"--user", "u1", "--auth", "SHA", "--auth-pass", "12345678", "--priv", "AES-512",
          "--priv-pass", "12345678"},
         "kestrune: SNMPv3: unknown privacy protocol \"AES-512\" (AES, AES-192 or AES-256)"},
        {"DES",
         {"--user", "u1", "--auth", "SHA", "--auth-pass", "12345678", "--priv", "des",
          "--priv-pass", "12345678"},
         "kestrune: SNMPv3: privacy protocol \"des\" is refused: DES is broken; use AES, "
         "AES-192 or AES-256"},
        {"privacy without authentication",
         {"--user", "u1", "--priv", "AES", "--priv-pass", "12345678"},
         "kestrune: SNMPv3: privacy needs authentication: --priv without --auth"},
        {"short authentication passphrase",
         {"--user", "u1", "--auth", "SHA", "--auth-pass", "1234567"},
         "kestrune: SNMPv3: authentication passphrase: passphrase shorter than 8 characters"},
        {"short privacy passphrase",
         {"--user", "u1", "--auth", "SHA", "--auth-pass", "12345678", "--priv", "AES",
          "--priv-pass", "short"},
         "kestrune: SNMPv3: privacy passphrase: passphrase shorter than 8 characters"},
        {"authentication without a passphrase",
         {"--user", "u1", "--auth", "SHA"},
         "kestrune: SNMPv3: --auth needs --auth-pass, --auth-key or KESTRUNE_AUTH_PASS"},
        {"privacy without a passphrase",
         {"--user", "u1", "--auth", "SHA", "--auth-pass", "12345678", "--priv", "AES"},
         "kestrune: SNMPv3: --priv needs --priv-pass, --priv-key or KESTRUNE_PRIV_PASS"},
        {"a passphrase without its protocol",
         {"--user", "u1", "--auth-pass", "12345678"},
         "kestrune: SNMPv3: an authentication passphrase or key without --auth PROTOCOL"},
        {"a key of the wrong size",
         {"--user", "u1", "--auth", "SHA-256", "--auth-key", "00112233"},
         "kestrune: SNMPv3: authentication key has 4 bytes; SHA-256 needs 32"},
        {"a key that is not hex",
         {"--user", "u1", "--auth", "MD5", "--auth-key", "0x0011223344556677889900aabbccddxx"},
         "kestrune: SNMPv3: authentication key is not an even number of hex digits"},
        {"an engine ID too short",
         {"--user", "u1", "--engine-id", "0x80007e"},
         "kestrune: SNMPv3: --engine-id \"0x80007e\" is not an engine ID: 5 to 32 bytes in hex"},
        {"a user name too long",
         {"--user", std::string(33, 'u')},
         "kestrune: SNMPv3: the user name has 33 bytes; SNMPv3 allows at most 32"},
    };
    // One manager serves all 42 runs (14 cases × 3 modes). Each run checks for 100 ms that nothing
    // arrived, so a datagram from a refused run would fail that same run.
    udp_test::Peer manager;
    ASSERT_TRUE(manager.Bound());
    for (const Case& c : cases) {
        for (const char* mode : {"send", "display", "inform"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            TempDir dir;
            // Each run logs to its own file, so the log comparison sees only that run's line. "-m
            // 1" keeps any wait short if a refusal were missed.
            std::vector<std::string> words{"v3", "-d", "127.0.0.1:" + std::to_string(manager.Port()),
                                           "-l", dir.File("log"), "-m", "1"};
            // The display mode adds "-p a" and the inform mode adds "inform", both after the
            // destination options and before the case's words.
            if (std::string(mode) == "display") words.insert(words.end(), {"-p", "a"});
            if (std::string(mode) == "inform") words.push_back("inform");
            words.insert(words.end(), c.words.begin(), c.words.end());
            const auto run = RunKestrune(words);
            EXPECT_EQ(run.status, 254);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "");
            // The refusal must be the log file's only content: exactly one line, with nothing on
            // stdout or stderr.
            EXPECT_EQ(ReadFile(dir.File("log")), c.logLine + "\n");
            EXPECT_FALSE(manager.Receive(100ms).has_value());
        }
    }
}

TEST(ToolV3Refusals, StrictModeAlsoPrintsThemOnStandardError) {
    TempDir dir;
    // --priv des appears without --auth, yet the expected line is the DES refusal and not "privacy
    // needs authentication". The DES check is therefore reported before that one.
    const auto run = RunKestrune({"v3", "--strict", "-d", "127.0.0.1", "-l", dir.File("log"),
                                  "--user", "u1", "--priv", "des", "--priv-pass", "12345678"});
    const std::string line =
        "kestrune: SNMPv3: privacy protocol \"des\" is refused: DES is broken; use AES, "
        "AES-192 or AES-256\n";
    EXPECT_EQ(run.status, 254);
    // With --strict, the same line goes to standard error as well as to the log.
    EXPECT_EQ(run.err, line);
    EXPECT_EQ(ReadFile(dir.File("log")), line);
}

TEST(ToolV3Help, ListsEverySnmpV3WordAndTheUsageTextStaysAsItWas) {
    const auto help = RunKestrune({"--help"});
    EXPECT_EQ(help.status, 0);
    // "--auth " and "--priv " end in a space, so they cannot match only as the start of
    // --auth-pass, --auth-key, --priv-pass or --priv-key.
    for (const char* word : {"v3", "--user", "--auth ", "--auth-pass", "--priv ", "--priv-pass",
                             "--auth-key", "--priv-key", "--engine-id", "--context",
                             "KESTRUNE_AUTH_PASS", "KESTRUNE_PRIV_PASS"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    // -h keeps its text: no SNMPv3 word in it.
    const auto usage = RunKestrune({"-h"});
    // The short usage text must contain neither "v3" nor any long option starting with "--".
    EXPECT_EQ(usage.out.find("v3"), std::string::npos);
    EXPECT_EQ(usage.out.find("--"), std::string::npos);
}

}  // namespace
