#include "values/oid_varbind.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "values/decimal_text.h"

namespace kestrune {

namespace {
constexpr const char* kTypeString = "OID";
constexpr std::size_t kMaxContents = 0xFFFF;

void appendNumber(std::string& text, std::uint64_t v) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, v);
    text.append(digits, result.ptr);
}
}  // namespace

OidVarbind::OidVarbind() : Varbind(tag::kObjectId, kTypeString) {}

OidVarbind::OidVarbind(const char* text) : Varbind(tag::kObjectId, kTypeString) {
    Value(text);
}

OidVarbind::OidVarbind(unsigned char*& cursor) : Varbind(cursor, tag::kObjectId, kTypeString) {
    TakeContents(cursor, mContents);
}

OidVarbind::OidVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kObjectId, kTypeString) {
    TakeContents(cursor, mContents);
}

namespace {
// Texts up to this length take the one-pass path; their contents (at most one byte per
// character) cannot reach the 65535-byte limit.
constexpr std::size_t kQuickText = 4096;

// Writes the base-128 form of v at `out`, returning the new end.
inline unsigned char* putSubId(unsigned char* out, std::uint32_t v) {
    if (v < 0x80) {
        *out++ = static_cast<unsigned char>(v);
    } else {
        encodeSubId(out, v);
    }
    return out;
}

// Reads the run of digits starting at p, whose first digit the caller has seen, into `n`.
// Returns the end of the run, or null for a run of ten digits or more, which the general rule
// may read differently.
inline const char* readDigits(const char* p, std::uint32_t& n) {
    const char* const start = p;
    std::uint32_t v = static_cast<unsigned char>(*p) - 48u;
    std::uint32_t d = 0;
    // Unsigned arithmetic: a number too long to be read here wraps harmlessly and is refused.
    while ((d = static_cast<unsigned char>(*++p) - 48u) <= 9) v = v * 10 + d;
    if (p - start > 9) return nullptr;
    n = v;
    return p;
}

// Reads the next number of a plain text: skips dots, then reads one to nine digits followed
// by a dot or the end of the text. Returns 1 with the number in `v`, 0 at the end of the text,
// and -1 for any other form.
inline int nextPlainNumber(const char*& p, std::uint32_t& v) {
    unsigned int c = static_cast<unsigned char>(*p);
    while (c == '.') c = static_cast<unsigned char>(*++p);
    if (c == 0) return 0;
    if (c - 48u > 9) return -1;
    const char* const end = readDigits(p, v);
    if (end == nullptr || (*end != '.' && *end != 0)) return -1;
    p = end;
    return 1;
}

// The one-pass reading of a text made only of dots and pieces of one to nine digits, by far
// the most common form. Writes the contents in [out, limit) and returns their end, or null when
// the text has any other form or its contents may not fit. `count` tells whether the text held
// fewer than two numbers (0 or 1); any value of 2 or more means at least two.
const unsigned char* readPlainText(const char* p, unsigned char* out, const unsigned char* limit,
                                   int& count) {
    std::uint32_t v = 0;
    count = 0;
    // Nearly every identifier in use lies under 1.3.6.1 (internet): its four numbers are
    // recognised as a whole and written as their known encoding, 2B 06 01.
    if (p[0] == '1' && p[1] == '.' && p[2] == '3' && p[3] == '.' && p[4] == '6' && p[5] == '.' &&
        p[6] == '1' && (p[7] == '.' || p[7] == 0) && limit - out >= 3) {
        *out++ = 0x2B;
        *out++ = 0x06;
        *out++ = 0x01;
        count = 4;
        p += 7;
    } else {
        std::uint32_t first = 0;
        int r = nextPlainNumber(p, first);
        if (r <= 0) return r == 0 ? out : nullptr;
        count = 1;
        r = nextPlainNumber(p, v);
        if (r <= 0) return r == 0 ? out : nullptr;
        if (limit - out < 5) return nullptr;
        // The first two arcs travel together as 40 * X + Y: one byte up to 127, the multi-byte
        // form above it.
        out = putSubId(out, 40u * first + v);
        count = 2;
    }
    // Every later piece: a dot, then digits up to the next dot or the end of the text. The
    // count of numbers is only needed up to two, so it is not kept from here on.
    while (*p == '.') {
        if (static_cast<unsigned char>(*++p) - 48u > 9) {
            if (*p == '.' || *p == 0) continue;  // an empty piece
            return nullptr;
        }
        p = readDigits(p, v);
        if (p == nullptr || limit - out < 5) return nullptr;
        out = putSubId(out, v);
    }
    return *p == 0 ? out : nullptr;
}
}  // namespace

void OidVarbind::Value(const char* text) {
    ForgetText();
    if (text == nullptr) text = "";
    int count = 0;
    // First into the storage at hand, without measuring the text: short identifiers need no
    // more than the inline room.
    const unsigned char* end =
        readPlainText(text, mContents.data(), mContents.data() + mContents.capacity(), count);
    if (end == nullptr) {
        const std::size_t textLength = std::strlen(text);
        if (textLength <= kQuickText) {
            // Each piece of d digits encodes in at most d bytes (the first two together in at
            // most 5), so this room is always enough.
            mContents.clear();
            mContents.reserve(textLength + 5);
            end = readPlainText(text, mContents.data(), mContents.data() + mContents.capacity(),
                                count);
        }
        if (end == nullptr) {
            ReadGeneralText(std::string_view(text, textLength), count);
        }
    }
    if (end != nullptr) {
        mContents.resize_within_capacity(static_cast<std::size_t>(end - mContents.data()));
    }
    if (count < 2) mContents.clear();  // fewer than two numbers: an empty identifier
    DataLength(static_cast<unsigned short>(mContents.size()));
}

void OidVarbind::ReadGeneralText(std::string_view text, int& count) {
    // Every piece is read by the general number rule, and a long text is cut after its last
    // whole sub-identifier that fits in 65535 bytes.
    mContents.clear();
    std::uint32_t first = 0;
    count = 0;
    forEachDottedNumber(text, [&](std::int32_t n) {
        const auto arc = static_cast<std::uint32_t>(n);
        if (count == 0) {
            first = arc;
        } else if (count == 1) {
            // The contents are empty here, so the first sub-identifier (at most five bytes)
            // always fits.
            unsigned char encoded[5];
            unsigned char* out = encoded;
            encodeCombinedSubId(out, first, arc);
            mContents.append(encoded, out);
        } else {
            if (mContents.size() + subIdLength(arc) > kMaxContents) return false;
            unsigned char encoded[5];
            mContents.append(encoded, putSubId(encoded, arc));
        }
        ++count;
        return true;
    });
}

std::unique_ptr<OidVarbind> OidVarbind::FromContents(const std::uint8_t* contents,
                                                     std::size_t size) {
    auto oid = std::make_unique<OidVarbind>();
    if (contents != nullptr)
        oid->mContents.assign(contents, contents + std::min(size, kMaxContents));
    oid->DataLength(static_cast<unsigned short>(oid->mContents.size()));
    return oid;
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
    std::uint64_t combined = 0;
    // The first sub-identifier is read whole: under first arc 2 it may exceed 32 bits.
    if (decodeWideSubId(in, end, &combined)) {
        const std::uint64_t x = combined < 40 ? 0 : combined < 80 ? 1 : 2;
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

}  // namespace kestrune
