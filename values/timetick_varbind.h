/*
 * Declares the TimeTicks value as TaggedScalar with tag kTimeTicks, type string "TimeTick" and
 * unsigned long numbers.
 */
#pragma once

#include "ber/tag_codes.h"
#include "values/tagged_scalar.h"

namespace kestrune {

inline constexpr char kTimetickVarbindTypeString[] = "TimeTick";

// The TimeTicks value.
class TimetickVarbind
    : public TaggedScalar<tag::kTimeTicks, kTimetickVarbindTypeString, unsigned long> {
  public:
    using TaggedScalar::TaggedScalar;
};

}  // namespace kestrune
