/*
 * Constructors and encoder of the Counter value: each constructor passes the Counter tag and the
 * type name "Counter" to ScalarVarbind, and Build writes the tag byte before ScalarVarbind writes
 * the rest of the encoding.
 */
#include "values/counter_varbind.h"

#include "ber/tag_codes.h"

namespace {
constexpr const char* kTypeString = "Counter";
}

CounterVarbind::CounterVarbind() : ScalarVarbind(tag::kCounter, kTypeString) {}

CounterVarbind::CounterVarbind(unsigned long value) : ScalarVarbind(tag::kCounter, kTypeString) {
    Value(static_cast<unsigned long>(value));
}

CounterVarbind::CounterVarbind(unsigned char*& cursor)
    : ScalarVarbind(cursor, tag::kCounter, kTypeString) {}

CounterVarbind::CounterVarbind(const unsigned char*& cursor, const unsigned char* end)
    : ScalarVarbind(cursor, end, tag::kCounter, kTypeString) {}

void CounterVarbind::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kCounter;
    ScalarVarbind::Build(cursor);
}
