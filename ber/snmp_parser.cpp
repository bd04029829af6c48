#include "ber/snmp_parser.h"

#include <memory>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"
#include "message/field_parsing.h"
#include "message/packet.h"
#include "message/pdu_factory.h"
#include "values/int_varbind.h"
#include "values/oid_varbind.h"
#include "values/value_factory.h"

namespace kestrune {

namespace {

void decodeBindings(Packet& packet, const unsigned char*& cursor, const unsigned char* end) {
    bool nameExpected = true;
    std::unique_ptr<OidVarbind> name;
    bool skipBinding = false;  // the name was not an OBJECT IDENTIFIER
    long ignored = 0;
    while (cursor < end) {
        if (nameExpected) {
            // The binding's SEQUENCE header: tag not inspected, length not used.
            ++cursor;
            if (!decodeLength(cursor, end, &ignored)) return;
        }
        long type = 0;
        if (!decodeTag(cursor, end, &type)) return;
        std::unique_ptr<Varbind> element = decodeValue(type, cursor, end);
        if (element->Malformed()) return;
        if (nameExpected) {
            skipBinding = type != tag::kObjectId;
            if (!skipBinding) name.reset(static_cast<OidVarbind*>(element.release()));
        } else {
            if (!skipBinding) packet.Add(new VbPair(name.release(), element.release()));
            skipBinding = false;
        }
        nameExpected = !nameExpected;
    }
    // A name left without its value is dropped with `name`.
}

}  // namespace

SnmpParser::SnmpParser(const unsigned char* datagram, unsigned int size) {
    if (datagram == nullptr) return;
    const unsigned char* cursor = datagram;
    const unsigned char* const end = datagram + size;
    long length = 0;
    // The outer SEQUENCE: tag not inspected; a length beyond the datagram rejects it.
    if (cursor >= end) return;
    ++cursor;
    if (!decodeLength(cursor, end, &length) || static_cast<unsigned long>(length) > size) return;

    auto packet = std::make_unique<Packet>();
    std::unique_ptr<IntVarbind> version;
    // The community is read into the message's own value, which keeps "public" when the
    // element is missing or malformed.
    const bool headerRead = parseField(cursor, end, tag::kInteger, version) &&
                            parseField(cursor, end, tag::kOctetString, *packet->mCommunity);
    if (version) packet->Version(version.release());
    if (headerRead && cursor < end) {
        std::unique_ptr<Pdu> pdu = makePdu(*cursor++);  // no PDU for 0xA5 and unknown tags
        // A PDU is handed over only once its own fields decoded completely, so that no field
        // is reported with a value it did not receive.
        if (decodeLength(cursor, end, &length) && (!pdu || pdu->Parse(cursor, end))) {
            packet->pdu(pdu.release());
            // The bindings SEQUENCE: tag not inspected; the bindings end L bytes further on,
            // or at the end of the datagram if that comes first.
            if (cursor < end) {
                ++cursor;
                if (decodeLength(cursor, end, &length)) {
                    const auto remaining = static_cast<unsigned long>(end - cursor);
                    const unsigned char* listEnd =
                        cursor + (static_cast<unsigned long>(length) < remaining
                                      ? static_cast<unsigned long>(length)
                                      : remaining);
                    decodeBindings(*packet, cursor, listEnd);
                }
            }
        }
    }
    mPacket = packet.release();
}

SnmpParser::~SnmpParser() {
    if (mOwnsPacket) delete mPacket;
}

Packet* SnmpParser::packet() {
    mOwnsPacket = false;
    return mPacket;
}

}  // namespace kestrune
