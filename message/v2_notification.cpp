#include "message/v2_notification.h"

#include <arpa/inet.h>

#include "ber/tag_codes.h"

namespace kestrune {

V2Notification::V2Notification(unsigned char type) : V1Pdu(type) {}

const char* V2Notification::SenderIP() const {
    // Kept by the PDU, so the text stays valid while the PDU lives.
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = mSenderAddress;
    inet_ntop(AF_INET, &address, text, sizeof text);
    mSenderText = text;
    return mSenderText.c_str();
}

void V2Notification::SenderIP(const sockaddr_in* address) {
    if (address != nullptr) mSenderAddress = address->sin_addr.s_addr;
}

InformPdu::InformPdu() : V2Notification(tag::kInformRequest) {}
V2TrapPdu::V2TrapPdu() : V2Notification(tag::kV2Trap) {}

}  // namespace kestrune
