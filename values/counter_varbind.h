#pragma once

#include "values/scalar_varbind.h"

// The Counter value.
class CounterVarbind : public ScalarVarbind {
  public:
    CounterVarbind();
    explicit CounterVarbind(unsigned long value);
    explicit CounterVarbind(unsigned char*& cursor);
    CounterVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
};
