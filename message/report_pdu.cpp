// The Report PDU's constructor, apart from the other PDUs' so that its vtable and type
// information (and their relocations, which the loader applies on every start) stay out of
// programs that never make one: the v1/v2c sender's start-up is measured in instructions.
#include "ber/tag_codes.h"
#include "message/v1_pdu.h"

namespace kestrune {

ReportPdu::ReportPdu() : V1Pdu(tag::kReport) {}

}  // namespace kestrune
