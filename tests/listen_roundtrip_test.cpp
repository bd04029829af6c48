// Round trips from the built kestrune to the built kestrune-listen on loopback: every kind of
// notification and every value type the tool sends, shown in both output formats and checked
// field by field; the acknowledgement of an InformRequest; the ways a run ends.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "listen_process.h"
#include "message/packet.h"
#include "udp_test_peer.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

namespace {

using listen_test::Listener;
using listen_test::RunProgram;

// One binding for each value type the tool takes, each written as "-v OID letter value". ToolArgs
// appends these eight after every round trip's own words, and the SNMPv3 test appends them as
// well, so every message ends with the same eight bindings in this order. The Counter is given -1
// so the test sees what the tool does with a negative number for an unsigned type.
const std::vector<std::string> kEveryType{
    "-v", "1.3.6.1.2.1.1.5.0",     "s", "host 7",               //
    "-v", "1.3.6.1.2.1.1.3.0",     "t", "1234",                 //
    "-v", "1.3.6.1.4.1.32473.1.1", "i", "-17",                  //
    "-v", "1.3.6.1.4.1.32473.1.2", "c", "-1",                   //
    "-v", "1.3.6.1.4.1.32473.1.3", "g", "77",                   //
    "-v", "1.3.6.1.4.1.32473.1.4", "a", "192.0.2.9",            //
    "-v", "1.3.6.1.4.1.32473.1.5", "o", "1.3.6.1.6.3.1.1.5.1",  //
    "-v", "1.3.6.1.4.1.32473.1.6", "h", "x00ff10",              //
};
// The eight bindings above as the listener shows them in JSON, in the same order. The Counter's -1
// comes out as 4294967295, which is 2^32-1, the unsigned 32-bit reading of -1. The "h" word
// "x00ff10" comes out as the OctetString "00ff10". There is no trailing comma, so each user closes
// the array itself with "]}" after it.
const std::string kEveryTypeJson =
    R"({"oid":"1.3.6.1.2.1.1.5.0","type":"String","value":"host 7"},)"
    R"({"oid":"1.3.6.1.2.1.1.3.0","type":"TimeTick","value":"1234"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.1","type":"Integer","value":"-17"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.2","type":"Counter","value":"4294967295"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.3","type":"Gauge","value":"77"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.4","type":"IpAddress","value":"192.0.2.9"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.5","type":"OID","value":"1.3.6.1.6.3.1.1.5.1"},)"
    R"({"oid":"1.3.6.1.4.1.32473.1.6","type":"OctetString","value":"00ff10"})";

// One case of the parameterized suite. `name` labels the case both in failure messages (through
// PrintTo) and as the suffix of the test name.
struct RoundTrip {
    const char* name;
    std::vector<std::string> words;  // kestrune's words without -d
    std::string header;              // the header line after time and source
    std::string json;                // the JSON line with TIME and PORT in place of those
};

// The SNMPv1 trap carries enterprise, agent address, generic, specific and timestamp as header
// fields, and its bindings are only the eight. The v2c trap and the inform each carry two bindings
// ahead of the eight: a TimeTick equal to the -t value and an OID. For the v2c trap that OID is
// the -o enterprise followed by ".0." and the -s value: 1.3.6.1.4.1.32473.9 with 42 gives
// 1.3.6.1.4.1.32473.9.0.42. The inform uses a negative request-id, so both formats must print it
// signed.
const std::vector<RoundTrip> kRoundTrips{
    {"SnmpV1Trap",
     {"-c", "kestrel-v1", "-i", "10.1.2.3", "-t", "307", "-o", "1.3.6.1.4.1.32473.9", "-g", "6",
      "-s", "42"},
     "SNMPv1 community kestrel-v1 Trap",
     R"({"time":"TIME","source":"127.0.0.1","port":PORT,"version":"SNMPv1",)"
     R"("community":"kestrel-v1","pdu":"Trap","enterprise":"1.3.6.1.4.1.32473.9",)"
     R"("agent_address":"10.1.2.3","generic":6,"specific":42,"timestamp":307,"bindings":[)" +
         kEveryTypeJson + "]}\n"},
    {"SnmpV2cTrap",
     {"v2", "-c", "kestrel-v2", "-r", "4242", "-t", "308", "-o", "1.3.6.1.4.1.32473.9", "-g", "6",
      "-s", "42"},
     "SNMPv2c community kestrel-v2 SNMPv2-Trap request-id 4242",
     R"({"time":"TIME","source":"127.0.0.1","port":PORT,"version":"SNMPv2c",)"
     R"("community":"kestrel-v2","pdu":"SNMPv2-Trap","request_id":4242,"bindings":[)"
     R"({"oid":"1.3.6.1.2.1.1.3.0","type":"TimeTick","value":"308"},)"
     R"({"oid":"1.3.6.1.6.3.1.1.4.1.0","type":"OID","value":"1.3.6.1.4.1.32473.9.0.42"},)" +
         kEveryTypeJson + "]}\n"},
    {"InformRequest",
     {"inform", "-c", "kestrel-inform", "-r", "-4243", "-t", "309", "-m", "5", "-g", "2", "-s",
      "0"},
     "SNMPv2c community kestrel-inform InformRequest request-id -4243",
     R"({"time":"TIME","source":"127.0.0.1","port":PORT,"version":"SNMPv2c",)"
     R"("community":"kestrel-inform","pdu":"InformRequest","request_id":-4243,"bindings":[)"
     R"({"oid":"1.3.6.1.2.1.1.3.0","type":"TimeTick","value":"309"},)"
     R"({"oid":"1.3.6.1.6.3.1.1.4.1.0","type":"OID","value":"1.3.6.1.6.3.1.1.5.3"},)" +
         kEveryTypeJson + "]}\n"},
};

// GoogleTest calls this to print a parameter in failure output, so only the case name appears
// instead of a dump of the struct.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

// Builds kestrune's argv in a fixed order: binary, -d destination, the trip's words, the eight
// bindings, then `extra`. Because `extra` comes last, "-p a" can be appended for the display run.
std::vector<std::string> ToolArgs(const RoundTrip& trip, const std::string& destination,
                                  std::vector<std::string> extra = {}) {
    std::vector<std::string> args{KESTRUNE_BINARY, "-d", destination};
    args.insert(args.end(), trip.words.begin(), trip.words.end());
    args.insert(args.end(), kEveryType.begin(), kEveryType.end());
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// Anchored at the start of the header line: a UTC timestamp with milliseconds, then the loopback
// source with any port, then one space. The length of this match is cut off so the remainder can
// be compared with trip.header.
const std::regex kTimeAndSource(
    R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z 127\.0\.0\.1:[0-9]+ )");

class ListenRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ListenRoundTrip, TextShowsTheHeaderThenTheSenderDisplayOfTheSameMessage) {
    const RoundTrip& trip = GetParam();
    // With --count 1 the listener ends by itself after one notification. The 15-second timeout
    // bounds a run in which nothing arrives.
    Listener listener({"--count", "1", "--timeout", "15"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    // The inform's exit status 0 says the Response carried its request-id from the right port.
    EXPECT_EQ(RunProgram(ToolArgs(trip, listener.Address())), 0);
    // The listener has already seen its one notification, so it should end on its own well within
    // Finish's limit, with status 0.
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;

    // The text output is the header on the first line, then the sender's display. A missing
    // newline means nothing was shown.
    const std::size_t lineEnd = run.out.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << run.out;
    const std::string header = run.out.substr(0, lineEnd);
    std::smatch prefix;
    ASSERT_TRUE(std::regex_search(header, prefix, kTimeAndSource)) << header;
    EXPECT_EQ(header.substr(prefix.length()), trip.header);
    // The rest is what `kestrune -p a` shows for the same words, byte for byte.
    std::string display;
    RunProgram(ToolArgs(trip, "127.0.0.1", {"-p", "a"}), {}, &display);
    EXPECT_EQ(run.out.substr(lineEnd + 1), display);
}

TEST_P(ListenRoundTrip, JsonHoldsEveryFieldOnOneLine) {
    const RoundTrip& trip = GetParam();
    Listener listener({"--count", "1", "--timeout", "15", "--format", "json"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    EXPECT_EQ(RunProgram(ToolArgs(trip, listener.Address())), 0);
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    // The time pattern `[0-9:.]{12}` covers "HH:MM:SS.mmm": 2+1+2+1+2+1+3 is 12 characters. The
    // date and the final Z are matched literally around it.
    std::string line = std::regex_replace(
        run.out, std::regex(R"("time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:.]{12}Z")"),
        R"("time":"TIME")");
    // The source port is ephemeral, so it is replaced as well. The trailing comma limits the match
    // to the numeric "port" member.
    line = std::regex_replace(line, std::regex(R"("port":[0-9]+,)"), R"("port":PORT,)");
    // The whole output is compared, including its final newline, so exactly one JSON line must
    // have been written.
    EXPECT_EQ(line, trip.json);
}

// The lambda turns each case's name into the test name suffix, for example
// EveryKind/ListenRoundTrip.JsonHoldsEveryFieldOnOneLine/InformRequest.
INSTANTIATE_TEST_SUITE_P(EveryKind, ListenRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// A datagram sent straight from the test, with the listener's port.
bool SendRaw(int port, const udp_test::Bytes& bytes) {
    // A fresh peer is used for each datagram. The result is false if the peer did not bind or the
    // send failed, so callers can stop with ASSERT. Port() gives 0 when no port was read.
    udp_test::Peer sender;
    return sender.Bound() &&
           sender.SendTo(udp_test::Loopback(static_cast<std::uint16_t>(port)), bytes);
}

// Builds an encoded message that the listener shows as an SNMPv2-Trap with request-id 5 (see the
// expectations below). Only the community and the text of one final string binding change between
// callers.
udp_test::Bytes V2Trap(const char* community, const char* text) {
    Packet packet(0xA7, 1);
    packet.Community(community);
    packet.RequestId(5);
    packet.AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 6, 1);
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind(text)));
    return udp_test::Encode(packet);
}

// 65000 bytes of text in a datagram of over 65000 bytes. The search for the text followed by "}]}"
// shows that the value arrived uncut and that it is the last binding of the line.
TEST(ListenRun, ReadsTheLargestDatagramsWhole) {
    Listener listener({"--count", "1", "--timeout", "15", "--format", "json"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    // 65000 bytes of text in a datagram of over 65000 bytes, beyond any default buffer size.
    const std::string text(65000, 'k');
    const udp_test::Bytes trap = V2Trap("public", text.c_str());
    ASSERT_GT(trap.size(), 65000u);
    ASSERT_TRUE(SendRaw(listener.Port(), trap));
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"value\":\"" + text + "\"}]}"), std::string::npos);
}

// The loop runs twice, first without and then with --verbose, each time with a fresh listener. Two
// --community options are given, and both are accepted. Four datagrams that must be refused are
// sent first. The one accepted datagram is sent last, so --count 1 ends the run only after the
// others were sent.
TEST(ListenRun, RefusesWhatItCannotAcceptAndSaysWhyOnlyWhenVerbose) {
    for (const bool verbose : {false, true}) {
        std::vector<std::string> args{"--count",     "1",     "--timeout",   "15",
                                      "--community", "right", "--community", "also-right"};
        if (verbose) args.push_back("--verbose");
        Listener listener(args);
        ASSERT_TRUE(listener.Ready()) << listener.Err();
        // A well-formed message with the accepted community "right", plus one zero byte after its
        // end.
        udp_test::Bytes trailing = V2Trap("right", "x");
        trailing.push_back(0);
        // Four raw bytes for the "malformed message" case.
        ASSERT_TRUE(SendRaw(listener.Port(), {0x30, 0x03, 0x02, 0x01}));
        ASSERT_TRUE(SendRaw(listener.Port(), trailing));
        ASSERT_TRUE(SendRaw(listener.Port(), V2Trap("wrong", "x")));
        // A Response is not a notification, so the listener must not show it.
        ASSERT_TRUE(SendRaw(listener.Port(), udp_test::Reply(9)));  // a Response
        ASSERT_TRUE(SendRaw(listener.Port(), V2Trap("also-right", "shown")));
        const auto run = listener.Finish();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("community also-right SNMPv2-Trap"), std::string::npos);
        // The message with trailing bytes uses the community "right", so no line may show that
        // community.
        EXPECT_EQ(run.out.find("community right "), std::string::npos);
        const std::vector<std::string> reasons{"malformed message", "bytes after the message",
                                               "unknown community", "not a notification"};
        // Each reason must appear, together with the "refused from" prefix, exactly when --verbose
        // was given. The two searches look anywhere in standard error, not within one line.
        for (const std::string& reason : reasons) {
            const std::string line = "refused from 127.0.0.1:";
            const bool reported = run.err.find(reason) != std::string::npos &&
                                  run.err.find(line) != std::string::npos;
            EXPECT_EQ(reported, verbose) << reason << "\n" << run.err;
        }
    }
}

// Control characters in the community and in a string value must not start new output lines. In
// the expected text, the community's space is written \x20 and its newline \n, so the header still
// ends right after "request-id 5". In the Data line spaces stay as they are, newlines become \n,
// the tab becomes \t, and the one backslash (written "\\" in the C++ literal) is doubled.
TEST(ListenRun, EscapesLineBreaksThatCouldForgeANotification) {
    Listener listener({"--count", "1", "--timeout", "15"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    ASSERT_TRUE(
        SendRaw(listener.Port(), V2Trap("pub lic\n", "a\nVarbind Number 9 \n\tOid: 1.3\\")));
    const auto run = listener.Finish();
    EXPECT_NE(run.out.find(" community pub\\x20lic\\n SNMPv2-Trap request-id 5\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\tData: a\\nVarbind Number 9 \\n\\tOid: 1.3\\\\\n"), std::string::npos)
        << run.out;
}

TEST(ListenRun, EndsWithOneWhenTheTimeoutComesFirst) {
    // It waits for two notifications but gets one, so the 0.3-second timeout ends the run. The
    // test expects status 1, with the one trap still shown.
    Listener listener({"--count", "2", "--timeout", "0.3"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    ASSERT_TRUE(SendRaw(listener.Port(), V2Trap("public", "only one")));
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("only one"), std::string::npos);
}

// Without --count only the timeout ends the run. The status is 0 if a notification was shown and 1
// if none was. The trap is sent right after the listener is ready, well inside the 0.5 seconds.
TEST(ListenRun, WithoutACountTheTimeoutEndsARunThatSawNotificationsWithZero) {
    for (const bool send : {false, true}) {
        Listener listener({"--timeout", "0.5"});
        ASSERT_TRUE(listener.Ready()) << listener.Err();
        if (send) {
            ASSERT_TRUE(SendRaw(listener.Port(), V2Trap("public", "seen")));
        }
        EXPECT_EQ(listener.Finish().status, send ? 0 : 1);
    }
}

TEST(ListenRun, AnInterruptEndsTheRunAfterWhatWasShown) {
    // With no count and no timeout, only the signal ends this run. Listener still adds its
    // loopback --listen.
    Listener listener({});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    ASSERT_TRUE(SendRaw(listener.Port(), V2Trap("public", "before the signal")));
    // Shown before the signal is sent: the output is flushed after each batch.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop waits up to 10 seconds for the text to reach standard output before signalling.
    // Otherwise the signal could arrive before the trap was read, and the test would check nothing
    // about output flushed before the end.
    while (listener.Out().find("before the signal") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto run = listener.Interrupt();
    // Ending on SIGTERM after a shown notification counts as status 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("before the signal"), std::string::npos);
}

TEST(ListenRun, ListensOnSeveralAddressesIncludingIpv6) {
    // With two --listen words, Listener adds none of its own and waits until two "listening on"
    // lines are read. Port(0) is the IPv4 socket and Port(1) the IPv6 one. --count 2 ends the run
    // once each socket has delivered one message.
    Listener listener(
        {"--listen", "127.0.0.1:0", "--listen", "[::1]:0", "--count", "2", "--timeout", "15"});
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    ASSERT_NE(listener.Port(1), 0) << listener.Err();
    EXPECT_EQ(RunProgram({KESTRUNE_BINARY, "v2", "-d", listener.Address(0), "-c", "four"}), 0);
    // The tool sends over IPv4 only: the IPv6 socket gets a datagram from the test.
    const int v6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(v6, 0);
    // The structure is zero-initialized so that flow info and scope id are 0 and only family, port
    // and address are set.
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<std::uint16_t>(listener.Port(1)));
    to.sin6_addr = in6addr_loopback;
    const udp_test::Bytes trap = V2Trap("six", "over IPv6");
    // The send must carry the whole datagram in one call.
    ASSERT_EQ(
        ::sendto(v6, trap.data(), trap.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(trap.size()));
    ::close(v6);
    const auto run = listener.Finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" 127.0.0.1:"), std::string::npos);
    // An IPv6 source is shown in brackets, right after the timestamp's Z and a space.
    EXPECT_TRUE(
        std::regex_search(run.out, std::regex(R"(Z \[::1\]:[0-9]+ SNMPv2c community six )")))
        << run.out;
}

TEST(ListenRun, RefusesABadCommandLineWithStatusTwo) {
    // Each line is refused before anything is bound. The cases are a host name in place of a
    // numeric address, a missing port, a bracketed IPv6 address with no colon before the port, a
    // count of zero, a non-numeric count, a negative timeout, an unknown format, an unknown
    // option, a stray word, and an option with no value.
    const std::vector<std::vector<std::string>> lines{
        {"--listen", "localhost:162"},
        {"--listen", "127.0.0.1"},
        {"--listen", "[::1]162"},
        {"--count", "0"},
        {"--count", "x"},
        {"--timeout", "-1"},
        {"--format", "xml"},
        {"--bogus"},
        {"stray"},
        {"--count"},
    };
    for (const auto& words : lines) {
        // The binary is run directly rather than through Listener, which would add a --listen and
        // wait for ports.
        std::vector<std::string> args{KESTRUNE_LISTEN_BINARY};
        args.insert(args.end(), words.begin(), words.end());
        std::string out;
        EXPECT_EQ(RunProgram(args, {}, &out), 2) << words.front();
        // The combined output must hold a message prefixed with the program name.
        EXPECT_NE(out.find("kestrune-listen: "), std::string::npos) << out;
    }
}

// SNMPv3 from the kestrune sender, at every security level, traps and informs.
namespace v3 {

// `name` is also the security_level string that the JSON line must carry. receiver[1] is the user
// name, which the check below uses to find the level of a shown line.
struct Level {
    const char* name;
    std::vector<std::string> receiver;  // the user as kestrune-listen takes it
    std::vector<std::string> sender;    // and as kestrune does
};

// Three users with distinct names, so the "user" member of a shown line picks out exactly one
// level. Receiver and sender take the same words.
const std::vector<Level> kLevels{
    {"noAuthNoPriv", {"--user", "v3-none"}, {"--user", "v3-none"}},
    {"authNoPriv",
     {"--user", "v3-auth", "--auth", "SHA-256", "--auth-pass", "auth words 1"},
     {"--user", "v3-auth", "--auth", "SHA-256", "--auth-pass", "auth words 1"}},
    {"authPriv",
     {"--user", "v3-priv", "--auth", "SHA-512", "--auth-pass", "auth words 2", "--priv", "AES-256",
      "--priv-pass", "priv words 2"},
     {"--user", "v3-priv", "--auth", "SHA-512", "--auth-pass", "auth words 2", "--priv", "AES-256",
      "--priv-pass", "priv words 2"}},
};

// Whether the built kestrune sends SNMPv3 (its display of a v3 message says so).
bool SenderSpeaksV3() {
    // The tool only displays a v3 message here ("-p a"). If the display does not say SNMPv3, the
    // test is skipped instead of failing.
    std::string display;
    RunProgram({KESTRUNE_BINARY, "v3", "--user", "probe", "-d", "127.0.0.1", "-p", "a"}, {},
               &display);
    return display.find("Version: SNMPv3") != std::string::npos;
}

// The value of `"name":` in a JSON line, as its raw text.
std::string JsonMember(const std::string& line, const std::string& name) {
    // The first occurrence of the key anywhere in the line is used. A quoted value runs to the
    // next quote, with no handling of escapes. Any other value runs to the next comma or closing
    // brace, so {"request_id":4321,...} gives "4321". A missing key gives "", which is also what
    // an empty quoted value gives.
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find_first_of(",}", start) - start);
}

TEST(ListenV3RoundTrip, EveryLevelOfTrapAndInformIsShownAndTheInformsAcknowledged) {
    if (!SenderSpeaksV3()) GTEST_SKIP() << "the built kestrune does not send SNMPv3";
    // There are six notifications: three levels, each sending one trap and one inform. All three
    // users are registered on one listener.
    std::vector<std::string> args{"--count",  "6",    "--timeout", "60",
                                  "--format", "json", "--verbose"};
    for (const Level& level : kLevels) {
        args.insert(args.end(), level.receiver.begin(), level.receiver.end());
    }
    Listener listener(args);
    ASSERT_TRUE(listener.Ready()) << listener.Err();
    std::smatch engine;
    const std::string startup = listener.Err();
    // The listener's engine ID is read as hex from its start-up lines on standard error. Informs
    // are expected to carry it.
    ASSERT_TRUE(std::regex_search(startup, engine, std::regex("SNMPv3 engine ID ([0-9a-f]+)")));
    const std::string ownEngine = engine[1];

    for (const Level& level : kLevels) {
        for (const bool inform : {false, true}) {
            std::vector<std::string> words{KESTRUNE_BINARY, "v3"};
            if (inform) words.insert(words.end(), {"inform", "-m", "5"});
            words.insert(words.end(), level.sender.begin(), level.sender.end());
            // Every message uses request-id 4321, so one check covers all six lines.
            words.insert(words.end(), {"-d", listener.Address(), "-r", "4321", "-t", "310", "-o",
                                       "1.3.6.1.4.1.32473.9", "-g", "6", "-s", "42"});
            words.insert(words.end(), kEveryType.begin(), kEveryType.end());
            std::string out;
            // The sender's status must be 0, and the output is printed when it is not.
            EXPECT_EQ(RunProgram(words, {}, &out), 0) << level.name << " " << inform << "\n" << out;
        }
    }
    // All six sends have already returned, so 30 seconds is only an upper bound for the listener
    // to finish.
    const auto run = listener.Finish(std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.err;

    std::istringstream lines(run.out);
    int shown = 0;
    for (std::string line; std::getline(lines, line);) {
        ++shown;
        const std::string user = JsonMember(line, "user");
        const std::string pdu = JsonMember(line, "pdu");
        const Level* level = nullptr;
        for (const Level& candidate : kLevels) {
            // Names are distinct, so at most one candidate matches. A line whose user matches none
            // stops the test at the ASSERT below.
            if (candidate.receiver[1] == user) level = &candidate;
        }
        ASSERT_NE(level, nullptr) << line;
        EXPECT_EQ(JsonMember(line, "version"), "SNMPv3");
        EXPECT_EQ(JsonMember(line, "security_level"), level->name) << line;
        EXPECT_EQ(JsonMember(line, "request_id"), "4321") << line;
        EXPECT_EQ(JsonMember(line, "context_name"), "") << line;
        // An inform is localized to this receiver's engine; a trap to the sender's own,
        // which is a different engine.
        if (pdu == "InformRequest") {
            EXPECT_EQ(JsonMember(line, "engine_id"), ownEngine) << line;
        } else {
            EXPECT_EQ(pdu, "SNMPv2-Trap") << line;
            EXPECT_NE(JsonMember(line, "engine_id"), ownEngine) << line;
            // Ten hex characters are the first five bytes. They equal the five leading bytes that
            // the DefaultEngineId test checks: 0x80, 0x00, 0x7e, 0xd9, 0x05.
            EXPECT_EQ(JsonMember(line, "engine_id").substr(0, 10), "80007ed905") << line;
        }
        EXPECT_NE(
            line.find(
                R"("bindings":[{"oid":"1.3.6.1.2.1.1.3.0","type":"TimeTick","value":"310"},)"
                R"({"oid":"1.3.6.1.6.3.1.1.4.1.0","type":"OID","value":"1.3.6.1.4.1.32473.9.0.42"},)" +
                kEveryTypeJson + "]}"),
            std::string::npos)
            << line;
    }
    // One line per notification: exactly six, with none missing and none repeated.
    EXPECT_EQ(shown, 6);
}

}  // namespace v3

}  // namespace
