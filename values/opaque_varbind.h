#pragma once

#include <cstdint>

#include "values/byte_string.h"
#include "values/varbind.h"

namespace kestrune {

// The Opaque value: bytes kept as they are. The decoder makes one for every value tag it does
// not know; such a value reports tag 0x44 and is written back with it. The numeric
// constructors and setters hold the number in network byte order at its type's width: 1 byte
// for char, 2 for short, 4 for int and long (values here are 32-bit, so a long keeps its low
// 32 bits).
class OpaqueVarbind : public Varbind {
  public:
    OpaqueVarbind();
    OpaqueVarbind(const unsigned char* bytes, unsigned int count);
    OpaqueVarbind(const char* bytes, unsigned int count);
    explicit OpaqueVarbind(char c);
    explicit OpaqueVarbind(unsigned char v);
    explicit OpaqueVarbind(unsigned short v);
    explicit OpaqueVarbind(short v);
    explicit OpaqueVarbind(unsigned int v);
    explicit OpaqueVarbind(int v);
    explicit OpaqueVarbind(unsigned long v);
    explicit OpaqueVarbind(long v);
    explicit OpaqueVarbind(unsigned char*& cursor);
    OpaqueVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
    // One character per byte: the byte when printable (0x20..0x7E), a space otherwise.
    const char* Printable() const override;

    void Value(const unsigned char* bytes, unsigned int count);
    void Value(const char* bytes, unsigned int count);
    void Value(char c);
    void Value(unsigned char v);
    void Value(unsigned short v);
    void Value(short v);
    void Value(unsigned int v);
    void Value(int v);
    void Value(unsigned long v);
    void Value(long v);
    // The held bytes (DataLength() of them).
    const unsigned char* Value() const { return mContents.data(); }
    const ByteString& Contents() const { return mContents; }

  private:
    void Assign(const unsigned char* bytes, std::size_t count);
    void AssignBigEndian(std::uint32_t v, unsigned int width);
    ByteString mContents;
};

}  // namespace kestrune
