#pragma once

#include <cstdint>
#include <span>

#include "ber/ber_primitives.h"

namespace kestrune::v3 {

// The few BER writers the SNMPv3 message needs beyond the value classes: sizes first, then
// writers that put exactly those sizes at a cursor the caller sized (REQUIRES: enough space).

// Tag, length field and `content` bytes.
inline unsigned int elementLength(std::size_t content) {
    const auto n = static_cast<unsigned int>(content);
    return 1 + calculateTotalLengthLength(n) + n;
}
inline unsigned int octetsLength(std::size_t size) {
    return elementLength(size);
}
// An INTEGER in the shortest two's-complement form.
inline unsigned int integerContentLength(std::int64_t value) {
    unsigned int n = 1;
    while (n < 8) {
        const std::int64_t low = -(std::int64_t{1} << (8 * n - 1));
        const std::int64_t high = (std::int64_t{1} << (8 * n - 1)) - 1;
        if (value >= low && value <= high) break;
        ++n;
    }
    return n;
}
inline unsigned int integerLength(std::int64_t value) {
    return elementLength(integerContentLength(value));
}

inline void writeHeader(unsigned char*& cursor, std::uint8_t tag, std::size_t content) {
    *cursor++ = tag;
    encodeLength(cursor, static_cast<long>(content));
}
inline void writeOctets(unsigned char*& cursor, std::span<const std::uint8_t> bytes) {
    writeHeader(cursor, 0x04, bytes.size());
    for (const std::uint8_t b : bytes) *cursor++ = b;
}
inline void writeInteger(unsigned char*& cursor, std::int64_t value) {
    const unsigned int n = integerContentLength(value);
    writeHeader(cursor, 0x02, n);
    for (unsigned int i = n; i > 0; --i) {
        *cursor++ = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * (i - 1)));
    }
}

}  // namespace kestrune::v3
