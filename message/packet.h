#pragma once

#include <memory>

#include "message/generic_packet.h"
#include "message/pdu.h"
#include "message/varbind_list.h"
#include "message/vb_pair.h"
#include "values/int_varbind.h"
#include "values/string_varbind.h"

namespace kestrune {

// Version text of the message library.
extern const char* const gVersionNumber;

// One SNMP message: a version, a community, a PDU and a variable-binding list, each owned.
// Getters of PDU fields forward to the PDU and answer 0 or null without one; for the SNMPv2
// notifications (PDU type 0xA6 or 0xA7) the trap-style values are derived from the bindings.
// Setters that take an object take it over and delete the one they replace. Copies are not
// allowed.
class Packet : public GenericPacket {
  public:
    // Community "public", no version, type code 0, no PDU, an empty binding list.
    Packet();
    // As Packet(), with the version number and the PDU chosen by Type(pduType).
    Packet(unsigned int pduType, unsigned int version);
    ~Packet() override;

    static const char* PktLibVersion() { return gVersionNumber; }

    // Records the type code; for 0xA0..0xA4, 0xA6 and 0xA7 also replaces the PDU with a new
    // one of that kind. Any other code only records it.
    void Type(unsigned int code);
    // The PDU's type code, or 0xFF without a PDU.
    unsigned char Type() const override;
    Pdu* pdu() const { return mPdu.get(); }
    void pdu(Pdu* pdu);

    // Throws int 0 when the message has no version.
    int Version() const override;
    void Version(int version);
    void Version(IntVarbind* version);
    // The community text, or null without one.
    const char* Community() const override;
    void Community(const char* text);
    void Community(StringVarbind* community);

    VarbindList* VbList() const { return mList.get(); }
    void VbList(VarbindList* list);
    // Appends through the list, which takes the pair over; without a list the caller keeps it.
    void Add(VbPair* pair);
    int VbListLength() const override;
    // The pair at `position`, counted from 1; null outside 1..VbListLength().
    VbPair* GetVbNumber(int position) const;
    // Name, value type and value text of the pair at `position`; "NULL" where there is no
    // such pair, or the pair lacks that part.
    const char* VbOID(int position) const override;
    const char* VbType(int position) const override;
    const char* VbData(int position) const override;

    int RequestId() const override;
    int ErrorIndex() const override;
    int ErrorStatus() const override;
    int GenericTrapType() const override;
    int SpecificTrapType() const override;
    unsigned long TimeTicks() const override;
    const char* SenderIP() const override;
    const char* SenderOID() const override;
    virtual void RequestId(int id);
    virtual void ErrorIndex(int index);
    virtual void ErrorStatus(int status);
    virtual void GenericTrapType(int type);
    virtual void SpecificTrapType(int type);
    virtual void TimeTicks(unsigned long ticks);
    virtual void SenderIP(const char* text);
    virtual void SenderOID(const char* text);

    // Puts sysUpTime.0 (the ticks) and snmpTrapOID.0 at the head of the bindings of a message
    // whose recorded type code is 0xA6 or 0xA7; otherwise does nothing.
    void AddV2TrapVarbinds(unsigned long ticks, const char* senderOid, int generic,
                           int specific) override;

    // Size of the contents of the outer SEQUENCE.
    int Length() const;
    // Size of the whole encoded message.
    unsigned int TotalLength() const override;
    // Writes TotalLength() bytes at the cursor and leaves the cursor on the message's first
    // byte. Without a PDU only the SEQUENCE header, version and community are written, and
    // the sizes count just those.
    void Build(unsigned char*& cursor) const override;

    // The PDU element alone (type code, length field, fields and bindings), as an SNMPv3
    // ScopedPDU carries it: its total size, 0 without a PDU; and its writer, which moves the
    // cursor past what it wrote and writes nothing without a PDU.
    unsigned int PduTotalLength() const;
    void BuildPdu(unsigned char*& cursor) const;

  private:
    // The decoder reads the community into the message's own value.
    friend class SnmpParser;
    // Contents of the binding list, 0 without one.
    unsigned int ListContentLength() const;
    // Contents of the PDU: its fields and a binding list of `listContent` content bytes.
    // REQUIRES: a PDU.
    unsigned int PduLength(unsigned int listContent) const;
    // Contents of the outer SEQUENCE for a PDU of `pduLength` content bytes.
    unsigned int LengthFor(unsigned int pduLength) const;
    std::unique_ptr<StringVarbind> mCommunity;
    std::unique_ptr<IntVarbind> mVersion;
    unsigned int mTypeCode = 0;
    std::unique_ptr<Pdu> mPdu;
    std::unique_ptr<VarbindList> mList;
};

}  // namespace kestrune
