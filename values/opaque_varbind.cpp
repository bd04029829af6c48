/*
 * Holds an Opaque value as raw bytes. Every setter and constructor that takes a value ends in
 * Assign, which clamps the count, stores the bytes, sets the data length and drops cached text.
 * Numeric setters first turn the number into big-endian bytes of its type's width through
 * AssignBigEndian. Decoding constructors let the base read the length and then copy that many
 * content bytes, and Build writes them back under the Opaque tag.
 */
#include "values/opaque_varbind.h"

#include <algorithm>
#include <string>

#include "ber/tag_codes.h"

namespace kestrune {

namespace {
constexpr const char* kTypeString = "Opaque";
// The cap matches the 16-bit data length, so DataLength() always equals the bytes held.
constexpr std::size_t kMaxContents = 0xFFFF;
}  // namespace

OpaqueVarbind::OpaqueVarbind() : Varbind(tag::kOpaque, kTypeString) {}

OpaqueVarbind::OpaqueVarbind(const unsigned char* bytes, unsigned int count) : OpaqueVarbind() {
    Value(bytes, count);
}
OpaqueVarbind::OpaqueVarbind(const char* bytes, unsigned int count) : OpaqueVarbind() {
    Value(bytes, count);
}
OpaqueVarbind::OpaqueVarbind(char c) : OpaqueVarbind() {
    Value(c);
}
OpaqueVarbind::OpaqueVarbind(unsigned char v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(unsigned short v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(short v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(unsigned int v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(int v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(unsigned long v) : OpaqueVarbind() {
    Value(v);
}
OpaqueVarbind::OpaqueVarbind(long v) : OpaqueVarbind() {
    Value(v);
}

// Whatever tag a value arrived with, it is held and written back as Opaque.
OpaqueVarbind::OpaqueVarbind(unsigned char*& cursor) : Varbind(cursor, tag::kOpaque, kTypeString) {
    TakeContents(cursor, mContents);
}

OpaqueVarbind::OpaqueVarbind(const unsigned char*& cursor, const unsigned char* end)
    : Varbind(cursor, end, tag::kOpaque, kTypeString) {
    TakeContents(cursor, mContents);
}

void OpaqueVarbind::Assign(const unsigned char* bytes, std::size_t count) {
    // A null pointer stores nothing, whatever count is passed.
    if (!bytes) count = 0;
    count = std::min(count, kMaxContents);
    mContents.assign(bytes, bytes + count);
    DataLength(static_cast<unsigned short>(count));
    ForgetText();
}

void OpaqueVarbind::AssignBigEndian(std::uint32_t v, unsigned int width) {
    unsigned char bytes[4];
    for (unsigned int i = 0; i < width; ++i) {
        // Most significant byte first: 0x1234 at width 2 gives 12 34. Width must not exceed 4, the
        // size of the array.
        bytes[i] = static_cast<unsigned char>(v >> (8 * (width - 1 - i)));
    }
    Assign(bytes, width);
}

void OpaqueVarbind::Value(const unsigned char* bytes, unsigned int count) {
    Assign(bytes, count);
}
void OpaqueVarbind::Value(const char* bytes, unsigned int count) {
    Assign(reinterpret_cast<const unsigned char*>(bytes), count);
}
void OpaqueVarbind::Value(char c) {
    AssignBigEndian(static_cast<unsigned char>(c), 1);
}
void OpaqueVarbind::Value(unsigned char v) {
    AssignBigEndian(v, 1);
}
void OpaqueVarbind::Value(unsigned short v) {
    AssignBigEndian(v, 2);
}
void OpaqueVarbind::Value(short v) {
    // A negative short keeps its 16-bit pattern: -2 gives FF FE.
    AssignBigEndian(static_cast<std::uint16_t>(v), 2);
}
void OpaqueVarbind::Value(unsigned int v) {
    AssignBigEndian(v, 4);
}
void OpaqueVarbind::Value(int v) {
    AssignBigEndian(static_cast<std::uint32_t>(v), 4);
}
void OpaqueVarbind::Value(unsigned long v) {
    // Only the low 32 bits survive, whatever the size of long.
    AssignBigEndian(static_cast<std::uint32_t>(v), 4);
}
void OpaqueVarbind::Value(long v) {
    AssignBigEndian(static_cast<std::uint32_t>(v), 4);
}

void OpaqueVarbind::Build(unsigned char*& cursor) const {
    BuildBytes(cursor, mContents);
}

const char* OpaqueVarbind::Printable() const {
    if (HasText()) return KeptText();
    std::string text(mContents.begin(), mContents.end());
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 41 00 42 print as "A B"; the text always has one character per byte.
        if (b < 0x20 || b > 0x7E) c = ' ';
    }
    return KeepText(std::move(text));
}

}  // namespace kestrune
