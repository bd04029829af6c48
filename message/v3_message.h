#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "message/packet.h"
#include "security/usm_crypto.h"
#include "security/usm_keys.h"

namespace kestrune {

// The SNMPv3 message (RFC 3412 section 6) with the User-based Security Model (RFC 3414):
//
//   SEQUENCE { INTEGER 3,
//              SEQUENCE { msgID, msgMaxSize, OCTET STRING msgFlags (1 byte), INTEGER 3 },
//              OCTET STRING msgSecurityParameters = BER of UsmSecurityParameters,
//              ScopedPDU SEQUENCE { contextEngineID, contextName, PDU }
//                or OCTET STRING encryptedPDU (the ScopedPDU encrypted) }

// msgFlags bits.
inline constexpr std::uint8_t kFlagAuth = 0x01;
inline constexpr std::uint8_t kFlagPriv = 0x02;
inline constexpr std::uint8_t kFlagReportable = 0x04;
inline constexpr std::int64_t kSecurityModelUsm = 3;
inline constexpr std::int64_t kMessageVersion3 = 3;

enum class SecurityLevel { kNoAuthNoPriv, kAuthNoPriv, kAuthPriv };
// "noAuthNoPriv", "authNoPriv", "authPriv" (also what parseSecurityLevel reads, any case).
const char* securityLevelName(SecurityLevel level);
[[nodiscard]] bool parseSecurityLevel(std::string_view name, SecurityLevel& level);

// msgSecurityParameters of the USM. Engine ID, boots and time are the authoritative engine's:
// the sender's own for a trap, the receiver's (learnt by discovery) for an inform.
struct UsmSecurityParameters {
    std::vector<std::uint8_t> engineId;  // msgAuthoritativeEngineID, 0..32 bytes
    std::uint32_t boots = 0;             // 0..2147483647
    std::uint32_t time = 0;              // 0..2147483647
    std::string userName;                // 0..32 bytes
    std::vector<std::uint8_t> authParameters;  // the digest (encoding fills it in)
    std::vector<std::uint8_t> privParameters;  // the salt (encoding fills it in)
};

enum class EncodeStatus {
    kOk,
    kNoPdu,           // the message's Packet holds no PDU
    kKeysMismatch,    // the level needs an auth (or priv) key the given keys lack
    kFieldTooLong,    // engine ID, user name or context over 32 bytes (context name 255)
};
const char* encodeStatusText(EncodeStatus status);

// A v3 message to send. The PDU and its bindings live in a Packet, so that everything the
// library and the tool already do with a message (Type(), AddV2TrapVarbinds(), Add(), the
// binding accessors) works unchanged; only its PDU and binding list are encoded (its version
// and community are not).
class V3Message {
  public:
    // msgID 0, msgMaxSize 65507, noAuthNoPriv, not reportable, an empty Packet.
    V3Message();
    ~V3Message();
    V3Message(const V3Message&) = delete;
    V3Message& operator=(const V3Message&) = delete;

    std::int32_t MsgId() const { return mMsgId; }
    void MsgId(std::int32_t id) { mMsgId = id; }
    std::int32_t MaxSize() const { return mMaxSize; }
    void MaxSize(std::int32_t size) { mMaxSize = size; }
    SecurityLevel Level() const { return mLevel; }
    void Level(SecurityLevel level) { mLevel = level; }
    // Set on requests that expect an answer (InformRequest, discovery GetRequest).
    bool Reportable() const { return mReportable; }
    void Reportable(bool reportable) { mReportable = reportable; }
    // The flags byte Level() and Reportable() make.
    std::uint8_t Flags() const;

    // Engine ID, boots, time and user name to send; auth and priv parameters are ignored
    // (Encode computes them).
    UsmSecurityParameters& Security() { return mSecurity; }
    const UsmSecurityParameters& Security() const { return mSecurity; }
    // contextEngineID (usually the authoritative engine ID) and contextName.
    std::vector<std::uint8_t>& ContextEngineId() { return mContextEngineId; }
    const std::vector<std::uint8_t>& ContextEngineId() const { return mContextEngineId; }
    std::string& ContextName() { return mContextName; }
    const std::string& ContextName() const { return mContextName; }

    Packet& packet() { return *mPacket; }
    const Packet& packet() const { return *mPacket; }
    // Takes the packet over, deleting the one held. REQUIRES: not null.
    void packet(Packet* packet);

    // Size of the plaintext ScopedPDU.
    unsigned int ScopedPduLength() const;
    // Writes the plaintext ScopedPDU (ScopedPduLength() bytes) at the cursor and moves past.
    void BuildScopedPdu(unsigned char*& cursor) const;

    // The final wire bytes into `wire` (replacing its contents): for authPriv the ScopedPDU
    // is encrypted with keys.privKey and the next salt of `salts`; for authNoPriv and authPriv
    // the digest under keys.authKey is computed over the whole message and placed. `keys` may
    // be null for noAuthNoPriv. The plaintext ScopedPDU of an authPriv message lives only in a
    // buffer that is wiped before it is freed. `wire` is left empty on an error.
    [[nodiscard]] EncodeStatus Encode(const LocalizedKeys* keys, SaltSource& salts,
                                      std::vector<std::uint8_t>& wire) const;

  private:
    std::int32_t mMsgId = 0;
    std::int32_t mMaxSize = 65507;
    SecurityLevel mLevel = SecurityLevel::kNoAuthNoPriv;
    bool mReportable = false;
    UsmSecurityParameters mSecurity;
    std::vector<std::uint8_t> mContextEngineId;
    std::string mContextName;
    std::unique_ptr<Packet> mPacket;
};

}  // namespace kestrune
