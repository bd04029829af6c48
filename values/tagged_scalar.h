#pragma once

#include "values/scalar_varbind.h"

namespace kestrune {

// A 32-bit numeric value of one BER type: the tag it writes, its type string and the kind of
// number it is made from. IntVarbind, CounterVarbind, GaugeVarbind and TimetickVarbind are
// this template with their own three parameters.
template <unsigned char Tag, const char* Name, typename Number>
class TaggedScalar : public ScalarVarbind {
  public:
    TaggedScalar() : ScalarVarbind(Tag, Name) {}
    // Sets the value from the number; only its 32-bit pattern is kept.
    explicit TaggedScalar(Number value) : ScalarVarbind(Tag, Name) {
        Value(static_cast<unsigned long>(value));
    }
    // Decoding, the cursor on the length field.
    explicit TaggedScalar(unsigned char*& cursor) : ScalarVarbind(cursor, Tag, Name) {}
    // Bounded decoding; see Varbind.
    TaggedScalar(const unsigned char*& cursor, const unsigned char* end)
        : ScalarVarbind(cursor, end, Tag, Name) {}

    void Build(unsigned char*& cursor) const override {
        *cursor++ = Tag;
        ScalarVarbind::Build(cursor);
    }
};

}  // namespace kestrune
