// The built tool delivering to an in-test manager on 127.0.0.1: traps leave as one datagram
// and end the run at once; an InformRequest succeeds only on a matching GetResponse from the
// destination; runs whose notification never left fail with 254 and say why in the log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ber/snmp_parser.h"
#include "delivery_process.h"
#include "message/packet.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using delivery_test::ReadFile;
using delivery_test::RunTool;
using delivery_test::TempDir;
using udp_test::Bytes;
using udp_test::Datagram;
using udp_test::Peer;

// A name the resolver rejects without asking any server: one label is longer than 63 bytes.
const std::string kUnresolvable = std::string(70, 'a') + ".example";

// Wraps the parser's packet in a unique_ptr so the test owns it and frees it at scope end; callers
// assert the result is not null before reading any field.
std::unique_ptr<Packet> Decode(const Bytes& bytes) {
    SnmpParser parser(bytes.data(), static_cast<unsigned int>(bytes.size()));
    return std::unique_ptr<Packet>(parser.packet());
}

// The bytes of the tool's hex display.
Bytes ParseHexDump(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    // Reads whitespace-separated groups, so line breaks in the display don't matter; each group is
    // taken as base 16 and narrowed to one byte, e.g. "30 2a 02" gives 0x30, 0x2A, 0x02. A group
    // with no hex digits at its start makes std::stoul throw, which fails the test.
    std::string group;
    while (in >> group) bytes.push_back(static_cast<unsigned char>(std::stoul(group, nullptr, 16)));
    return bytes;
}

// Each test gets a freshly bound manager socket and its own temporary directory; the tool is
// pointed at both through Destination() and logPath, so runs in different tests share nothing.
class Delivery : public ::testing::Test {
  protected:
    void SetUp() override {
        // An assertion failing in SetUp stops the test before its body, so no test runs without a
        // listening manager or a place for the log.
        ASSERT_TRUE(manager.Bound());
        ASSERT_TRUE(dir.Made());
    }

    // The port is whatever the manager's socket was bound to, so the tool's datagrams reach this
    // test's manager and no other.
    std::string Destination() const { return "127.0.0.1:" + std::to_string(manager.Port()); }
    std::string Log() const { return ReadFile(logPath); }

    // Starts the manager's side: it waits (bounded) for one datagram and hands it to `answer`.
    std::future<std::optional<Datagram>> Serve(
        std::function<void(const Datagram&)> answer = nullptr) {
        // std::launch::async puts the receive on its own thread, so it waits while RunTool blocks
        // the test thread, and `answer` can reply while the tool is still waiting. If nothing
        // comes within 10 seconds the future holds an empty optional rather than hanging the test.
        return std::async(std::launch::async, [this, answer] {
            std::optional<Datagram> got = manager.Receive(10s);
            if (got.has_value() && answer) answer(*got);
            return got;
        });
    }

    Peer manager;
    TempDir dir;
    // Members initialize in declaration order, so `dir` must stay above `logPath`, which is built
    // from it.
    std::string logPath = dir.File("kestrune.log");
};

TEST_F(Delivery, TrapLeavesAsOneDatagramOfTheWholeMessageAndTheRunEndsAtOnce) {
    // One trap kind per row: the words that select it and the PDU tag it must carry.
    struct Row {
        const char* name;
        std::vector<std::string> words;
        unsigned char type;
    };
    // The checks below tie these options to decoded fields: -c to the community, -i to the agent
    // address, -o to the enterprise OID, -t to the time stamp, -s to the specific trap, and the
    // two -v pairs to the last bindings.
    const std::vector<std::string> fields{"-c", "kestrel",
                                          "-i", "10.1.2.3",
                                          "-t", "307",
                                          "-o", "1.3.6.1.4.1.32473.7",
                                          "-g", "6",
                                          "-s", "9",
                                          "-v", "1.3.6.1.2.1.1.5.0",
                                          "s",  "host7",
                                          "-v", "1.3.6.1.4.1.32473.1.1",
                                          "i",  "-17"};
    // 0xA4 is the SNMPv1 Trap-PDU tag and 0xA7 the SNMPv2-Trap-PDU tag; the v2c row also sets the
    // request-id to 4242.
    const Row rows[] = {
        {"SNMPv1 Trap", {}, 0xA4},
        {"SNMPv2c Trap", {"v2", "-r", "4242"}, 0xA7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args{"-d", Destination(), "-l", logPath};
        args.insert(args.end(), fields.begin(), fields.end());
        args.insert(args.end(), row.words.begin(), row.words.end());

        // The receive thread starts before the tool so the manager is already waiting; RunTool
        // returns only when the tool has exited.
        auto received = Serve();
        const delivery_test::ToolRun run = RunTool(args);
        const std::optional<Datagram> got = received.get();
        ASSERT_EQ(run.status, 0);
        // No reply is awaited for a trap: far less than the 5-second response timeout.
        EXPECT_LT(run.elapsed, 3s);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(udp_test::Dotted(got->from.sin_addr), "127.0.0.1");
        // A second receive that stays empty for 200 ms shows the trap was not split or repeated.
        EXPECT_FALSE(manager.Receive(200ms).has_value()) << "more than one datagram";

        // Exactly the message's encoding, as the hex display of the same run shows it.
        std::vector<std::string> display = args;
        // The same arguments plus -p h make the tool print its hex display; equal bytes show the
        // datagram carries the whole message, no more and no less.
        display.insert(display.end(), {"-p", "h"});
        EXPECT_EQ(got->bytes, ParseHexDump(delivery_test::ToolOutput(display)));

        const std::unique_ptr<Packet> sent = Decode(got->bytes);
        ASSERT_NE(sent, nullptr);
        // The decoded length equal to the datagram size means no trailing bytes; re-encoding to
        // the same bytes shows the parse lost nothing.
        EXPECT_EQ(sent->TotalLength(), got->bytes.size());
        EXPECT_EQ(udp_test::Encode(*sent), got->bytes);
        EXPECT_EQ(sent->Type(), row.type);
        EXPECT_STREQ(sent->Community(), "kestrel");
        if (row.type == 0xA4) {
            // Version 0 in the message is SNMPv1; the two bindings are exactly the two -v pairs.
            EXPECT_EQ(sent->Version(), 0);
            EXPECT_STREQ(sent->SenderOID(), "1.3.6.1.4.1.32473.7");
            EXPECT_STREQ(sent->SenderIP(), "10.1.2.3");
            EXPECT_EQ(sent->TimeTicks(), 307u);
            EXPECT_EQ(sent->SpecificTrapType(), 9);
            EXPECT_EQ(sent->VbListLength(), 2);
        } else {
            // Version 1 in the message is SNMPv2c; the request-id comes from -r.
            EXPECT_EQ(sent->Version(), 1);
            EXPECT_EQ(sent->RequestId(), 4242);
            EXPECT_EQ(sent->VbListLength(), 4);  // sysUpTime.0, snmpTrapOID.0, then ours
        }
        // The index equal to the count picks the last binding here, whose value is the integer -17
        // given last on the command line.
        EXPECT_STREQ(sent->VbData(sent->VbListLength()), "-17");
        // A successful run writes nothing to the log.
        EXPECT_EQ(Log(), "");
    }
}

TEST_F(Delivery, InformSucceedsOnlyOnAMatchingGetResponseFromTheDestination) {
    // A second socket, so an answer can come from the destination's address but from another port.
    Peer otherPort;
    ASSERT_TRUE(otherPort.Bound());
    // Must equal the -r value below, so a Reply(kId) carries the InformRequest's own request-id.
    constexpr int kId = 31337;
    enum class Answer { kMatching, kOtherRequestId, kOtherPduType, kFromOtherPort };
    struct Row {
        const char* name;
        Answer answer;
        int status;
    };
    const Row rows[] = {
        {"matching GetResponse", Answer::kMatching, 0},
        {"GetResponse with another request-id", Answer::kOtherRequestId, 1},
        {"right request-id, SNMPv2 Trap PDU", Answer::kOtherPduType, 1},
        {"matching GetResponse from another port", Answer::kFromOtherPort, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without a log, so Log() holds only this row's lines; a missing file is
        // not an error here.
        std::remove(logPath.c_str());
        // The lambda holds `row` by reference; received.get() in the same iteration waits for it
        // to finish before `row` changes.
        auto received = Serve([&](const Datagram& request) {
            switch (row.answer) {
                case Answer::kMatching:
                    manager.SendTo(request.from, udp_test::Reply(kId));
                    break;
                case Answer::kOtherRequestId:
                    manager.SendTo(request.from, udp_test::Reply(kId + 1));
                    break;
                case Answer::kOtherPduType:
                    // Right request-id but the SNMPv2-Trap tag instead of the GetResponse tag.
                    manager.SendTo(request.from, udp_test::Reply(kId, 0xA7));
                    break;
                case Answer::kFromOtherPort:
                    // Sent to the tool's own endpoint, so only the answering port differs from the
                    // matching case.
                    otherPort.SendTo(request.from, udp_test::Reply(kId));
                    break;
            }
        });
        // The default timeout of 5 seconds: only the first datagram is considered, so a wrong
        // answer ends the run as soon as it arrives.
        const delivery_test::ToolRun run =
            RunTool({"inform", "-d", Destination(), "-r", std::to_string(kId), "-l", logPath});
        const std::optional<Datagram> got = received.get();
        ASSERT_TRUE(got.has_value());
        const std::unique_ptr<Packet> inform = Decode(got->bytes);
        ASSERT_NE(inform, nullptr);
        // 0xA6 is the InformRequest tag; the request-id comes from -r.
        EXPECT_EQ(inform->Type(), 0xA6);
        EXPECT_EQ(inform->RequestId(), kId);

        // A wrong answer ends with status 1 well before the 5-second timeout, yet logs the same
        // line as a real timeout.
        EXPECT_EQ(run.status, row.status);
        EXPECT_LT(run.elapsed, 4s);
        EXPECT_EQ(Log(),
                  row.status == 0 ? "" : "Sent INFORM but response timed out (timeout = 5)\n");
    }
}

TEST_F(Delivery, UnansweredInformGivesOneAfterTheTimeout) {
    // -m 1 sets the wait to one second, as the logged "timeout = 1" shows; the bounds allow for
    // scheduling slack.
    auto received = Serve();  // receives and stays silent
    const delivery_test::ToolRun run =
        RunTool({"inform", "-d", Destination(), "-m", "1", "-r", "7", "-l", logPath});
    ASSERT_TRUE(received.get().has_value());
    EXPECT_EQ(run.status, 1);
    EXPECT_GE(run.elapsed, 900ms);
    EXPECT_LT(run.elapsed, 4s);
    EXPECT_EQ(Log(), "Sent INFORM but response timed out (timeout = 1)\n");
}

// Every datagram that reaches the manager within `wait` of the previous one.
std::vector<Datagram> ReceiveAll(const Peer& peer, std::chrono::milliseconds wait) {
    // Each arrival restarts the wait, so the loop ends only after a gap longer than `wait`; with
    // 1500 ms and one-second retransmissions every send is collected.
    std::vector<Datagram> all;
    while (std::optional<Datagram> got = peer.Receive(wait)) all.push_back(std::move(*got));
    return all;
}

TEST_F(Delivery, InformIsSentAgainWithTheSameRequestIdUntilAcknowledged) {
    // The manager drops the first two InformRequests and answers the third.
    auto received = std::async(std::launch::async, [this] {
        std::vector<Datagram> got;
        while (got.size() < 3) {
            std::optional<Datagram> next = manager.Receive(5s);
            if (!next.has_value()) break;
            got.push_back(std::move(*next));
        }
        // Only the third send is answered, to its sender, so the first two waits each run their
        // full second.
        if (got.size() == 3) manager.SendTo(got.back().from, udp_test::Reply(555));
        return got;
    });
    const delivery_test::ToolRun run = RunTool(
        {"inform", "-d", Destination(), "-m", "1", "-r", "555", "--retries", "2", "-l", logPath});
    const std::vector<Datagram> got = received.get();
    EXPECT_EQ(run.status, 0);
    // With -m 1 and --retries 2 the sends go out at about 0, 1 and 2 seconds and the third is
    // answered at once, hence at least 1.9 s and well under 5 s.
    EXPECT_GE(run.elapsed, 1900ms);
    EXPECT_LT(run.elapsed, 5s);
    ASSERT_EQ(got.size(), 3u);
    for (const Datagram& each : got) {
        // The same message each time, so the same request-id, from the same socket.
        EXPECT_EQ(each.bytes, got.front().bytes);
        EXPECT_TRUE(udp_test::SameEndpoint(each.from, got.front().from));
    }
    const std::unique_ptr<Packet> inform = Decode(got.front().bytes);
    ASSERT_NE(inform, nullptr);
    EXPECT_EQ(inform->Type(), 0xA6);
    EXPECT_EQ(inform->RequestId(), 555);
    EXPECT_EQ(Log(),
              "No response to INFORM, retransmission 1 of 2 (timeout = 1)\n"
              "No response to INFORM, retransmission 2 of 2 (timeout = 1)\n"
              "INFORM acknowledged after retransmission 2 of 2\n");
    // No send follows the acknowledgement.
    EXPECT_FALSE(manager.Receive(200ms).has_value());
}

TEST_F(Delivery, AnswerThatIsNoAcknowledgementBringsTheNextSendAtOnce) {
    // Only the first datagram of a wait counts, as without retransmissions; the manager first
    // answers with another request-id, then acknowledges the second send.
    auto received = std::async(std::launch::async, [this] {
        std::vector<Datagram> got;
        // The first send gets a reply with a wrong request-id (5151), the second the right one
        // (515).
        for (const int answer : {5151, 515}) {
            std::optional<Datagram> next = manager.Receive(5s);
            if (!next.has_value()) break;
            manager.SendTo(next->from, udp_test::Reply(answer));
            got.push_back(std::move(*next));
        }
        return got;
    });
    const delivery_test::ToolRun run = RunTool(
        {"inform", "-d", Destination(), "-m", "5", "-r", "515", "--retries", "1", "-l", logPath});
    EXPECT_EQ(received.get().size(), 2u);
    EXPECT_EQ(run.status, 0);
    // The wrong answer ends the first wait at once and brings the retransmission, so the run ends
    // long before one 5-second wait.
    EXPECT_LT(run.elapsed, 3s);  // far less than one -m wait
    EXPECT_EQ(Log(),
              "No response to INFORM, retransmission 1 of 1 (timeout = 5)\n"
              "INFORM acknowledged after retransmission 1 of 1\n");
}

TEST_F(Delivery, RetransmissionsEndWithOneWhenNoneIsAcknowledged) {
    // Besides the tool's words, each row gives how many sends reach the manager, the exit status,
    // the least running time and the exact log.
    struct Row {
        const char* name;
        std::vector<std::string> words;  // besides -d, -m 1 and -l
        std::size_t datagrams;
        int status;
        std::chrono::milliseconds atLeast;
        std::string log;
    };
    // The options file carries both "inform" and the retry count, so the second row sets them only
    // through -f.
    const std::string options = dir.Write("retries.conf", "inform\n--retries 1\n");
    // Each send is followed by a one-second wait, so the least time is sends times one second less
    // 100 ms of slack, e.g. three sends give 2900 ms; a negative count behaves like 0, and a trap
    // ignores --retries and exits at once with status 0.
    const Row rows[] = {
        {"--retries 2: three sends, about three timeouts",
         {"inform", "--retries", "2"},
         3,
         1,
         2900ms,
         "No response to INFORM, retransmission 1 of 2 (timeout = 1)\n"
         "No response to INFORM, retransmission 2 of 2 (timeout = 1)\n"
         "Sent INFORM but response timed out (timeout = 1, retransmissions = 2)\n"},
        {"--retries 1 from an options file",
         {"-f", options},
         2,
         1,
         1900ms,
         "No response to INFORM, retransmission 1 of 1 (timeout = 1)\n"
         "Sent INFORM but response timed out (timeout = 1, retransmissions = 1)\n"},
        {"--retries 0 is the default",
         {"inform", "--retries", "0"},
         1,
         1,
         900ms,
         "Sent INFORM but response timed out (timeout = 1)\n"},
        {"a negative count sends once",
         {"inform", "--retries", "-3"},
         1,
         1,
         900ms,
         "Sent INFORM but response timed out (timeout = 1)\n"},
        {"a trap is never sent again", {"v2", "--retries", "2"}, 1, 0, 0ms, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        std::vector<std::string> args = row.words;
        // -r 77 is added to every row, the trap included, so each send has a fixed request-id and
        // repeated sends can be compared byte for byte.
        args.insert(args.end(), {"-d", Destination(), "-m", "1", "-r", "77", "-l", logPath});
        auto received =
            std::async(std::launch::async, [this] { return ReceiveAll(manager, 1500ms); });
        const delivery_test::ToolRun run = RunTool(args);
        const std::vector<Datagram> got = received.get();
        EXPECT_EQ(run.status, row.status);
        EXPECT_GE(run.elapsed, row.atLeast);
        // The upper bound of two seconds above the least time catches an extra wait or send.
        EXPECT_LT(run.elapsed, row.atLeast + 2s);
        ASSERT_EQ(got.size(), row.datagrams);
        for (const Datagram& each : got) EXPECT_EQ(each.bytes, got.front().bytes);
        EXPECT_EQ(Log(), row.log);
    }
}

TEST_F(Delivery, ZeroTimeoutWaitsUntilTheResponseComes) {
    // The sleep runs on the receive thread, so the tool waits 1.5 seconds for the reply while the
    // test thread sits in RunTool.
    auto received = Serve([this](const Datagram& request) {
        std::this_thread::sleep_for(1500ms);
        manager.SendTo(request.from, udp_test::Reply(8));
    });
    const delivery_test::ToolRun run =
        RunTool({"inform", "-d", Destination(), "-m", "0", "-r", "8", "-l", logPath});
    ASSERT_TRUE(received.get().has_value());
    EXPECT_EQ(run.status, 0);
    // With -m 0 the tool takes the late reply and succeeds instead of timing out at once.
    EXPECT_GE(run.elapsed, 1400ms);
    EXPECT_EQ(Log(), "");
}

TEST_F(Delivery, RunWhoseNotificationNeverLeftFailsWith254) {
    // Accepts any nonzero code, with or without a minus sign, so the test does not depend on one
    // resolver error value.
    const std::regex notReady("udp failed to initialize with error -?[1-9][0-9]*\n");
    // sendto refuses destination port 0 by itself (EINVAL): nothing leaves the host.
    const std::regex sendFailed("udp send failed with error 22\n");
    struct Row {
        const char* name;
        std::vector<std::string> words;
        // Points at one of the two patterns above, which outlive the rows.
        const std::regex* log;
    };
    const Row rows[] = {
        {"trap to a host that does not resolve", {"-d", kUnresolvable}, &notReady},
        {"inform to a host that does not resolve", {"inform", "-d", kUnresolvable}, &notReady},
        {"trap whose send fails", {"v2", "-d", "127.0.0.1:0"}, &sendFailed},
        {"inform whose send fails", {"inform", "-d", "127.0.0.1:0"}, &sendFailed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        std::vector<std::string> args = row.words;
        args.insert(args.end(), {"-l", logPath});
        // No manager thread is started: nothing is expected to arrive.
        const delivery_test::ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 254);
        // No response is awaited for a message that was never sent.
        EXPECT_LT(run.elapsed, 3s);
        const std::string log = Log();
        EXPECT_TRUE(std::regex_match(log, *row.log)) << log;
    }
    // After all four rows the manager has still received nothing.
    EXPECT_FALSE(manager.Receive(100ms).has_value());
}

// The same manager on [::1]; skipped where the host has no IPv6 loopback.
class DeliveryIpv6 : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp marks the test skipped instead of failed where the IPv6 loopback
        // cannot be bound.
        if (!manager.Bound()) GTEST_SKIP() << "::1 cannot be bound here";
        ASSERT_TRUE(dir.Made());
    }

    // The brackets set the IPv6 literal apart from the colon before the port.
    std::string Destination() const { return "[::1]:" + std::to_string(manager.Port()); }
    std::string Log() const { return ReadFile(logPath); }

    Peer manager{"::1"};
    TempDir dir;
    std::string logPath = dir.File("kestrune.log");
};

TEST_F(DeliveryIpv6, TrapArrivesWholeAtTheIpv6Manager) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        unsigned char type;
    };
    // The port of an earlier -d stays when the bracketed form writes none, as for host names.
    const std::string earlierPort =
        dir.Write("port.conf", "-d 127.0.0.1:" + std::to_string(manager.Port()) + "\n");
    const Row rows[] = {
        {"SNMPv2c Trap", {"v2", "-d", Destination(), "-r", "4242"}, 0xA7},
        // The agent-address field stays the IPv4 address given with -i.
        {"SNMPv1 Trap", {"-d", Destination(), "-i", "10.1.2.3"}, 0xA4},
        {"brackets without a port keep the earlier one",
         {"-f", earlierPort, "v2", "-d", "[::1]"},
         0xA7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.words;
        // The shared words come after each row's, so -t, -l and the binding apply to every row.
        args.insert(args.end(),
                    {"-t", "307", "-l", logPath, "-v", "1.3.6.1.2.1.1.5.0", "s", "host7"});
        auto received = std::async(std::launch::async, [this] { return manager.Receive(10s); });
        const delivery_test::ToolRun run = RunTool(args);
        const std::optional<Datagram> got = received.get();
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(got.has_value());
        // The sender's address text is "::1", so the trap travelled over IPv6.
        EXPECT_EQ(udp_test::AddressText(got->sender), "::1");

        std::vector<std::string> display = args;
        display.insert(display.end(), {"-p", "h"});
        EXPECT_EQ(got->bytes, ParseHexDump(delivery_test::ToolOutput(display)));
        const std::unique_ptr<Packet> sent = Decode(got->bytes);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->Type(), row.type);
        if (row.type == 0xA4) {
            EXPECT_STREQ(sent->SenderIP(), "10.1.2.3");
        }
        EXPECT_EQ(Log(), "");
    }
}

// Runs `program` with `args` in a mount namespace of its own whose /etc/hosts is `hosts`, so
// that host names resolve without any name server.
delivery_test::ToolRun RunWithHosts(const std::string& hosts, const std::string& program,
                                    const std::vector<std::string>& args) {
    // unshare gives the shell a mount namespace of its own; the shell sees `hosts` as $0 and the
    // program and its arguments as "$@", bind-mounts the file over /etc/hosts, then execs the
    // program so its exit status becomes the child's. The program does not run if the mount fails,
    // and then the status is nonzero.
    std::vector<std::string> argv{"/usr/bin/unshare",
                                  "--mount",
                                  "/bin/sh",
                                  "-c",
                                  "mount --bind \"$0\" /etc/hosts && exec \"$@\"",
                                  hosts,
                                  program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    // Both of the child's output streams go to /dev/null; only the exit status and the time are
    // kept.
    delivery_test::ChildProcess child(argv, "/dev/null", "/dev/null");
    delivery_test::ToolRun result;
    // The wait is bounded at 20 seconds so a stuck child cannot hang the test.
    if (child.Started()) result.status = child.Wait(20s);
    result.elapsed = std::chrono::steady_clock::now() - start;
    return result;
}

TEST_F(DeliveryIpv6, HostNameWithBothFamiliesKeepsGoingToItsIpv4Address) {
    // Bound on the same port number as the IPv6 manager, so one destination port names a listener
    // in each family.
    Peer ipv4Manager("127.0.0.1", manager.Port());
    if (!ipv4Manager.Bound()) GTEST_SKIP() << "the port is taken on 127.0.0.1";
    // The IPv6 address comes first in the resolver's order; the trap still goes where it went
    // before IPv6 was known. (A name listed with ::1 alone is no test of the IPv6 path: the
    // C library answers an IPv4 lookup of it with 127.0.0.1.)
    const std::string hosts =
        dir.Write("hosts", "127.0.0.1 localhost\n::1 both.test\n127.0.0.1 both.test\n");
    // Running /bin/true through RunWithHosts checks that a private /etc/hosts can be set up here
    // before relying on it.
    if (::access("/usr/bin/unshare", X_OK) != 0 ||
        RunWithHosts(hosts, "/bin/true", {}).status != 0) {
        GTEST_SKIP() << "no private /etc/hosts here (unshare --mount not available)";
    }
    auto atIpv4 =
        std::async(std::launch::async, [&ipv4Manager] { return ipv4Manager.Receive(10s); });
    // The IPv6 side waits only three seconds, long enough to see a trap that went the wrong way.
    auto atIpv6 = std::async(std::launch::async, [this] { return manager.Receive(3s); });
    const delivery_test::ToolRun run =
        RunWithHosts(hosts, KESTRUNE_BINARY,
                     {"v2", "-d", "both.test:" + std::to_string(manager.Port()), "-l", logPath});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(atIpv4.get().has_value());
    EXPECT_FALSE(atIpv6.get().has_value());
    EXPECT_EQ(Log(), "");
}

TEST_F(DeliveryIpv6, InformIsAcknowledgedOnlyFromTheDestinationsAddressAndPort) {
    // Also on ::1, so in the second row only the answering port differs from the destination.
    Peer otherPort("::1");
    ASSERT_TRUE(otherPort.Bound());
    struct Row {
        const char* name;
        const Peer* answerer;
        int status;
    };
    const Row rows[] = {
        {"answered by the manager", &manager, 0},
        {"answered from another port", &otherPort, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        auto received = std::async(std::launch::async, [this, &row] {
            std::optional<Datagram> got = manager.Receive(10s);
            // The reply goes from the row's answerer to the tool's endpoint; `row` is held by
            // reference and stays valid until get() below.
            if (got.has_value()) row.answerer->ReplyTo(*got, udp_test::Reply(606));
            return got;
        });
        const delivery_test::ToolRun run =
            RunTool({"inform", "-d", Destination(), "-r", "606", "-m", "2", "-l", logPath});
        const std::optional<Datagram> got = received.get();
        ASSERT_TRUE(got.has_value());
        const std::unique_ptr<Packet> inform = Decode(got->bytes);
        ASSERT_NE(inform, nullptr);
        EXPECT_EQ(inform->Type(), 0xA6);
        EXPECT_EQ(inform->RequestId(), 606);
        EXPECT_EQ(run.status, row.status);
        EXPECT_LT(run.elapsed, 4s);
        EXPECT_EQ(Log(),
                  row.status == 0 ? "" : "Sent INFORM but response timed out (timeout = 2)\n");
    }
}

TEST_F(DeliveryIpv6, MalformedBracketedDestinationSendsNothing) {
    const std::string port = std::to_string(manager.Port());
    // good.conf holds a valid -d for the IPv6 manager and bad.conf an unclosed bracket, for the
    // rows where a later -d overrides a file's.
    const std::string good = dir.Write("good.conf", "-d " + Destination() + "\n");
    const std::string bad = dir.Write("bad.conf", "-d [::1\n");
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::string log;  // empty: the trap is sent
    };
    // Ports must be decimal numbers from 0 to 65535, and the brackets must hold an IPv6 literal:
    // an IPv4 address or empty brackets are refused. Only the last -d counts, so the bad -d from a
    // file logs nothing when a good one follows.
    const Row rows[] = {
        {"no closing bracket", {"-d", "[::1"}, "-d \"[::1\": no closing bracket\n"},
        {"text after the bracket",
         {"-d", "[::1]x" + port},
         "-d \"[::1]x" + port + "\": text after the closing bracket is not :PORT\n"},
        {"empty port",
         {"-d", "[::1]:"},
         "-d \"[::1]:\": the port is not a number from 0 to 65535\n"},
        {"port over 65535",
         {"-d", "[::1]:70000"},
         "-d \"[::1]:70000\": the port is not a number from 0 to 65535\n"},
        {"port with a letter",
         {"-d", "[::1]:16a"},
         "-d \"[::1]:16a\": the port is not a number from 0 to 65535\n"},
        {"negative port",
         {"-d", "[::1]:-1"},
         "-d \"[::1]:-1\": the port is not a number from 0 to 65535\n"},
        {"not an address",
         {"-d", "[::g]:" + port},
         "-d \"[::g]:" + port + "\": not an IPv6 address inside the brackets\n"},
        {"an IPv4 address in brackets",
         {"-d", "[127.0.0.1]:" + port},
         "-d \"[127.0.0.1]:" + port + "\": not an IPv6 address inside the brackets\n"},
        {"empty brackets",
         {"-d", "[]:" + port},
         "-d \"[]:" + port + "\": not an IPv6 address inside the brackets\n"},
        {"a later good -d wins", {"-f", bad, "-d", Destination()}, ""},
        {"a later bad -d wins", {"-f", good, "-d", "[::1"}, "-d \"[::1\": no closing bracket\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        std::vector<std::string> args = row.words;
        args.insert(args.end(), {"v2", "-l", logPath});
        const delivery_test::ToolRun run = RunTool(args);
        // Any logged complaint goes with status 254; an empty expected log means the trap is sent
        // and the run succeeds.
        EXPECT_EQ(run.status, row.log.empty() ? 0 : 254);
        EXPECT_EQ(Log(), row.log);
        // Waits two seconds when a trap is expected and only 100 ms to confirm that nothing came.
        EXPECT_EQ(manager.Receive(row.log.empty() ? 2000ms : 100ms).has_value(), row.log.empty());
    }
}

TEST_F(Delivery, SourceAddressIsTheDatagramsSender) {
    // A port that was free a moment ago, for the source to take.
    std::uint16_t freePort = 0;
    {
        // The probe's scope ends with the block, before the tool runs, so its port number is only
        // borrowed.
        Peer probe("127.0.0.2");
        if (!probe.Bound()) GTEST_SKIP() << "127.0.0.2 cannot be bound here";
        freePort = probe.Port();
    }
    const std::string options = dir.Write("source.conf", "--source 127.0.0.2\n");
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::uint16_t port;  // 0: any
    };
    const Row rows[] = {
        {"address alone", {"--source", "127.0.0.2"}, 0},
        {"address and port", {"--source", "127.0.0.2:" + std::to_string(freePort)}, freePort},
        {"from an options file", {"-f", options}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.words;
        args.insert(args.end(), {"v2", "-d", Destination(), "-l", logPath});
        auto received = Serve();
        const delivery_test::ToolRun run = RunTool(args);
        const std::optional<Datagram> got = received.get();
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(got.has_value());
        // The sender address shows the source was used; a row port of 0 skips the port check,
        // which ntohs reads from network byte order.
        EXPECT_EQ(udp_test::Dotted(got->from.sin_addr), "127.0.0.2");
        if (row.port != 0) {
            EXPECT_EQ(ntohs(got->from.sin_port), row.port);
        }
        EXPECT_EQ(Log(), "");
    }

    // An InformRequest from a chosen source still hears its acknowledgement.
    auto received = Serve(
        [this](const Datagram& request) { manager.SendTo(request.from, udp_test::Reply(909)); });
    const delivery_test::ToolRun run = RunTool(
        {"inform", "--source", "127.0.0.2", "-d", Destination(), "-r", "909", "-l", logPath});
    const std::optional<Datagram> got = received.get();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(udp_test::Dotted(got->from.sin_addr), "127.0.0.2");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(Delivery, SourceThatCannotBeUsedSendsNothing) {
    // A port in use on 127.0.0.1, which the source then asks for.
    Peer occupant;
    ASSERT_TRUE(occupant.Bound());
    const std::string taken = "127.0.0.1:" + std::to_string(occupant.Port());
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::string log;
    };
    // A source must be a literal address, optionally with a port; a host name is refused. Bind
    // failures log the system's error number with its text.
    const Row rows[] = {
        {"an address of no local interface",
         {"--source", "192.0.2.1"},
         "udp failed to bind to source 192.0.2.1 with error 99 (Cannot assign requested "
         "address)\n"},
        {"a port in use",
         {"--source", taken},
         "udp failed to bind to source " + taken + " with error 98 (Address already in use)\n"},
        {"an IPv6 source for an IPv4 destination",
         {"--source", "[::1]"},
         "udp failed to bind to source [::1] with error 97 (Address family not supported by "
         "protocol)\n"},
        {"a host name",
         {"--source", "localhost"},
         "--source \"localhost\": not an IPv4 address or a bracketed IPv6 address\n"},
        {"a bad port",
         {"--source", "127.0.0.1:65536"},
         "--source \"127.0.0.1:65536\": the port is not a number from 0 to 65535\n"},
        {"an unclosed bracket", {"--source", "[::1"}, "--source \"[::1\": no closing bracket\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        std::vector<std::string> args = row.words;
        args.insert(args.end(), {"inform", "-d", Destination(), "-l", logPath});
        const delivery_test::ToolRun run = RunTool(args);
        EXPECT_EQ(run.status, 254);
        // Under three seconds: a source failure ends the run before any wait for a response.
        EXPECT_LT(run.elapsed, 3s);
        EXPECT_EQ(Log(), row.log);
    }
    // No row let anything reach the manager.
    EXPECT_FALSE(manager.Receive(100ms).has_value());
}

// The offset of the PDU tag in an SNMPv2c message: after the message's tag and length field,
// the version and the community (short lengths, as the tool writes them for these fields).
std::size_t PduOffset(const Bytes& message) {
    // Index 0 holds the message's tag. A length byte with the high bit set is the long form whose
    // low 7 bits count the bytes that follow, e.g. 0x82 skips 1 + 2 = 3. Version and community are
    // each tag, one length byte and that many value bytes: with 0x82, version 02 01 01 and a
    // six-byte community the PDU tag is at 1 + 3 + 3 + 8 = 15.
    std::size_t at = 1;
    at += message[at] & 0x80 ? 1 + (message[at] & 0x7F) : 1;  // message length field
    at += 2 + message[at + 1];                                 // version
    at += 2 + message[at + 1];                                 // community
    return at;
}

TEST_F(Delivery, PortOutsideSixteenBitsSendsNothingAndFailsWith254) {
    struct Row {
        const char* name;
        std::string port;
        const char* logged;
    };
    // The first row's port cut to 16 bits is the manager's own port: a cut would deliver there.
    const std::string wrapped = std::to_string(manager.Port() + 65536);
    // `logged` is null when the log repeats the given text; otherwise it is the text the log shows
    // instead, e.g. 2147483647 for the port beyond 32 bits.
    const Row rows[] = {
        {"port 65536 above the manager's", wrapped, nullptr},
        {"port -1", "-1", "-1"},
        {"port beyond 32 bits", "99999999999", "2147483647"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::remove(logPath.c_str());
        // The log is not removed between the trap and the inform run, so each row expects the same
        // line twice.
        for (const char* kind : {"v1", "inform"}) {
            const delivery_test::ToolRun run =
                RunTool({kind, "-d", "127.0.0.1:" + row.port, "-l", logPath});
            EXPECT_EQ(run.status, 254);
            EXPECT_LT(run.elapsed, 3s);
        }
        const std::string port = row.logged != nullptr ? row.logged : row.port;
        EXPECT_EQ(Log(), "destination port out of range: " + port + "\n" +
                             "destination port out of range: " + port + "\n");
    }
    // Nothing arrived, not even for the wrapped port; then port 65535 is accepted, and a trap to
    // it exits 0 since no answer is awaited.
    EXPECT_FALSE(manager.Receive(200ms).has_value());
    // The highest port is still one.
    EXPECT_EQ(RunTool({"-d", "127.0.0.1:65535"}).status, 0);
}

TEST_F(Delivery, InformOfTenKilobytesIsAcknowledgedByAnAnswerOfTheSameSize) {
    // The manager's GetResponse echoes every binding, as managers do: as large as the request.
    auto received = Serve([this](const Datagram& request) {
        // A copy of the request with only the PDU tag changed to 0xA2, the GetResponse tag, keeps
        // the request-id and every binding, so the answer is as large as the request.
        Bytes answer = request.bytes;
        answer[PduOffset(answer)] = 0xA2;
        manager.SendTo(request.from, answer);
    });
    std::vector<std::string> args{"inform", "-d", Destination(), "-r", "5150", "-l", logPath};
    // Twenty bindings of 500 letters each, 'a' through 't', give 10,000 bytes of values alone, so
    // the message passes 10,000 bytes with its OIDs and headers.
    for (int i = 0; i < 20; ++i) {
        args.insert(args.end(), {"-v", "1.3.6.1.4.1.32473.2." + std::to_string(i), "s",
                                 std::string(500, static_cast<char>('a' + i))});
    }
    const delivery_test::ToolRun run = RunTool(args);
    const std::optional<Datagram> got = received.get();
    ASSERT_TRUE(got.has_value());
    EXPECT_GT(got->bytes.size(), 10000u);
    // The InformRequest tag found at PduOffset also confirms the offset the answer's tag was
    // written at.
    EXPECT_EQ(got->bytes[PduOffset(got->bytes)], 0xA6);
    EXPECT_EQ(run.status, 0);
    EXPECT_LT(run.elapsed, 4s);
    EXPECT_EQ(Log(), "");
}

}  // namespace
