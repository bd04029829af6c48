#pragma once

#include "values/builder.h"

namespace kestrune {

// The protocol data unit: the fields between the PDU's length field and its variable-bindings
// SEQUENCE. The PDU tag, its length field and the bindings are written and read by the message
// and the decoder. Fields a PDU kind lacks answer neutral values (0 or null) and their setters
// do nothing, so callers never test the PDU kind first.
class Pdu : public Builder {
  public:
    ~Pdu() override = default;

    virtual int RequestId() const { return 0; }
    virtual void RequestId(int) {}
    virtual int ErrorIndex() const { return 0; }
    virtual void ErrorIndex(int) {}
    virtual int ErrorStatus() const { return 0; }
    virtual void ErrorStatus(int) {}
    virtual int GenericTrapType() const { return 0; }
    virtual void GenericTrapType(int) {}
    virtual int SpecificTrapType() const { return 0; }
    virtual void SpecificTrapType(int) {}
    virtual unsigned long TimeTicks() const { return 0; }
    virtual void TimeTicks(unsigned long) {}
    virtual const char* SenderIP() const { return nullptr; }
    virtual void SenderIP(const char*) {}
    virtual const char* SenderOID() const { return nullptr; }
    virtual void SenderOID(const char*) {}

    // Size of the fields Build writes.
    virtual int Length() const = 0;
    // Reads the fields, trusting the bytes; the cursor stands just past the PDU length field.
    virtual void Parse(unsigned char*& cursor) = 0;
    // Reads the fields looking only at [cursor, end). A field whose tag differs from the
    // expected one keeps its value, and only its tag byte is passed. Returns false when a
    // field is truncated or malformed; the fields read before it stay set.
    virtual bool Parse(const unsigned char*& cursor, const unsigned char* end) = 0;
    virtual unsigned char Type() const = 0;

  protected:
    Pdu() = default;
    Pdu(const Pdu&) = delete;
    Pdu& operator=(const Pdu&) = delete;
};

}  // namespace kestrune
