/*
 * Chooses the value class for a received tag and hands it the bounded cursor. Each class's
 * constructor reads the length and contents and advances the cursor only when the element decodes.
 */
#include "values/value_factory.h"

#include "ber/tag_codes.h"
#include "values/counter64_varbind.h"
#include "values/counter_varbind.h"
#include "values/gauge_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/opaque_varbind.h"
#include "values/string_varbind.h"
#include "values/timetick_varbind.h"

namespace kestrune {

std::unique_ptr<Varbind> decodeValue(long type, const unsigned char*& cursor,
                                     const unsigned char* end) {
    switch (type) {
        case tag::kInteger:
            return std::make_unique<IntVarbind>(cursor, end);
        case tag::kOctetString:
            return std::make_unique<StringVarbind>(cursor, end);
        case tag::kObjectId:
            return std::make_unique<OidVarbind>(cursor, end);
        case tag::kIpAddress:
            return std::make_unique<IpAddrVarbind>(cursor, end);
        case tag::kCounter:
            return std::make_unique<CounterVarbind>(cursor, end);
        case tag::kGauge:
            return std::make_unique<GaugeVarbind>(cursor, end);
        case tag::kTimeTicks:
            return std::make_unique<TimetickVarbind>(cursor, end);
        case tag::kCounter64:
            return std::make_unique<Counter64Varbind>(cursor, end);
        // Any other tag becomes an OpaqueVarbind whose Type() reports kOpaque rather than the tag
        // received, so encoding it again writes the Opaque tag.
        default:
            return std::make_unique<OpaqueVarbind>(cursor, end);
    }
}

}  // namespace kestrune
