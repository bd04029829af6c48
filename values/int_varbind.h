/*
 * The INTEGER value as a TaggedScalar over the Integer tag, the name "Integer" and int.
 */
#pragma once

#include "ber/tag_codes.h"
#include "values/tagged_scalar.h"

namespace kestrune {

inline constexpr char kIntVarbindTypeString[] = "Integer";

// The INTEGER value.
class IntVarbind : public TaggedScalar<tag::kInteger, kIntVarbindTypeString, int> {
  public:
    using TaggedScalar::TaggedScalar;
};

}  // namespace kestrune
