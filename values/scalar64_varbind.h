#pragma once

#include <cstdint>

#include "values/varbind.h"

namespace kestrune {

// Reads `length` big-endian bytes at the cursor, keeping the low 64 bits, without sign
// extension (46 01 FF gives 255); zero-length contents give 0 without reading.
long long Compute64Value(unsigned char*& cursor, unsigned int length);
long long Compute64Value(const unsigned char*& cursor, unsigned int length);

// The 64-bit numeric base. Values are written in the shortest two's-complement form of the
// signed 64-bit number (1 to 8 bytes) and print as unsigned 64-bit decimals.
class Scalar64Varbind : public Varbind {
  public:
    Scalar64Varbind();
    Scalar64Varbind(unsigned short type, const char* typeString);
    Scalar64Varbind(unsigned char*& cursor, unsigned short type, const char* typeString);
    Scalar64Varbind(const unsigned char*& cursor, const unsigned char* end, unsigned short type,
                    const char* typeString);

    // Writes the length field and the contents, without a tag.
    void Build(unsigned char*& cursor) const override;
    const char* Printable() const override;

    virtual void Value(long long value);
    virtual long long Value() const { return mValue; }

  protected:
    // Content size of the stored value; Counter64 treats it as unsigned.
    virtual unsigned short ContentSize() const;

  private:
    long long mValue = 0;
};

}  // namespace kestrune
