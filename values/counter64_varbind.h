#pragma once

#include "values/scalar64_varbind.h"

namespace kestrune {

// The Counter64 value. It holds a magnitude: a negative number is stored negated, and the
// contents are those of a non-negative number (128 is 00 80; 2^64 - 1 is 00 FF .. FF).
class Counter64Varbind : public Scalar64Varbind {
  public:
    Counter64Varbind();
    explicit Counter64Varbind(long long value);
    explicit Counter64Varbind(unsigned char*& cursor);
    Counter64Varbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;

  protected:
    unsigned short ContentSize() const override;
};

}  // namespace kestrune
