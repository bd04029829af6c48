/*
 * Reads a clamped signed 32-bit number in one pass: white space, an optional sign, then digits
 * into a 64-bit magnitude.
 */
#include "values/decimal_text.h"

#include <cstdint>
#include <limits>

namespace kestrune {

std::int32_t readInt32(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude, saturating once it is beyond every 32-bit value.
    constexpr std::int64_t kCap = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping at 2^32 keeps the 64-bit sum from overflowing on long digit runs while staying
        // outside both bounds.
        if (magnitude > kCap) magnitude = kCap;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // Example: "-99999999999" saturates at 2^32, is negated and clamps to the minimum.
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace kestrune
