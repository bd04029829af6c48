#pragma once

#include <memory>

#include "message/pdu.h"

namespace kestrune {

// A new, default-constructed PDU of the class that carries the type code: 0xA0..0xA4, 0xA6
// and 0xA7. Null for every other code, GetBulkRequest (0xA5) among them, which has no class.
std::unique_ptr<Pdu> makePdu(unsigned int typeCode);

}  // namespace kestrune
