/*
 * Declares the base class that Packet derives from. Only the timestamp and peer address are stored
 * here. Every protocol field, the bindings and the encoded size come from a subclass through pure
 * virtual getters, so the base cannot be instantiated. The constructor sets the timestamp, which
 * can later be overwritten. The peer address starts at 0 until it is set.
 */
#pragma once

#include "values/builder.h"

namespace kestrune {

// Abstract base of a message: a creation time and a peer address, plus the flat interface of
// getters that every message kind answers.
class GenericPacket : public Builder {
  public:
    GenericPacket();
    ~GenericPacket() override = default;

    long TimeStamp() const { return mTimeStamp; }
    void TimeStamp(long seconds) { mTimeStamp = seconds; }
    unsigned long PeerAddress() const { return mPeerAddress; }
    void PeerAddress(unsigned long address) { mPeerAddress = address; }

    virtual unsigned int TotalLength() const = 0;
    virtual int Version() const = 0;
    virtual const char* Community() const = 0;
    virtual int VbListLength() const = 0;
    virtual const char* VbOID(int position) const = 0;
    virtual const char* VbType(int position) const = 0;
    virtual const char* VbData(int position) const = 0;
    virtual int RequestId() const = 0;
    virtual int ErrorIndex() const = 0;
    virtual int ErrorStatus() const = 0;
    virtual int GenericTrapType() const = 0;
    virtual int SpecificTrapType() const = 0;
    virtual unsigned long TimeTicks() const = 0;
    virtual const char* SenderIP() const = 0;
    virtual const char* SenderOID() const = 0;
    virtual unsigned char Type() const = 0;
    // Not pure, so a message kind without SNMPv2 trap bindings inherits the empty body and ignores
    // the call.
    virtual void AddV2TrapVarbinds(unsigned long ticks, const char* senderOid, int generic,
                                   int specific);

  protected:
    // Protected and deleted, so neither this base nor any subclass that keeps these can be copied
    // or assigned.
    GenericPacket(const GenericPacket&) = delete;
    GenericPacket& operator=(const GenericPacket&) = delete;

  private:
    long mTimeStamp;
    unsigned long mPeerAddress = 0;
};

}  // namespace kestrune
