// The receiver's SNMPv3 side with fixed clocks: traps from any engine at every security level,
// timeliness per engine, the authoritative engine's answers to discovery, to informs and to
// every failure RFC 3414 names, and the receiver's own level policy.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "listen/listener_engine.h"
#include "listen/v3_receiver.h"
#include "message/packet.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixture's real clock starts here; engineClockAt turns it into the boots and time that the
// receiver reports and that Inform() sends back to it.
constexpr std::int64_t kNow = 1577836800 + 1000000;  // engine time 1000000, boots 1
// The receiver's own engine ID has the 17-byte length and the five-byte prefix that
// listenerEngineIdFrom produces, as checked at the end of this file.
const Bytes kOwnEngine{0x80, 0x00, 0x7e, 0xd9, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Two sender engines that differ only in their last byte, so the receiver must tell them apart by
// the full ID.
const Bytes kSenderEngine{0x80, 0x00, 0x1f, 0x88, 0x04, 's', 'e', 'n', 'd', '1'};
const Bytes kOtherSender{0x80, 0x00, 0x1f, 0x88, 0x04, 's', 'e', 'n', 'd', '2'};

// Passphrases are built from the name, so each user's keys differ. An absent protocol gets an
// empty passphrase, which makeUsmUser accepts when no protocol needs one. EXPECT rather than
// ASSERT, because the user is returned either way.
UsmUser MakeUser(const std::string& name, AuthProtocol auth, PrivProtocol priv) {
    UsmUser user;
    EXPECT_EQ(makeUsmUser(name, auth, auth == AuthProtocol::kNone ? "" : "auth-" + name + "-pass",
                          priv, priv == PrivProtocol::kNone ? "" : "priv-" + name + "-pass", user),
              KeyStatus::kOk);
    return user;
}

// The defaults describe the message the trap tests send: alice at authPriv from a sender engine
// with boots 7 and time 5000, not reportable.
struct Sent {
    std::string user = "alice";
    SecurityLevel level = SecurityLevel::kAuthPriv;
    Bytes engine = kSenderEngine;
    std::uint32_t boots = 7;
    std::uint32_t time = 5000;
    unsigned int type = 0xA7;
    bool reportable = false;
    int requestId = 41;
    int msgId = 900;
    // Keys of this user (and protocols) localized to `engine`; null: the right ones.
    const UsmUser* keysOf = nullptr;
};

class UsmReceiverTest : public ::testing::Test {
  protected:
    // The four users cover every level: alice at authPriv with SHA-256 and AES-128, bob at
    // authNoPriv with MD5, carol with neither protocol, and dave at authPriv with SHA-512 and
    // AES-256.
    UsmReceiverTest() {
        users.push_back(MakeUser("alice", AuthProtocol::kSha256, PrivProtocol::kAes128));
        users.push_back(MakeUser("bob", AuthProtocol::kMd5, PrivProtocol::kNone));
        users.push_back(MakeUser("carol", AuthProtocol::kNone, PrivProtocol::kNone));
        users.push_back(MakeUser("dave", AuthProtocol::kSha512, PrivProtocol::kAes256));
    }

    // Built on first use, so a test can change users before its first Handle, as the no-users test
    // does. The keys are cloned because the settings receive moved users while the fixture keeps
    // its own for encoding and decoding. The clock lambdas capture this, so later changes to
    // realNow and monotonicNow reach the receiver.
    UsmReceiver& Receiver() {
        if (!receiver) {
            UsmReceiverSettings settings;
            for (const UsmUser& user : users) {
                UsmUser copy;
                copy.name = user.name;
                copy.auth = user.auth;
                copy.priv = user.priv;
                copy.authKey = user.authKey.Clone();
                copy.privKey = user.privKey.Clone();
                settings.users.push_back(std::move(copy));
            }
            settings.engineId = kOwnEngine;
            settings.realTime = [this] { return realNow; };
            settings.monotonicTime = [this] { return monotonicNow; };
            receiver = std::make_unique<UsmReceiver>(std::move(settings));
        }
        return *receiver;
    }

    // A linear lookup that returns null for a name without keys, such as mallory or stranger.
    const UsmUser* User(const std::string& name) const {
        for (const UsmUser& user : users) {
            if (user.name == name) return &user;
        }
        return nullptr;
    }

    // Encodes one message with a single binding whose value is host7, and uses the same engine as
    // both security and context engine. Keys come from keysOf when it is set and otherwise from
    // the named user, localized to sent.engine; with neither, the keys stay default. At
    // noAuthNoPriv no keys are passed at all. The shared salts advance with every encoding.
    Bytes Message(const Sent& sent) {
        V3Message message;
        message.MsgId(sent.msgId);
        message.Level(sent.level);
        message.Reportable(sent.reportable);
        message.Security().engineId = sent.engine;
        message.Security().boots = sent.boots;
        message.Security().time = sent.time;
        message.Security().userName = sent.user;
        message.ContextEngineId() = sent.engine;
        auto packet = std::make_unique<Packet>(sent.type, 1);
        packet->RequestId(sent.requestId);
        packet->Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind("host7")));
        message.packet(packet.release());
        const UsmUser* keyUser = sent.keysOf != nullptr ? sent.keysOf : User(sent.user);
        LocalizedKeys keys;
        if (keyUser != nullptr) keys = localizeUser(*keyUser, sent.engine);
        Bytes wire;
        EXPECT_EQ(message.Encode(sent.level == SecurityLevel::kNoAuthNoPriv ? nullptr : &keys,
                                 salts, wire),
                  EncodeStatus::kOk);
        return wire;
    }

    UsmHandled Handle(const Sent& sent) {
        UsmHandled handled;
        Receiver().Handle(Message(sent), handled);
        return handled;
    }

    // Decodes a reply of the receiver's engine with `user`'s keys localized to it.
    V3Outcome DecodeReply(const Bytes& reply, const std::string& user, V3Received& received) {
        // The lookup gives keys only for the expected user, localized to whatever engine ID the
        // reply carries, so a reply for another user does not decode.
        V3DecodeOptions options;
        options.lookup = [&](std::span<const std::uint8_t> engineId, std::string_view name,
                             LocalizedKeys& keys) {
            const UsmUser* found = User(std::string(name));
            if (found == nullptr || name != user) return KeyLookupStatus::kUnknownUserName;
            keys = localizeUser(*found, engineId);
            return KeyLookupStatus::kFound;
        };
        return decodeV3Message(reply, options, received);
    }

    // The Report in `reply`: its counter, checked to carry this engine's ID, boots and time.
    UsmStatsCounter ReportCounter(const Bytes& reply, const Sent& sent,
                                  SecurityLevel level = SecurityLevel::kNoAuthNoPriv) {
        V3Received report;
        EXPECT_EQ(DecodeReply(reply, sent.user, report), V3Outcome::kOk);
        // A reply without a packet cannot be checked further; kNone then fails the caller's
        // comparison.
        if (!report.packet) return UsmStatsCounter::kNone;
        EXPECT_EQ(report.packet->Type(), 0xA8);
        // The Report must echo the msgId, stay unreportable, and carry this engine's ID together
        // with its boots and time at realNow.
        EXPECT_EQ(report.msgId, sent.msgId);
        EXPECT_EQ(report.level, level);
        EXPECT_FALSE(report.Reportable());
        EXPECT_EQ(report.security.engineId, kOwnEngine);
        const EngineClock clock = engineClockAt(realNow);
        EXPECT_EQ(report.security.boots, clock.boots);
        EXPECT_EQ(report.security.time, clock.time);
        return report.reportCounter;
    }

    Sent Inform(const std::string& user, SecurityLevel level) {
        Sent sent;
        sent.user = user;
        sent.level = level;
        // Addressed to the receiver's own engine with its current boots and time and marked
        // reportable, so the receiver is the authoritative side and has to reply.
        sent.engine = kOwnEngine;
        const EngineClock clock = engineClockAt(realNow);
        sent.boots = clock.boots;
        sent.time = clock.time;
        sent.type = 0xA6;
        sent.reportable = true;
        return sent;
    }

    std::vector<UsmUser> users;
    std::unique_ptr<UsmReceiver> receiver;
    std::int64_t realNow = kNow;
    // monotonicNow starts at 100, and the timeliness test adds its elapsed seconds to that.
    std::int64_t monotonicNow = 100;
    // A fixed seed for the salts used by every encoding in the fixture.
    SaltSource salts{0x1122334455667788u};
};

TEST_F(UsmReceiverTest, ShowsTrapsOfEveryLevelFromAnyEngineWithoutAnswering) {
    struct Case {
        const char* user;
        SecurityLevel level;
    };
    // Each user is tried at its own level and from both sender engines, so acceptance does not
    // depend on having seen an engine before.
    for (const Case c :
         {Case{"alice", SecurityLevel::kAuthPriv}, Case{"bob", SecurityLevel::kAuthNoPriv},
          Case{"carol", SecurityLevel::kNoAuthNoPriv}, Case{"dave", SecurityLevel::kAuthPriv}}) {
        for (const Bytes& engine : {kSenderEngine, kOtherSender}) {
            Sent sent;
            sent.user = c.user;
            sent.level = c.level;
            sent.engine = engine;
            const UsmHandled handled = Handle(sent);
            EXPECT_TRUE(handled.accepted) << c.user << ": " << handled.refusal;
            // The default message is not reportable, so even an accepted one gets no reply.
            EXPECT_TRUE(handled.reply.empty());
            ASSERT_NE(handled.received.packet, nullptr);
            EXPECT_EQ(handled.received.packet->RequestId(), 41);
            EXPECT_STREQ(handled.received.packet->VbData(1), "host7");
            EXPECT_EQ(handled.received.security.engineId, engine);
        }
    }
}

TEST_F(UsmReceiverTest, RefusesTrapsItCannotTrustAndAnswersNoneOfThem) {
    // Same protocols as alice but with its own passphrases, and sent under the name mallory, which
    // the receiver does not know.
    const UsmUser impostor = MakeUser("alice", AuthProtocol::kSha256, PrivProtocol::kAes128);
    UsmUser wrongPass;
    ASSERT_EQ(makeUsmUser("alice", AuthProtocol::kSha256, "not-alices-pass", PrivProtocol::kAes128,
                          "priv-alice-pass", wrongPass),
              KeyStatus::kOk);
    UsmUser wrongPriv;
    ASSERT_EQ(makeUsmUser("alice", AuthProtocol::kSha256, "auth-alice-pass", PrivProtocol::kAes128,
                          "not-alices-priv", wrongPriv),
              KeyStatus::kOk);
    struct Case {
        const char* rule;
        Sent sent;
        std::string reason;
    };
    Sent wrongDigest;
    wrongDigest.keysOf = &wrongPass;
    Sent wrongKey;
    wrongKey.keysOf = &wrongPriv;
    Sent unknown;
    unknown.user = "mallory";
    unknown.keysOf = &impostor;
    Sent belowAlice;
    // alice is registered at authPriv, so authNoPriv is below her level.
    belowAlice.level = SecurityLevel::kAuthNoPriv;
    Sent noAuthBob;
    noAuthBob.user = "bob";
    noAuthBob.level = SecurityLevel::kNoAuthNoPriv;
    Sent noAuthStranger;
    noAuthStranger.user = "stranger";
    // With users configured, an unknown name is refused even without authentication; the no-users
    // test below shows the opposite.
    noAuthStranger.level = SecurityLevel::kNoAuthNoPriv;
    Sent response;
    // 0xA2 is the GetResponse type named in the peer helper, and a response is not a notification.
    response.type = 0xA2;
    const std::vector<Case> cases{
        {"wrong authentication passphrase", wrongDigest, "wrong digest"},
        {"wrong privacy passphrase", wrongKey, "decryption error"},
        {"unknown user", unknown, "unknown user name"},
        {"a privacy user without privacy", belowAlice, "security level below the user's authPriv"},
        {"an authenticated user without authentication", noAuthBob,
         "security level below the user's authNoPriv"},
        {"an unknown name without authentication", noAuthStranger, "unknown user name"},
        {"not a notification", response, "not a notification"},
    };
    for (const Case& c : cases) {
        const UsmHandled handled = Handle(c.sent);
        EXPECT_FALSE(handled.accepted) << c.rule;
        EXPECT_EQ(handled.refusal, c.reason) << c.rule;
        // Traps are not reportable: nothing goes back.
        EXPECT_TRUE(handled.reply.empty()) << c.rule;
    }
}

TEST_F(UsmReceiverTest, WithoutUsersShowsNoAuthNoPrivTrapsOfAnyName) {
    // This must happen before the first Handle, because the receiver is built from users only
    // once.
    users.clear();
    Sent sent;
    sent.user = "anyone";
    sent.level = SecurityLevel::kNoAuthNoPriv;
    EXPECT_TRUE(Handle(sent).accepted);
    Sent authenticated;
    authenticated.user = "alice";
    const UsmUser alice = MakeUser("alice", AuthProtocol::kSha256, PrivProtocol::kAes128);
    authenticated.keysOf = &alice;
    // Without users, an authenticated message finds no keys and is refused as an unknown user.
    EXPECT_EQ(Handle(authenticated).refusal, "unknown user name");
}

TEST_F(UsmReceiverTest, KeepsEachSendingEnginesBootsAndTime) {
    Sent sent;
    sent.boots = 7;
    sent.time = 5000;
    // The first trap records boots 7 and time 5000 for kSenderEngine at monotonic time 100.
    EXPECT_TRUE(Handle(sent).accepted);
    // Another engine has times of its own.
    Sent other = sent;
    other.engine = kOtherSender;
    other.boots = 1;
    other.time = 10;
    EXPECT_TRUE(Handle(other).accepted);

    struct Step {
        const char* rule;
        std::int64_t elapsed;  // seconds since the first trap
        std::uint32_t boots;
        std::uint32_t time;
        bool accepted;
    };
    // Worked: at elapsed 0 the estimate is 5000, so 4850 is 150 behind and accepted while 4849 is
    // 151 behind and refused. After 100 s the estimate is 5100, so 4949 falls 151 behind. The
    // steps share one engine record: boots 8 sets a new base, and the boots limit 2147483647 is
    // refused even so.
    const std::vector<Step> steps{
        {"150 s behind the estimate is still in time", 0, 7, 4850, true},
        {"151 s behind is too old", 0, 7, 4849, false},
        {"the estimate moves on with the receiver's clock", 100, 7, 4949, false},
        {"a later time is taken", 100, 7, 5100, true},
        {"fewer boots is a replay", 100, 6, 99999, false},
        {"more boots starts over", 100, 8, 1, true},
        {"boots at its limit is refused", 100, 2147483647, 1, false},
    };
    for (const Step& step : steps) {
        // Every step is measured from the first trap's monotonic time of 100.
        monotonicNow = 100 + step.elapsed;
        sent.boots = step.boots;
        sent.time = step.time;
        const UsmHandled handled = Handle(sent);
        EXPECT_EQ(handled.accepted, step.accepted) << step.rule << ": " << handled.refusal;
        if (!step.accepted) {
            EXPECT_EQ(handled.refusal, "not in time window") << step.rule;
        }
    }
    // The other engine was not moved by any of them.
    other.time = 11;
    // Worked: the other engine was first seen at time 10 when the monotonic clock read 100. The
    // clock now reads 200, so the estimate is 110, and time 11 is 99 behind and still inside the
    // window.
    EXPECT_TRUE(Handle(other).accepted);
}

TEST_F(UsmReceiverTest, AnswersADiscoveryProbeWithItsEngineIdBootsAndTime) {
    // An empty user, an empty engine ID and the reportable flag: the probe a sender uses to learn
    // the receiver's engine.
    Sent probe;
    probe.user = "";
    probe.level = SecurityLevel::kNoAuthNoPriv;
    probe.engine = {};
    probe.type = 0xA0;
    probe.reportable = true;
    const UsmHandled handled = Handle(probe);
    EXPECT_FALSE(handled.accepted);
    EXPECT_EQ(handled.refusal, "discovery probe, answered with this engine's ID");
    // The Report carries unknownEngineIds together with this engine's ID, boots and time, all of
    // which ReportCounter checks.
    EXPECT_EQ(ReportCounter(handled.reply, probe), UsmStatsCounter::kUnknownEngineIds);
}

TEST_F(UsmReceiverTest, AcknowledgesAnInformAtItsOwnLevelWithItsBindings) {
    for (const char* user : {"alice", "bob", "carol", "dave"}) {
        // Each user sends at its own level: bob at authNoPriv, carol at noAuthNoPriv and the
        // others at authPriv.
        const SecurityLevel level = std::string(user) == "bob"     ? SecurityLevel::kAuthNoPriv
                                    : std::string(user) == "carol" ? SecurityLevel::kNoAuthNoPriv
                                                                   : SecurityLevel::kAuthPriv;
        Sent inform = Inform(user, level);
        // A negative request ID checks that it is echoed back as a signed value.
        inform.requestId = -77;
        const UsmHandled handled = Handle(inform);
        ASSERT_TRUE(handled.accepted) << user << ": " << handled.refusal;
        // The shown message keeps its bindings after the Response borrowed them.
        ASSERT_NE(handled.received.packet, nullptr);
        EXPECT_EQ(handled.received.packet->VbListLength(), 1);
        V3Received response;
        // Decoding with the user's keys localized to kOwnEngine shows that this engine protected
        // the Response at the inform's level.
        ASSERT_EQ(DecodeReply(handled.reply, user, response), V3Outcome::kOk) << user;
        EXPECT_EQ(response.packet->Type(), 0xA2);
        EXPECT_EQ(response.packet->RequestId(), -77);
        EXPECT_EQ(response.packet->ErrorStatus(), 0);
        EXPECT_EQ(response.msgId, inform.msgId);
        EXPECT_EQ(response.level, level);
        EXPECT_FALSE(response.Reportable());
        EXPECT_EQ(response.security.engineId, kOwnEngine);
        EXPECT_EQ(response.security.userName, user);
        ASSERT_EQ(response.packet->VbListLength(), 1);
        EXPECT_STREQ(response.packet->VbData(1), "host7");
    }
}

TEST_F(UsmReceiverTest, AnswersEveryFailureOfAnInformWithTheReportItCalls) {
    UsmUser wrongPass;
    ASSERT_EQ(makeUsmUser("alice", AuthProtocol::kSha256, "not-alices-pass", PrivProtocol::kAes128,
                          "priv-alice-pass", wrongPass),
              KeyStatus::kOk);
    UsmUser wrongPriv;
    ASSERT_EQ(makeUsmUser("alice", AuthProtocol::kSha256, "auth-alice-pass", PrivProtocol::kAes128,
                          "not-alices-priv", wrongPriv),
              KeyStatus::kOk);
    const UsmUser mallory = MakeUser("mallory", AuthProtocol::kSha256, PrivProtocol::kAes128);
    struct Case {
        const char* rule;
        Sent sent;
        UsmStatsCounter counter;
        SecurityLevel reportLevel = SecurityLevel::kNoAuthNoPriv;
    };
    // The first five cases are reported at noAuthNoPriv, and the timeliness cases at authNoPriv.
    std::vector<Case> cases;
    {
        Sent sent = Inform("alice", SecurityLevel::kAuthPriv);
        sent.keysOf = &wrongPass;
        cases.push_back({"wrong digest", sent, UsmStatsCounter::kWrongDigests});
    }
    {
        Sent sent = Inform("alice", SecurityLevel::kAuthPriv);
        sent.keysOf = &wrongPriv;
        cases.push_back({"decryption error", sent, UsmStatsCounter::kDecryptionErrors});
    }
    {
        Sent sent = Inform("mallory", SecurityLevel::kAuthPriv);
        sent.keysOf = &mallory;
        cases.push_back({"unknown user", sent, UsmStatsCounter::kUnknownUserNames});
    }
    {
        Sent sent = Inform("alice", SecurityLevel::kAuthPriv);
        // The inform names kSenderEngine instead of the receiver's engine and uses keys localized
        // to it, and such an inform is reported as an unknown engine ID.
        sent.engine = kSenderEngine;
        cases.push_back({"keys of another engine", sent, UsmStatsCounter::kUnknownEngineIds});
    }
    {
        Sent sent = Inform("alice", SecurityLevel::kAuthNoPriv);
        cases.push_back({"below the user's level", sent, UsmStatsCounter::kUnsupportedSecLevels});
    }
    for (const std::int64_t drift : {-151, 151}) {
        Sent sent = Inform("bob", SecurityLevel::kAuthNoPriv);
        // Worked: the receiver's time is 1000000, so the times sent are 999849 and 1000151, each
        // 151 s off.
        sent.time = static_cast<std::uint32_t>(sent.time + drift);
        // Authenticated, so that the sender may trust the boots and time it corrects.
        cases.push_back({"out of the time window", sent, UsmStatsCounter::kNotInTimeWindows,
                         SecurityLevel::kAuthNoPriv});
    }
    {
        Sent sent = Inform("bob", SecurityLevel::kAuthNoPriv);
        // The receiver's boots are 1 at kNow, so 2 is a mismatch even with the right time.
        sent.boots = 2;
        cases.push_back(
            {"other boots", sent, UsmStatsCounter::kNotInTimeWindows, SecurityLevel::kAuthNoPriv});
    }
    for (const Case& c : cases) {
        const UsmHandled handled = Handle(c.sent);
        EXPECT_FALSE(handled.accepted) << c.rule;
        // Unlike a failing trap, each failing inform gets a Report.
        ASSERT_FALSE(handled.reply.empty()) << c.rule;
        EXPECT_EQ(ReportCounter(handled.reply, c.sent, c.reportLevel), c.counter) << c.rule;
    }
    // In the window by 150 s either way: acknowledged.
    for (const std::int64_t drift : {-150, 150}) {
        Sent sent = Inform("bob", SecurityLevel::kAuthNoPriv);
        // Worked: 999850 and 1000150 are exactly 150 s off and are still accepted, the same bound
        // as for traps.
        sent.time = static_cast<std::uint32_t>(sent.time + drift);
        EXPECT_TRUE(Handle(sent).accepted) << drift;
    }
}

TEST_F(UsmReceiverTest, StaysBoundedAndWorkingUnderAFloodOfEngines) {
    Sent sent;
    sent.user = "bob";
    sent.level = SecurityLevel::kAuthNoPriv;
    // Three times kMaxEngines engine IDs, each made distinct by the two bytes of i as long as i
    // stays below 65536, and every one of them must still be accepted.
    for (unsigned int i = 0; i < 3 * UsmReceiver::kMaxEngines; ++i) {
        sent.engine = {0x80,
                       0,
                       0x1f,
                       0x88,
                       4,
                       static_cast<std::uint8_t>(i >> 8),
                       static_cast<std::uint8_t>(i)};
        ASSERT_TRUE(Handle(sent).accepted) << i;
    }
}

TEST(ListenerEngine, IdIsStableForAHostInTheEnterpriseForm) {
    // The ID depends only on the host string: the same string gives the same bytes, and a
    // one-character change gives different ones.
    const Bytes id = listenerEngineIdFrom("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(id, listenerEngineIdFrom("0123456789abcdef0123456789abcdef"));
    EXPECT_NE(id, listenerEngineIdFrom("0123456789abcdef0123456789abcdee"));
    ASSERT_EQ(id.size(), 17u);
    // The five-byte prefix is fixed and matches kOwnEngine's.
    EXPECT_EQ(Bytes(id.begin(), id.begin() + 5), (Bytes{0x80, 0x00, 0x7e, 0xd9, 0x05}));
    // Without an argument the ID is the same on every call.
    EXPECT_EQ(listenerEngineId(), listenerEngineId());
}

TEST(ListenerEngine, ClockCountsSecondsFrom2020WithBootsOne) {
    // At the base time boots is 1 and time is 0; one day later time is 86400.
    EXPECT_EQ(engineClockAt(1577836800).boots, 1u);
    EXPECT_EQ(engineClockAt(1577836800).time, 0u);
    EXPECT_EQ(engineClockAt(1577836800 + 86400).time, 86400u);
    // A real time before the base gives time 0 instead of wrapping.
    EXPECT_EQ(engineClockAt(0).time, 0u);
    // Worked: 2147483647 + 5 seconds past the base is one full span of 2147483647 s plus 5, so
    // boots rises to 2 and time restarts at 5.
    const EngineClock wrapped = engineClockAt(1577836800 + 2147483647LL + 5);
    EXPECT_EQ(wrapped.boots, 2u);
    EXPECT_EQ(wrapped.time, 5u);
}

}  // namespace
