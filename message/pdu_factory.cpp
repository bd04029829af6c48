/*
 * Maps a PDU type code to a new, default-constructed PDU of the matching class. Packet::Type keeps
 * its current PDU whenever this returns null.
 */
#include "message/pdu_factory.h"

#include "ber/tag_codes.h"
#include "message/v1_pdu.h"
#include "message/v1_trap_pdu.h"
#include "message/v2_notification.h"

namespace kestrune {

std::unique_ptr<Pdu> makePdu(unsigned int typeCode) {
    switch (typeCode) {
        case tag::kGetRequest:
            return std::make_unique<V1GetPdu>();
        case tag::kGetNextRequest:
            return std::make_unique<V1GetNextPdu>();
        case tag::kGetResponse:
            return std::make_unique<V1ResponsePdu>();
        case tag::kSetRequest:
            return std::make_unique<V1SetPdu>();
        case tag::kV1Trap:
            return std::make_unique<V1TrapPdu>();
        case tag::kInformRequest:
            return std::make_unique<InformPdu>();
        case tag::kV2Trap:
            return std::make_unique<V2TrapPdu>();
        // Report, GetBulkRequest and any unknown code land here, so every caller must test the
        // result for null.
        default:
            return nullptr;
    }
}

}  // namespace kestrune
