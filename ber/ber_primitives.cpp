/*
 * Low-level BER helpers for OID sub-identifiers, lengths and tags. The encoders write base-128
 * groups, most significant first, set the high bit on every group except the last, and advance the
 * caller's cursor. The unbounded decoders read the same forms and assume the input is well formed.
 * The bounded decoders stop at end and return false on a truncated value, leaving cursor where it
 * was.
 */
#include "ber/ber_primitives.h"

#include <cstdint>

namespace kestrune {

// ---- Encoding

void encodeSubId(unsigned char*& cursor, std::uint32_t v) {
    // subIdLength gives the number of groups; for example, 300 takes 2 groups, written as 0x82
    // then 0x2C.
    const unsigned int bytes = subIdLength(v);
    for (unsigned int i = bytes; i > 1; --i) {
        *cursor++ = static_cast<unsigned char>(0x80 | ((v >> (7 * (i - 1))) & 0x7F));
    }
    *cursor++ = static_cast<unsigned char>(v & 0x7F);
}

namespace {

std::uint64_t combinedSubId(std::uint32_t first, std::uint32_t second) {
    // With a first arc of 2 the second arc has no upper limit, so the sum is widened to 64 bits;
    // for example, 2 and 999 give 1079.
    if (first == 2) return 80u + std::uint64_t{second};
    // For first arcs 0 and 1 the value is 40 × first + second in 32 bits; for example, 1 and 3
    // give 43.
    return static_cast<std::uint32_t>(40u * first + second);
}

}  // namespace

unsigned int combinedSubIdLength(std::uint32_t first, std::uint32_t second) {
    std::uint64_t v = combinedSubId(first, second);
    unsigned int bytes = 1;
    // Counts 7-bit groups: 1079 needs 2 bytes, while 43 needs 1.
    while (v >= 0x80) {
        v >>= 7;
        ++bytes;
    }
    return bytes;
}

void encodeCombinedSubId(unsigned char*& cursor, std::uint32_t first, std::uint32_t second) {
    const std::uint64_t v = combinedSubId(first, second);
    for (unsigned int i = combinedSubIdLength(first, second); i > 1; --i) {
        *cursor++ = static_cast<unsigned char>(0x80 | ((v >> (7 * (i - 1))) & 0x7F));
    }
    *cursor++ = static_cast<unsigned char>(v & 0x7F);
}

void encodeOID(unsigned char* out, int subId, unsigned int& count) {
    unsigned char* cursor = out;
    encodeSubId(cursor, static_cast<std::uint32_t>(subId));
    count = static_cast<unsigned int>(cursor - out);
}

void encodeFirstSubId(unsigned char*& cursor, int first, int second) {
    *cursor++ = static_cast<unsigned char>(40u * static_cast<unsigned int>(first) +
                                           static_cast<unsigned int>(second));
}

// ---- Unbounded decoding

void decodeLength(unsigned char*& cursor, long* length) {
    // In the short form, a byte below 0x80 is the length itself. In the long form, its low 7 bits
    // give how many following bytes hold the length, big-endian; for example, 0x82 0x01 0x2C gives
    // 300.
    const unsigned char b = *cursor++;
    if (b < 0x80) {
        *length = b;
        return;
    }
    std::uint32_t n = 0;
    for (unsigned int k = b & 0x7F; k > 0; --k) n = (n << 8) | *cursor++;
    *length = static_cast<long>(n);
}

void decodeTag(unsigned char*& cursor, long* tag) {
    *tag = *cursor++;
}

void decodeOID(unsigned char*& cursor, long* subId) {
    // For example, 0x82 0x2C gives 2 × 128 + 44 = 300 and leaves cursor just past 0x2C.
    std::uint32_t v = *cursor & 0x7F;
    while (*cursor & 0x80) {
        ++cursor;
        v = (v << 7) | (*cursor & 0x7F);
    }
    ++cursor;
    *subId = static_cast<long>(v);
}

void decodeFirstSubId(unsigned char*& cursor, unsigned short* first, unsigned short* second) {
    const unsigned char b = *cursor++;
    // The byte is split into two arcs by range: below 40 the first arc is 0, below 80 it is 1,
    // otherwise it is 2 and the remainder is the second arc; for example, 43 gives 1 and 3.
    if (b < 40) {
        *first = 0;
        *second = b;
    } else if (b < 80) {
        *first = 1;
        *second = static_cast<unsigned short>(b - 40);
    } else {
        *first = 2;
        *second = static_cast<unsigned short>(b - 80);
    }
}

// ---- Bounded decoding

bool decodeOID(const unsigned char*& cursor, const unsigned char* end, long* subId) {
    // Works on a copy, so cursor moves only when a final group (high bit clear) arrives before
    // end.
    const unsigned char* in = cursor;
    std::uint32_t v = 0;
    while (in < end) {
        const unsigned char b = *in++;
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *subId = static_cast<long>(v);
            cursor = in;
            return true;
        }
    }
    return false;
}

// Behaves like the bounded decodeOID but accumulates in 64 bits, so wider values are not cut to 32
// bits.
bool decodeWideSubId(const unsigned char*& cursor, const unsigned char* end, std::uint64_t* subId) {
    const unsigned char* in = cursor;
    std::uint64_t v = 0;
    while (in < end) {
        const unsigned char b = *in++;
        v = (v << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *subId = v;
            cursor = in;
            return true;
        }
    }
    return false;
}

}  // namespace kestrune
