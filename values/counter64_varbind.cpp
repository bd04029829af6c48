#include "values/counter64_varbind.h"

#include <cstdint>

#include "ber/tag_codes.h"

namespace kestrune {

namespace {
constexpr const char* kTypeString = "Counter64";
}

Counter64Varbind::Counter64Varbind() : Scalar64Varbind(tag::kCounter64, kTypeString) {}

Counter64Varbind::Counter64Varbind(long long value)
    : Scalar64Varbind(tag::kCounter64, kTypeString) {
    // The magnitude, computed unsigned so that the most negative number has one too.
    const auto bits = static_cast<std::uint64_t>(value);
    Value(static_cast<long long>(value < 0 ? 0 - bits : bits));
}

Counter64Varbind::Counter64Varbind(unsigned char*& cursor)
    : Scalar64Varbind(cursor, tag::kCounter64, kTypeString) {}

Counter64Varbind::Counter64Varbind(const unsigned char*& cursor, const unsigned char* end)
    : Scalar64Varbind(cursor, end, tag::kCounter64, kTypeString) {}

unsigned short Counter64Varbind::ContentSize() const {
    // Unsigned: 2^63 and above need a leading zero byte.
    const auto bits = static_cast<std::uint64_t>(Value());
    if (bits >= (std::uint64_t{1} << 63)) return 9;
    return Scalar64Varbind::ContentSize();
}

void Counter64Varbind::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kCounter64;
    Scalar64Varbind::Build(cursor);
}

}  // namespace kestrune
