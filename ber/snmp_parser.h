#pragma once

#include <memory>

namespace kestrune {

class Packet;

// Decodes one received datagram into a new Packet, in the constructor, looking only at the
// datagram's bytes. A datagram whose outer length exceeds its size gives no message. A
// truncated or malformed element stops the decoding: the message is handed over as far as it
// was decoded, with complete bindings only. A PDU whose own fields did not decode completely
// is left out (the message then reports type 0xFF), so no half-read request-id is ever
// compared. A binding whose name is not an OBJECT IDENTIFIER is left out.
class SnmpParser {
  public:
    SnmpParser(const unsigned char* datagram, unsigned int size);
    ~SnmpParser();

    SnmpParser(const SnmpParser&) = delete;
    SnmpParser& operator=(const SnmpParser&) = delete;

    // The decoded message, or null; from this call on the caller owns it.
    Packet* packet();

  private:
    bool mOwnsPacket = true;
    Packet* mPacket = nullptr;
};

}  // namespace kestrune
