#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "security/secret_bytes.h"
#include "security/usm_protocols.h"

namespace kestrune {

// Key derivation of the User-based Security Model (RFC 3414 appendix A.2, RFC 7860):
//   Ku  = H(the passphrase repeated to exactly 1,048,576 bytes)     (passphraseToKey)
//   Kul = H(Ku || engineID || Ku)                                   (localizeKey)
// with H the authentication protocol's hash. The privacy key is made the same way from the
// privacy passphrase, with the same hash, then fitted to the cipher (privacyKey).

enum class KeyStatus {
    kOk,
    kPassphraseTooShort,  // fewer than 8 bytes: RFC 3414 forbids it
    kNoAuthProtocol,      // a key needs a hash: AuthProtocol::kNone was given
    kNoPrivProtocol,      // a privacy key was asked with PrivProtocol::kNone
};
// "ok", "passphrase shorter than 8 characters", ...: for error messages (never holds a secret).
const char* keyStatusText(KeyStatus status);

// Ku from a passphrase. `key` is set only on kOk. Takes about 1 MB of hashing (see bench/).
[[nodiscard]] KeyStatus passphraseToKey(AuthProtocol protocol, std::string_view passphrase,
                                        SecretBytes& key);
// Kul for an authoritative engine ID. REQUIRES: protocol != kNone and masterKey.size() ==
// hashLength(protocol).
SecretBytes localizeKey(AuthProtocol protocol, const SecretBytes& masterKey,
                        std::span<const std::uint8_t> engineId);
// The AES key from a localized privacy key (made with the auth protocol's hash): the first
// privKeyLength(priv) bytes; when the localized key is shorter, it is first extended while
// too short by appending H(the key so far): the extension Debian's snmptrapd accepts for
// "AES-192"/"AES-256" (tests/v3_snmptrapd_test.cpp tries both known ones against it).
// REQUIRES: auth != kNone, priv != kNone, localizedKey.size() == hashLength(auth).
SecretBytes privacyKey(AuthProtocol auth, PrivProtocol priv, const SecretBytes& localizedKey);

// A user as configured: the name and the master keys (Ku) of its protocols, not yet tied to
// an engine, so that a receiver can localize them for every sending engine.
struct UsmUser {
    std::string name;
    AuthProtocol auth = AuthProtocol::kNone;
    PrivProtocol priv = PrivProtocol::kNone;
    SecretBytes authKey;  // Ku of the authentication passphrase; empty for kNone
    SecretBytes privKey;  // Ku of the privacy passphrase (hashed with `auth`); empty for kNone
};

// Makes a user from its passphrases. Privacy needs authentication (kNoAuthProtocol when
// priv != kNone and auth == kNone). An empty privacy passphrase with priv != kNone is
// kPassphraseTooShort (no silent reuse of the authentication passphrase: the caller decides).
[[nodiscard]] KeyStatus makeUsmUser(std::string_view name, AuthProtocol auth,
                                    std::string_view authPassphrase, PrivProtocol priv,
                                    std::string_view privPassphrase, UsmUser& user);

// A user's keys localized to one authoritative engine: what encoding and decoding need.
struct LocalizedKeys {
    AuthProtocol auth = AuthProtocol::kNone;
    PrivProtocol priv = PrivProtocol::kNone;
    SecretBytes authKey;  // Kul, hashLength(auth) bytes
    SecretBytes privKey;  // the AES key, privKeyLength(priv) bytes
};
LocalizedKeys localizeUser(const UsmUser& user, std::span<const std::uint8_t> engineId);

}  // namespace kestrune
