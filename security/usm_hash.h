#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "security/usm_protocols.h"

namespace kestrune {

// The hash and the HMAC of an authentication protocol, computed by nettle. The states live in
// the objects and are wiped when they are destroyed, since an HMAC state holds key material.
// Neither is copyable.

class Hasher {
  public:
    // REQUIRES: protocol != AuthProtocol::kNone.
    explicit Hasher(AuthProtocol protocol);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // Writes hashLength(protocol) bytes and starts a new computation.
    void Final(std::uint8_t* digest);

  private:
    const void* mHash;  // the nettle_hash description
    alignas(16) unsigned char mState[256];
};

class Hmac {
  public:
    // REQUIRES: protocol != AuthProtocol::kNone.
    Hmac(AuthProtocol protocol, std::span<const std::uint8_t> key);
    ~Hmac();
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // Writes the first `length` bytes of the HMAC (at most hashLength(protocol)).
    void Final(std::uint8_t* digest, std::size_t length);

  private:
    const void* mHash;
    alignas(16) unsigned char mOuter[256];
    alignas(16) unsigned char mInner[256];
    alignas(16) unsigned char mState[256];
};

}  // namespace kestrune
