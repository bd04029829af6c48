#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The benchmark workloads run through the established peer library, behind a plain interface
// so that its headers stay out of the benchmark's own file.
namespace peer {
// Builds and encodes an SNMPv2c Trap with `bindings` OCTET STRING bindings after the two
// standard ones; returns the encoded size.
std::size_t buildTrap(int bindings);
// The same message with each binding name read from the dotted text given (as our library is
// always given its names), rather than handed over as a number array.
std::size_t buildTrapFromText(const std::vector<std::string>& names, int bindings);
// Decodes a datagram; returns the number of bindings found.
int decode(std::vector<unsigned char>& datagram);
}  // namespace peer
