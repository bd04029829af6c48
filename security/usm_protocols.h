#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

// The authentication protocols of the User-based Security Model: HMAC-MD5-96 and HMAC-SHA-96
// (RFC 3414) and the SHA-2 HMACs of RFC 7860.
enum class AuthProtocol { kNone, kMd5, kSha1, kSha224, kSha256, kSha384, kSha512 };

// The privacy protocols offered: CFB128-AES-128 (RFC 3826), and AES-192 / AES-256 in CFB128
// with the key extension that net-snmp's agents and receivers speak for "AES-192"/"AES-256"
// (the localized key extended by hashing, see usm_keys.h). DES is not offered.
enum class PrivProtocol { kNone, kAes128, kAes192, kAes256 };

// Outcome of reading a protocol name.
enum class ProtocolNameStatus {
    kOk,
    kUnknown,  // no protocol has that name
    kRefused,  // a known but insecure protocol (DES, 3DES): never offered, never downgraded
};

// Reads a protocol name in any letter case, with or without a hyphen before the number:
//   auth: "MD5", "SHA" (= "SHA1", "SHA-1"), "SHA224", "SHA-224", "SHA256", "SHA-256",
//         "SHA384", "SHA-384", "SHA512", "SHA-512";
//   priv: "AES" (= "AES128", "AES-128"), "AES192", "AES-192", "AES256", "AES-256";
//         "DES", "3DES", "DES-EDE" and "3DES-EDE" are kRefused.
// `protocol` is set only on kOk.
[[nodiscard]] ProtocolNameStatus parseAuthProtocol(std::string_view name, AuthProtocol& protocol);
[[nodiscard]] ProtocolNameStatus parsePrivProtocol(std::string_view name, PrivProtocol& protocol);

// The canonical names: "none", "MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512";
// "none", "AES", "AES-192", "AES-256".
const char* authProtocolName(AuthProtocol protocol);
const char* privProtocolName(PrivProtocol protocol);

// Output size of the protocol's hash in bytes (MD5 16, SHA-1 20, SHA-224 28, SHA-256 32,
// SHA-384 48, SHA-512 64), which is also the size of its keys Ku and Kul; 0 for kNone.
std::size_t hashLength(AuthProtocol protocol);
// Bytes of the HMAC carried in msgAuthenticationParameters (12, 12, 16, 24, 32, 48); 0 for kNone.
std::size_t authParameterLength(AuthProtocol protocol);
// AES key bytes (16, 24, 32); 0 for kNone.
std::size_t privKeyLength(PrivProtocol protocol);

}  // namespace kestrune
