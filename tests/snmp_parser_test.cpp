// The message decoder: whole messages of every PDU type, the outer-length check, PDUs without
// a class, NULL and unknown value tags, incomplete and misnamed bindings, ownership of the
// decoded message, and safety: every truncated prefix of a valid datagram, in a heap buffer
// of exactly its size, decodes cleanly to complete bindings only.

#include "ber/snmp_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hex_helpers.h"
#include "message/packet.h"
#include "values/counter64_varbind.h"
#include "values/counter_varbind.h"
#include "values/gauge_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/opaque_varbind.h"
#include "values/string_varbind.h"
#include "values/timetick_varbind.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// Decodes `bytes` from a heap buffer of exactly their size; the caller owns the message.
std::unique_ptr<Packet> Decode(const Bytes& bytes) {
    // The exact-size heap copy leaves no spare capacity after the last byte, so any read past the
    // end leaves the buffer.
    const hex::Exact exact(bytes);
    SnmpParser parser(exact.begin(), static_cast<unsigned int>(exact.size()));
    // The parser hands its message over through packet(); the unique_ptr makes the caller its
    // owner, as TheCallerOwnsTheMessageOnceItIsTakenOver checks.
    return std::unique_ptr<Packet>(parser.packet());
}

Bytes EncodePacket(const Packet& packet) {
    // Sized by TotalLength, and Build fills the encoding in from the first byte.
    Bytes bytes(packet.TotalLength());
    unsigned char* cursor = bytes.data();
    packet.Build(cursor);
    return bytes;
}

struct Binding {
    std::string name;
    std::string type;
    std::string data;
    bool operator==(const Binding&) const = default;
};

std::vector<Binding> Bindings(const Packet& packet) {
    std::vector<Binding> bindings;
    // Binding positions are 1-based, from 1 through VbListLength.
    for (int i = 1; i <= packet.VbListLength(); ++i) {
        bindings.push_back({packet.VbOID(i), packet.VbType(i), packet.VbData(i)});
    }
    return bindings;
}

// GetResponse, version 1, community "public", request-id 1234, two bindings.
const char* const kGetResponse =
    "30 3B 02 01 01 04 06 70 75 62 6C 69 63 A2 2E 02 02 04 D2 02 01 00 02 01 00 30 22"
    " 30 11 06 08 2B 06 01 02 01 01 05 00 04 05 68 6F 73 74 37"
    " 30 0D 06 08 2B 06 01 02 01 01 03 00 43 01 64";

// The 39-byte SNMPv1 Trap with one binding added.
const char* const kV1Trap =
    "30 34 02 01 00 04 06 70 75 62 6C 69 63 A4 27 06 05 2B 06 01 04 01 40 04 0A 00 00 01"
    " 02 01 06 02 01 01 43 01 64 30 0F 30 0D 06 08 2B 06 01 04 01 81 FD 59 02 01 2A";

TEST(SnmpParser, DecodesAGetResponseWithItsBindingsInOrder) {
    const auto packet = Decode(hex::Parse(kGetResponse));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Version(), 1);
    EXPECT_STREQ(packet->Community(), "public");
    EXPECT_EQ(packet->Type(), 0xA2);
    EXPECT_EQ(packet->RequestId(), 1234);
    EXPECT_EQ(packet->ErrorStatus(), 0);
    EXPECT_EQ(packet->ErrorIndex(), 0);
    // Bindings come out in the order they appear in the datagram.
    EXPECT_EQ(Bindings(*packet), (std::vector<Binding>{
                                     {"1.3.6.1.2.1.1.5.0", "String", "host7"},
                                     {"1.3.6.1.2.1.1.3.0", "TimeTick", "100"},
                                 }));
    // The same message built from objects encodes to the same bytes.
    Packet built;
    // Community is never set, yet the encoding matches kGetResponse, so a new Packet's default
    // community encodes as "public"; error status and error index stay at their default 0.
    built.Version(1);
    built.Type(0xA2);
    built.RequestId(1234);
    built.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind("host7")));
    built.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.3.0"), new TimetickVarbind(100UL)));
    EXPECT_EQ(hex::Format(EncodePacket(built)), hex::Canonical(kGetResponse));
    // Re-encoding the decoded message gives back the original bytes.
    EXPECT_EQ(hex::Format(EncodePacket(*packet)), hex::Canonical(kGetResponse));
}

TEST(SnmpParser, DecodesAnSnmpV1TrapWithItsFieldsAndBindings) {
    const auto packet = Decode(hex::Parse(kV1Trap));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Version(), 0);
    EXPECT_EQ(packet->Type(), 0xA4);
    EXPECT_STREQ(packet->SenderOID(), "1.3.6.1.4.1");
    EXPECT_STREQ(packet->SenderIP(), "10.0.0.1");
    EXPECT_EQ(packet->GenericTrapType(), 6);
    EXPECT_EQ(packet->SpecificTrapType(), 1);
    EXPECT_EQ(packet->TimeTicks(), 100u);
    EXPECT_EQ(Bindings(*packet), (std::vector<Binding>{{"1.3.6.1.4.1.32473", "Integer", "42"}}));
    EXPECT_EQ(hex::Format(EncodePacket(*packet)), hex::Canonical(kV1Trap));
}

TEST(SnmpParser, DecodesEveryPduTypeWithAClass) {
    // Every PDU tag with a class except 0xA4, whose trap fields differ, and 0xA5, which decodes
    // without a PDU.
    for (unsigned int type : {0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA6u, 0xA7u}) {
        SCOPED_TRACE(type);
        Packet sent;
        sent.Version(1);
        sent.Community("c");
        sent.Type(type);
        // A negative request-id checks that the sign survives encoding and decoding.
        sent.RequestId(-77);
        sent.ErrorStatus(3);
        sent.ErrorIndex(2);
        sent.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.1.0"), nullptr));
        const auto packet = Decode(EncodePacket(sent));
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->Type(), type);
        EXPECT_EQ(packet->RequestId(), -77);
        EXPECT_EQ(packet->ErrorStatus(), 3);
        EXPECT_EQ(packet->ErrorIndex(), 2);
        EXPECT_STREQ(packet->Community(), "c");
        // The missing value went out as NULL and comes back as an empty Opaque.
        EXPECT_EQ(Bindings(*packet), (std::vector<Binding>{{"1.3.6.1.2.1.1.1.0", "Opaque", ""}}));
    }
}

TEST(SnmpParser, OuterLengthBeyondTheDatagramGivesNoMessage) {
    Bytes bytes = hex::Parse(kGetResponse);
    // kGetResponse is 61 bytes long; its outer length becomes 62, one more than the whole
    // datagram.
    bytes[1] = static_cast<unsigned char>(bytes.size() + 1);
    SnmpParser parser(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_EQ(parser.packet(), nullptr);
    // A second call is also null: a failed decode stays failed.
    EXPECT_EQ(parser.packet(), nullptr);

    // The size itself is allowed: the tag and length bytes are not subtracted first.
    bytes[1] = static_cast<unsigned char>(bytes.size());
    const auto packet = Decode(bytes);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Bindings(*packet).size(), 2u);

    // An empty datagram, a lone tag, a long length form without its length byte, the indefinite
    // form 0x80 and a five-byte length form each give no message.
    for (const char* datagram : {"", "30", "30 81", "30 80 02 01 00", "30 85 00 00 00 00 01"}) {
        SCOPED_TRACE(datagram);
        EXPECT_EQ(Decode(hex::Parse(datagram)), nullptr);
    }
    // A null buffer of size 0 gives no message.
    SnmpParser none(nullptr, 0);
    EXPECT_EQ(none.packet(), nullptr);
}

TEST(SnmpParser, GetBulkRequestGivesAMessageWithoutPdu) {
    const auto packet = Decode(
        hex::Parse("30 26 02 01 01 04 06 70 75 62 6C 69 63 A5 19 02 01 07 02 01 00 02 01 0A 30 0E"
                   " 30 0C 06 08 2B 06 01 02 01 02 02 01 05 00"));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->Version(), 1);
    EXPECT_STREQ(packet->Community(), "public");
    // With no PDU, Type reports 0xFF and RequestId keeps its default 0.
    EXPECT_EQ(packet->Type(), 0xFF);
    EXPECT_EQ(packet->pdu(), nullptr);
    EXPECT_EQ(packet->RequestId(), 0);
}

TEST(SnmpParser, NullAndUnknownValueTagsBecomeOpaque) {
    const auto packet = Decode(
        hex::Parse("30 35 02 01 01 04 06 70 75 62 6C 69 63 A2 28 02 01 01 02 01 00 02 01 00 30 1D"
                   " 30 07 06 03 2B 06 01 05 00"
                   " 30 0A 06 03 2B 06 02 45 03 01 41 02"
                   " 30 06 06 01 2B 9F 01 42"));
    ASSERT_NE(packet, nullptr);
    // A NULL tag and two tags the decoder does not know; all three values come back as Opaque,
    // type 0x44.
    ASSERT_EQ(packet->VbListLength(), 3);
    for (int i = 1; i <= 3; ++i) {
        const Varbind* value = packet->GetVbNumber(i)->VarBind();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Type(), 0x44);
        EXPECT_STREQ(value->TypeString(), "Opaque");
    }
    // The cast relies on the Opaque type checked in the loop above.
    const auto* null = static_cast<const OpaqueVarbind*>(packet->GetVbNumber(1)->VarBind());
    EXPECT_EQ(null->DataLength(), 0);
    EXPECT_STREQ(null->Printable(), "");
    const auto* unknown = static_cast<const OpaqueVarbind*>(packet->GetVbNumber(2)->VarBind());
    // The contents of an unknown tag are kept byte for byte.
    EXPECT_EQ(hex::Format(unknown->Value(), unknown->DataLength()), "01 41 02");
    EXPECT_STREQ(packet->VbData(3), "B");
}

TEST(SnmpParser, ABindingListEndingAfterANameDropsThatBinding) {
    const auto packet = Decode(
        hex::Parse("30 29 02 01 01 04 06 70 75 62 6C 69 63 A7 1C 02 01 01 02 01 00 02 01 00 30 11"
                   " 30 08 06 03 2B 06 01 02 01 07 30 05 06 03 2B 06 02"));
    ASSERT_NE(packet, nullptr);
    // The second binding stops after its name, so only the complete first binding is kept, and the
    // decoder still returns the message.
    EXPECT_EQ(Bindings(*packet), (std::vector<Binding>{{"1.3.6.1", "Integer", "7"}}));
}

TEST(SnmpParser, ABindingWhoseNameIsNotAnIdentifierIsLeftOut) {
    const auto packet = Decode(
        hex::Parse("30 32 02 01 01 04 06 70 75 62 6C 69 63 A2 25 02 01 01 02 01 00 02 01 00 30 1A"
                   " 30 06 04 01 61 02 01 01"
                   " 30 08 06 03 2B 06 02 02 01 02"
                   " 30 06 02 01 05 02 01 03"));
    ASSERT_NE(packet, nullptr);
    // The first and third bindings have names with a tag other than an identifier; they are left
    // out, while the binding between them is kept, so a bad name does not stop the decoding.
    EXPECT_EQ(Bindings(*packet), (std::vector<Binding>{{"1.3.6.2", "Integer", "2"}}));
    for (int i = 1; i <= packet->VbListLength(); ++i) {
        // No kept binding is left with a null name.
        EXPECT_NE(packet->GetVbNumber(i)->OIDVarbind(), nullptr);
    }
}

TEST(SnmpParser, MalformedElementsStopTheDecodingWithCompleteBindingsOnly) {
    struct Row {
        const char* name;
        const char* datagram;
        int type;
        std::vector<Binding> bindings;
    };
    // The outer length 0 passes the size check at any datagram size, so every row reaches its PDU
    // bytes.
    const char* header = "30 00 02 01 01 04 06 70 75 62 6C 69 63 ";
    // Damage in the PDU header gives Type 0xFF and no bindings; damage inside the binding list
    // keeps the PDU and the bindings completed before the damage.
    const Row rows[] = {
        {"indefinite length in the second value",
         "A2 1B 02 01 01 02 01 00 02 01 00 30 10 30 07 06 03 2B 06 01 05 00 30 05 06 03 2B 06 02"
         " 04 80 61 00 00",
         0xA2,
         {{"1.3.6.1", "Opaque", ""}}},
        {"value length past the end",
         "A2 18 02 01 01 02 01 00 02 01 00 30 0D 30 0B 06 03 2B 06 01 04 09 61",
         0xA2,
         {}},
        {"binding list longer than the datagram",
         "A2 40 02 01 01 02 01 00 02 01 00 30 7F 30 08 06 03 2B 06 01 02 01 07 30 03",
         0xA2,
         {{"1.3.6.1", "Integer", "7"}}},
        {"PDU length field unsupported", "A2 80 02 01 01 02 01 00 02 01 00 30 00", 0xFF, {}},
        {"request-id truncated", "A2 0B 02 04 01 02", 0xFF, {}},
        {"trap address truncated", "A4 20 06 03 2B 06 01 40 04 0A 00", 0xFF, {}},
        {"no bindings SEQUENCE at all", "A7 09 02 01 01 02 01 00 02 01 00", 0xA7, {}},
        {"bindings length unsupported", "A7 0B 02 01 01 02 01 00 02 01 00 30 80", 0xA7, {}},
        {"binding SEQUENCE length cut",
         "A7 0B 02 01 01 02 01 00 02 01 00 30 04 30 82 01",
         0xA7,
         {}},
        {"name with an unfinished sub-identifier still decodes",
         "A7 0B 02 01 01 02 01 00 02 01 00 30 09 30 07 06 03 2B 06 81 05 00",
         0xA7,
         {{"1.3.6", "Opaque", ""}}},
        {"unknown PDU tag: its fields are read as bindings",
         "B3 0B 02 01 01 02 01 00 02 01 00 30 00",
         0xFF,
         {}},
    };
    // In every row the message is still returned and its version still decodes; only the PDU type
    // and the bindings differ.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto packet = Decode(hex::Parse(std::string(header) + row.datagram));
        ASSERT_NE(packet, nullptr);
        EXPECT_EQ(packet->Version(), 1);
        EXPECT_EQ(packet->Type(), row.type);
        EXPECT_EQ(Bindings(*packet), row.bindings);
        // Whatever was decoded encodes again within its announced size.
        EXPECT_EQ(EncodePacket(*packet).size(), packet->TotalLength());
    }
}

TEST(SnmpParser, HeaderFieldsOfAnotherTagKeepTheDefaults) {
    // Version tagged 0x04: only the tag is passed; the community step then reads 0x01 as a tag.
    const auto packet = Decode(hex::Parse("30 0B 04 01 01 04 06 70 75 62 6C 69 63"));
    ASSERT_NE(packet, nullptr);
    // The version is never stored, so its getter throws an int.
    EXPECT_THROW((void)packet->Version(), int);
    EXPECT_STREQ(packet->Community(), "public");
    // No PDU follows the misread header, so Type is 0xFF.
    EXPECT_EQ(packet->Type(), 0xFF);

    // Here the community is tagged 0x99 and is not read, while the version before it still
    // decodes.
    const auto other = Decode(hex::Parse("30 0B 02 01 01 99 06 70 75 62 6C 69 63"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Version(), 1);
    EXPECT_STREQ(other->Community(), "public") << "the default community stays";
}

TEST(SnmpParser, TheCallerOwnsTheMessageOnceItIsTakenOver) {
    const Bytes bytes = hex::Parse(kGetResponse);
    Packet* taken = nullptr;
    {
        SnmpParser parser(bytes.data(), static_cast<unsigned int>(bytes.size()));
        taken = parser.packet();
        // A second call returns the same pointer, not a new message.
        EXPECT_EQ(parser.packet(), taken) << "a second call returns the same message";
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->RequestId(), 1234) << "the message outlives its decoder";
    // Once it is taken, deleting the message falls to the test.
    delete taken;

    // Not taken over: the decoder deletes it (a leak would be reported by the sanitizer).
    SnmpParser parser(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Datagrams of every PDU type, with long length fields and every value type.
std::vector<Bytes> ValidDatagrams() {
    // The two fixed datagrams cover 0xA2 and a v1 trap; the loop adds one built datagram for each
    // other type, 0xA4 included, with version 0 for the trap.
    std::vector<Bytes> datagrams = {hex::Parse(kGetResponse), hex::Parse(kV1Trap)};
    for (unsigned int type : {0xA0u, 0xA1u, 0xA3u, 0xA4u, 0xA6u, 0xA7u}) {
        Packet packet;
        packet.Version(type == 0xA4 ? 0 : 1);
        packet.Community("community");
        packet.Type(type);
        packet.RequestId(305419896);
        packet.SenderOID("1.3.6.1.4.1.32473.1");
        packet.SenderIP("192.0.2.7");
        packet.GenericTrapType(6);
        packet.SpecificTrapType(17);
        packet.TimeTicks(4294967295UL);
        // 140 bytes of contents need a long length form, because short forms end at 127.
        const std::string text(140, 't');
        packet.Add(
            new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind(text.c_str())));
        // -129 needs two content bytes, and the sub-identifier 999999 spans several bytes.
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.2.999999"), new IntVarbind(-129)));
        // With first arc 2 the second arc may reach 999, so the packed first number, 80+999=1079,
        // needs more than one byte.
        packet.Add(new VbPair(new OidVarbind("2.999.1"), new CounterVarbind(4294967295UL)));
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.3"), new GaugeVarbind(2147483648UL)));
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.4"), new Counter64Varbind(-1LL)));
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.5"), new IpAddrVarbind("10.1.2.3")));
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.6"), new OpaqueVarbind("op\x01", 3u)));
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.7"), new OidVarbind("1.3.6.1.6.3.1")));
        // A null value goes out as NULL.
        packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.8"), nullptr));
        if (type == 0xA6 || type == 0xA7) packet.AddV2TrapVarbinds(99, "1.3.6.1.4.1.32473", 6, 3);
        datagrams.push_back(EncodePacket(packet));
    }
    return datagrams;
}

// The outer length set to 0 (it passes the one size check at any cut) so that every prefix
// reaches the PDU and the bindings.
Bytes WithOuterLengthZero(Bytes bytes) {
    // k counts the long-form length bytes: 0 for a short form, otherwise the low 7 bits of the
    // byte after the tag; 30 81 9C gives k=1, while 30 2A gives k=0.
    const unsigned int k = bytes[1] < 0x80 ? 0 : bytes[1] & 0x7Fu;
    if (k == 0) bytes[1] = 0;
    // A long form keeps its width and only its length bytes are zeroed, so every byte after it
    // stays at the same offset.
    for (unsigned int i = 0; i < k; ++i) bytes[2 + i] = 0;
    return bytes;
}

TEST(SnmpParser, EveryTruncatedPrefixDecodesToCompleteBindingsOnly) {
    for (const Bytes& original : ValidDatagrams()) {
        const auto full = Decode(original);
        ASSERT_NE(full, nullptr);
        const std::vector<Binding> fullBindings = Bindings(*full);
        ASSERT_GE(fullBindings.size(), 1u);
        // Cuts of the original mostly stop at the outer length check, since the announced length
        // exceeds most cuts; the zero-length copy lets every cut reach the PDU and the bindings.
        for (const Bytes& datagram : {original, WithOuterLengthZero(original)}) {
            // Every strict prefix, from the empty one up to one byte short of the whole.
            for (std::size_t size = 0; size < datagram.size(); ++size) {
                SCOPED_TRACE("first " + std::to_string(size) + " bytes of " +
                             hex::Format(datagram));
                const auto packet = Decode(Bytes(datagram.begin(), datagram.begin() + size));
                // A cut may give no message at all; only a returned message is checked.
                if (!packet) continue;
                // Complete bindings only, each the same as in the whole datagram.
                const std::vector<Binding> bindings = Bindings(*packet);
                // The bindings of a prefix must match the full ones position by position, so a cut
                // can only drop bindings from the end.
                ASSERT_LE(bindings.size(), fullBindings.size());
                for (std::size_t i = 0; i < bindings.size(); ++i) {
                    EXPECT_EQ(bindings[i], fullBindings[i]) << "binding " << i + 1;
                    EXPECT_NE(packet->GetVbNumber(static_cast<int>(i) + 1)->VarBind(), nullptr);
                }
                // A PDU is there only with all its fields.
                if (packet->Type() != 0xFF) {
                    EXPECT_EQ(packet->Type(), full->Type());
                    EXPECT_EQ(packet->RequestId(), full->RequestId());
                    EXPECT_EQ(packet->ErrorIndex(), full->ErrorIndex());
                    EXPECT_EQ(packet->TimeTicks(), full->TimeTicks());
                    // The sender fields are compared only for the v1 trap datagrams.
                    if (full->Type() == 0xA4) {
                        EXPECT_STREQ(packet->SenderIP(), full->SenderIP());
                        EXPECT_STREQ(packet->SenderOID(), full->SenderOID());
                    }
                } else {
                    EXPECT_TRUE(bindings.empty());
                }
                // A community, when present, is either the default "public" or the full one, never
                // partial text.
                if (const char* community = packet->Community()) {
                    EXPECT_TRUE(std::string(community) == "public" ||
                                std::string(community) == full->Community());
                }
                EXPECT_EQ(EncodePacket(*packet).size(), packet->TotalLength());
            }
        }
    }
}

}  // namespace
