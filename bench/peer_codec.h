#pragma once

#include <cstddef>
#include <vector>

// The benchmark workloads run through the established peer library, behind a plain interface
// so that its headers stay out of the benchmark's own file.
namespace peer {
// Builds and encodes an SNMPv2c Trap with `bindings` OCTET STRING bindings after the two
// standard ones; returns the encoded size.
std::size_t buildTrap(int bindings);
// Decodes a datagram; returns the number of bindings found.
int decode(std::vector<unsigned char>& datagram);
}  // namespace peer
