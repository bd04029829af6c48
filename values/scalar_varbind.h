#pragma once

#include <cstdint>

#include "ber/tag_codes.h"
#include "values/varbind.h"

namespace kestrune {

// Decoding of numeric contents. Each reads `length` bytes at the cursor, big-endian, and moves
// the cursor past them; zero-length contents give 0 without reading.
// ComputeLongValue keeps the low 32 bits and sign-extends contents of 1 to 3 bytes whose first
// byte has its top bit set (41 01 FF gives 4294967295).
std::uint32_t ComputeLongValue(unsigned char*& cursor, unsigned int length);
std::uint32_t ComputeLongValue(const unsigned char*& cursor, unsigned int length);
// The same 32 bits as a signed number (02 01 FF gives -1).
std::int32_t ComputeIntValue(unsigned char*& cursor, unsigned int length);
std::int32_t ComputeIntValue(const unsigned char*& cursor, unsigned int length);

// The 32-bit numeric base. INTEGER values are written in the shortest two's-complement form
// of the signed number (1 to 4 bytes). Counter, Gauge and TimeTicks are unsigned: they are
// written in the shortest two's-complement form of the unsigned number, so a leading zero
// byte is added when the top bit is set (4294967295 is 00 FF FF FF FF, 255 is 00 FF), and
// they print as unsigned decimals.
class ScalarVarbind : public Varbind {
  public:
    ScalarVarbind();
    ScalarVarbind(unsigned short type, const char* typeString);
    ScalarVarbind(unsigned char*& cursor, unsigned short type, const char* typeString);
    ScalarVarbind(const unsigned char*& cursor, const unsigned char* end, unsigned short type,
                  const char* typeString);

    // Writes the length field and the contents, without a tag.
    void Build(unsigned char*& cursor) const override;
    const char* Printable() const override;

    // Decodes a received element in place of the value held, the cursor on its length field
    // (its tag was read), as the decoding constructors do. The bounded form returns false and
    // leaves the value and the cursor as they were when the element is truncated or malformed.
    void Decode(unsigned char*& cursor);
    bool Decode(const unsigned char*& cursor, const unsigned char* end);

    // Stores the low 32 bits of `value` and sets the data length to its content size.
    virtual void Value(unsigned long value);
    // The stored 32-bit word.
    virtual unsigned long Value() const { return mValue; }

  private:
    bool IsUnsigned() const {
        return Type() == tag::kCounter || Type() == tag::kGauge || Type() == tag::kTimeTicks;
    }
    std::uint32_t mValue = 0;
};

}  // namespace kestrune
