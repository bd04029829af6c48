/*
 * Decodes and checks received SNMPv3 datagrams under the User-based Security Model and names the
 * outcomes and usmStats counters for reporting. decodeV3Message reads the header and
 * msgSecurityParameters, then for an authenticated message looks up keys through the caller's
 * callback, verifies the digest over a copy with the digest zeroed, asks the optional time-window
 * callback, and decrypts when privacy is flagged. Only after all of that do decodeScopedPdu,
 * decodePdu and decodeBinding build the Packet, stopping at the first element that does not fit
 * its container exactly. The results land in the caller's V3Received, which is reset at the start
 * of every call.
 */
#include "message/v3_decoder.h"

#include <cstring>
#include <string>

#include "ber/ber_reader.h"
#include "ber/tag_codes.h"
#include "message/pdu_factory.h"
#include "message/v1_pdu.h"
#include "security/usm_crypto.h"
#include "values/counter_varbind.h"
#include "values/oid_varbind.h"
#include "values/value_factory.h"

namespace kestrune {

namespace {

constexpr std::int64_t kMax32 = 2147483647;
constexpr std::int64_t kMinMaxSize = 484;
constexpr std::size_t kMaxEngineId = 32;
constexpr std::size_t kMaxUserName = 32;
constexpr std::size_t kSaltLength = 8;
constexpr std::size_t kAesBlockSize = 16;

// 1.3.6.1.6.3.15.1.1 in BER contents: the usmStats counters are .N.0 below it.
constexpr std::uint8_t kUsmStatsPrefix[] = {0x2B, 6, 1, 6, 3, 15, 1, 1};

// The result owns its bytes, so it outlives the datagram that the span points into.
std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}
std::string textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One binding: SEQUENCE { OBJECT IDENTIFIER, value }, exactly. A NULL value becomes a pair
// without a value, which the library writes and shows as NULL.
bool decodeBinding(BerReader& list, Packet& packet) {
    BerReader binding;
    if (!list.Enter(tag::kSequence, binding)) return false;
    std::uint8_t nameTag = 0;
    std::span<const std::uint8_t> nameContents;
    std::span<const std::uint8_t> nameElement;
    if (!binding.ReadElement(nameTag, nameContents, &nameElement) || nameTag != tag::kObjectId) {
        return false;
    }
    std::uint8_t valueTag = 0;
    std::span<const std::uint8_t> valueContents;
    std::span<const std::uint8_t> valueElement;
    if (!binding.ReadElement(valueTag, valueContents, &valueElement) || !binding.AtEnd()) {
        return false;
    }
    // The cursor starts just past the tag byte. The check after construction refuses the binding
    // unless the varbind left the cursor exactly at the element's end.
    const unsigned char* cursor = nameElement.data() + 1;
    const unsigned char* end = nameElement.data() + nameElement.size();
    auto name = std::make_unique<OidVarbind>(cursor, end);
    if (name->Malformed() || cursor != end) return false;
    std::unique_ptr<Varbind> value;
    // A NULL must have empty contents. It is then stored as a pair with no value varbind, not
    // decoded through decodeValue.
    if (valueTag == tag::kNull) {
        if (!valueContents.empty()) return false;
    } else {
        cursor = valueElement.data() + 1;
        end = valueElement.data() + valueElement.size();
        value = decodeValue(valueTag, cursor, end);
        if (value->Malformed() || cursor != end) return false;
    }
    packet.Add(new VbPair(name.release(), value.release()));
    return true;
}

// The PDU: request-id, error-status, error-index and the bindings, exactly.
bool decodePdu(std::uint8_t type, BerReader pduReader, Packet& packet) {
    // A Report is made directly; every other type goes through makePdu, and a null result refuses
    // the PDU.
    std::unique_ptr<Pdu> pdu = type == tag::kReport ? std::make_unique<ReportPdu>() : makePdu(type);
    // Only the PDUs of SNMPv2 and later travel in a v3 message: the SNMPv1 Trap does not.
    if (!pdu || type == tag::kV1Trap) return false;
    std::int64_t requestId = 0;
    std::int64_t errorStatus = 0;
    std::int64_t errorIndex = 0;
    BerReader list;
    // request-id may take any 32-bit signed value, while error-status and error-index must not be
    // negative. These ranges keep each value within 32 bits, so the int casts below keep it
    // unchanged.
    if (!pduReader.ReadInteger(-kMax32 - 1, kMax32, requestId) ||
        !pduReader.ReadInteger(0, kMax32, errorStatus) ||
        !pduReader.ReadInteger(0, kMax32, errorIndex) ||
        !pduReader.Enter(tag::kSequence, list) || !pduReader.AtEnd()) {
        return false;
    }
    pdu->RequestId(static_cast<int>(requestId));
    pdu->ErrorStatus(static_cast<int>(errorStatus));
    pdu->ErrorIndex(static_cast<int>(errorIndex));
    // The packet owns the PDU before the bindings are read. If a binding fails, the caller drops
    // the whole packet, so no partly decoded PDU escapes.
    packet.pdu(pdu.release());
    while (!list.AtEnd()) {
        if (!decodeBinding(list, packet)) return false;
    }
    return true;
}

// The ScopedPDU's contents: contextEngineID, contextName, the PDU, exactly.
bool decodeScopedPdu(BerReader scoped, V3Received& received) {
    std::span<const std::uint8_t> contextEngineId;
    std::span<const std::uint8_t> contextName;
    std::uint8_t pduType = 0;
    BerReader pduReader;
    if (!scoped.ReadOctets(contextEngineId) || !scoped.ReadOctets(contextName) ||
        !scoped.PeekTag(pduType) || !scoped.Enter(pduType, pduReader) || !scoped.AtEnd()) {
        return false;
    }
    auto packet = std::make_unique<Packet>();
    packet->Version(3);
    // A v3 message carries no community string, so the packet's is set to null.
    packet->Community(static_cast<StringVarbind*>(nullptr));
    if (!decodePdu(pduType, pduReader, *packet)) return false;
    // The context fields are copied only after the PDU decoded, so a failed ScopedPDU leaves them
    // empty.
    received.contextEngineId = copyOf(contextEngineId);
    received.contextName = textOf(contextName);
    if (pduType == tag::kReport) {
        if (const VbPair* first = packet->GetVbNumber(1); first && first->OIDVarbind()) {
            const unsigned char* oid = first->OIDVarbind()->Data();
            // Data() is the whole element: tag, a one-byte length here, then the contents.
            const unsigned int size = static_cast<unsigned int>(first->OIDVarbind()->Length());
            // This matches only an OID element of exactly 12 bytes: tag, length 10, the 8 prefix
            // bytes, then N and 0. For example, 1.3.6.1.6.3.15.1.1.4.0 has oid[10] = 4, which maps
            // to kUnknownEngineIds. Any other first binding leaves reportCounter at kNone.
            if (size == 2 + sizeof kUsmStatsPrefix + 2 && oid[1] == sizeof kUsmStatsPrefix + 2 &&
                std::memcmp(oid + 2, kUsmStatsPrefix, sizeof kUsmStatsPrefix) == 0 &&
                oid[2 + sizeof kUsmStatsPrefix + 1] == 0 && oid[2 + sizeof kUsmStatsPrefix] >= 1 &&
                oid[2 + sizeof kUsmStatsPrefix] <= 6) {
                received.reportCounter =
                    static_cast<UsmStatsCounter>(oid[2 + sizeof kUsmStatsPrefix]);
                // The count is taken only when the value really is a Counter; otherwise
                // reportCount stays 0.
                if (const Varbind* value = first->VarBind(); value && value->Type() == tag::kCounter) {
                    received.reportCount = static_cast<const CounterVarbind*>(value)->Value();
                }
            }
            delete[] oid;
        }
    }
    received.packet = std::move(packet);
    return true;
}

}  // namespace

const char* v3OutcomeName(V3Outcome outcome) {
    switch (outcome) {
        case V3Outcome::kOk: return "ok";
        case V3Outcome::kMalformed: return "malformed";
        case V3Outcome::kUnsupportedVersion: return "unsupported version";
        case V3Outcome::kUnsupportedSecurityModel: return "unsupported security model";
        case V3Outcome::kUnsupportedSecurityLevel: return "unsupported security level";
        case V3Outcome::kNotInTimeWindow: return "not in time window";
        case V3Outcome::kUnknownUserName: return "unknown user name";
        case V3Outcome::kUnknownEngineId: return "unknown engine ID";
        case V3Outcome::kWrongDigest: return "wrong digest";
        case V3Outcome::kDecryptionError: return "decryption error";
    }
    // This covers a value outside the enumerators.
    return "malformed";
}

const char* usmStatsCounterName(UsmStatsCounter counter) {
    switch (counter) {
        case UsmStatsCounter::kNone: return "";
        case UsmStatsCounter::kUnsupportedSecLevels: return "usmStatsUnsupportedSecLevels";
        case UsmStatsCounter::kNotInTimeWindows: return "usmStatsNotInTimeWindows";
        case UsmStatsCounter::kUnknownUserNames: return "usmStatsUnknownUserNames";
        case UsmStatsCounter::kUnknownEngineIds: return "usmStatsUnknownEngineIDs";
        case UsmStatsCounter::kWrongDigests: return "usmStatsWrongDigests";
        case UsmStatsCounter::kDecryptionErrors: return "usmStatsDecryptionErrors";
    }
    return "";
}

const char* usmStatsCounterOid(UsmStatsCounter counter) {
    switch (counter) {
        case UsmStatsCounter::kNone: return "";
        case UsmStatsCounter::kUnsupportedSecLevels: return "1.3.6.1.6.3.15.1.1.1.0";
        case UsmStatsCounter::kNotInTimeWindows: return "1.3.6.1.6.3.15.1.1.2.0";
        case UsmStatsCounter::kUnknownUserNames: return "1.3.6.1.6.3.15.1.1.3.0";
        case UsmStatsCounter::kUnknownEngineIds: return "1.3.6.1.6.3.15.1.1.4.0";
        case UsmStatsCounter::kWrongDigests: return "1.3.6.1.6.3.15.1.1.5.0";
        case UsmStatsCounter::kDecryptionErrors: return "1.3.6.1.6.3.15.1.1.6.0";
    }
    return "";
}

// Outcomes with no usmStats counter fall to kNone, which tells the caller not to send a Report.
UsmStatsCounter reportCounterFor(V3Outcome outcome) {
    switch (outcome) {
        case V3Outcome::kUnsupportedSecurityLevel: return UsmStatsCounter::kUnsupportedSecLevels;
        case V3Outcome::kNotInTimeWindow: return UsmStatsCounter::kNotInTimeWindows;
        case V3Outcome::kUnknownUserName: return UsmStatsCounter::kUnknownUserNames;
        case V3Outcome::kUnknownEngineId: return UsmStatsCounter::kUnknownEngineIds;
        case V3Outcome::kWrongDigest: return UsmStatsCounter::kWrongDigests;
        case V3Outcome::kDecryptionError: return UsmStatsCounter::kDecryptionErrors;
        default: return UsmStatsCounter::kNone;
    }
}

// This is looser than decodeV3Message: the version has no range check, and bytes after the outer
// SEQUENCE or after the version are not examined.
bool peekMessageVersion(std::span<const std::uint8_t> datagram, std::int64_t& version) {
    BerReader top(datagram);
    BerReader message;
    return top.Enter(tag::kSequence, message) && message.ReadInteger(version);
}

V3Outcome decodeV3Message(std::span<const std::uint8_t> datagram, const V3DecodeOptions& options,
                          V3Received& received) {
    // Resetting first means no field from an earlier call survives an early return.
    received = V3Received{};
    BerReader top(datagram);
    BerReader message;
    std::int64_t version = 0;
    // top.AtEnd refuses bytes trailing the outer SEQUENCE. The version is read unbounded, so any
    // other integer becomes kUnsupportedVersion rather than kMalformed.
    if (!top.Enter(tag::kSequence, message) || !top.AtEnd() || !message.ReadInteger(version)) {
        return V3Outcome::kMalformed;
    }
    if (version != kMessageVersion3) return V3Outcome::kUnsupportedVersion;

    BerReader global;
    std::int64_t msgId = 0;
    std::int64_t maxSize = 0;
    std::span<const std::uint8_t> flags;
    std::int64_t model = 0;
    // msgMaxSize below 484 is malformed, and msgFlags must be exactly one octet. That lets
    // flags[0] be read later without another size check.
    if (!message.Enter(tag::kSequence, global) || !global.ReadInteger(0, kMax32, msgId) ||
        !global.ReadInteger(kMinMaxSize, kMax32, maxSize) || !global.ReadOctets(flags) ||
        flags.size() != 1 || !global.ReadInteger(0, kMax32, model) || !global.AtEnd()) {
        return V3Outcome::kMalformed;
    }
    if (model != kSecurityModelUsm) return V3Outcome::kUnsupportedSecurityModel;

    std::span<const std::uint8_t> securityBytes;
    BerReader securityOuter;
    BerReader usm;
    std::span<const std::uint8_t> engineId;
    std::int64_t boots = 0;
    std::int64_t time = 0;
    std::span<const std::uint8_t> userName;
    std::span<const std::uint8_t> authParameters;
    std::span<const std::uint8_t> privParameters;
    // msgSecurityParameters is an OCTET STRING whose contents are themselves BER, so a second
    // reader is opened over those contents alone.
    if (!message.ReadOctets(securityBytes)) return V3Outcome::kMalformed;
    securityOuter = BerReader(securityBytes);
    if (!securityOuter.Enter(tag::kSequence, usm) || !securityOuter.AtEnd() ||
        !usm.ReadOctets(engineId) || engineId.size() > kMaxEngineId ||
        !usm.ReadInteger(0, kMax32, boots) || !usm.ReadInteger(0, kMax32, time) ||
        !usm.ReadOctets(userName) || userName.size() > kMaxUserName ||
        !usm.ReadOctets(authParameters) || !usm.ReadOctets(privParameters) || !usm.AtEnd()) {
        return V3Outcome::kMalformed;
    }

    // The other flag bits, such as reportable, are kept unchanged in received.flags.
    const std::uint8_t flagBits = flags[0];
    const bool auth = (flagBits & kFlagAuth) != 0;
    const bool priv = (flagBits & kFlagPriv) != 0;
    // RFC 3412 7.2 step 5: privacy without authentication is an invalid combination.
    if (priv && !auth) return V3Outcome::kMalformed;

    // msgData: a plaintext ScopedPDU, or an encrypted one in an OCTET STRING, filling the rest.
    std::uint8_t dataTag = 0;
    std::span<const std::uint8_t> data;
    // The element's tag must agree with the privacy flag, and it must be the last element. data
    // spans only its contents.
    if (!message.ReadElement(dataTag, data) || !message.AtEnd() ||
        dataTag != (priv ? tag::kOctetString : tag::kSequence)) {
        return V3Outcome::kMalformed;
    }

    // The ranges checked above keep these casts value-preserving.
    received.msgId = static_cast<std::int32_t>(msgId);
    received.maxSize = static_cast<std::int32_t>(maxSize);
    received.flags = flagBits;
    received.level = priv ? SecurityLevel::kAuthPriv
                          : auth ? SecurityLevel::kAuthNoPriv : SecurityLevel::kNoAuthNoPriv;
    received.security.engineId = copyOf(engineId);
    received.security.boots = static_cast<std::uint32_t>(boots);
    received.security.time = static_cast<std::uint32_t>(time);
    received.security.userName = textOf(userName);
    received.security.authParameters = copyOf(authParameters);
    received.security.privParameters = copyOf(privParameters);

    LocalizedKeys keys;
    if (auth) {
        // With no lookup configured, every authenticated message is answered as an unknown user.
        if (!options.lookup) return V3Outcome::kUnknownUserName;
        switch (options.lookup(engineId, received.security.userName, keys)) {
            case KeyLookupStatus::kFound: break;
            case KeyLookupStatus::kUnknownUserName: return V3Outcome::kUnknownUserName;
            case KeyLookupStatus::kUnknownEngineId: return V3Outcome::kUnknownEngineId;
        }
        // The found keys must support what the flags ask for. If the user has no auth protocol,
        // has no priv protocol for a priv message, or has a key of the wrong length, the result is
        // kUnsupportedSecurityLevel.
        if (keys.auth == AuthProtocol::kNone || keys.authKey.size() != hashLength(keys.auth) ||
            (priv && (keys.priv == PrivProtocol::kNone ||
                      keys.privKey.size() != privKeyLength(keys.priv)))) {
            return V3Outcome::kUnsupportedSecurityLevel;
        }
        // The digest covers the whole datagram with its own place zeroed. Nothing decoded
        // beyond the security parameters is looked at before it is proved.
        if (authParameters.size() != authParameterLength(keys.auth)) return V3Outcome::kWrongDigest;
        // The datagram is const, so the digest is zeroed in a copy. Its offset comes from pointer
        // arithmetic, because authParameters points into the datagram. If the digest sat at byte
        // 60 with 12 bytes, for example, bytes 60 to 71 of the copy would become zero.
        std::vector<std::uint8_t> zeroed(datagram.begin(), datagram.end());
        std::memset(zeroed.data() + (authParameters.data() - datagram.data()), 0,
                    authParameters.size());
        if (!verifyDigest(keys.auth, keys.authKey, zeroed, authParameters)) {
            return V3Outcome::kWrongDigest;
        }
        // The time-window check runs only for authenticated messages and only after the digest is
        // proved.
        if (options.inTimeWindow && !options.inTimeWindow(received.security)) {
            return V3Outcome::kNotInTimeWindow;
        }
    }

    if (priv) {
        // The salt must be exactly 8 bytes and is folded big-endian. For example, bytes 00 00 00
        // 00 00 00 01 02 give 258, the reverse of how Encode spreads it.
        if (privParameters.size() != kSaltLength) return V3Outcome::kDecryptionError;
        std::uint64_t salt = 0;
        for (const std::uint8_t b : privParameters) salt = (salt << 8) | b;
        // The ciphertext is copied into a self-wiping buffer and decrypted in place there, so the
        // datagram stays untouched.
        SecretBytes plain(data);
        decryptInPlace(keys.priv, keys.privKey, received.security.boots, received.security.time,
                       salt, {plain.data(), plain.size()});
        // A wrong key or IV yields noise: a plaintext that does not begin with a whole
        // ScopedPDU is a decryption error (RFC 3414 3.2 step 8). Bytes after it, short of
        // one cipher block, are padding that some senders add (pysnmp 4.4 pads its
        // encrypted responses to 16 bytes); the digest has already proved them the sender's.
        BerReader plainReader(plain.bytes());
        BerReader scoped;
        // For example, 5 trailing bytes after the SEQUENCE pass, while 16 or more are treated as a
        // wrong key.
        if (!plainReader.Enter(tag::kSequence, scoped) ||
            plainReader.Rest().size() >= kAesBlockSize) {
            return V3Outcome::kDecryptionError;
        }
        // Once decryption has yielded a whole SEQUENCE, a fault inside it is reported as
        // kMalformed, not kDecryptionError.
        return decodeScopedPdu(scoped, received) ? V3Outcome::kOk : V3Outcome::kMalformed;
    }
    BerReader scoped(data);
    return decodeScopedPdu(scoped, received) ? V3Outcome::kOk : V3Outcome::kMalformed;
}

}  // namespace kestrune
