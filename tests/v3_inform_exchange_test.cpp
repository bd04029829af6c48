// The SNMPv3 inform's exchange against a scripted manager on 127.0.0.1 built on the library:
// discovery first, then the authenticated, encrypted InformRequest; an acknowledgement only
// from a Response that authenticates, decrypts and matches a msgID sent and the request-id;
// one resend on an authenticated notInTimeWindow report; retransmissions with a new msgID and
// the same request-id; the manager's Report reasons in the log.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "message/v1_pdu.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/usm_crypto.h"
#include "security/usm_keys.h"
#include "udp_test_peer.h"
#include "v3_test_support.h"
#include "values/counter_varbind.h"
#include "values/oid_varbind.h"

using namespace kestrune;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using v3_test::ReadFile;
using v3_test::RunKestrune;
using v3_test::TempDir;

// These tests run the kestrune command against a ScriptedManager: a UDP peer on a background
// thread that decodes each datagram with the manager's keys and answers GetRequest discovery
// probes with an unknownEngineIds Report. Every other decoded message is handed to the test's
// Answer callback, whose datagrams are sent back before the inform is recorded. Datagrams that
// fail to decode are dropped without a reply. Each test calls Serve before running the command, so
// the peer is already receiving when the probe arrives. It then joins the future and checks the
// recorded informs against the command's exit status and log.
const Bytes kManagerEngine{0x80, 0x00, 0x7e, 0xd9, 0x04, 'm', 'g', 'r'};

// Builds user "ops" with SHA-256 and AES-128 and localizes it to `engine`. The default auth
// passphrase is the one Inform passes on the command line, so any other `authPass` yields keys
// whose digests the command must refuse. A failing makeUsmUser is only recorded by EXPECT_EQ; the
// keys are still localized and returned.
LocalizedKeys KeysFor(const Bytes& engine, const char* authPass = "auth-pass-1") {
    UsmUser user;
    EXPECT_EQ(makeUsmUser("ops", AuthProtocol::kSha256, authPass, PrivProtocol::kAes128,
                          "priv-pass-2", user),
              KeyStatus::kOk);
    return localizeUser(user, engine);
}

// The key members are duplicated with Clone. This gives each decode its own LocalizedKeys through
// the lookup's out-parameter, while the manager's mKeys stays untouched for later decodes and
// encodes.
LocalizedKeys Copy(const LocalizedKeys& keys) {
    LocalizedKeys copy;
    copy.auth = keys.auth;
    copy.priv = keys.priv;
    copy.authKey = keys.authKey.Clone();
    copy.privKey = keys.privKey.Clone();
    return copy;
}

// What the scripted manager saw of one InformRequest.
struct SeenInform {
    // Taken from the message header, while requestId comes from the PDU, and boots and time come
    // from the USM security parameters. This lets tests check that a resend got a new msgID but
    // kept the request-id, and that it carries the clock learnt from the manager.
    std::int32_t msgId = 0;
    int requestId = 0;
    std::uint32_t boots = 0;
    std::uint32_t time = 0;
};

// A manager with engine kManagerEngine, boots 3, time 5000, that knows user "ops" and answers
// the discovery probe; what it does with each InformRequest is up to the test (`answer`
// returns the datagrams to send back, in order).
class ScriptedManager {
  public:
    using Answer = std::function<std::vector<Bytes>(int index, const SeenInform& inform)>;

    explicit ScriptedManager(Answer answer) : mAnswer(std::move(answer)) {}

    std::uint16_t Port() const { return mPeer.Port(); }

    // Serves for up to `wait`, until `informs` InformRequests were handled.
    std::future<std::vector<SeenInform>> Serve(int informs, std::chrono::milliseconds wait) {
        // The task captures `this`, so the manager must outlive it. In every test the manager is
        // declared before the future, and std::async's future waits in its destructor, so the
        // thread always ends first.
        return std::async(std::launch::async, [this, informs, wait] {
            std::vector<SeenInform> seen;
            const auto deadline = std::chrono::steady_clock::now() + wait;
            // Stops as soon as `informs` InformRequests were handled or `wait` has passed. The 200
            // ms receive timeout bounds how late the deadline is noticed. With Serve(1, 10s), the
            // loop returns right after the first inform's replies are sent.
            while (static_cast<int>(seen.size()) < informs &&
                   std::chrono::steady_clock::now() < deadline) {
                const auto datagram = mPeer.Receive(200ms);
                if (!datagram) continue;
                V3DecodeOptions options;
                // Ignores the engine ID and user name it is given and always reports the user as
                // found. The manager therefore accepts whatever engine ID the command addresses it
                // with.
                options.lookup = [this](std::span<const std::uint8_t>, std::string_view,
                                        LocalizedKeys& keys) {
                    keys = Copy(mKeys);
                    return KeyLookupStatus::kFound;
                };
                V3Received got;
                if (decodeV3Message(datagram->bytes, options, got) != V3Outcome::kOk) continue;
                // The discovery probe is told apart from an inform only by its GetRequest PDU
                // type. It is answered at noAuthNoPriv with the default boots 3 and time 5000, is
                // not passed to the Answer callback and is not counted in `seen`.
                if (got.packet->Type() == tag::kGetRequest) {
                    mPeer.SendTo(datagram->from, Report(got.msgId, UsmStatsCounter::kUnknownEngineIds,
                                                        SecurityLevel::kNoAuthNoPriv));
                    continue;
                }
                const SeenInform inform{got.msgId, got.packet->RequestId(), got.security.boots,
                                        got.security.time};
                // The index is the number of informs handled before this one, so the first inform
                // gets 0. All replies go out in vector order before the inform is recorded.
                for (const Bytes& reply : mAnswer(static_cast<int>(seen.size()), inform)) {
                    mPeer.SendTo(datagram->from, reply);
                }
                seen.push_back(inform);
            }
            return seen;
        });
    }

    // A Report naming `counter`, at `level` with the manager's keys.
    Bytes Report(std::int32_t msgId, UsmStatsCounter counter, SecurityLevel level,
                 std::uint32_t boots = 3, std::uint32_t time = 5000) const {
        // Request-id 0 and a single binding of the counter's OID with Counter value 1. Tests pass
        // boots and time other than 3 and 5000 to report a manager clock the command should adopt,
        // or must not adopt.
        V3Message message;
        Address(message, msgId, level, boots, time);
        message.packet(new Packet());
        message.packet().pdu(new ReportPdu());
        message.packet().RequestId(0);
        message.packet().Add(new VbPair(new OidVarbind(usmStatsCounterOid(counter)),
                                        new CounterVarbind(1)));
        return Encode(message, mKeys);
    }

    // A Response to the inform, signed with `keys` (the manager's by default).
    Bytes Response(const SeenInform& inform, const LocalizedKeys* keys = nullptr,
                   int requestId = -1, std::int32_t msgId = -1) const {
        // A negative requestId or msgId means "take it from the inform", so a test can spoil
        // exactly one of key, request-id or msgID. For example, requestId + 1 gives 4712 against
        // the command's 4711.
        V3Message message;
        Address(message, msgId >= 0 ? msgId : inform.msgId, SecurityLevel::kAuthPriv, 3, 5000);
        // A GetResponse with version 3 and no bindings; the acknowledgement is judged on
        // authentication, msgID and request-id alone.
        message.packet(new Packet(tag::kGetResponse, 3));
        message.packet().RequestId(requestId >= 0 ? requestId : inform.requestId);
        return Encode(message, keys != nullptr ? *keys : mKeys);
    }

  private:
    // The engine ID and context engine ID are both kManagerEngine, and the user is "ops", matching
    // the user Inform passes on the command line.
    static void Address(V3Message& message, std::int32_t msgId, SecurityLevel level,
                        std::uint32_t boots, std::uint32_t time) {
        message.MsgId(msgId);
        message.Level(level);
        message.Security().engineId = kManagerEngine;
        message.Security().boots = boots;
        message.Security().time = time;
        message.Security().userName = "ops";
        message.ContextEngineId() = kManagerEngine;
    }

    // A fresh SaltSource per call. A failed encode is only recorded by EXPECT_EQ, and whatever is
    // in `wire` is still returned and sent.
    static Bytes Encode(const V3Message& message, const LocalizedKeys& keys) {
        SaltSource salts;
        Bytes wire;
        EXPECT_EQ(message.Encode(&keys, salts, wire), EncodeStatus::kOk);
        return wire;
    }

    udp_test::Peer mPeer;
    // Initialized after mPeer, in declaration order, and shared by decoding incoming messages and
    // encoding Reports and default Responses.
    LocalizedKeys mKeys = KeysFor(kManagerEngine);
    Answer mAnswer;
};

class V3InformExchange : public ::testing::Test {
  protected:
    // The fixed words give the manager's port, request-id 4711 (-r), the fixture's log file, and
    // the user with passphrases matching the manager's keys. `more` is appended, for example -m
    // for the timeout that the log reports as "timeout = N", --retries, or a second -l.
    std::optional<int> Inform(const ScriptedManager& manager, std::vector<std::string> more) {
        std::vector<std::string> words{"v3", "inform", "-d",
                                       "127.0.0.1:" + std::to_string(manager.Port()), "-r",
                                       "4711", "-l", dir.File("log"), "--user", "ops", "--auth",
                                       "SHA-256", "--auth-pass", "auth-pass-1", "--priv", "AES",
                                       "--priv-pass", "priv-pass-2"};
        words.insert(words.end(), more.begin(), more.end());
        return RunKestrune(words).status;
    }
    std::string Log() const { return ReadFile(dir.File("log")); }
    TempDir dir;
};

// All four replies arrive in one burst after a single inform. Only the last one authenticates and
// matches both the msgID and request-id, so exit status 0 shows the first three were passed over
// without ending the wait.
TEST_F(V3InformExchange, OnlyAnAuthenticMatchingResponseAcknowledges) {
    const LocalizedKeys stranger = KeysFor(kManagerEngine, "another-pass");
    ScriptedManager manager([&](int, const SeenInform& inform) {
        return std::vector<Bytes>{
            manager.Response(inform, &stranger),                     // does not authenticate
            manager.Response(inform, nullptr, inform.requestId + 1),  // another request-id
            manager.Response(inform, nullptr, -1, inform.msgId + 1000),  // a msgID never sent
            manager.Response(inform),                                 // the acknowledgement
        };
    });
    auto seen = manager.Serve(1, 10s);
    EXPECT_EQ(Inform(manager, {"-m", "5"}), 0) << Log();
    const auto informs = seen.get();
    ASSERT_EQ(informs.size(), 1u);
    EXPECT_EQ(informs[0].requestId, 4711);
    // Discovery gave boots 3 and time 5000; the inform carries them.
    EXPECT_EQ(informs[0].boots, 3u);
    // A tolerance of 2 allows for the seconds that elapse between discovery and the inform.
    EXPECT_NEAR(informs[0].time, 5000u, 2);
}

// Neither reply may acknowledge, so the command waits out its 2-second timeout and exits with 1.
// The 1500 ms floor shows it did not stop early on a forged or mismatched reply.
TEST_F(V3InformExchange, ForgedAnswersAloneLeaveItUnacknowledged) {
    const LocalizedKeys stranger = KeysFor(kManagerEngine, "another-pass");
    ScriptedManager manager([&](int, const SeenInform& inform) {
        return std::vector<Bytes>{manager.Response(inform, &stranger),
                                  manager.Response(inform, nullptr, inform.requestId + 1)};
    });
    auto seen = manager.Serve(1, 10s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Inform(manager, {"-m", "2"}), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_NE(Log().find("Sent INFORM but response timed out (timeout = 2)"), std::string::npos)
        << Log();
    seen.get();
}

// The first inform gets an authenticated (authNoPriv) notInTimeWindows Report carrying boots 4 and
// time 90000, and the second gets a proper Response. The resend must carry that clock under a new
// msgID with the same request-id.
TEST_F(V3InformExchange, NotInTimeWindowGetsOneResendWithTheManagersTime) {
    ScriptedManager manager([&](int index, const SeenInform& inform) {
        if (index == 0) {
            return std::vector<Bytes>{manager.Report(inform.msgId, UsmStatsCounter::kNotInTimeWindows,
                                                     SecurityLevel::kAuthNoPriv, 4, 90000)};
        }
        return std::vector<Bytes>{manager.Response(inform)};
    });
    auto seen = manager.Serve(2, 10s);
    EXPECT_EQ(Inform(manager, {"-m", "5"}), 0) << Log();
    const auto informs = seen.get();
    ASSERT_EQ(informs.size(), 2u);
    EXPECT_NE(informs[1].msgId, informs[0].msgId);
    EXPECT_EQ(informs[1].requestId, informs[0].requestId);
    EXPECT_EQ(informs[1].boots, 4u);
    EXPECT_NEAR(informs[1].time, 90000u, 2);
    EXPECT_NE(Log().find("not in time window; sending again"), std::string::npos) << Log();
}

// The Report here is noAuthNoPriv, with boots 9 and time 1. The command is expected to fail with
// status 1, log the reason, and not take the unauthenticated clock.
TEST_F(V3InformExchange, AnUnauthenticatedTimeWindowReportMovesNothing) {
    ScriptedManager manager([&](int, const SeenInform& inform) {
        return std::vector<Bytes>{manager.Report(inform.msgId, UsmStatsCounter::kNotInTimeWindows,
                                                 SecurityLevel::kNoAuthNoPriv, 9, 1)};
    });
    auto seen = manager.Serve(1, 10s);
    EXPECT_EQ(Inform(manager, {"-m", "3"}), 1);
    EXPECT_EQ(seen.get().size(), 1u);
    EXPECT_NE(Log().find("the manager reported: not in time window\n"), std::string::npos)
        << Log();
}

// The first two informs get no reply and the third is answered. With -m 1 and --retries 2, the
// command sends at most three informs, and the third succeeds. The 15-second wait covers the two
// timeouts and then some.
TEST_F(V3InformExchange, RetransmissionsTakeANewMsgIdAndKeepTheRequestId) {
    ScriptedManager manager([&](int index, const SeenInform& inform) {
        return index < 2 ? std::vector<Bytes>{} : std::vector<Bytes>{manager.Response(inform)};
    });
    auto seen = manager.Serve(3, 15s);
    EXPECT_EQ(Inform(manager, {"-m", "1", "--retries", "2"}), 0) << Log();
    const auto informs = seen.get();
    ASSERT_EQ(informs.size(), 3u);
    EXPECT_NE(informs[0].msgId, informs[1].msgId);
    EXPECT_NE(informs[1].msgId, informs[2].msgId);
    EXPECT_EQ(informs[0].requestId, 4711);
    EXPECT_EQ(informs[1].requestId, 4711);
    EXPECT_EQ(informs[2].requestId, 4711);
    EXPECT_NE(Log().find("No response to INFORM, retransmission 2 of 2 (timeout = 1)"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("INFORM acknowledged after retransmission 2 of 2"), std::string::npos)
        << Log();
}

// Each case's Report is noAuthNoPriv.
TEST_F(V3InformExchange, ReportsAreNamedInPlainWords) {
    struct Case {
        UsmStatsCounter counter;
        const char* line;
    };
    const std::vector<Case> cases{
        {UsmStatsCounter::kUnknownUserNames, "the manager reported: unknown user name"},
        {UsmStatsCounter::kWrongDigests,
         "the manager reported: wrong digest (wrong authentication passphrase or protocol)"},
        {UsmStatsCounter::kDecryptionErrors,
         "the manager reported: decryption error (wrong privacy passphrase or protocol)"},
        {UsmStatsCounter::kUnsupportedSecLevels,
         "the manager reported: unsupported security level (the manager's user does not "
         "allow this level)"},
        {UsmStatsCounter::kUnknownEngineIds, "the manager reported: unknown engine ID"},
    };
    // Each case gets its own TempDir, and the appended -l points the log there. The test expects
    // this later -l to take effect, with exactly one line in that file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir caseDir;
        // The lambda refers to `manager` from inside its own initializer. It is only called from
        // Serve's thread after construction has finished.
        ScriptedManager manager([&](int, const SeenInform& inform) {
            return std::vector<Bytes>{
                manager.Report(inform.msgId, c.counter, SecurityLevel::kNoAuthNoPriv)};
        });
        auto seen = manager.Serve(1, 10s);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Inform(manager, {"-m", "5", "-l", caseDir.File("log")}), 1);
        // A refusal ends the wait at once.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_EQ(ReadFile(caseDir.File("log")), std::string(c.line) + "\n");
        seen.get();
    }
}

// A bound peer that never answers. With -m 1 the discovery probe times out after one second, and
// the log holds only that line. No auth or priv options are given here.
TEST_F(V3InformExchange, ASilentManagerFailsTheDiscovery) {
    udp_test::Peer silent;
    ASSERT_TRUE(silent.Bound());
    const auto run = RunKestrune({"v3", "inform", "-d", "127.0.0.1:" + std::to_string(silent.Port()),
                                  "-m", "1", "-l", dir.File("log"), "--user", "ops"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Log(), "Sent SNMPv3 discovery probe but response timed out (timeout = 1)\n");
}

}  // namespace
