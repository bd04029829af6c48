#pragma once

#include "values/scalar_varbind.h"

// The TimeTicks value.
class TimetickVarbind : public ScalarVarbind {
  public:
    TimetickVarbind();
    explicit TimetickVarbind(unsigned long ticks);
    explicit TimetickVarbind(unsigned char*& cursor);
    TimetickVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
};
