#include "security/usm_keys.h"

#include <algorithm>
#include <cstring>

#include "security/usm_hash.h"

namespace kestrune {

namespace {
constexpr std::size_t kMinimumPassphrase = 8;
constexpr std::size_t kExpandedPassphrase = 1048576;
}  // namespace

const char* keyStatusText(KeyStatus status) {
    switch (status) {
        case KeyStatus::kOk: return "ok";
        case KeyStatus::kPassphraseTooShort: return "passphrase shorter than 8 characters";
        case KeyStatus::kNoAuthProtocol: return "no authentication protocol";
        case KeyStatus::kNoPrivProtocol: return "no privacy protocol";
    }
    return "ok";
}

KeyStatus passphraseToKey(AuthProtocol protocol, std::string_view passphrase, SecretBytes& key) {
    if (protocol == AuthProtocol::kNone) return KeyStatus::kNoAuthProtocol;
    if (passphrase.size() < kMinimumPassphrase) return KeyStatus::kPassphraseTooShort;
    // The megabyte of repeated passphrase is hashed from a block that holds whole repeats of
    // it, so that consecutive blocks continue the repetition; the block holds the passphrase
    // and is wiped with it.
    const std::size_t repeats = std::max<std::size_t>(1, 4096 / passphrase.size());
    SecretBytes block(repeats * passphrase.size());
    for (std::size_t i = 0; i < repeats; ++i) {
        std::memcpy(block.data() + i * passphrase.size(), passphrase.data(), passphrase.size());
    }
    Hasher hasher(protocol);
    std::size_t left = kExpandedPassphrase;
    while (left > 0) {
        const std::size_t n = std::min(left, block.size());
        hasher.Update(block.bytes().first(n));
        left -= n;
    }
    SecretBytes out(hashLength(protocol));
    hasher.Final(out.data());
    key = std::move(out);
    return KeyStatus::kOk;
}

SecretBytes localizeKey(AuthProtocol protocol, const SecretBytes& masterKey,
                        std::span<const std::uint8_t> engineId) {
    Hasher hasher(protocol);
    hasher.Update(masterKey.bytes());
    hasher.Update(engineId);
    hasher.Update(masterKey.bytes());
    SecretBytes out(hashLength(protocol));
    hasher.Final(out.data());
    return out;
}

SecretBytes privacyKey(AuthProtocol auth, PrivProtocol priv, const SecretBytes& localizedKey) {
    // Of the two extensions found in the field, this one (append the hash of the key so far)
    // is what Debian's net-snmp receiver accepts for AES-192 and AES-256: checked by sending
    // it traps made both ways (tests/v3_snmptrapd_test.cpp); the other one re-runs
    // passphrase-to-key on the localized key.
    const std::size_t want = privKeyLength(priv);
    const std::size_t step = hashLength(auth);
    SecretBytes key(std::max(want, localizedKey.size()) + step);
    std::memcpy(key.data(), localizedKey.data(), localizedKey.size());
    std::size_t have = localizedKey.size();
    while (have < want) {
        Hasher hasher(auth);
        hasher.Update(key.bytes().first(have));
        hasher.Final(key.data() + have);
        have += step;
    }
    key.Truncate(want);
    return key;
}

KeyStatus makeUsmUser(std::string_view name, AuthProtocol auth, std::string_view authPassphrase,
                      PrivProtocol priv, std::string_view privPassphrase, UsmUser& user) {
    UsmUser made;
    made.name = std::string(name);
    made.auth = auth;
    made.priv = priv;
    if (auth != AuthProtocol::kNone) {
        if (const KeyStatus status = passphraseToKey(auth, authPassphrase, made.authKey);
            status != KeyStatus::kOk) {
            return status;
        }
    }
    if (priv != PrivProtocol::kNone) {
        if (auth == AuthProtocol::kNone) return KeyStatus::kNoAuthProtocol;
        if (const KeyStatus status = passphraseToKey(auth, privPassphrase, made.privKey);
            status != KeyStatus::kOk) {
            return status;
        }
    }
    user = std::move(made);
    return KeyStatus::kOk;
}

LocalizedKeys localizeUser(const UsmUser& user, std::span<const std::uint8_t> engineId) {
    LocalizedKeys keys;
    keys.auth = user.auth;
    keys.priv = user.priv;
    if (user.auth != AuthProtocol::kNone) {
        keys.authKey = localizeKey(user.auth, user.authKey, engineId);
        if (user.priv != PrivProtocol::kNone) {
            keys.privKey = privacyKey(user.auth, user.priv,
                                      localizeKey(user.auth, user.privKey, engineId));
        }
    }
    return keys;
}

}  // namespace kestrune
