#pragma once

#include "ber/tag_codes.h"
#include "values/tagged_scalar.h"

inline constexpr char kTimetickVarbindTypeString[] = "TimeTick";

// The TimeTicks value.
class TimetickVarbind
    : public TaggedScalar<tag::kTimeTicks, kTimetickVarbindTypeString, unsigned long> {
  public:
    using TaggedScalar::TaggedScalar;
};
