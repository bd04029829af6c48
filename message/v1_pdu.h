#pragma once

#include "message/pdu.h"
#include "values/int_varbind.h"

namespace kestrune {

// The request-style PDU: request-id, error-status and error-index, three INTEGERs.
class V1Pdu : public Pdu {
  public:
    ~V1Pdu() override = default;

    int RequestId() const override;
    void RequestId(int id) override;
    int ErrorIndex() const override;
    void ErrorIndex(int index) override;
    int ErrorStatus() const override;
    void ErrorStatus(int status) override;

    void Build(unsigned char*& cursor) const override;
    int Length() const override;
    void Parse(unsigned char*& cursor) override;
    bool Parse(const unsigned char*& cursor, const unsigned char* end) override;
    unsigned char Type() const override { return mType; }

    // Turns the PDU into a GetResponse in place and returns it.
    V1Pdu* MakeResponsePdu();

  protected:
    // request-id is the current time in seconds, error-status and error-index 0.
    explicit V1Pdu(unsigned char type);

  private:
    // Held in place: nothing outside the PDU ever holds or replaces these values.
    IntVarbind mRequestId;
    IntVarbind mErrorStatus{0};
    IntVarbind mErrorIndex{0};
    unsigned char mType;
};

class V1GetPdu : public V1Pdu {
  public:
    V1GetPdu();
};

class V1GetNextPdu : public V1Pdu {
  public:
    V1GetNextPdu();
};

class V1ResponsePdu : public V1Pdu {
  public:
    V1ResponsePdu();
};

class V1SetPdu : public V1Pdu {
  public:
    V1SetPdu();
};

// The Report PDU (0xA8) of SNMPv3. The v1/v2c decoder creates no PDU for its type code; the
// v3 decoder and a receiver answering with a Report create it directly. Defined in
// report_pdu.cpp, so that a program that never makes one links none of it.
class ReportPdu : public V1Pdu {
  public:
    ReportPdu();
};

}  // namespace kestrune
