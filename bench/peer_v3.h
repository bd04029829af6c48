#pragma once

#include <cstddef>
#include <vector>

// The SNMPv3 workload through the established peer library, behind a plain interface so that
// its headers stay out of the benchmark's own file.
namespace peer_v3 {
// Builds and encodes an authPriv (HMAC-SHA-256, AES-128) SNMPv2-Trap with `bindings` OCTET
// STRING bindings after the two standard ones, for user "kestrel" with the passphrases
// "maplesyrup" / "privacy-pass-77" at engine 80 00 7e d9 04 "test\n" (keys localized once,
// beforehand). Returns the encoded size; the bytes are in `out` when it is not null.
std::size_t buildTrap(int bindings, std::vector<unsigned char>* out = nullptr);
}  // namespace peer_v3
