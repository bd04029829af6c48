#pragma once

#include <cstdint>
#include <span>

#include "security/secret_bytes.h"
#include "security/usm_protocols.h"

namespace kestrune {

// The message-level operations of the User-based Security Model, on top of nettle.

// Authentication (RFC 3414 6.3.1, 7.3.1; RFC 7860): the HMAC of `message` under the
// localized key, cut to authParameterLength(protocol) bytes, written to `digest`.
// `message` is the whole encoded message with its msgAuthenticationParameters holding that
// many zero bytes. REQUIRES: protocol != kNone, digest.size() == authParameterLength(protocol).
void computeDigest(AuthProtocol protocol, const SecretBytes& key,
                   std::span<const std::uint8_t> message, std::span<std::uint8_t> digest);
// True when `received` is the digest of `message` (prepared as above); compares in constant
// time, and is false for a `received` of the wrong size.
[[nodiscard]] bool verifyDigest(AuthProtocol protocol, const SecretBytes& key,
                                std::span<const std::uint8_t> message,
                                std::span<const std::uint8_t> received);

// Privacy (RFC 3826): AES in CFB mode with 128-bit feedback, no padding, in place.
// IV = engineBoots (4 bytes big-endian) || engineTime (4 bytes) || salt (8 bytes), the salt
// being what travels in msgPrivacyParameters. REQUIRES: priv != kNone and key.size() ==
// privKeyLength(priv).
void encryptInPlace(PrivProtocol priv, const SecretBytes& key, std::uint32_t engineBoots,
                    std::uint32_t engineTime, std::uint64_t salt, std::span<std::uint8_t> data);
void decryptInPlace(PrivProtocol priv, const SecretBytes& key, std::uint32_t engineBoots,
                    std::uint32_t engineTime, std::uint64_t salt, std::span<std::uint8_t> data);

// The 64-bit salts of the privacy protocol. A salt must never repeat for a key: the first one
// is drawn from the kernel's random source (getrandom), then each next one adds 1, so within
// a run salts never repeat for 2^64 messages, and across runs a repeat needs two random
// 64-bit starting points to fall within one run's count of each other.
class SaltSource {
  public:
    SaltSource();
    // A source starting at `first`, for tests that need fixed bytes.
    explicit SaltSource(std::uint64_t first) : mNext(first) {}
    std::uint64_t Next() { return mNext++; }

  private:
    std::uint64_t mNext;
};

}  // namespace kestrune
