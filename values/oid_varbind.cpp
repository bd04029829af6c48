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
    mContents = TakeContents(cursor);
}

OidVarbind::OidVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kObjectId, kTypeString) {
    mContents = TakeContents(cursor);
}

namespace {
// Appends the base-128 form of v at `out`, returning the new end.
unsigned char* putSubId(unsigned char* out, std::uint32_t v) {
    if (v < 0x80) {
        *out++ = static_cast<unsigned char>(v);
        return out;
    }
    encodeSubId(out, v);
    return out;
}
}  // namespace

void OidVarbind::Value(const char* text) {
    ForgetText();
    mContents.clear();
    std::string_view view = text ? std::string_view(text) : std::string_view();
    // Pieces of up to nine plain digits between dots, by far the most common form, are read
    // in one pass; a text with anything else reads every piece by the general number rule.
    std::uint32_t arcs[2] = {0, 0};
    int count = 0;
    bool simple = true;
    {
        std::uint32_t v = 0;
        int digits = 0;
        unsigned char scratch[5 * 32];
        unsigned char* out = scratch;
        const auto flush = [&] {
            mContents.append(scratch, out);
            out = scratch;
        };
        for (std::size_t i = 0; i <= view.size() && simple; ++i) {
            const char c = i < view.size() ? view[i] : '.';
            if (c >= '0' && c <= '9') {
                v = v * 10 + static_cast<std::uint32_t>(c - '0');
                simple = ++digits <= 9;
            } else if (c == '.') {
                if (digits > 0) {
                    if (count < 2) arcs[count] = v;
                    if (count >= 1) {
                        // The first two arcs travel together as 40 * X + Y: one byte up to
                        // 127, the multi-byte form above it.
                        const std::uint32_t subId = count == 1 ? 40u * arcs[0] + v : v;
                        if (mContents.size() + static_cast<std::size_t>(out - scratch) +
                                subIdLength(subId) >
                            kMaxContents) {
                            break;  // cut after the last whole sub-identifier that fits
                        }
                        out = putSubId(out, subId);
                        if (out - scratch > 5 * 31) flush();
                    }
                    ++count;
                }
                v = 0;
                digits = 0;
            } else {
                simple = false;
            }
        }
        if (simple) flush();
    }
    if (!simple) {
        mContents.clear();
        count = 0;
        forEachDottedNumber(view, [&](std::int32_t n) {
            const auto arc = static_cast<std::uint32_t>(n);
            if (count < 2) arcs[count] = arc;
            if (count >= 1) {
                const std::uint32_t subId = count == 1 ? 40u * arcs[0] + arc : arc;
                const unsigned int size = subIdLength(subId);
                if (mContents.size() + size > kMaxContents) return false;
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
