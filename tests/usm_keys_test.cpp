// Keys of the User-based Security Model: RFC 3414 A.3 exactly, the SHA-2 and AES-192/256
// vectors of an independent implementation (tests/vectors/usm_key_vectors.py), protocol
// names, and the secret buffer's wiping.
#include <gtest/gtest.h>

#include <string>

#include "hex_helpers.h"
#include "security/secret_bytes.h"
#include "security/usm_keys.h"
#include "security/usm_protocols.h"
#include "vectors/usm_key_vectors.h"

using namespace kestrune;

namespace {

// Writes each byte as two lowercase hex digits, high nibble first (0x9f gives "9f"), which is the
// format of every expected key string in this file.
std::string toHex(const SecretBytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes.bytes()) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

// Every expected key below derives from these passphrases, so changing either one changes all of
// the vectors.
constexpr std::string_view kAuthPassphrase = "maplesyrup";
constexpr std::string_view kPrivPassphrase = "privacy-pass-77";

TEST(UsmKeys, Rfc3414AppendixA3) {
    // The twelve-byte engine ID of the appendix; the extension rows below use the same one.
    const hex::Bytes engine = hex::Parse("00 00 00 00 00 00 00 00 00 00 00 02");
    struct Row {
        AuthProtocol auth;
        const char* ku;
        const char* kul;
    };
    const Row rows[] = {
        {AuthProtocol::kMd5, "9faf3283884e92834ebc9847d8edd963",
         "526f5eed9fcce26f8964c2930787d82b"},
        {AuthProtocol::kSha1, "9fb5cc0381497b3793528939ff788d5d79145211",
         "6695febc9288e36282235fc7151f128497b38f3f"},
    };
    for (const Row& row : rows) {
        SecretBytes ku;
        // Each protocol is checked in two stages, first the passphrase key Ku and then the key
        // localized to the engine, so a mismatch shows which stage differs.
        ASSERT_EQ(passphraseToKey(row.auth, kAuthPassphrase, ku), KeyStatus::kOk);
        EXPECT_EQ(toHex(ku), row.ku) << authProtocolName(row.auth);
        EXPECT_EQ(toHex(localizeKey(row.auth, ku, engine)), row.kul) << authProtocolName(row.auth);
    }
}

TEST(UsmKeys, AuthKeysAgreeWithTheIndependentImplementation) {
    for (const AuthKeyVector& row : kAuthKeyVectors) {
        // The trace names the protocol and the engine, because many vector rows share one
        // assertion.
        SCOPED_TRACE(std::string(authProtocolName(row.auth)) + " engine " + row.engine);
        SecretBytes ku;
        ASSERT_EQ(passphraseToKey(row.auth, kAuthPassphrase, ku), KeyStatus::kOk);
        EXPECT_EQ(toHex(ku), row.ku);
        EXPECT_EQ(toHex(localizeKey(row.auth, ku, hex::Parse(row.engine))), row.kul);
    }
}

TEST(UsmKeys, PrivacyKeysAgreeWithTheIndependentImplementation) {
    for (const PrivKeyVector& row : kPrivKeyVectors) {
        SCOPED_TRACE(std::string(authProtocolName(row.auth)) + " " + privProtocolName(row.priv) +
                     " engine " + row.engine);
        UsmUser user;
        // The privacy key is derived through the user's authentication protocol as well, which is
        // why the trace names both protocols.
        ASSERT_EQ(makeUsmUser("u", row.auth, kAuthPassphrase, row.priv, kPrivPassphrase, user),
                  KeyStatus::kOk);
        // The length check ties the localized key to privKeyLength, so a key that is too short or
        // too long fails even if its prefix matches.
        const LocalizedKeys keys = localizeUser(user, hex::Parse(row.engine));
        EXPECT_EQ(toHex(keys.privKey), row.key);
        EXPECT_EQ(keys.privKey.size(), privKeyLength(row.priv));
    }
}

TEST(UsmKeys, ExtensionMatchesTheFactSheetRows) {
    // usm-facts.md: the hash extension of the A.3 localized keys.
    const hex::Bytes engine = hex::Parse("00 00 00 00 00 00 00 00 00 00 00 02");
    struct Row {
        AuthProtocol auth;
        PrivProtocol priv;
        const char* key;
    };
    // Each key begins with a localized key from the A.3 test. The SHA-1 AES-256 key is that key's
    // 20 bytes plus 12 more, the MD5 AES-192 key is its 16 bytes plus 8 more, and the SHA-1
    // AES-128 key is just its first 16 bytes.
    const Row rows[] = {
        {AuthProtocol::kSha1, PrivProtocol::kAes256,
         "6695febc9288e36282235fc7151f128497b38f3f505e07eb9af25568fa1f5dbe"},
        {AuthProtocol::kMd5, PrivProtocol::kAes192,
         "526f5eed9fcce26f8964c2930787d82bfa24a92467426c2f"},
        {AuthProtocol::kSha1, PrivProtocol::kAes128, "6695febc9288e36282235fc7151f1284"},
    };
    for (const Row& row : rows) {
        SecretBytes ku;
        ASSERT_EQ(passphraseToKey(row.auth, kAuthPassphrase, ku), KeyStatus::kOk);
        // privacyKey receives an already localized key, so the extension is checked separately
        // from localization.
        EXPECT_EQ(toHex(privacyKey(row.auth, row.priv, localizeKey(row.auth, ku, engine))), row.key);
    }
}

TEST(UsmKeys, ShortPassphrasesAndMissingProtocolsAreRefused) {
    SecretBytes key;
    // Seven characters are one short of the minimum, and on refusal the output key stays empty.
    EXPECT_EQ(passphraseToKey(AuthProtocol::kSha256, "1234567", key),
              KeyStatus::kPassphraseTooShort);
    EXPECT_TRUE(key.empty());
    // Eight characters make the shortest passphrase that is accepted.
    EXPECT_EQ(passphraseToKey(AuthProtocol::kSha256, "12345678", key), KeyStatus::kOk);
    EXPECT_EQ(passphraseToKey(AuthProtocol::kNone, "12345678", key), KeyStatus::kNoAuthProtocol);

    UsmUser user;
    EXPECT_EQ(makeUsmUser("u", AuthProtocol::kSha1, "short", PrivProtocol::kNone, "", user),
              KeyStatus::kPassphraseTooShort);
    EXPECT_EQ(makeUsmUser("u", AuthProtocol::kSha1, "long enough", PrivProtocol::kAes128, "", user),
              KeyStatus::kPassphraseTooShort);
    // Privacy without authentication is refused, while a user with neither protocol needs no
    // passphrase at all.
    EXPECT_EQ(makeUsmUser("u", AuthProtocol::kNone, "", PrivProtocol::kAes128, "long enough", user),
              KeyStatus::kNoAuthProtocol);
    EXPECT_EQ(makeUsmUser("u", AuthProtocol::kNone, "", PrivProtocol::kNone, "", user),
              KeyStatus::kOk);
    EXPECT_STREQ(keyStatusText(KeyStatus::kPassphraseTooShort),
                 "passphrase shorter than 8 characters");
}

TEST(UsmProtocols, NamesInAnyCaseWithOrWithoutHyphen) {
    struct AuthRow {
        const char* name;
        AuthProtocol protocol;
    };
    // Matching ignores case and the hyphen, and a bare SHA means SHA-1.
    const AuthRow authRows[] = {
        {"MD5", AuthProtocol::kMd5},         {"md5", AuthProtocol::kMd5},
        {"SHA", AuthProtocol::kSha1},        {"sha-1", AuthProtocol::kSha1},
        {"SHA1", AuthProtocol::kSha1},       {"SHA-224", AuthProtocol::kSha224},
        {"sha224", AuthProtocol::kSha224},   {"Sha-256", AuthProtocol::kSha256},
        {"SHA384", AuthProtocol::kSha384},   {"sha-512", AuthProtocol::kSha512},
    };
    for (const AuthRow& row : authRows) {
        AuthProtocol protocol = AuthProtocol::kNone;
        EXPECT_EQ(parseAuthProtocol(row.name, protocol), ProtocolNameStatus::kOk) << row.name;
        EXPECT_EQ(protocol, row.protocol) << row.name;
    }
    struct PrivRow {
        const char* name;
        PrivProtocol protocol;
    };
    // A bare AES means AES-128.
    const PrivRow privRows[] = {
        {"AES", PrivProtocol::kAes128},     {"aes-128", PrivProtocol::kAes128},
        {"AES128", PrivProtocol::kAes128},  {"AES-192", PrivProtocol::kAes192},
        {"aes192", PrivProtocol::kAes192},  {"AES-256", PrivProtocol::kAes256},
        {"Aes256", PrivProtocol::kAes256},
    };
    for (const PrivRow& row : privRows) {
        PrivProtocol protocol = PrivProtocol::kNone;
        EXPECT_EQ(parsePrivProtocol(row.name, protocol), ProtocolNameStatus::kOk) << row.name;
        EXPECT_EQ(protocol, row.protocol) << row.name;
    }
}

TEST(UsmProtocols, DesIsRefusedAndUnknownNamesAreUnknown) {
    // DES names are recognized but refused, unlike unknown names, and the refusal leaves the
    // output untouched, as the kAes256 it started with shows.
    for (const char* name : {"DES", "des", "3DES", "3des-ede"}) {
        PrivProtocol protocol = PrivProtocol::kAes256;
        EXPECT_EQ(parsePrivProtocol(name, protocol), ProtocolNameStatus::kRefused) << name;
        EXPECT_EQ(protocol, PrivProtocol::kAes256) << "left alone on refusal: " << name;
    }
    // A name that is valid for the other kind of protocol, such as SHA here or AES below, is
    // unknown, and so is a bare prefix like AES-.
    for (const char* name : {"", "AES-512", "AES-", "SHA", "none"}) {
        PrivProtocol protocol = PrivProtocol::kNone;
        EXPECT_EQ(parsePrivProtocol(name, protocol), ProtocolNameStatus::kUnknown) << name;
    }
    for (const char* name : {"", "SHA-3", "MD4", "SHA-1024", "AES"}) {
        AuthProtocol protocol = AuthProtocol::kNone;
        EXPECT_EQ(parseAuthProtocol(name, protocol), ProtocolNameStatus::kUnknown) << name;
    }
}

TEST(UsmProtocols, Lengths) {
    // For the SHA-2 protocols the authentication parameter is shorter than the digest: SHA-224
    // sends 16 bytes of a 28-byte hash.
    EXPECT_EQ(authParameterLength(AuthProtocol::kMd5), 12u);
    EXPECT_EQ(authParameterLength(AuthProtocol::kSha1), 12u);
    EXPECT_EQ(authParameterLength(AuthProtocol::kSha224), 16u);
    EXPECT_EQ(authParameterLength(AuthProtocol::kSha256), 24u);
    EXPECT_EQ(authParameterLength(AuthProtocol::kSha384), 32u);
    EXPECT_EQ(authParameterLength(AuthProtocol::kSha512), 48u);
    EXPECT_EQ(hashLength(AuthProtocol::kSha224), 28u);
    EXPECT_EQ(privKeyLength(PrivProtocol::kAes192), 24u);
}

TEST(SecretBytes, MovesLeaveNothingBehindAndTruncateWipesTheTail) {
    SecretBytes secret = SecretBytes::FromText("hunter22");
    const std::uint8_t* block = secret.data();
    // A move hands over the same block, so the source keeps no copy of the secret and is left
    // empty.
    SecretBytes moved = std::move(secret);
    EXPECT_TRUE(secret.empty());  // NOLINT(bugprone-use-after-move): the contract under test
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(moved.text(), "hunter22");
    // Truncate keeps the first three bytes and zeroes the other five inside the same block.
    moved.Truncate(3);
    EXPECT_EQ(moved.text(), "hun");
    // The bytes past the new size are wiped while the block is still ours to read.
    for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(block[i], 0) << i;
    // Clone allocates a separate block that holds the same bytes.
    SecretBytes copy = moved.Clone();
    EXPECT_NE(copy.data(), moved.data());
    EXPECT_EQ(copy.text(), "hun");
    moved.Clear();
    EXPECT_TRUE(moved.empty());
}

}  // namespace
