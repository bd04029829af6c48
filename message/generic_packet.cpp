/*
 * Stamps a new message with the current time in seconds; the base AddV2TrapVarbinds does nothing.
 */
#include "message/generic_packet.h"

#include <ctime>

namespace kestrune {

GenericPacket::GenericPacket() : mTimeStamp(static_cast<long>(std::time(nullptr))) {}

void GenericPacket::AddV2TrapVarbinds(unsigned long, const char*, int, int) {}

}  // namespace kestrune
