// The SNMPv3 message with the User-based Security Model: exact bytes of a plain message,
// round trips of every security level with every protocol, authentication and privacy
// failures, the outcomes a receiver acts on, and strict decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "hex_helpers.h"
#include "message/v1_pdu.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/engine_times.h"
#include "values/counter64_varbind.h"
#include "values/counter_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

namespace {

using Bytes = std::vector<std::uint8_t>;

// These tests build V3Message objects, encode them with LocalizedKeys and a SaltSource, and decode
// the bytes with decodeV3Message. Its V3DecodeOptions carry a lookup from engine ID and user name
// to keys, and an optional inTimeWindow check. Round trips compare the V3Received header, security
// parameters and bindings with what was set. Other cases corrupt bytes, swap keys, or hand-write
// messages, and expect the matching V3Outcome. The helpers keysFor, copyOf, fillTrap and
// optionsFor are shared by every message test, and EngineTimes' time-window rule is checked
// separately at the end.
const Bytes kEngine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};

// Six authentication protocols and three privacy protocols give 1 + 6 × (1 + 3) = 25 round-trip
// cases.
constexpr AuthProtocol kAuths[] = {AuthProtocol::kMd5,    AuthProtocol::kSha1,
                                   AuthProtocol::kSha224, AuthProtocol::kSha256,
                                   AuthProtocol::kSha384, AuthProtocol::kSha512};
constexpr PrivProtocol kPrivs[] = {PrivProtocol::kAes128, PrivProtocol::kAes192,
                                   PrivProtocol::kAes256};

// Keys are made from the passphrases once per protocol pair: passphrase-to-key is slow.
LocalizedKeys keysFor(AuthProtocol auth, PrivProtocol priv, const Bytes& engine = kEngine,
                      std::string_view privPassphrase = "privacy-pass-77") {
    // The auth passphrase is fixed. Only the engine and privacy passphrase vary, so keys that
    // differ only in their privKey can be made for the decryption-error case. PrivProtocol::kNone
    // gives the auth-only keys used for level mismatches.
    UsmUser user;
    EXPECT_EQ(makeUsmUser("kestrel", auth, "maplesyrup", priv, privPassphrase, user),
              KeyStatus::kOk);
    return localizeUser(user, engine);
}

// Each decode needs its own LocalizedKeys through the lookup's out-parameter. The key members are
// duplicated with Clone, and the source keys are left as they were.
LocalizedKeys copyOf(const LocalizedKeys& keys) {
    LocalizedKeys copy;
    copy.auth = keys.auth;
    copy.priv = keys.priv;
    copy.authKey = keys.authKey.Clone();
    copy.privKey = keys.privKey.Clone();
    return copy;
}

// A trap with the standard head and one binding of each kind of value, NULL included.
void fillTrap(V3Message& message, SecurityLevel level) {
    // These values are what the round trip checks: msgID 4711, boots 3, time 1234567, user
    // "kestrel", context "ctx" and request-id 99.
    message.MsgId(4711);
    message.Level(level);
    message.Security().engineId = kEngine;
    message.Security().boots = 3;
    message.Security().time = 1234567;
    message.Security().userName = "kestrel";
    message.ContextEngineId() = kEngine;
    message.ContextName() = "ctx";
    message.packet(new Packet(tag::kV2Trap, 3));
    Packet& packet = message.packet();
    packet.RequestId(99);
    packet.AddV2TrapVarbinds(4242, "1.3.6.1.4.1.32473.1", 6, 17);
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind("host7")));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.2.2.1.1.1"), new IntVarbind(-5)));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.31.1.1.1.6.1"),
                          new Counter64Varbind(1234567890123LL)));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.4.20.1.1"), new IpAddrVarbind("10.0.0.1")));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.1.0"), nullptr));
}

// A lookup that knows one user at one engine.
V3DecodeOptions optionsFor(const LocalizedKeys& keys, const Bytes& engine = kEngine,
                           const std::string& user = "kestrel") {
    V3DecodeOptions options;
    // `keys` is captured by reference, so it must outlive every decode using these options; the
    // engine and user are captured by value. The user name is checked before the engine ID, so a
    // message with both wrong reports kUnknownUserName.
    options.lookup = [&keys, engine, user](std::span<const std::uint8_t> id,
                                           std::string_view name, LocalizedKeys& out) {
        if (name != user) return KeyLookupStatus::kUnknownUserName;
        if (!std::equal(id.begin(), id.end(), engine.begin(), engine.end())) {
            return KeyLookupStatus::kUnknownEngineId;
        }
        out = copyOf(keys);
        return KeyLookupStatus::kFound;
    };
    return options;
}

// Bindings are numbered from 1 to VbListLength. OID, type and data are compared as the strings
// Packet gives for each.
void expectSameBindings(const Packet& sent, const Packet& got) {
    ASSERT_EQ(got.VbListLength(), sent.VbListLength());
    for (int i = 1; i <= sent.VbListLength(); ++i) {
        EXPECT_STREQ(got.VbOID(i), sent.VbOID(i)) << i;
        EXPECT_STREQ(got.VbType(i), sent.VbType(i)) << i;
        EXPECT_STREQ(got.VbData(i), sent.VbData(i)) << i;
    }
}

// The default salt makes the round trip's privParameters read 1, 2, 3, 4, 5, 6, 7, 8, since that
// salt appears byte by byte, most significant first.
Bytes encode(const V3Message& message, const LocalizedKeys* keys, std::uint64_t salt = 0x0102030405060708ULL) {
    SaltSource salts(salt);
    Bytes wire;
    EXPECT_EQ(message.Encode(keys, salts, wire), EncodeStatus::kOk);
    return wire;
}

TEST(V3Message, DiscoveryRequestBytes) {
    // The engine discovery request: reportable noAuthNoPriv, empty engine ID and user name,
    // a GetRequest without bindings.
    V3Message message;
    message.MsgId(0x1234);
    message.Reportable(true);
    message.packet(new Packet(tag::kGetRequest, 3));
    message.packet().RequestId(0x55);
    // No keys, engine ID, user name or context are set, so each is encoded empty. The hex strings
    // are compared after formatting, so a mismatch shows as readable hex.
    const Bytes wire = encode(message, nullptr);
    EXPECT_EQ(hex::Format(wire), hex::Format(hex::Parse(
        "30 39 02 01 03"
        " 30 0f 02 02 12 34 02 03 00 ff e3 04 01 04 02 01 03"
        " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
        " 30 11 04 00 04 00 a0 0b 02 01 55 02 01 00 02 01 00 30 00")));
}

TEST(V3Message, EveryLevelAndProtocolRoundTrips) {
    struct Case {
        SecurityLevel level;
        AuthProtocol auth;
        PrivProtocol priv;
    };
    std::vector<Case> cases = {{SecurityLevel::kNoAuthNoPriv, AuthProtocol::kNone, PrivProtocol::kNone}};
    for (const AuthProtocol auth : kAuths) {
        cases.push_back({SecurityLevel::kAuthNoPriv, auth, PrivProtocol::kNone});
        for (const PrivProtocol priv : kPrivs) cases.push_back({SecurityLevel::kAuthPriv, auth, priv});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(securityLevelName(c.level)) + " " + authProtocolName(c.auth) +
                     " " + privProtocolName(c.priv));
        // The noAuthNoPriv case needs no keys, so empty LocalizedKeys are passed both to encode
        // and to the lookup.
        const LocalizedKeys keys = c.auth == AuthProtocol::kNone ? LocalizedKeys{} : keysFor(c.auth, c.priv);
        V3Message message;
        fillTrap(message, c.level);
        const Bytes wire = encode(message, &keys);

        V3Received got;
        ASSERT_EQ(decodeV3Message(wire, optionsFor(keys), got), V3Outcome::kOk);
        EXPECT_EQ(got.msgId, 4711);
        // The message never sets a maximum size, so 65507 is what the encoder writes by default.
        EXPECT_EQ(got.maxSize, 65507);
        EXPECT_EQ(got.level, c.level);
        EXPECT_FALSE(got.Reportable());
        EXPECT_EQ(got.security.engineId, kEngine);
        EXPECT_EQ(got.security.boots, 3u);
        EXPECT_EQ(got.security.time, 1234567u);
        EXPECT_EQ(got.security.userName, "kestrel");
        // The authentication parameters must have the length set for the protocol, whatever the
        // digest value.
        EXPECT_EQ(got.security.authParameters.size(), authParameterLength(c.auth));
        EXPECT_EQ(got.security.privParameters,
                  (c.priv == PrivProtocol::kNone ? Bytes{} : Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(got.contextEngineId, kEngine);
        EXPECT_EQ(got.contextName, "ctx");
        ASSERT_TRUE(got.packet);
        EXPECT_EQ(got.packet->Type(), tag::kV2Trap);
        EXPECT_EQ(got.packet->RequestId(), 99);
        expectSameBindings(message.packet(), *got.packet);
        EXPECT_EQ(got.reportCounter, UsmStatsCounter::kNone);
        if (c.level == SecurityLevel::kAuthPriv) {
            // The bindings travel encrypted: the community-free text is not in the datagram.
            const std::string text(wire.begin(), wire.end());
            EXPECT_EQ(text.find("host7"), std::string::npos);
        }
    }
}

TEST(V3Message, NoFlippedBitPassesAsTheSentMessage) {
    const LocalizedKeys keys = keysFor(AuthProtocol::kSha256, PrivProtocol::kAes128);
    for (const SecurityLevel level : {SecurityLevel::kAuthNoPriv, SecurityLevel::kAuthPriv}) {
        V3Message message;
        fillTrap(message, level);
        const Bytes wire = encode(message, &keys);
        // Each of the wire.size() × 8 bits is flipped alone. For example, bit 11 toggles mask 0x08
        // in byte 1. Every one of these messages is decoded at both levels.
        for (std::size_t bit = 0; bit < wire.size() * 8; ++bit) {
            Bytes flipped = wire;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            V3Received got;
            const V3Outcome outcome = decodeV3Message(flipped, optionsFor(keys), got);
            // Clearing the auth flag leaves an unauthenticated message: that one decodes, as
            // the protocol allows, and only the receiver's policy on levels can refuse it.
            EXPECT_TRUE(outcome != V3Outcome::kOk || got.level == SecurityLevel::kNoAuthNoPriv)
                << securityLevelName(level) << ", bit " << bit << ": " << v3OutcomeName(outcome);
        }
    }
}

// A Response of pysnmp 4.4 to an authPriv InformRequest (user "ops", SHA "AuthPass-123",
// AES "PrivPass-123", its engine 80 00 4f b8 05 76 6d 05 77 0b 00, request-id 77), captured
// on the loopback: its encrypted ScopedPDU is padded with 8 bytes to a multiple of 16. The
// padding after an authenticated ScopedPDU is ignored; noise in its place is not.
TEST(V3Message, PaddingAfterTheDecryptedScopedPduIsIgnored) {
    const hex::Bytes wire = hex::Parse(
        "3081ac0201033011020404a317b7020300ffe304010302010304323030040b80"
        "004fb805766d05770b0002010202010304036f7073040c99199854a0a7af538d"
        "d854fe0408881605e71e93be690460b61c8df4aa8dceac651382c8321a2f76e5"
        "d93199a44d6aa06413fbd35d4dc397a4385a45a1ad0f3556596dedacbacdf87f"
        "8e1b2ffd65bf91a7885c27342f1bd6b2ac0cf72d706551c25b40bb7d45015d75"
        "08298bcf6b5b2a9e3dee4219678248");
    const Bytes engine = {0x80, 0x00, 0x4f, 0xb8, 0x05, 0x76, 0x6d, 0x05, 0x77, 0x0b, 0x00};
    UsmUser user;
    ASSERT_EQ(makeUsmUser("ops", AuthProtocol::kSha1, "AuthPass-123", PrivProtocol::kAes128,
                          "PrivPass-123", user),
              KeyStatus::kOk);
    // SHA-1 and AES-128 keys localized to the responder's engine given above. The lookup is given
    // the same engine and the user "ops".
    const LocalizedKeys keys = localizeUser(user, engine);
    V3Received got;
    ASSERT_EQ(decodeV3Message(wire, optionsFor(keys, engine, "ops"), got), V3Outcome::kOk);
    ASSERT_TRUE(got.packet);
    EXPECT_EQ(got.packet->Type(), tag::kGetResponse);
    EXPECT_EQ(got.packet->RequestId(), 77);
    EXPECT_EQ(got.level, SecurityLevel::kAuthPriv);
}

TEST(V3Message, WrongKeysAreRefused) {
    const LocalizedKeys keys = keysFor(AuthProtocol::kSha1, PrivProtocol::kAes256);
    V3Message message;
    fillTrap(message, SecurityLevel::kAuthPriv);
    const Bytes wire = encode(message, &keys);

    V3Received got;
    // The same passphrases localized to another engine give different keys, so the digest check
    // fails. No packet is delivered on failure.
    const LocalizedKeys otherAuth = keysFor(AuthProtocol::kSha1, PrivProtocol::kAes256,
                                            Bytes{0x80, 0, 0x7e, 0xd9, 4, 'x', 'y', 'z'});
    EXPECT_EQ(decodeV3Message(wire, optionsFor(otherAuth), got), V3Outcome::kWrongDigest);
    EXPECT_FALSE(got.packet);

    // Right authentication key, wrong privacy key.
    const LocalizedKeys otherPriv =
        keysFor(AuthProtocol::kSha1, PrivProtocol::kAes256, kEngine, "another-priv-pass");
    // The authentication key is right and only the privacy key differs. The outcome
    // kDecryptionError rather than kWrongDigest shows the digest passed before decryption failed.
    LocalizedKeys mixed = copyOf(keys);
    mixed.privKey = otherPriv.privKey.Clone();
    EXPECT_EQ(decodeV3Message(wire, optionsFor(mixed), got), V3Outcome::kDecryptionError);
    EXPECT_FALSE(got.packet);

    // A different protocol with the same passphrase gives a digest of another length.
    const LocalizedKeys md5 = keysFor(AuthProtocol::kMd5, PrivProtocol::kAes256);
    EXPECT_EQ(decodeV3Message(wire, optionsFor(md5), got), V3Outcome::kWrongDigest);
}

TEST(V3Message, OutcomesForUnknownUsersEnginesLevelsAndTime) {
    const LocalizedKeys keys = keysFor(AuthProtocol::kSha512, PrivProtocol::kAes192);
    V3Message message;
    fillTrap(message, SecurityLevel::kAuthPriv);
    const Bytes wire = encode(message, &keys);
    V3Received got;

    // A lookup for user "other" does not know "kestrel". The engine-ID case below keeps the user
    // right so that its own check is reached.
    EXPECT_EQ(decodeV3Message(wire, optionsFor(keys, kEngine, "other"), got),
              V3Outcome::kUnknownUserName);
    // What is known before keys are needed is delivered, for the Report of a receiver.
    EXPECT_EQ(got.msgId, 4711);
    EXPECT_EQ(got.security.userName, "kestrel");
    EXPECT_EQ(decodeV3Message(wire, optionsFor(keys, Bytes{1, 2, 3, 4, 5}), got),
              V3Outcome::kUnknownEngineId);
    // With no lookup at all, an authenticated message is refused as from an unknown user.
    EXPECT_EQ(decodeV3Message(wire, V3DecodeOptions{}, got), V3Outcome::kUnknownUserName);

    // These keys have no privacy protocol, so an authPriv message cannot be decrypted with them
    // and is refused as an unsupported level.
    const LocalizedKeys authOnly = keysFor(AuthProtocol::kSha512, PrivProtocol::kNone);
    EXPECT_EQ(decodeV3Message(wire, optionsFor(authOnly), got),
              V3Outcome::kUnsupportedSecurityLevel);

    V3DecodeOptions late = optionsFor(keys);
    int asked = 0;
    // The check receives the message's boots and time and decides timeliness. Returning false
    // gives kNotInTimeWindow. `asked` counts the calls, so the forged case below can show it was
    // never asked.
    late.inTimeWindow = [&asked](const UsmSecurityParameters& security) {
        ++asked;
        EXPECT_EQ(security.boots, 3u);
        EXPECT_EQ(security.time, 1234567u);
        return false;
    };
    EXPECT_EQ(decodeV3Message(wire, late, got), V3Outcome::kNotInTimeWindow);
    EXPECT_EQ(asked, 1);
    // Timeliness is asked only of authenticated messages.
    Bytes forged = wire;
    // Flipping the last byte changes a byte covered by the digest, so authentication fails. The
    // time-window check is never reached, and `asked` stays at 1.
    forged[forged.size() - 1] ^= 1;
    EXPECT_EQ(decodeV3Message(forged, late, got), V3Outcome::kWrongDigest);
    EXPECT_EQ(asked, 1);

    // Outcomes map to the Report counter a receiver would name. kMalformed maps to kNone, since a
    // malformed message gets no Report.
    EXPECT_EQ(reportCounterFor(V3Outcome::kWrongDigest), UsmStatsCounter::kWrongDigests);
    EXPECT_STREQ(usmStatsCounterName(reportCounterFor(V3Outcome::kNotInTimeWindow)),
                 "usmStatsNotInTimeWindows");
    EXPECT_EQ(reportCounterFor(V3Outcome::kMalformed), UsmStatsCounter::kNone);
}

TEST(V3Message, ReportNamesItsCounterAndTheEnginesClock) {
    // Values 1 through 6 of UsmStatsCounter are taken as the counters to test. The count is 41 +
    // n, for example 44 for n = 3, so each case proves that reportCount is read from the binding.
    for (int n = 1; n <= 6; ++n) {
        const auto counter = static_cast<UsmStatsCounter>(n);
        V3Message report;
        report.MsgId(77);
        report.Security().engineId = kEngine;
        report.Security().boots = 9;
        report.Security().time = 8000;
        report.ContextEngineId() = kEngine;
        auto* packet = new Packet();
        packet->Version(3);
        packet->pdu(new ReportPdu());
        packet->RequestId(0);
        packet->Add(new VbPair(new OidVarbind(usmStatsCounterOid(counter)), new CounterVarbind(41u + n)));
        report.packet(packet);
        const Bytes wire = encode(report, nullptr);

        V3Received got;
        // The Report is not authenticated, so it decodes with empty options and needs no lookup.
        ASSERT_EQ(decodeV3Message(wire, V3DecodeOptions{}, got), V3Outcome::kOk) << n;
        EXPECT_EQ(got.packet->Type(), tag::kReport);
        EXPECT_EQ(got.reportCounter, counter);
        EXPECT_EQ(got.reportCount, 41u + n);
        EXPECT_EQ(got.security.boots, 9u);
        EXPECT_EQ(got.security.time, 8000u);
        EXPECT_EQ(got.msgId, 77);
    }
}

TEST(V3Message, StrictDecodingRefusesWhatDoesNotFitExactly) {
    V3Message message;
    fillTrap(message, SecurityLevel::kNoAuthNoPriv);
    const Bytes wire = encode(message, nullptr);
    V3Received got;
    // Every truncation, read from an exactly sized heap copy so ASan sees any overread.
    for (std::size_t size = 0; size < wire.size(); ++size) {
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size + 1]);
        std::copy(wire.begin(), wire.begin() + static_cast<long>(size), copy.get());
        EXPECT_NE(decodeV3Message({copy.get(), size}, V3DecodeOptions{}, got), V3Outcome::kOk) << size;
    }
    Bytes trailing = wire;
    trailing.push_back(0);
    // One extra zero byte after an otherwise valid message is refused: the outer SEQUENCE must end
    // exactly at the end of the datagram.
    EXPECT_EQ(decodeV3Message(trailing, V3DecodeOptions{}, got), V3Outcome::kMalformed);

    struct Row {
        const char* rule;
        const char* hex;
        V3Outcome outcome;
    };
    // Apart from the first and last, these rows are the discovery request's bytes with the field
    // named by each label changed. Each row checks one rule in isolation from the others.
    const Row rows[] = {
        {"version 1 is not ours", "30 03 02 01 01", V3Outcome::kUnsupportedVersion},
        {"security model 2",
         "30 39 02 01 03 30 0f 02 02 12 34 02 03 00 ff e3 04 01 04 02 01 02"
         " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
         " 30 11 04 00 04 00 a0 0b 02 01 55 02 01 00 02 01 00 30 00",
         V3Outcome::kUnsupportedSecurityModel},
        {"priv without auth",
         "30 39 02 01 03 30 0f 02 02 12 34 02 03 00 ff e3 04 01 06 02 01 03"
         " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
         " 30 11 04 00 04 00 a0 0b 02 01 55 02 01 00 02 01 00 30 00",
         V3Outcome::kMalformed},
        {"msgMaxSize under 484",
         "30 38 02 01 03 30 0e 02 02 12 34 02 02 01 e3 04 01 04 02 01 03"
         " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
         " 30 11 04 00 04 00 a0 0b 02 01 55 02 01 00 02 01 00 30 00",
         V3Outcome::kMalformed},
        {"bindings SEQUENCE one byte short of its PDU",
         "30 3a 02 01 03 30 0f 02 02 12 34 02 03 00 ff e3 04 01 04 02 01 03"
         " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
         " 30 12 04 00 04 00 a0 0c 02 01 55 02 01 00 02 01 00 30 00 00",
         V3Outcome::kMalformed},
        {"an SNMPv1 Trap PDU",
         "30 39 02 01 03 30 0f 02 02 12 34 02 03 00 ff e3 04 01 04 02 01 03"
         " 04 10 30 0e 04 00 02 01 00 02 01 00 04 00 04 00 04 00"
         " 30 11 04 00 04 00 a4 0b 02 01 55 02 01 00 02 01 00 30 00",
         V3Outcome::kMalformed},
        {"indefinite length",
         "30 80 02 01 03 00 00", V3Outcome::kMalformed},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(decodeV3Message(hex::Parse(row.hex), V3DecodeOptions{}, got), row.outcome)
            << row.rule;
    }
    std::int64_t version = 0;
    // Only the version is read, so 1 comes back for the message that decodeV3Message refuses as
    // kUnsupportedVersion.
    EXPECT_TRUE(peekMessageVersion(hex::Parse("30 03 02 01 01"), version));
    EXPECT_EQ(version, 1);
}

TEST(V3Message, EncodingErrors) {
    V3Message message;
    // `wire` starts non-empty, so the kNoPdu case can show that a failed encode clears it.
    Bytes wire = {1};
    SaltSource salts(1);
    EXPECT_EQ(message.Encode(nullptr, salts, wire), EncodeStatus::kNoPdu);
    EXPECT_TRUE(wire.empty());
    fillTrap(message, SecurityLevel::kAuthPriv);
    // Without keys, an authPriv message cannot be encoded. Keys without a privacy protocol, as in
    // the next case, fail the same way.
    EXPECT_EQ(message.Encode(nullptr, salts, wire), EncodeStatus::kKeysMismatch);
    const LocalizedKeys authOnly = keysFor(AuthProtocol::kMd5, PrivProtocol::kNone);
    EXPECT_EQ(message.Encode(&authOnly, salts, wire), EncodeStatus::kKeysMismatch);
    message.Level(SecurityLevel::kAuthNoPriv);
    // A 33-character user name is refused as too long once the levels and keys agree.
    message.Security().userName = std::string(33, 'u');
    EXPECT_EQ(message.Encode(&authOnly, salts, wire), EncodeStatus::kFieldTooLong);
}

TEST(V3Message, EachEncryptedMessageTakesTheNextSalt) {
    const LocalizedKeys keys = keysFor(AuthProtocol::kSha1, PrivProtocol::kAes128);
    V3Message message;
    fillTrap(message, SecurityLevel::kAuthPriv);
    // The source starts two below its maximum. The first message takes ...FE and the next ...FF,
    // which shows that each encrypted encode takes one salt and moves on by one.
    SaltSource salts(0xFFFFFFFFFFFFFFFEULL);
    Bytes first;
    Bytes second;
    ASSERT_EQ(message.Encode(&keys, salts, first), EncodeStatus::kOk);
    ASSERT_EQ(message.Encode(&keys, salts, second), EncodeStatus::kOk);
    V3Received a;
    V3Received b;
    ASSERT_EQ(decodeV3Message(first, optionsFor(keys), a), V3Outcome::kOk);
    ASSERT_EQ(decodeV3Message(second, optionsFor(keys), b), V3Outcome::kOk);
    EXPECT_EQ(a.security.privParameters, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(b.security.privParameters, Bytes(8, 0xFF));
    // Two sources (two runs) start at random places.
    EXPECT_NE(SaltSource().Next(), SaltSource().Next());
}

TEST(EngineTimes, RefusesOldBootsAndTimesBehindTheWindow) {
    EngineTimes times;
    const Bytes engine = kEngine;
    // The arguments are engine, boots, time and the local clock. Here, engine time 1000 is
    // accepted at local 50 and then 1010 at local 60, which sets the estimate to 1010 at 60.
    EXPECT_TRUE(times.Accept(engine, 1, 1000, 50));
    EXPECT_TRUE(times.Accept(engine, 1, 1010, 60));
    // Same boots: the estimate is 1010 + elapsed; 150 s behind it is the limit.
    EXPECT_FALSE(times.Accept(engine, 1, 500, 60));
    // 860 is exactly 150 behind 1010 and is accepted, but it does not lower the estimate. At local
    // 80 the estimate is 1030, so 869 (161 behind) is refused and 880 (150 behind) is accepted.
    EXPECT_TRUE(times.Accept(engine, 1, 860, 60));
    EXPECT_FALSE(times.Accept(engine, 1, 869, 80));
    EXPECT_TRUE(times.Accept(engine, 1, 880, 80));
    // Boots 0 is older than 1 and is refused, while boots 2 with any time is accepted. After that,
    // boots 1 is old and is refused. Boots 2147483647 is refused too.
    EXPECT_FALSE(times.Accept(engine, 0, 5000, 80));
    EXPECT_TRUE(times.Accept(engine, 2, 0, 80));
    EXPECT_FALSE(times.Accept(engine, 1, 2000, 80));
    EXPECT_FALSE(times.Accept(engine, 2147483647u, 0, 80));
    // Engines are kept apart.
    EXPECT_TRUE(times.Accept(Bytes{1, 2, 3, 4, 5}, 0, 0, 80));
}

}  // namespace
