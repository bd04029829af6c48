/*
 * The IpAddress value: dotted text is read into mContents through forEachDottedNumber, decoding
 * takes whatever contents arrived, Build writes the bytes as they stand, and Printable joins them
 * in decimal and keeps the text.
 */
#include "values/ipaddr_varbind.h"

#include <charconv>
#include <string>
#include <string_view>

#include "ber/tag_codes.h"
#include "values/decimal_text.h"

namespace kestrune {

namespace {
constexpr const char* kTypeString = "IpAddress";
}

IpAddrVarbind::IpAddrVarbind() : Varbind(tag::kIpAddress, kTypeString) {}

IpAddrVarbind::IpAddrVarbind(const char* text) : Varbind(tag::kIpAddress, kTypeString) {
    Value(text);
}

IpAddrVarbind::IpAddrVarbind(unsigned char*& cursor)
    : Varbind(cursor, tag::kIpAddress, kTypeString) {
    TakeContents(cursor, mContents);
}

IpAddrVarbind::IpAddrVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kIpAddress, kTypeString) {
    TakeContents(cursor, mContents);
}

void IpAddrVarbind::Value(const char* text) {
    // Drops the kept text so that Printable rebuilds it from the new bytes.
    ForgetText();
    // Four zero bytes first, so missing pieces stay 0 and the writes below never pass the fourth
    // byte.
    mContents.assign(4, 0);
    std::size_t i = 0;
    forEachDottedNumber(text ? std::string_view(text) : std::string_view(), [&](std::int32_t n) {
        mContents[i++] = static_cast<std::uint8_t>(n);
        // Stops after the fourth number: "1.2.3.4.5" gives 01 02 03 04.
        return i < 4;
    });
    DataLength(4);
}

void IpAddrVarbind::Build(unsigned char*& cursor) const {
    BuildBytes(cursor, mContents);
}

const char* IpAddrVarbind::Printable() const {
    if (HasText()) return KeptText();
    std::string text;
    for (std::size_t i = 0; i < mContents.size(); ++i) {
        if (i > 0) text += '.';
        // Three digits, the most a byte needs (255), fit with room to spare.
        char digits[4];
        const auto result = std::to_chars(digits, digits + sizeof digits, mContents[i]);
        text.append(digits, result.ptr);
    }
    return KeepText(std::move(text));
}

}  // namespace kestrune
