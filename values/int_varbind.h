#pragma once

#include "values/scalar_varbind.h"

// The INTEGER value.
class IntVarbind : public ScalarVarbind {
  public:
    IntVarbind();
    explicit IntVarbind(int value);
    explicit IntVarbind(unsigned char*& cursor);
    IntVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
};
