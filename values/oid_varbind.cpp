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

// The one-pass reading of a text made only of dots and pieces of one to nine digits, by far
// the most common form. Writes the contents at `out` (room for text length + 1 bytes) and
// returns their end and the count of numbers, or null when the text has any other form.
const unsigned char* readPlainText(const char* p, unsigned char* out, int& count) {
    std::uint32_t first = 0;
    count = 0;
    for (;;) {
        unsigned int c = static_cast<unsigned char>(*p);
        if (c == '.') {
            ++p;  // empty pieces are skipped
            continue;
        }
        if (c == 0) return out;
        std::uint32_t v = c - '0';
        if (v > 9) return nullptr;
        int digits = 1;
        for (;;) {
            c = static_cast<unsigned char>(*++p);
            const std::uint32_t d = c - '0';
            if (d > 9) break;
            v = v * 10 + d;
            if (++digits > 9) return nullptr;
        }
        if (c != '.' && c != 0) return nullptr;
        if (count == 0) {
            first = v;
        } else {
            // The first two arcs travel together as 40 * X + Y: one byte up to 127, the
            // multi-byte form above it.
            out = putSubId(out, count == 1 ? 40u * first + v : v);
        }
        ++count;
    }
}
}  // namespace

void OidVarbind::Value(const char* text) {
    ForgetText();
    mContents.clear();
    if (text == nullptr) text = "";
    const std::size_t textLength = std::strlen(text);
    int count = 0;
    bool read = false;
    if (textLength <= kQuickText) {
        // Each piece of d digits encodes in at most d bytes, so the text's length is room enough.
        mContents.reserve(textLength + 1);
        const unsigned char* end = readPlainText(text, mContents.data(), count);
        if (end != nullptr) {
            mContents.resize_within_capacity(static_cast<std::size_t>(end - mContents.data()));
            read = true;
        }
    }
    if (!read) {
        // Any other form reads every piece by the general number rule, and a long text is cut
        // after its last whole sub-identifier that fits in 65535 bytes.
        mContents.clear();
        std::uint32_t first = 0;
        count = 0;
        forEachDottedNumber(std::string_view(text, textLength), [&](std::int32_t n) {
            const auto arc = static_cast<std::uint32_t>(n);
            if (count == 0) {
                first = arc;
            } else {
                const std::uint32_t subId = count == 1 ? 40u * first + arc : arc;
                if (mContents.size() + subIdLength(subId) > kMaxContents) return false;
                unsigned char encoded[5];
                mContents.append(encoded, putSubId(encoded, subId));
            }
            ++count;
            return true;
        });
    }
    if (count < 2) mContents.clear();  // fewer than two numbers: an empty identifier
    DataLength(static_cast<unsigned short>(mContents.size()));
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
