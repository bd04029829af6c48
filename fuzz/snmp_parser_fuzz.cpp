// Feeds arbitrary bytes to the message decoder, then reads every getter of the message it
// gives, encodes it again into a heap buffer of exactly TotalLength() bytes, and decodes that
// encoding once more. Any read or write outside a buffer is a sanitizer report; a broken
// invariant aborts.
//
// Invariants checked:
// - Build writes every one of the TotalLength() bytes and nothing beyond them, and leaves the
//   caller's cursor on the first byte;
// - every value's Data() holds Length() bytes, and its Printable() is a terminated text;
// - a decoded message with a version and a request-style PDU (or with neither PDU nor
//   bindings) decodes again from its own encoding to the same fields and bindings. The other
//   messages are only re-encoded, as their encodings read differently by design: without a
//   version, the encoding starts with the community where the decoder reads the version tag;
//   an SNMPv1 Trap PDU that lacked some of its fields is written without them; and a message
//   without a PDU is written without its bindings (the decoder reads bindings even behind a
//   PDU tag it does not know).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ber/snmp_parser.h"
#include "message/packet.h"
#include "message/v1_trap_pdu.h"

using namespace kestrune;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads the whole text, so that an unterminated or dangling one is a sanitizer report.
std::string Text(const char* text) {
    return text == nullptr ? std::string("(null)") : std::string(text, std::strlen(text));
}

struct Summary {
    std::string version;
    std::string community;
    unsigned char type = 0;
    int requestId = 0;
    int errorStatus = 0;
    int errorIndex = 0;
    std::vector<std::string> bindings;
    bool operator==(const Summary&) const = default;
};

void ReadValue(const Varbind& value) {
    (void)value.Type();
    Text(value.TypeString());
    Text(value.Printable());
    Check(value.Printable() == value.Printable());  // the text is kept
    const std::unique_ptr<unsigned char[]> data(value.Data());
    Check(value.Length() >= 2 + value.DataLength());
}

// Reads every getter and returns what a second decoding must reproduce.
Summary ReadEverything(const Packet& packet) {
    Summary summary;
    try {
        summary.version = std::to_string(packet.Version());
    } catch (int code) {
        Check(code == 0);
        summary.version = "none";
    }
    summary.community = Text(packet.Community());
    summary.type = packet.Type();
    summary.requestId = packet.RequestId();
    summary.errorStatus = packet.ErrorStatus();
    summary.errorIndex = packet.ErrorIndex();
    (void)packet.GenericTrapType();
    (void)packet.SpecificTrapType();
    (void)packet.TimeTicks();
    Text(packet.SenderIP());
    Text(packet.SenderOID());
    (void)packet.TimeStamp();
    (void)packet.PeerAddress();
    Check((packet.pdu() == nullptr) == (packet.Type() == 0xFF));
    if (const Pdu* pdu = packet.pdu()) {
        Check(pdu->Length() >= 0);
        Check(pdu->Type() == packet.Type());
    }

    const int count = packet.VbListLength();
    for (int i = 0; i <= count + 1; ++i) {
        const std::string name = Text(packet.VbOID(i));
        const std::string type = Text(packet.VbType(i));
        const std::string data = Text(packet.VbData(i));
        const VbPair* pair = packet.GetVbNumber(i);
        Check((pair != nullptr) == (i >= 1 && i <= count));
        if (pair == nullptr) {
            Check(name == "NULL" && type == "NULL" && data == "NULL");
            continue;
        }
        // A decoded binding always has both parts, and its name is an identifier.
        Check(pair->OIDVarbind() != nullptr && pair->VarBind() != nullptr);
        Check(pair->OIDVarbind()->Type() == 0x06);
        ReadValue(*pair->OIDVarbind());
        ReadValue(*pair->VarBind());
        Check(pair->Length() >= 2);
        summary.bindings.push_back(name + " " + type + " " + data);
    }
    return summary;
}

// Builds the message into a heap buffer of exactly TotalLength() bytes, twice, over two
// different fillings: equal results show that every byte was written.
std::vector<std::uint8_t> Encode(const Packet& packet) {
    const unsigned int total = packet.TotalLength();
    std::vector<std::uint8_t> first(total, 0x00);
    std::vector<std::uint8_t> second(total, 0xFF);
    for (std::vector<std::uint8_t>* buffer : {&first, &second}) {
        unsigned char* cursor = buffer->data();
        packet.Build(cursor);
        Check(cursor == buffer->data());
    }
    Check(first == second);
    Check(total >= 2 && first[0] == 0x30);
    return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Work on a copy of exactly `size` bytes, so that a read past the end is always reported.
    const std::vector<std::uint8_t> datagram(data, data + size);
    SnmpParser parser(datagram.data(), static_cast<unsigned int>(datagram.size()));
    const std::unique_ptr<Packet> packet(parser.packet());
    if (!packet) return 0;

    const Summary summary = ReadEverything(*packet);
    const int bindings = packet->VbListLength();
    packet->AddV2TrapVarbinds(1, "1.3.6.1", 6, 1);  // a decoded message records no type code
    Check(packet->VbListLength() == bindings);

    const std::vector<std::uint8_t> encoded = Encode(*packet);
    const bool requestStyle =
        packet->pdu() != nullptr && dynamic_cast<const V1TrapPdu*>(packet->pdu()) == nullptr;
    const bool bare = packet->pdu() == nullptr && bindings == 0;
    if (summary.version == "none" || !(requestStyle || bare)) return 0;

    SnmpParser again(encoded.data(), static_cast<unsigned int>(encoded.size()));
    const std::unique_ptr<Packet> repeated(again.packet());
    Check(repeated != nullptr);
    Check(ReadEverything(*repeated) == summary);
    Check(Encode(*repeated) == encoded);
    return 0;
}
