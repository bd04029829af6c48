/*
 * Implements the SNMPv1 Trap PDU over five optional fields, each owned through a unique_ptr. A
 * setter always replaces its field with a fresh value object, and a getter answers 0 or null while
 * the field is unset. Build, Length and both Parse overloads walk the fields in the same order, so
 * the bytes written match the size counted.
 */
#include "message/v1_trap_pdu.h"

#include "ber/tag_codes.h"
#include "message/field_parsing.h"

namespace kestrune {

int V1TrapPdu::GenericTrapType() const {
    return mGenericTrap ? static_cast<int>(mGenericTrap->Value()) : 0;
}
void V1TrapPdu::GenericTrapType(int type) {
    // Replacing the field, rather than updating it, makes it encoded from now on, even when the
    // value is 0.
    mGenericTrap = std::make_unique<IntVarbind>(type);
}
int V1TrapPdu::SpecificTrapType() const {
    return mSpecificTrap ? static_cast<int>(mSpecificTrap->Value()) : 0;
}
void V1TrapPdu::SpecificTrapType(int type) {
    mSpecificTrap = std::make_unique<IntVarbind>(type);
}
unsigned long V1TrapPdu::TimeTicks() const {
    return mTimeStamp ? mTimeStamp->Value() : 0;
}
void V1TrapPdu::TimeTicks(unsigned long ticks) {
    mTimeStamp = std::make_unique<TimetickVarbind>(ticks);
}
const char* V1TrapPdu::SenderIP() const {
    return mAgentAddr ? mAgentAddr->Value() : nullptr;
}
void V1TrapPdu::SenderIP(const char* text) {
    mAgentAddr = std::make_unique<IpAddrVarbind>(text);
}
const char* V1TrapPdu::SenderOID() const {
    return mEnterprise ? mEnterprise->Value() : nullptr;
}
void V1TrapPdu::SenderOID(const char* text) {
    mEnterprise = std::make_unique<OidVarbind>(text);
}

void V1TrapPdu::Build(unsigned char*& cursor) const {
    if (mEnterprise) mEnterprise->Build(cursor);
    if (mAgentAddr) mAgentAddr->Build(cursor);
    if (mGenericTrap) mGenericTrap->Build(cursor);
    if (mSpecificTrap) mSpecificTrap->Build(cursor);
    if (mTimeStamp) mTimeStamp->Build(cursor);
}

// Unset fields count 0, matching Build, which skips them; a message sized before a setter runs
// must be measured again.
int V1TrapPdu::Length() const {
    return (mEnterprise ? mEnterprise->Length() : 0) + (mAgentAddr ? mAgentAddr->Length() : 0) +
           (mGenericTrap ? mGenericTrap->Length() : 0) +
           (mSpecificTrap ? mSpecificTrap->Length() : 0) + (mTimeStamp ? mTimeStamp->Length() : 0);
}

// A field whose tag differs keeps its earlier object, possibly null, so it stays out of a later
// Build.
void V1TrapPdu::Parse(unsigned char*& cursor) {
    parseField(cursor, tag::kObjectId, mEnterprise);
    parseField(cursor, tag::kIpAddress, mAgentAddr);
    parseField(cursor, tag::kInteger, mGenericTrap);
    parseField(cursor, tag::kInteger, mSpecificTrap);
    parseField(cursor, tag::kTimeTicks, mTimeStamp);
}

// A failed field keeps its old object, because the templated parser assigns a value only once it
// has decoded without fault.
bool V1TrapPdu::Parse(const unsigned char*& cursor, const unsigned char* end) {
    return parseField(cursor, end, tag::kObjectId, mEnterprise) &&
           parseField(cursor, end, tag::kIpAddress, mAgentAddr) &&
           parseField(cursor, end, tag::kInteger, mGenericTrap) &&
           parseField(cursor, end, tag::kInteger, mSpecificTrap) &&
           parseField(cursor, end, tag::kTimeTicks, mTimeStamp);
}

}  // namespace kestrune
