/*
 * computeDigest runs the message through an Hmac and keeps the first digest.size() bytes.
 * verifyDigest recomputes into a stack buffer and compares in constant time. Encryption and
 * decryption build a key schedule in AesKey and a 16-byte IV with makeIv, then run nettle's CFB in
 * place. The IV, the expected digest and the key schedule are each wiped before their function
 * returns. SaltSource seeds its counter once, from getrandom, and mixes in the clock and process
 * ID when that fails.
 */
#include "security/usm_crypto.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <nettle/aes.h>
#include <nettle/cfb.h>
#include <nettle/memops.h>

#include "security/usm_hash.h"

namespace kestrune {

namespace {

// Holds the longest digest of the hashes used, SHA-512's 64 bytes, so verifyDigest's stack buffer
// fits every protocol's cut.
constexpr std::size_t kMaxDigest = 64;

// Most significant byte first: boots 0x00000102 and time 0x00000003 give 00 00 01 02 00 00 00 03,
// then the salt's eight bytes from its top byte down.
void makeIv(std::uint32_t boots, std::uint32_t time, std::uint64_t salt, std::uint8_t* iv) {
    for (int i = 0; i < 4; ++i) iv[i] = static_cast<std::uint8_t>(boots >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) iv[4 + i] = static_cast<std::uint8_t>(time >> (24 - 8 * i));
    for (int i = 0; i < 8; ++i) iv[8 + i] = static_cast<std::uint8_t>(salt >> (56 - 8 * i));
}

// nettle's block functions with the generic signature its CFB mode calls.
void encrypt128(const void* context, std::size_t length, std::uint8_t* out, const std::uint8_t* in) {
    aes128_encrypt(static_cast<const aes128_ctx*>(context), length, out, in);
}
void encrypt192(const void* context, std::size_t length, std::uint8_t* out, const std::uint8_t* in) {
    aes192_encrypt(static_cast<const aes192_ctx*>(context), length, out, in);
}
void encrypt256(const void* context, std::size_t length, std::uint8_t* out, const std::uint8_t* in) {
    aes256_encrypt(static_cast<const aes256_ctx*>(context), length, out, in);
}

// One AES key schedule of any of the three sizes, wiped when done.
class AesKey {
  public:
    // Any priv other than AES-192 or AES-256 takes the AES-128 branch, which reads 16 key bytes;
    // the key must hold as many bytes as the chosen size reads.
    AesKey(PrivProtocol priv, const SecretBytes& key) {
        switch (priv) {
            case PrivProtocol::kAes192:
                aes192_set_encrypt_key(&mContext.aes192, key.data());
                mEncrypt = encrypt192;
                break;
            case PrivProtocol::kAes256:
                aes256_set_encrypt_key(&mContext.aes256, key.data());
                mEncrypt = encrypt256;
                break;
            default:
                aes128_set_encrypt_key(&mContext.aes128, key.data());
                mEncrypt = encrypt128;
                break;
        }
    }
    ~AesKey() { wipeBytes(&mContext, sizeof mContext); }
    AesKey(const AesKey&) = delete;
    AesKey& operator=(const AesKey&) = delete;

    const void* Context() const { return &mContext; }
    nettle_cipher_func* Encrypt() const { return mEncrypt; }

  private:
    // Only the member set in the constructor is valid, and mEncrypt always matches it; the
    // destructor wipes the whole union.
    union {
        aes128_ctx aes128;
        aes192_ctx aes192;
        aes256_ctx aes256;
    } mContext;
    nettle_cipher_func* mEncrypt;
};

}  // namespace

void computeDigest(AuthProtocol protocol, const SecretBytes& key,
                   std::span<const std::uint8_t> message, std::span<std::uint8_t> digest) {
    Hmac hmac(protocol, key.bytes());
    hmac.Update(message);
    hmac.Final(digest.data(), digest.size());
}

bool verifyDigest(AuthProtocol protocol, const SecretBytes& key,
                  std::span<const std::uint8_t> message, std::span<const std::uint8_t> received) {
    const std::size_t length = authParameterLength(protocol);
    // A protocol with no parameter length, or a received field of the wrong size, is refused
    // before any hashing.
    if (length == 0 || received.size() != length) return false;
    std::uint8_t expected[kMaxDigest];
    computeDigest(protocol, key, message, {expected, length});
    // memeql_sec reads every byte whatever the first mismatch, so the timing does not reveal how
    // much of the digest matched.
    const bool same = memeql_sec(expected, received.data(), length) != 0;
    wipeBytes(expected, sizeof expected);
    return same;
}

void encryptInPlace(PrivProtocol priv, const SecretBytes& key, std::uint32_t engineBoots,
                    std::uint32_t engineTime, std::uint64_t salt, std::span<std::uint8_t> data) {
    const AesKey aes(priv, key);
    std::uint8_t iv[AES_BLOCK_SIZE];
    makeIv(engineBoots, engineTime, salt, iv);
    cfb_encrypt(aes.Context(), aes.Encrypt(), AES_BLOCK_SIZE, iv, data.size(), data.data(),
                data.data());
    wipeBytes(iv, sizeof iv);
}

void decryptInPlace(PrivProtocol priv, const SecretBytes& key, std::uint32_t engineBoots,
                    std::uint32_t engineTime, std::uint64_t salt, std::span<std::uint8_t> data) {
    const AesKey aes(priv, key);
    std::uint8_t iv[AES_BLOCK_SIZE];
    makeIv(engineBoots, engineTime, salt, iv);
    // CFB decrypts with the block cipher's encryption direction.
    cfb_decrypt(aes.Context(), aes.Encrypt(), AES_BLOCK_SIZE, iv, data.size(), data.data(),
                data.data());
    wipeBytes(iv, sizeof iv);
}

SaltSource::SaltSource() : mNext(0) {
    std::uint8_t bytes[sizeof mNext];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        // Loops because getrandom may return fewer bytes than asked or be interrupted by a signal
        // (EINTR, retried); any other error stops the loop.
        const ssize_t n = getrandom(bytes + have, sizeof bytes - have, 0);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    std::memcpy(&mNext, bytes, sizeof mNext);
    if (have < sizeof bytes) {
        // A kernel without getrandom (before 3.17): the clock and the process ID still make
        // a starting point that differs from run to run.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        mNext ^= (static_cast<std::uint64_t>(now.tv_sec) << 32) ^
                 static_cast<std::uint64_t>(now.tv_nsec) ^
                 (static_cast<std::uint64_t>(getpid()) << 20);
    }
}

}  // namespace kestrune
