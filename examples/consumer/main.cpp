// Builds an SNMPv1 Trap with the kestrune library and prints its encoding as hex bytes, ten to
// a line, as `kestrune -p h` prints them. With the fields below the output equals that of
//   kestrune -d 127.0.0.1 -p h -o 1.3.6.1.4.1 -i 10.0.0.1 -t 100 -v 1.3.6.1.2.1.1.5.0 s host7
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "message/packet.h"
#include "message/vb_pair.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

int main() {
    Packet packet;
    packet.Version(0);
    packet.Community("public");
    packet.Type(0xA4);  // Trap-PDU; the PDU fields below need it
    packet.SenderOID("1.3.6.1.4.1");
    packet.SenderIP("10.0.0.1");
    packet.TimeTicks(100);
    packet.GenericTrapType(6);
    packet.SpecificTrapType(1);

    // The pair takes over its name and value, and the message takes over the pair.
    auto name = std::make_unique<OidVarbind>("1.3.6.1.2.1.1.5.0");
    auto value = std::make_unique<StringVarbind>("host7");
    auto pair = std::make_unique<VbPair>(name.release(), value.release());
    packet.Add(pair.release());

    // Sizes first, then the encoding into a buffer of exactly that size.
    std::vector<unsigned char> bytes(packet.TotalLength());
    unsigned char* cursor = bytes.data();
    packet.Build(cursor);

    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0 && i % 10 == 0) std::putchar('\n');
        std::printf("%02x ", bytes[i]);
    }
    std::putchar('\n');
    return 0;
}
