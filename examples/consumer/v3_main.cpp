// Builds an authenticated, encrypted SNMPv3 trap (HMAC-SHA-256, AES-128) with the kestrune
// library, decodes it back as a receiver holding the same user would, and prints what it
// received. The crypto comes from nettle, linked statically with the library.
#include <cstdio>
#include <vector>

#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/usm_keys.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

int main() {
    const std::vector<std::uint8_t> engine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 'd', 'e', 'm', 'o'};
    UsmUser user;
    if (makeUsmUser("ops", AuthProtocol::kSha256, "auth-passphrase", PrivProtocol::kAes128,
                    "priv-passphrase", user) != KeyStatus::kOk) {
        return 1;
    }
    // A trap's authoritative engine is its sender: the keys are localized to our engine ID.
    const LocalizedKeys keys = localizeUser(user, engine);

    V3Message message;
    message.Level(SecurityLevel::kAuthPriv);
    message.Security().engineId = engine;
    message.Security().boots = 1;
    message.Security().time = 60;
    message.Security().userName = user.name;
    message.ContextEngineId() = engine;
    message.packet().Type(0xA7);  // SNMPv2-Trap
    message.packet().AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 6, 1);
    message.packet().Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind("host7")));

    SaltSource salts;  // one per process: each encrypted message takes the next salt
    std::vector<std::uint8_t> wire;
    if (message.Encode(&keys, salts, wire) != EncodeStatus::kOk) return 1;

    V3DecodeOptions options;
    options.lookup = [&user](std::span<const std::uint8_t> engineId, std::string_view name,
                             LocalizedKeys& found) {
        if (name != user.name) return KeyLookupStatus::kUnknownUserName;
        found = localizeUser(user, engineId);
        return KeyLookupStatus::kFound;
    };
    V3Received received;
    const V3Outcome outcome = decodeV3Message(wire, options, received);
    std::printf("%zu bytes, %s: %s\n", wire.size(), securityLevelName(received.level),
                v3OutcomeName(outcome));
    if (outcome != V3Outcome::kOk) return 1;
    for (int i = 1; i <= received.packet->VbListLength(); ++i) {
        std::printf("%s = %s\n", received.packet->VbOID(i), received.packet->VbData(i));
    }
    return 0;
}
