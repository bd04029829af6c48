/*
 * The Counter value as a TaggedScalar over the Counter tag, the name "Counter" and unsigned long,
 * with every TaggedScalar constructor.
 */
#pragma once

#include "ber/tag_codes.h"
#include "values/tagged_scalar.h"

namespace kestrune {

inline constexpr char kCounterVarbindTypeString[] = "Counter";

// The Counter value.
class CounterVarbind
    : public TaggedScalar<tag::kCounter, kCounterVarbindTypeString, unsigned long> {
  public:
    using TaggedScalar::TaggedScalar;
};

}  // namespace kestrune
