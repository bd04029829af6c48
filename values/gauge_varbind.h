#pragma once

#include "values/scalar_varbind.h"

// The Gauge value.
class GaugeVarbind : public ScalarVarbind {
  public:
    GaugeVarbind();
    explicit GaugeVarbind(unsigned long value);
    explicit GaugeVarbind(unsigned char*& cursor);
    GaugeVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
};
