#pragma once

#include <cstdint>

namespace kestrune {

// The smallest units of BER: the definite-form length field, the tag byte, the base-128
// sub-identifier of an OBJECT IDENTIFIER and the combined first sub-identifier.
//
// Every element the library writes occupies 1 (tag) + length-field size + c bytes for c
// content bytes. Length fields are written in the short form for 0..126 and in the long form
// (0x80|k, then k big-endian bytes, k = 1..4) from 127 upward: 127 is 81 7F.
//
// Encoders write at a cursor into a buffer the caller sized beforehand from the size rules
// below (REQUIRES: enough space) and move the cursor past what they wrote.
//
// Decoders come in two forms. The unbounded ones trust the bytes in front of them; use them
// only where the bytes are known to be there. The bounded ones look only at [cursor, end):
// on success they deliver the item, move the cursor past it and return true; on a truncated
// or unsupported item they return false and leave the cursor where it was.

// ---- Sizes
// Length-field size for a content length n: 1 for 0..126, 2 up to 0xFF, 3 up to 0xFFFF,
// 4 up to 0xFFFFFF, 5 above.
inline unsigned int calculateTotalLengthLength(unsigned int n) {
    if (n <= 126) return 1;
    if (n <= 0xFF) return 2;
    if (n <= 0xFFFF) return 3;
    if (n <= 0xFFFFFF) return 4;
    return 5;
}
// The same size computed from x = content length + 1 (the tag byte); 1 for x = 0.
inline unsigned int calculateLengthLength(unsigned int x) {
    return x == 0 ? 1 : calculateTotalLengthLength(x - 1);
}
// Number of bytes of the base-128 form of v (1..5).
inline unsigned int subIdLength(std::uint32_t v) {
    return v < (1u << 7) ? 1 : v < (1u << 14) ? 2 : v < (1u << 21) ? 3 : v < (1u << 28) ? 4 : 5;
}

// ---- Encoding
// Writes the length field for `length` (0 or more).
inline void encodeLength(unsigned char*& cursor, long length) {
    // Lengths are never negative; a negative one is written as its 32-bit pattern.
    const auto n = static_cast<std::uint32_t>(length);
    if (n <= 126) {
        *cursor++ = static_cast<unsigned char>(n);
        return;
    }
    const unsigned int k = calculateTotalLengthLength(n) - 1;
    *cursor++ = static_cast<unsigned char>(0x80 | k);
    for (unsigned int i = k; i > 0; --i) *cursor++ = static_cast<unsigned char>(n >> (8 * (i - 1)));
}
// Writes the base-128 form of `subId` at `out` (not advanced) and reports its byte count in
// `count`. A negative subId is written as its 32-bit pattern read unsigned (-1 is 4294967295).
void encodeOID(unsigned char* out, int subId, unsigned int& count);
// Writes the base-128 form of `v` at the cursor and moves it past (1..5 bytes).
void encodeSubId(unsigned char*& cursor, std::uint32_t v);
// Number of bytes of the combined first sub-identifier 40 * first + second, and its encoder.
// Under first arc 2 the second arc may take any 32-bit value, so the sum is kept whole (80 +
// 4294967295 takes five bytes, 90 80 80 80 4F); under any other first arc the sum keeps its
// low 32 bits, as such an identifier has no sound encoding anyway.
unsigned int combinedSubIdLength(std::uint32_t first, std::uint32_t second);
void encodeCombinedSubId(unsigned char*& cursor, std::uint32_t first, std::uint32_t second);
// Writes the one byte 40 * first + second (its low 8 bits).
void encodeFirstSubId(unsigned char*& cursor, int first, int second);

// ---- Unbounded decoding
void decodeLength(unsigned char*& cursor, long* length);
void decodeTag(unsigned char*& cursor, long* tag);
// Reads one base-128 sub-identifier; more than five bytes keep the low 32 bits.
void decodeOID(unsigned char*& cursor, long* subId);
// Reads the one byte of a combined first sub-identifier: b < 40 gives (0, b), b < 80 gives
// (1, b - 40), otherwise (2, b - 80).
void decodeFirstSubId(unsigned char*& cursor, unsigned short* first, unsigned short* second);

// ---- Bounded decoding, looking only at [cursor, end)
// Fails on an empty range, the indefinite form 0x80, more than four length bytes and a field
// cut by `end`. The length is not compared with what follows the field.
inline bool decodeLength(const unsigned char*& cursor, const unsigned char* end, long* length) {
    const unsigned char* in = cursor;
    if (in >= end) return false;
    const unsigned char b = *in++;
    if (b < 0x80) {
        *length = b;
        cursor = in;
        return true;
    }
    const unsigned int k = b & 0x7F;
    // 0x80 is the indefinite form; more than four bytes cannot be held in 32 bits.
    if (k == 0 || k > 4 || static_cast<unsigned long>(end - in) < k) return false;
    std::uint32_t n = 0;
    for (unsigned int i = 0; i < k; ++i) n = (n << 8) | *in++;
    *length = static_cast<long>(n);
    cursor = in;
    return true;
}
// Reads one tag byte; a byte of 0x80 or more is delivered as itself and consumes one byte.
inline bool decodeTag(const unsigned char*& cursor, const unsigned char* end, long* tag) {
    if (cursor >= end) return false;
    *tag = *cursor++;
    return true;
}
// Fails when the last byte before `end` still has its continuation bit set.
bool decodeOID(const unsigned char*& cursor, const unsigned char* end, long* subId);
// Reads one sub-identifier as decodeOID does, kept in 64 bits (more keep the low 64): the
// combined first sub-identifier of 2.x exceeds 32 bits for x above 4294967215.
bool decodeWideSubId(const unsigned char*& cursor, const unsigned char* end, std::uint64_t* subId);

}  // namespace kestrune
