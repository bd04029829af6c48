/*
 * Decodes and encodes 64-bit numeric values. Compute64Value folds big-endian content bytes into a
 * 64-bit word, and the decoding constructors run it after the base has read the length. Value(long
 * long) stores a number and sets the data length through the virtual ContentSize, so an override
 * decides the size. Build writes only the length field and contents, leaving the tag to
 * subclasses. Printable caches an unsigned decimal.
 */
#include "values/scalar64_varbind.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"

namespace kestrune {

long long Compute64Value(const unsigned char*& cursor, unsigned int length) {
    std::uint64_t value = 0;
    // Each new byte pushes the oldest out beyond eight, so only the low 64 bits are kept.
    for (unsigned int i = 0; i < length; ++i) value = (value << 8) | cursor[i];
    cursor += length;
    return static_cast<long long>(value);
}

long long Compute64Value(unsigned char*& cursor, unsigned int length) {
    const unsigned char* in = cursor;
    const long long value = Compute64Value(in, length);
    // The inner call advanced only the copy, so the caller's cursor is moved here.
    cursor += length;
    return value;
}

Scalar64Varbind::Scalar64Varbind() = default;

Scalar64Varbind::Scalar64Varbind(unsigned short type, const char* typeString)
    : Varbind(type, typeString) {}

Scalar64Varbind::Scalar64Varbind(unsigned char*& cursor, unsigned short type,
                                 const char* typeString)
    : Varbind(cursor, type, typeString) {
    mValue = Compute64Value(cursor, DataLength());
}

Scalar64Varbind::Scalar64Varbind(const unsigned char*& cursor, const unsigned char* end,
                                 unsigned short type, const char* typeString)
    : Varbind(cursor, end, type, typeString) {
    // A Malformed value reads no contents and keeps 0.
    if (!Malformed()) mValue = Compute64Value(cursor, DataLength());
}

void Scalar64Varbind::Value(long long value) {
    mValue = value;
    DataLength(ContentSize());
    ForgetText();
}

unsigned short Scalar64Varbind::ContentSize() const {
    unsigned short n = 1;
    while (n < 8) {
        // n bytes hold -2^(8n-1) to 2^(8n-1)-1. For example, 200 fails at n=1 (limit 128) and fits
        // at n=2. The loop stops at 8 without computing 1<<63.
        const long long limit = 1LL << (8 * n - 1);
        if (mValue >= -limit && mValue < limit) break;
        ++n;
    }
    return n;
}

void Scalar64Varbind::Build(unsigned char*& cursor) const {
    encodeLength(cursor, DataLength());
    // Bytes ahead of the low eight (only in received values) repeat the sign, or are zero for
    // a Counter64, which is unsigned.
    const unsigned char fill = (mValue < 0 && Type() != tag::kCounter64) ? 0xFF : 0x00;
    for (unsigned int i = DataLength(); i > 0; --i) {
        const unsigned int shift = 8 * (i - 1);
        *cursor++ = shift >= 64 ? fill : static_cast<unsigned char>(mValue >> shift);
    }
}

const char* Scalar64Varbind::Printable() const {
    if (HasText()) return KeptText();
    char text[24];
    // Negative numbers print as their unsigned pattern: -1 gives 18446744073709551615.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(mValue));
    return KeepText(std::string(text, result.ptr));
}

}  // namespace kestrune
