// Feeds arbitrary bytes to the SNMPv3 decoder twice: as a received datagram, and as the
// plaintext of an authPriv message that is encrypted and signed here with a known user's keys,
// so that the decryption path and the ScopedPDU decoder behind it see arbitrary bytes too
// (a fuzzer cannot forge a digest). Any read outside the input is a sanitizer report.
//
// Invariants checked (abort on failure):
// - every outcome but kOk leaves no decoded PDU;
// - a decoded message encodes again, at its own level and with the keys it was decoded with,
//   and that encoding decodes to the same header, security parameters and bindings.
//
// Known users (engine 80 00 7e d9 04 "test\n"), as in the seed corpus: "md5-none" (MD5),
// "sha-aes-128" (SHA-1, AES-128), "sha-256-aes-256" (SHA-256, AES-256), passphrases
// "maplesyrup" and "privacy-pass-77".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "message/v3_decoder.h"
#include "message/v3_encoding.h"
#include "message/v3_message.h"
#include "security/usm_crypto.h"
#include "security/usm_keys.h"

using namespace kestrune;

namespace {

const std::vector<std::uint8_t> kEngine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};

struct KnownUser {
    const char* name;
    AuthProtocol auth;
    PrivProtocol priv;
    LocalizedKeys keys;
};

std::vector<KnownUser>& users() {
    static std::vector<KnownUser> known = [] {
        std::vector<KnownUser> made;
        const KnownUser rows[] = {{"md5-none", AuthProtocol::kMd5, PrivProtocol::kNone, {}},
                                  {"sha-aes-128", AuthProtocol::kSha1, PrivProtocol::kAes128, {}},
                                  {"sha-256-aes-256", AuthProtocol::kSha256, PrivProtocol::kAes256, {}}};
        for (const KnownUser& row : rows) {
            UsmUser user;
            if (makeUsmUser(row.name, row.auth, "maplesyrup", row.priv, "privacy-pass-77", user) !=
                KeyStatus::kOk) {
                std::abort();
            }
            made.push_back({row.name, row.auth, row.priv, localizeUser(user, kEngine)});
        }
        return made;
    }();
    return known;
}

LocalizedKeys copyOf(const LocalizedKeys& keys) {
    LocalizedKeys copy;
    copy.auth = keys.auth;
    copy.priv = keys.priv;
    copy.authKey = keys.authKey.Clone();
    copy.privKey = keys.privKey.Clone();
    return copy;
}

V3DecodeOptions options() {
    V3DecodeOptions options;
    options.lookup = [](std::span<const std::uint8_t> engineId, std::string_view name,
                        LocalizedKeys& keys) {
        for (const KnownUser& user : users()) {
            if (name != user.name) continue;
            if (!std::equal(engineId.begin(), engineId.end(), kEngine.begin(), kEngine.end())) {
                return KeyLookupStatus::kUnknownEngineId;
            }
            keys = copyOf(user.keys);
            return KeyLookupStatus::kFound;
        }
        return KeyLookupStatus::kUnknownUserName;
    };
    return options;
}

void check(bool condition) {
    if (!condition) std::abort();
}

const LocalizedKeys* keysOf(const std::string& name) {
    for (const KnownUser& user : users()) {
        if (name == user.name) return &user.keys;
    }
    return nullptr;
}

// Re-encodes a decoded message and checks that it decodes to the same message.
void checkRoundTrip(V3Received& got) {
    V3Message again;
    again.MsgId(got.msgId);
    again.MaxSize(got.maxSize);
    again.Level(got.level);
    again.Reportable(got.Reportable());
    again.Security().engineId = got.security.engineId;
    again.Security().boots = got.security.boots;
    again.Security().time = got.security.time;
    again.Security().userName = got.security.userName;
    again.ContextEngineId() = got.contextEngineId;
    again.ContextName() = got.contextName;
    Packet* packet = got.packet.release();
    again.packet(packet);
    SaltSource salts(7);
    std::vector<std::uint8_t> wire;
    const LocalizedKeys* keys = keysOf(got.security.userName);
    if (again.Encode(keys, salts, wire) != EncodeStatus::kOk) {
        // Only a context longer than the encoder writes, which the decoder takes, is refused.
        check(got.contextName.size() > 255 || got.contextEngineId.size() > 32);
        return;
    }
    V3Received second;
    check(decodeV3Message(wire, options(), second) == V3Outcome::kOk);
    // The reserved flag bits are received as they came and not written back.
    check(second.msgId == got.msgId && second.flags == (got.flags & 0x07) &&
          second.security.engineId == got.security.engineId &&
          second.security.boots == got.security.boots && second.security.time == got.security.time &&
          second.security.userName == got.security.userName &&
          second.contextEngineId == got.contextEngineId && second.contextName == got.contextName);
    check(second.packet->Type() == packet->Type() && second.packet->RequestId() == packet->RequestId() &&
          second.packet->ErrorStatus() == packet->ErrorStatus() &&
          second.packet->ErrorIndex() == packet->ErrorIndex());
    check(second.packet->VbListLength() == packet->VbListLength());
    for (int i = 1; i <= packet->VbListLength(); ++i) {
        check(std::strcmp(second.packet->VbOID(i), packet->VbOID(i)) == 0);
        check(std::strcmp(second.packet->VbType(i), packet->VbType(i)) == 0);
        check(std::strcmp(second.packet->VbData(i), packet->VbData(i)) == 0);
    }
    check(second.reportCounter == got.reportCounter && second.reportCount == got.reportCount);
}

void decodeAndCheck(std::span<const std::uint8_t> datagram) {
    V3Received got;
    const V3Outcome outcome = decodeV3Message(datagram, options(), got);
    check((outcome == V3Outcome::kOk) == (got.packet != nullptr));
    if (outcome == V3Outcome::kOk) checkRoundTrip(got);
}

// An authPriv message of user sha-aes-128 whose encrypted ScopedPDU is `plain`.
std::vector<std::uint8_t> wrap(std::span<const std::uint8_t> plain) {
    const KnownUser& user = users()[1];
    SecretBytes data(plain.data(), plain.size());
    encryptInPlace(user.priv, user.keys.privKey, 1, 2, 3, {data.data(), data.size()});
    const std::uint8_t salt[8] = {0, 0, 0, 0, 0, 0, 0, 3};
    const std::uint8_t flags = kFlagAuth | kFlagPriv;
    const std::size_t digestLength = authParameterLength(user.auth);
    const std::string name = user.name;
    const unsigned int usmContent = v3::octetsLength(kEngine.size()) + v3::integerLength(1) +
                                    v3::integerLength(2) + v3::octetsLength(name.size()) +
                                    v3::octetsLength(digestLength) + v3::octetsLength(8);
    const unsigned int globalContent = v3::integerLength(1) + v3::integerLength(1500) +
                                       v3::octetsLength(1) + v3::integerLength(3);
    const unsigned int outer = v3::integerLength(3) + v3::elementLength(globalContent) +
                               v3::elementLength(v3::elementLength(usmContent)) +
                               v3::octetsLength(data.size());
    std::vector<std::uint8_t> wire(v3::elementLength(outer));
    unsigned char* cursor = wire.data();
    v3::writeHeader(cursor, tag::kSequence, outer);
    v3::writeInteger(cursor, 3);
    v3::writeHeader(cursor, tag::kSequence, globalContent);
    v3::writeInteger(cursor, 1);
    v3::writeInteger(cursor, 1500);
    v3::writeOctets(cursor, {&flags, 1});
    v3::writeInteger(cursor, 3);
    v3::writeHeader(cursor, tag::kOctetString, v3::elementLength(usmContent));
    v3::writeHeader(cursor, tag::kSequence, usmContent);
    v3::writeOctets(cursor, kEngine);
    v3::writeInteger(cursor, 1);
    v3::writeInteger(cursor, 2);
    v3::writeOctets(cursor, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
    v3::writeHeader(cursor, tag::kOctetString, digestLength);
    unsigned char* digest = cursor;
    std::memset(cursor, 0, digestLength);
    cursor += digestLength;
    v3::writeOctets(cursor, salt);
    v3::writeOctets(cursor, data.bytes());
    computeDigest(user.auth, user.keys.authKey, wire, {digest, digestLength});
    return wire;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    decodeAndCheck({data, size});
    // Bytes of a size no datagram reaches are not wrapped.
    if (size < 60000) decodeAndCheck(wrap({data, size}));
    return 0;
}
