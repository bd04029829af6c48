/*
 * hashOf picks nettle's hash table for a protocol. Hasher and Hmac keep that table's pointer and
 * raw state in fixed 256-byte arrays, and call its init, update and digest functions through it.
 * Both destructors wipe those arrays; the Hmac ones hold the keyed inner and outer states.
 */
#include "security/usm_hash.h"

#include <nettle/hmac.h>
#include <nettle/md5.h>
#include <nettle/nettle-meta.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include "security/secret_bytes.h"

namespace kestrune {

namespace {

// The fixed 256-byte state arrays must hold the largest context, or nettle would write past them.
static_assert(sizeof(sha512_ctx) <= 256 && sizeof(sha256_ctx) <= 256 && sizeof(md5_ctx) <= 256 &&
              sizeof(sha1_ctx) <= 256);

const nettle_hash* hashOf(AuthProtocol protocol) {
    switch (protocol) {
        case AuthProtocol::kMd5: return &nettle_md5;
        case AuthProtocol::kSha1: return &nettle_sha1;
        case AuthProtocol::kSha224: return &nettle_sha224;
        case AuthProtocol::kSha256: return &nettle_sha256;
        case AuthProtocol::kSha384: return &nettle_sha384;
        case AuthProtocol::kSha512: return &nettle_sha512;
        case AuthProtocol::kNone: break;
    }
    return &nettle_sha256;  // not reached: callers check the protocol first
}

const nettle_hash* described(const void* hash) {
    return static_cast<const nettle_hash*>(hash);
}

}  // namespace

Hasher::Hasher(AuthProtocol protocol) : mHash(hashOf(protocol)) {
    described(mHash)->init(mState);
}

Hasher::~Hasher() {
    wipeBytes(mState, sizeof mState);
}

void Hasher::Update(std::span<const std::uint8_t> bytes) {
    described(mHash)->update(mState, bytes.size(), bytes.data());
}

void Hasher::Final(std::uint8_t* digest) {
    const nettle_hash* hash = described(mHash);
    hash->digest(mState, hash->digest_size, digest);
}

Hmac::Hmac(AuthProtocol protocol, std::span<const std::uint8_t> key) : mHash(hashOf(protocol)) {
    // hmac_set_key fills mOuter and mInner with the keyed pad states and leaves mState ready for
    // Update.
    hmac_set_key(mOuter, mInner, mState, described(mHash), key.size(), key.data());
}

Hmac::~Hmac() {
    wipeBytes(mOuter, sizeof mOuter);
    wipeBytes(mInner, sizeof mInner);
    wipeBytes(mState, sizeof mState);
}

void Hmac::Update(std::span<const std::uint8_t> bytes) {
    hmac_update(mState, described(mHash), bytes.size(), bytes.data());
}

void Hmac::Final(std::uint8_t* digest, std::size_t length) {
    hmac_digest(mOuter, mInner, mState, described(mHash), length, digest);
}

}  // namespace kestrune
