#include "values/scalar_varbind.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"

namespace kestrune {

namespace {

// Size of the shortest two's-complement form of v (1 to 8 bytes): its significant bits (those
// that differ from the sign), one sign bit, rounded up to whole bytes.
unsigned short signedContentSize(std::int64_t v) {
    const auto magnitude = static_cast<std::uint64_t>(v ^ (v >> 63));
    const int bits = 64 - std::countl_zero(magnitude) + 1;
    return static_cast<unsigned short>((bits + 7) / 8);
}

// Writes `size` big-endian bytes of v, sign-extended beyond its 64 bits.
void writeContents(unsigned char*& cursor, std::int64_t v, unsigned int size) {
    for (unsigned int i = size; i > 0; --i) {
        const unsigned int shift = 8 * (i - 1);
        *cursor++ = shift >= 64 ? static_cast<unsigned char>(v < 0 ? 0xFF : 0x00)
                                : static_cast<unsigned char>(v >> shift);
    }
}

}  // namespace

std::uint32_t ComputeLongValue(const unsigned char*& cursor, unsigned int length) {
    if (length == 0) return 0;
    const unsigned char first = cursor[0];
    std::uint32_t value = first;
    for (unsigned int i = 1; i < length; ++i) value = (value << 8) | cursor[i];
    if (length < 4 && (first & 0x80)) value |= ~std::uint32_t{0} << (8 * length);
    cursor += length;
    return value;
}

std::uint32_t ComputeLongValue(unsigned char*& cursor, unsigned int length) {
    const unsigned char* in = cursor;
    const std::uint32_t value = ComputeLongValue(in, length);
    cursor += length;
    return value;
}

std::int32_t ComputeIntValue(const unsigned char*& cursor, unsigned int length) {
    return static_cast<std::int32_t>(ComputeLongValue(cursor, length));
}

std::int32_t ComputeIntValue(unsigned char*& cursor, unsigned int length) {
    return static_cast<std::int32_t>(ComputeLongValue(cursor, length));
}

ScalarVarbind::ScalarVarbind() = default;

ScalarVarbind::ScalarVarbind(unsigned short type, const char* typeString)
    : Varbind(type, typeString) {}

ScalarVarbind::ScalarVarbind(unsigned char*& cursor, unsigned short type, const char* typeString)
    : Varbind(cursor, type, typeString) {
    // The received data length is kept as it arrived, not recomputed.
    mValue = ComputeLongValue(cursor, DataLength());
}

ScalarVarbind::ScalarVarbind(const unsigned char*& cursor, const unsigned char* end,
                             unsigned short type, const char* typeString)
    : Varbind(cursor, end, type, typeString) {
    if (!Malformed()) mValue = ComputeLongValue(cursor, DataLength());
}

void ScalarVarbind::Decode(unsigned char*& cursor) {
    ReadLength(cursor);
    mValue = ComputeLongValue(cursor, DataLength());
    ForgetText();
}

bool ScalarVarbind::Decode(const unsigned char*& cursor, const unsigned char* end) {
    if (!ReadLength(cursor, end)) return false;
    mValue = ComputeLongValue(cursor, DataLength());
    ForgetText();
    return true;
}

void ScalarVarbind::Value(unsigned long value) {
    mValue = static_cast<std::uint32_t>(value);
    // Unsigned types take the form of the unsigned number: 2^31 and above need a leading zero
    // byte, or every manager would read them back as negative or as another number.
    const std::int64_t wide =
        IsUnsigned() ? std::int64_t{mValue} : std::int64_t{static_cast<std::int32_t>(mValue)};
    DataLength(signedContentSize(wide));
    ForgetText();
}

void ScalarVarbind::Build(unsigned char*& cursor) const {
    encodeLength(cursor, DataLength());
    const std::int64_t wide =
        IsUnsigned() ? std::int64_t{mValue} : std::int64_t{static_cast<std::int32_t>(mValue)};
    writeContents(cursor, wide, DataLength());
}

const char* ScalarVarbind::Printable() const {
    if (HasText()) return KeptText();
    char text[16];
    const auto result =
        IsUnsigned() ? std::to_chars(text, text + sizeof text, mValue)
                     : std::to_chars(text, text + sizeof text, static_cast<std::int32_t>(mValue));
    return KeepText(std::string(text, result.ptr));
}

}  // namespace kestrune
