#include "values/oid_varbind.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "values/decimal_text.h"

namespace {
constexpr const char* kTypeString = "OID";
constexpr std::size_t kMaxContents = 0xFFFF;

void appendNumber(std::string& text, std::uint32_t v) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, v);
    text.append(digits, result.ptr);
}
}  // namespace

OidVarbind::OidVarbind() : Varbind(tag::kObjectId, kTypeString) {}

OidVarbind::OidVarbind(const char* text) : Varbind(tag::kObjectId, kTypeString) {
    Value(text);
}

OidVarbind::OidVarbind(unsigned char*& cursor) : Varbind(cursor, tag::kObjectId, kTypeString) {
    mContents = TakeContents(cursor);
}

OidVarbind::OidVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kObjectId, kTypeString) {
    mContents = TakeContents(cursor);
}

void OidVarbind::Value(const char* text) {
    ForgetText();
    mContents.clear();
    std::uint32_t first = 0;
    int count = 0;
    bool full = false;
    unsigned char encoded[5];
    // Appends one sub-identifier unless it would take the contents past 65535 bytes.
    const auto append = [&](std::uint32_t v) {
        unsigned char* cursor = encoded;
        encodeSubId(cursor, v);
        const auto size = static_cast<std::size_t>(cursor - encoded);
        if (mContents.size() + size > kMaxContents) {
            full = true;
            return;
        }
        mContents.insert(mContents.end(), encoded, cursor);
    };
    forEachDottedNumber(text ? std::string_view(text) : std::string_view(), [&](std::int32_t n) {
        const auto arc = static_cast<std::uint32_t>(n);
        if (count == 0) {
            first = arc;
        } else if (count == 1) {
            // 40 * X + Y: one byte up to 127, the multi-byte form above it.
            append(40u * first + arc);
        } else {
            append(arc);
        }
        ++count;
        return !full;
    });
    DataLength(static_cast<unsigned short>(mContents.size()));
}

void OidVarbind::Build(unsigned char*& cursor) const {
    BuildBytes(cursor, mContents);
}

const char* OidVarbind::Printable() const {
    if (HasText()) return KeptText();
    std::string text;
    const unsigned char* in = mContents.data();
    const unsigned char* const end = in + mContents.size();
    long subId = 0;
    if (decodeOID(in, end, &subId)) {
        const auto combined = static_cast<std::uint32_t>(subId);
        const std::uint32_t x = combined < 40 ? 0 : combined < 80 ? 1 : 2;
        appendNumber(text, x);
        text += '.';
        appendNumber(text, combined - 40 * x);
        while (decodeOID(in, end, &subId)) {
            text += '.';
            appendNumber(text, static_cast<std::uint32_t>(subId));
        }
    }
    return KeepText(std::move(text));
}
