#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "message/v1_pdu.h"

namespace kestrune {

// The SNMPv2 notifications: request-style fields plus a sender address that is not encoded.
// The address starts as 255.255.255.255 and is set only from a socket address.
class V2Notification : public V1Pdu {
  public:
    // Dotted text of the sender address, kept by the PDU.
    const char* SenderIP() const override;
    void SenderIP(const sockaddr_in* address);
    using V1Pdu::SenderIP;

  protected:
    explicit V2Notification(unsigned char type);

  private:
    std::uint32_t mSenderAddress = 0xFFFFFFFFu;  // network byte order
    mutable std::string mSenderText;
};

class InformPdu : public V2Notification {
  public:
    InformPdu();
};

class V2TrapPdu : public V2Notification {
  public:
    V2TrapPdu();
};

}  // namespace kestrune
