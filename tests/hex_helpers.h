#pragma once

// Byte helpers shared by the library tests: hex text to bytes and back, encoding an object
// into a buffer of exactly its announced size, and copies of received bytes into heap buffers
// of exactly their size, so that AddressSanitizer reports any read past the end.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hex {

using Bytes = std::vector<unsigned char>;

// "30 25 02 01" (blanks optional) to bytes.
inline Bytes Parse(std::string_view text) {
    Bytes bytes;
    int high = -1;
    for (char c : text) {
        int nibble = -1;
        if (c >= '0' && c <= '9') nibble = c - '0';
        if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        if (nibble < 0) continue;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<unsigned char>(high << 4 | nibble));
            high = -1;
        }
    }
    EXPECT_EQ(high, -1) << "odd number of hex digits in: " << text;
    return bytes;
}

// Bytes to "30 25 02 01", so that a failure reads like a packet dump.
inline std::string Format(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) text += ' ';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}
inline std::string Format(const Bytes& bytes) {
    return Format(bytes.data(), bytes.size());
}

// Hex text in canonical form, for comparisons that print both sides as dumps.
inline std::string Canonical(std::string_view text) {
    return Format(Parse(text));
}

// Encodes `object` (a value, pair, list or PDU) into a heap buffer of exactly `size` bytes and
// checks that Build moved the cursor by exactly that many.
template <typename Object>
Bytes Encode(const Object& object, std::size_t size) {
    auto buffer = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
    unsigned char* cursor = buffer.get();
    object.Build(cursor);
    EXPECT_EQ(static_cast<std::size_t>(cursor - buffer.get()), size) << "Build moved the cursor";
    return Bytes(buffer.get(), buffer.get() + size);
}

// Encodes an object whose Length() is its whole encoded size.
template <typename Object>
Bytes Encode(const Object& object) {
    return Encode(object, static_cast<std::size_t>(object.Length()));
}

// A copy of received bytes in a heap buffer of exactly their size: one byte read past the end
// is an AddressSanitizer report.
class Exact {
  public:
    explicit Exact(const unsigned char* data, std::size_t size)
        : mSize(size), mData(std::make_unique<unsigned char[]>(size)) {
        for (std::size_t i = 0; i < size; ++i) mData[i] = data[i];
    }
    explicit Exact(const Bytes& bytes) : Exact(bytes.data(), bytes.size()) {}

    const unsigned char* begin() const { return mData.get(); }
    const unsigned char* end() const { return mData.get() + mSize; }
    unsigned char* data() { return mData.get(); }
    std::size_t size() const { return mSize; }

  private:
    std::size_t mSize;
    std::unique_ptr<unsigned char[]> mData;
};

// Decodes a value with its bounded constructor from `element` (tag byte first) placed in a
// heap buffer of exactly its size. The cursor must end just past the element.
template <typename Value>
std::unique_ptr<Value> DecodeValue(const Bytes& element) {
    const Exact exact(element);
    const unsigned char* cursor = exact.begin() + 1;  // the tag was read by the caller
    auto value = std::make_unique<Value>(cursor, exact.end());
    EXPECT_FALSE(value->Malformed()) << Format(element);
    EXPECT_EQ(cursor, exact.end()) << Format(element);
    return value;
}

// Every proper prefix of `element` (tag byte first), in a heap buffer of exactly that size,
// decodes to a Malformed() value that holds nothing and leaves the cursor where it was.
template <typename Value>
void ExpectEveryPrefixMalformed(const Bytes& element) {
    for (std::size_t size = 1; size < element.size(); ++size) {
        SCOPED_TRACE("first " + std::to_string(size) + " bytes of " + Format(element));
        const Exact exact(element.data(), size);
        const unsigned char* cursor = exact.begin() + 1;
        const Value value(cursor, exact.end());
        EXPECT_TRUE(value.Malformed());
        EXPECT_EQ(value.DataLength(), 0);
        EXPECT_EQ(cursor, exact.begin() + 1);
        EXPECT_NE(value.Printable(), nullptr);
    }
}

}  // namespace hex
