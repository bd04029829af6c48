/*
 * Builds outgoing SNMPv3 messages and maps security levels and encode statuses to and from text.
 * V3Message keeps header fields, USM parameters, context and a Packet. Encode first sizes every
 * element bottom-up with the v3 length helpers, then writes them in one pass into a buffer of
 * exactly that size. For authPriv it first builds and encrypts the ScopedPDU in a self-wiping
 * buffer. For any authenticated level it writes a zeroed digest field and fills it last, with the
 * digest computed over the finished bytes.
 */
#include "message/v3_message.h"

#include <cctype>
#include <cstring>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "message/v3_encoding.h"

namespace kestrune {

const char* securityLevelName(SecurityLevel level) {
    switch (level) {
        case SecurityLevel::kNoAuthNoPriv: return "noAuthNoPriv";
        case SecurityLevel::kAuthNoPriv: return "authNoPriv";
        case SecurityLevel::kAuthPriv: return "authPriv";
    }
    return "noAuthNoPriv";
}

// The match ignores case, and only the three names securityLevelName gives are accepted. A length
// mismatch skips a candidate before any characters are compared. On failure, level is left
// unchanged.
bool parseSecurityLevel(std::string_view name, SecurityLevel& level) {
    for (const SecurityLevel candidate :
         {SecurityLevel::kNoAuthNoPriv, SecurityLevel::kAuthNoPriv, SecurityLevel::kAuthPriv}) {
        const std::string_view known = securityLevelName(candidate);
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < known.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(known[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) {
            level = candidate;
            return true;
        }
    }
    return false;
}

const char* encodeStatusText(EncodeStatus status) {
    switch (status) {
        case EncodeStatus::kOk: return "ok";
        case EncodeStatus::kNoPdu: return "the message has no PDU";
        case EncodeStatus::kKeysMismatch: return "the security level needs keys the user lacks";
        case EncodeStatus::kFieldTooLong:
            return "engine ID, user name or context longer than allowed";
    }
    return "ok";
}

V3Message::V3Message() : mPacket(std::make_unique<Packet>()) {}
V3Message::~V3Message() = default;

void V3Message::packet(Packet* packet) {
    mPacket.reset(packet);
}

// For example, authPriv and reportable give 0x04 | 0x01 | 0x02 = 0x07. authPriv always sets the
// auth bit too, so Encode never produces priv without auth.
std::uint8_t V3Message::Flags() const {
    std::uint8_t flags = mReportable ? kFlagReportable : 0;
    if (mLevel != SecurityLevel::kNoAuthNoPriv) flags |= kFlagAuth;
    if (mLevel == SecurityLevel::kAuthPriv) flags |= kFlagPriv;
    return flags;
}

// The content sum here must stay identical to the one BuildScopedPdu writes in its header; Encode
// sizes its buffers from this value.
unsigned int V3Message::ScopedPduLength() const {
    return v3::elementLength(v3::octetsLength(mContextEngineId.size()) +
                             v3::octetsLength(mContextName.size()) + mPacket->PduTotalLength());
}

void V3Message::BuildScopedPdu(unsigned char*& cursor) const {
    v3::writeHeader(cursor, tag::kSequence,
                    v3::octetsLength(mContextEngineId.size()) +
                        v3::octetsLength(mContextName.size()) + mPacket->PduTotalLength());
    v3::writeOctets(cursor, mContextEngineId);
    v3::writeOctets(cursor, {reinterpret_cast<const std::uint8_t*>(mContextName.data()),
                             mContextName.size()});
    mPacket->BuildPdu(cursor);
}

EncodeStatus V3Message::Encode(const LocalizedKeys* keys, SaltSource& salts,
                               std::vector<std::uint8_t>& wire) const {
    // Clearing first keeps wire empty on every error return.
    wire.clear();
    if (mPacket->pdu() == nullptr) return EncodeStatus::kNoPdu;
    // RFC 3411 and 3414 bound these; a longer one would be refused by every receiver.
    if (mSecurity.engineId.size() > 32 || mSecurity.userName.size() > 32 ||
        mContextEngineId.size() > 32 || mContextName.size() > 255) {
        return EncodeStatus::kFieldTooLong;
    }
    const bool auth = mLevel != SecurityLevel::kNoAuthNoPriv;
    const bool priv = mLevel == SecurityLevel::kAuthPriv;
    if (auth && (keys == nullptr || keys->auth == AuthProtocol::kNone ||
                 keys->authKey.size() != hashLength(keys->auth))) {
        return EncodeStatus::kKeysMismatch;
    }
    // keys is known to be non-null here, because priv implies auth and the auth check above
    // already refused a null pointer.
    if (priv && (keys->priv == PrivProtocol::kNone ||
                 keys->privKey.size() != privKeyLength(keys->priv))) {
        return EncodeStatus::kKeysMismatch;
    }

    // msgData: the ScopedPDU, or its encryption in an OCTET STRING. The plaintext of an
    // encrypted one is built in a buffer that wipes itself.
    const unsigned int scopedLength = ScopedPduLength();
    SecretBytes encrypted;
    // When privacy is off, privLength is 0, so this zero-filled array is written as an empty OCTET
    // STRING.
    std::uint8_t salt[8] = {};
    if (priv) {
        const std::uint64_t saltValue = salts.Next();
        // The salt is spread big-endian. For example, 0x0102 gives 00 00 00 00 00 00 01 02, the
        // byte order the decoder folds back.
        for (int i = 0; i < 8; ++i) salt[i] = static_cast<std::uint8_t>(saltValue >> (56 - 8 * i));
        // The plaintext is built and encrypted in the same buffer, whose length is scopedLength.
        // The ciphertext therefore has the same length, which is what dataLength assumes.
        encrypted = SecretBytes(scopedLength);
        unsigned char* at = encrypted.data();
        BuildScopedPdu(at);
        encryptInPlace(keys->priv, keys->privKey, mSecurity.boots, mSecurity.time, saltValue,
                       {encrypted.data(), encrypted.size()});
    }
    // Encrypted data gets its own OCTET STRING header; plaintext is the ScopedPDU SEQUENCE itself.
    const unsigned int dataLength = priv ? v3::elementLength(scopedLength) : scopedLength;

    const std::size_t authLength = auth ? authParameterLength(keys->auth) : 0;
    const std::size_t privLength = priv ? sizeof salt : 0;
    const unsigned int usmContent =
        v3::octetsLength(mSecurity.engineId.size()) + v3::integerLength(mSecurity.boots) +
        v3::integerLength(mSecurity.time) + v3::octetsLength(mSecurity.userName.size()) +
        v3::octetsLength(authLength) + v3::octetsLength(privLength);
    const unsigned int usmLength = v3::elementLength(usmContent);
    const unsigned int globalContent = v3::integerLength(mMsgId) + v3::integerLength(mMaxSize) +
                                       v3::octetsLength(1) +
                                       v3::integerLength(kSecurityModelUsm);
    // msgSecurityParameters is an OCTET STRING wrapping the USM SEQUENCE, so its length wraps
    // usmLength a second time.
    const unsigned int outerContent = v3::integerLength(kMessageVersion3) +
                                      v3::elementLength(globalContent) +
                                      v3::elementLength(usmLength) + dataLength;

    // The buffer is sized exactly, so every write below must add up to outerContent plus the outer
    // header.
    wire.resize(v3::elementLength(outerContent));
    unsigned char* cursor = wire.data();
    v3::writeHeader(cursor, tag::kSequence, outerContent);
    v3::writeInteger(cursor, kMessageVersion3);
    v3::writeHeader(cursor, tag::kSequence, globalContent);
    v3::writeInteger(cursor, mMsgId);
    v3::writeInteger(cursor, mMaxSize);
    const std::uint8_t flags = Flags();
    v3::writeOctets(cursor, {&flags, 1});
    v3::writeInteger(cursor, kSecurityModelUsm);
    v3::writeHeader(cursor, tag::kOctetString, usmLength);
    v3::writeHeader(cursor, tag::kSequence, usmContent);
    v3::writeOctets(cursor, mSecurity.engineId);
    v3::writeInteger(cursor, mSecurity.boots);
    v3::writeInteger(cursor, mSecurity.time);
    v3::writeOctets(cursor, {reinterpret_cast<const std::uint8_t*>(mSecurity.userName.data()),
                             mSecurity.userName.size()});
    v3::writeHeader(cursor, tag::kOctetString, static_cast<unsigned int>(authLength));
    // The digest field is written as zeros and its position remembered. The digest is then
    // computed over the whole message with those zeros in place, the same form the decoder
    // rebuilds when verifying.
    unsigned char* const digestAt = cursor;
    std::memset(cursor, 0, authLength);
    cursor += authLength;
    v3::writeOctets(cursor, {salt, privLength});
    if (priv) {
        v3::writeOctets(cursor, encrypted.bytes());
    } else {
        BuildScopedPdu(cursor);
    }
    if (auth) {
        // This runs last, after every byte of the message, including the encrypted data, is in
        // place.
        computeDigest(keys->auth, keys->authKey, wire, {digestAt, authLength});
    }
    return EncodeStatus::kOk;
}

}  // namespace kestrune
