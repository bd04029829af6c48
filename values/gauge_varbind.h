/*
 * The Gauge value as a TaggedScalar over the Gauge tag, the name "Gauge" and unsigned long.
 */
#pragma once

#include "ber/tag_codes.h"
#include "values/tagged_scalar.h"

namespace kestrune {

inline constexpr char kGaugeVarbindTypeString[] = "Gauge";

// The Gauge value.
class GaugeVarbind : public TaggedScalar<tag::kGauge, kGaugeVarbindTypeString, unsigned long> {
  public:
    using TaggedScalar::TaggedScalar;
};

}  // namespace kestrune
