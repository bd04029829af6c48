/*
 * Constructors and encoder of the Gauge value: each constructor passes the Gauge tag and the name
 * "Gauge" to ScalarVarbind, and Build writes the tag byte before ScalarVarbind writes the rest.
 */
#include "values/gauge_varbind.h"

#include "ber/tag_codes.h"

namespace {
constexpr const char* kTypeString = "Gauge";
}

GaugeVarbind::GaugeVarbind() : ScalarVarbind(tag::kGauge, kTypeString) {}

GaugeVarbind::GaugeVarbind(unsigned long value) : ScalarVarbind(tag::kGauge, kTypeString) {
    Value(static_cast<unsigned long>(value));
}

GaugeVarbind::GaugeVarbind(unsigned char*& cursor)
    : ScalarVarbind(cursor, tag::kGauge, kTypeString) {}

GaugeVarbind::GaugeVarbind(const unsigned char*& cursor, const unsigned char* end)
    : ScalarVarbind(cursor, end, tag::kGauge, kTypeString) {}

void GaugeVarbind::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kGauge;
    ScalarVarbind::Build(cursor);
}
