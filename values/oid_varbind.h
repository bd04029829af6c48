#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "values/byte_string.h"
#include "values/varbind.h"

namespace kestrune {

// The OBJECT IDENTIFIER value, made from and shown as dotted text ("1.3.6.1.2.1.1.3.0").
//
// Text is cut at every '.', empty pieces skipped; each piece reads as a signed 32-bit decimal
// (leading blanks, a sign, digits up to the first other character; no digits reads 0; out of
// range reads the nearer bound). The first two numbers X and Y travel together as 40 * X + Y,
// in one byte up to 127 and in the multi-byte base-128 form above it (under X = 2 the sum is
// kept whole, so 2.-1 is 2.4294967295 in five bytes; it is read back whole); every later number is
// one base-128 sub-identifier, a negative one written as its 32-bit pattern read unsigned.
// A text with fewer than two numbers gives an empty identifier (06 00). Contents never exceed
// 65535 bytes: a longer identifier is cut after its last whole sub-identifier that fits.
class OidVarbind : public Varbind {
  public:
    OidVarbind();
    explicit OidVarbind(const char* text);
    explicit OidVarbind(unsigned char*& cursor);
    OidVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
    // Dotted decimal text of the contents; empty contents give an empty text. An unfinished
    // last sub-identifier (continuation bit set on the last byte) is left out of the text.
    const char* Printable() const override;

    // Replaces the contents with the encoding of the dotted text (null reads as empty).
    void Value(const char* text);
    // An identifier holding the given BER contents as they are (at most 65535 bytes are kept).
    static std::unique_ptr<OidVarbind> FromContents(const std::uint8_t* contents, std::size_t size);
    const char* Value() const { return Printable(); }
    const ByteString& Contents() const { return mContents; }

  private:
    // Reads a text of any form into the contents; `count` receives the count of numbers.
    void ReadGeneralText(std::string_view text, int& count);
    ByteString mContents;
};

}  // namespace kestrune
