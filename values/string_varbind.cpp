/*
 * Holds OCTET STRING contents and decides how to show them. The text setter, decoding and the hex
 * constructor fill mContents and set the data length, and Build writes them under the base's tag.
 * Printable picks text or hex on its first call, using the mutable mHexMark, which the hex
 * constructor presets and BecomeText clears. It caches the result until a setter forgets it.
 */
#include "values/string_varbind.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "ber/tag_codes.h"

namespace kestrune {

namespace {
constexpr const char* kTextTypeString = "String";
constexpr const char* kHexTypeString = "OctetString";
constexpr std::size_t kMaxContents = 0xFFFF;

unsigned char hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
    return 0;  // any other character counts as 0
}

bool showsAsText(unsigned char b) {
    // CR, LF and tab count as text besides the printable range.
    return (b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n' || b == '\t';
}
}  // namespace

StringVarbind::StringVarbind() : Varbind(tag::kOctetString, kTextTypeString) {}

StringVarbind::StringVarbind(const char* text) : Varbind(tag::kOctetString, kTextTypeString) {
    Value(text);
}

void StringVarbind::BecomeText() {
    ForgetText();
    // The hex constructor sets "OctetString"; taking new contents restores "String".
    TypeString(kTextTypeString);
    mHexMark = false;
}

void StringVarbind::Value(const char* text) {
    BecomeText();
    mContents.clear();
    if (text) {
        const std::size_t size = std::min(std::strlen(text), kMaxContents);
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        mContents.assign(bytes, bytes + size);
    }
    DataLength(static_cast<unsigned short>(mContents.size()));
}

bool StringVarbind::Decode(const unsigned char*& cursor, const unsigned char* end) {
    // The length is checked before anything changes, so a failed decode leaves the value as it
    // was.
    if (!ReadLength(cursor, end)) return false;
    BecomeText();
    TakeContents(cursor, mContents);
    return true;
}

StringVarbind::StringVarbind(const char* hexText, int)
    : Varbind(tag::kOctetString, kHexTypeString), mHexMark(true) {
    // Everything up to and including the first 'x' is skipped, so "0x1A" and "1x1A" both give 1A.
    // No 'x' leaves the value empty.
    const char* x = hexText ? std::strchr(hexText, 'x') : nullptr;
    if (x) {
        std::string_view digits(x + 1);
        // An odd count of digits reads as if a 0 digit stood in front.
        bool high = digits.size() % 2 == 0;
        unsigned char byte = 0;
        // For "0x1A2" the three digits start on a low half: 1 gives 01, then A and 2 give A2, so
        // the contents are 01 A2.
        for (char c : digits) {
            if (high) {
                byte = static_cast<unsigned char>(hexDigit(c) << 4);
            } else {
                // Stops at the 65535-byte cap and drops the remaining digits.
                if (mContents.size() == kMaxContents) break;
                mContents.push_back(static_cast<unsigned char>(byte | hexDigit(c)));
                byte = 0;
            }
            high = !high;
        }
    }
    DataLength(static_cast<unsigned short>(mContents.size()));
}

StringVarbind::StringVarbind(unsigned char*& cursor)
    : Varbind(cursor, tag::kOctetString, kTextTypeString) {
    TakeContents(cursor, mContents);
}

StringVarbind::StringVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kOctetString, kTextTypeString) {
    TakeContents(cursor, mContents);
}

void StringVarbind::Build(unsigned char*& cursor) const {
    BuildBytes(cursor, mContents);
}

const char* StringVarbind::Printable() const {
    if (HasText()) return KeptText();
    const auto odd = std::find_if_not(mContents.begin(), mContents.end(), showsAsText);
    // With no such byte, mHexMark keeps its earlier value, so a value made from hex stays hex.
    if (odd != mContents.end()) {
        mHexMark = true;
        // A string that merely ends in a NUL still shows as text.
        if (odd + 1 == mContents.end() && *odd == 0) mHexMark = false;
    }
    if (!mHexMark) return KeepText(std::string(mContents.begin(), mContents.end()));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(mContents.size() * 2);
    for (unsigned char b : mContents) {
        // High nibble first, in lower case: byte A2 gives "a2".
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return KeepText(std::move(text));
}

}  // namespace kestrune
