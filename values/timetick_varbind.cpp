/*
 * Defines TimetickVarbind over ScalarVarbind with tag kTimeTicks and type string "TimeTick": a
 * value constructor, two decoding constructors and Build.
 */
#include "values/timetick_varbind.h"

#include "ber/tag_codes.h"

namespace {
constexpr const char* kTypeString = "TimeTick";
}

TimetickVarbind::TimetickVarbind() : ScalarVarbind(tag::kTimeTicks, kTypeString) {}

TimetickVarbind::TimetickVarbind(unsigned long ticks)
    : ScalarVarbind(tag::kTimeTicks, kTypeString) {
    Value(static_cast<unsigned long>(ticks));
}

TimetickVarbind::TimetickVarbind(unsigned char*& cursor)
    : ScalarVarbind(cursor, tag::kTimeTicks, kTypeString) {}

TimetickVarbind::TimetickVarbind(const unsigned char*& cursor, const unsigned char* end)
    : ScalarVarbind(cursor, end, tag::kTimeTicks, kTypeString) {}

// Writes the tag byte before the base's length and contents.
void TimetickVarbind::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kTimeTicks;
    ScalarVarbind::Build(cursor);
}
