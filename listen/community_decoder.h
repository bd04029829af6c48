#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "message/packet.h"

namespace kestrune {

// Strict decoding of a received SNMPv1 or SNMPv2c notification for the receiver.
//
// The library's message decoder is lenient by design: it hands over whatever it could read.
// A receiver decides what to show and what to acknowledge, so this one accepts a datagram
// only when it is one whole, well-formed notification: every length matches its container,
// nothing follows the message, every value has a known type and a size that type allows.
// Anything else is refused with a named reason.

enum class CommunityOutcome {
    kOk,
    kMalformed,           // not well-formed BER, or a length that does not match its container
    kTrailingBytes,       // a whole message followed by more bytes
    kUnsupportedVersion,  // msgVersion other than 0 (SNMPv1) and 1 (SNMPv2c)
    kNotNotification,     // a well-formed message whose PDU is not a notification
    kBadValue,            // a binding or field value of an unknown type or impossible size
};
// "malformed message", "bytes after the message", ...: for the refusal reports.
const char* communityOutcomeText(CommunityOutcome outcome);

struct CommunityNotification {
    int version = 0;                          // 0 SNMPv1, 1 SNMPv2c
    std::uint8_t pduType = 0;                 // 0xA4 Trap, 0xA7 SNMPv2-Trap, 0xA6 InformRequest
    std::int32_t requestId = 0;               // SNMPv2c only
    std::span<const std::uint8_t> community;  // raw, inside the datagram
    // The whole request-id and variable-bindings elements, inside the datagram, from which
    // an InformRequest's Response is made.
    std::span<const std::uint8_t> requestIdElement;
    std::span<const std::uint8_t> bindingsElement;
    // The message as the library models it (version, community, PDU fields, bindings), for
    // the displays. Set only on kOk.
    std::unique_ptr<Packet> packet;
};

// Decodes `datagram`, looking only inside it. `out` is complete only on kOk.
[[nodiscard]] CommunityOutcome decodeCommunityNotification(std::span<const std::uint8_t> datagram,
                                                           CommunityNotification& out);

// Gives every OCTET STRING binding of `packet` that is not text the form the decoder above
// gives it: type OctetString, shown as hex (for messages decoded elsewhere, as SNMPv3 ones).
void showBinaryStringsAsHex(Packet& packet);

// The Response an InformRequest asks for (RFC 3416 4.2.7): same version, community,
// request-id and bindings, error-status and error-index 0. REQUIRES: `inform` decoded with
// kOk from a datagram that is still alive, pduType 0xA6.
std::vector<std::uint8_t> informResponse(const CommunityNotification& inform);

}  // namespace kestrune
