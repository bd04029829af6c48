#pragma once

#include <memory>

#include "message/pdu.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/timetick_varbind.h"

namespace kestrune {

// The SNMPv1 Trap PDU. Every field starts unset; unset fields answer 0 or null and are not
// encoded. Fields are written in the order enterprise, agent-addr, generic-trap,
// specific-trap, time-stamp.
class V1TrapPdu : public Pdu {
  public:
    V1TrapPdu() = default;
    ~V1TrapPdu() override = default;

    int GenericTrapType() const override;
    void GenericTrapType(int type) override;
    int SpecificTrapType() const override;
    void SpecificTrapType(int type) override;
    unsigned long TimeTicks() const override;
    void TimeTicks(unsigned long ticks) override;
    const char* SenderIP() const override;
    void SenderIP(const char* text) override;
    const char* SenderOID() const override;
    void SenderOID(const char* text) override;

    void Build(unsigned char*& cursor) const override;
    int Length() const override;
    void Parse(unsigned char*& cursor) override;
    bool Parse(const unsigned char*& cursor, const unsigned char* end) override;
    unsigned char Type() const override { return 0xA4; }

  private:
    std::unique_ptr<IntVarbind> mGenericTrap;
    std::unique_ptr<IntVarbind> mSpecificTrap;
    std::unique_ptr<TimetickVarbind> mTimeStamp;
    std::unique_ptr<OidVarbind> mEnterprise;
    std::unique_ptr<IpAddrVarbind> mAgentAddr;
};

}  // namespace kestrune
