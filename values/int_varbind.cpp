/*
 * Constructors and encoder of the INTEGER value: each constructor passes the Integer tag and name
 * to ScalarVarbind; Build writes the tag byte, then ScalarVarbind writes the rest.
 */
#include "values/int_varbind.h"

#include "ber/tag_codes.h"

namespace {
constexpr const char* kTypeString = "Integer";
}

IntVarbind::IntVarbind() : ScalarVarbind(tag::kInteger, kTypeString) {}

// The int is converted to unsigned long, so a negative value arrives as its wrapped pattern.
IntVarbind::IntVarbind(int value) : ScalarVarbind(tag::kInteger, kTypeString) {
    Value(static_cast<unsigned long>(value));
}

IntVarbind::IntVarbind(unsigned char*& cursor)
    : ScalarVarbind(cursor, tag::kInteger, kTypeString) {}

IntVarbind::IntVarbind(const unsigned char*& cursor, const unsigned char* end)
    : ScalarVarbind(cursor, end, tag::kInteger, kTypeString) {}

void IntVarbind::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kInteger;
    ScalarVarbind::Build(cursor);
}
