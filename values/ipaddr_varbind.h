#pragma once

#include <cstdint>

#include "values/byte_string.h"
#include "values/varbind.h"

namespace kestrune {

// The IpAddress value: four bytes when made from dotted text, whatever arrived when decoded.
class IpAddrVarbind : public Varbind {
  public:
    IpAddrVarbind();
    explicit IpAddrVarbind(const char* text);
    explicit IpAddrVarbind(unsigned char*& cursor);
    IpAddrVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
    // Every content byte in decimal, joined by dots; empty contents give an empty text.
    const char* Printable() const override;

    // Sets four bytes from dotted text, read piece by piece like identifier text, low 8 bits
    // kept ("240.30.20.10" is F0 1E 14 0A). Pieces after the fourth are ignored; missing
    // pieces give 0 bytes.
    void Value(const char* text);
    const char* Value() const { return Printable(); }
    const ByteString& Contents() const { return mContents; }

  private:
    ByteString mContents;
};

}  // namespace kestrune
