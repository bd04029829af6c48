// The message: the two worked encodings byte for byte, Build leaving the caller's cursor on
// the first byte, the SNMPv2 notification bindings and the trap-style values derived from
// them, forwarding to the PDU with neutral answers, indexed access, and ownership.

#include "message/packet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ber/ber_primitives.h"
#include "ber/snmp_parser.h"
#include "hex_helpers.h"
#include "message/v1_trap_pdu.h"
#include "message/v2_notification.h"
#include "values/int_varbind.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"
#include "values/timetick_varbind.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// Encodes the message into a heap buffer of exactly TotalLength() bytes, passing the buffer
// pointer itself as the cursor, as the callers do.
Bytes EncodePacket(const Packet& packet) {
    const unsigned int total = packet.TotalLength();
    auto buffer = std::make_unique<unsigned char[]>(total);
    unsigned char* cursor = buffer.get();
    packet.Build(cursor);
    EXPECT_EQ(cursor, buffer.get()) << "Build must leave the caller's cursor on the first byte";
    return Bytes(buffer.get(), buffer.get() + total);
}

std::unique_ptr<Packet> V1Trap() {
    auto packet = std::make_unique<Packet>();
    packet->Version(0);
    packet->Community("public");
    packet->Type(0xA4);
    packet->SenderOID("1.3.6.1.4.1");
    packet->SenderIP("10.0.0.1");
    packet->GenericTrapType(6);
    packet->SpecificTrapType(1);
    packet->TimeTicks(100);
    return packet;
}

// A message of SNMPv2c with a request-style PDU of `type`, request-id 1 and no errors.
std::unique_ptr<Packet> WithRequestFields(unsigned int type) {
    auto packet = std::make_unique<Packet>();
    packet->Version(1);
    packet->Community("public");
    packet->Type(type);
    packet->RequestId(1);
    packet->ErrorStatus(0);
    packet->ErrorIndex(0);
    return packet;
}

void AddBinding(Packet& packet, const char* name, Varbind* value) {
    packet.Add(new VbPair(new OidVarbind(name), value));
}

// A default message has type 0xFF and no PDU, community "public", and an empty but non-null
// binding list. Every getter that forwards to the PDU answers 0 or null, and PeerAddress is 0.
TEST(Packet, DefaultMessageAnswersNeutrallyAndHasNoVersion) {
    Packet packet;
    EXPECT_EQ(packet.Type(), 0xFF);
    EXPECT_EQ(packet.pdu(), nullptr);
    EXPECT_EQ(packet.VbListLength(), 0);
    ASSERT_NE(packet.VbList(), nullptr);
    EXPECT_STREQ(packet.Community(), "public");
    EXPECT_EQ(packet.RequestId(), 0);
    EXPECT_EQ(packet.ErrorStatus(), 0);
    EXPECT_EQ(packet.ErrorIndex(), 0);
    EXPECT_EQ(packet.GenericTrapType(), 0);
    EXPECT_EQ(packet.SpecificTrapType(), 0);
    EXPECT_EQ(packet.TimeTicks(), 0u);
    EXPECT_EQ(packet.SenderIP(), nullptr);
    EXPECT_EQ(packet.SenderOID(), nullptr);
    EXPECT_EQ(packet.PeerAddress(), 0u);

    // Version() is the one getter without a neutral answer: with no version set it throws the int
    // 0, which the catch below checks.
    try {
        (void)packet.Version();
        // Reached only if Version() returned normally instead of throwing.
        ADD_FAILURE() << "Version() without a version must throw";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }

    // Setters of PDU fields do nothing without a PDU.
    packet.RequestId(5);
    packet.SenderIP("10.0.0.1");
    packet.TimeTicks(7);
    // Each read is still neutral, because there was no PDU to store the values that the setters
    // above were given.
    EXPECT_EQ(packet.RequestId(), 0);
    EXPECT_EQ(packet.SenderIP(), nullptr);
    EXPECT_EQ(packet.TimeTicks(), 0u);
}

// The static accessor and the global gVersionNumber must give the same text.
TEST(Packet, LibraryVersionText) {
    EXPECT_STREQ(Packet::PktLibVersion(), "2.95.07");
    EXPECT_STREQ(gVersionNumber, "2.95.07");
}

// Type() replaces the PDU only for codes that have a PDU class. 0xA5 and 0x30 leave whatever PDU
// is held, so Type() keeps reporting that PDU's code.
TEST(Packet, TypeCreatesThePduOfAKnownCodeOnly) {
    Packet packet;
    packet.Type(0xA5);
    EXPECT_EQ(packet.Type(), 0xFF) << "GetBulkRequest has no PDU class";

    packet.Type(0xA4);
    EXPECT_EQ(packet.Type(), 0xA4);
    // A field is set here so the test can show that the same PDU object survives the unknown code
    // on the next call.
    packet.SenderOID("1.3.6.1");
    packet.Type(0xA5);
    EXPECT_EQ(packet.Type(), 0xA4) << "an unknown code keeps the PDU held";
    EXPECT_STREQ(packet.SenderOID(), "1.3.6.1");
    // AddV2TrapVarbinds checks the recorded type code, not the PDU. The last call recorded 0xA5
    // while the trap PDU stayed, so no bindings are added.
    packet.AddV2TrapVarbinds(100, "1.3.6.1", 0, 0);
    EXPECT_EQ(packet.VbListLength(), 0) << "the recorded code is 0xA5";

    // 0xA7 builds a V2TrapPdu, and the dynamic_cast below confirms the class.
    packet.Type(0xA7);
    EXPECT_EQ(packet.Type(), 0xA7);
    EXPECT_NE(dynamic_cast<V2TrapPdu*>(packet.pdu()), nullptr);

    // Each known code switches the PDU, including 0xA7 onto a PDU that already is 0xA7.
    for (unsigned int code : {0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA6u, 0xA7u}) {
        packet.Type(code);
        EXPECT_EQ(packet.Type(), code);
    }
    // 0x30 is the SEQUENCE tag and not a PDU code, so the 0xA7 PDU stays.
    packet.Type(0x30);
    EXPECT_EQ(packet.Type(), 0xA7);
}

// The constructor sets both type and version, so Version() returns here instead of throwing.
TEST(Packet, TwoArgumentConstructorSetsTypeAndVersion) {
    const Packet packet(0xA7, 1);
    EXPECT_EQ(packet.Type(), 0xA7);
    EXPECT_EQ(packet.Version(), 1);
    EXPECT_STREQ(packet.Community(), "public");
    EXPECT_EQ(packet.VbListLength(), 0);
}

// 39 = 2 header bytes (30 25) + Length() 37. The 37 are version 3 + community 8 + PDU header A4 18
// (2) + 24 PDU bytes. The 24 are the 22 bytes of trap fields plus the empty binding list 30 00.
TEST(Packet, SnmpV1TrapEncodesAsThe39ByteExample) {
    const auto packet = V1Trap();
    EXPECT_EQ(packet->TotalLength(), 39u);
    EXPECT_EQ(packet->Length(), 37);
    EXPECT_EQ(hex::Format(EncodePacket(*packet)),
              hex::Canonical("30 25 02 01 00 04 06 70 75 62 6C 69 63 A4 18 06 05 2B 06 01 04 01"
                             " 40 04 0A 00 00 01 02 01 06 02 01 01 43 01 64 30 00"));
    // The getters read back what V1Trap stored. RequestId is 0 because a trap PDU has no request
    // fields.
    EXPECT_EQ(packet->Version(), 0);
    EXPECT_EQ(packet->GenericTrapType(), 6);
    EXPECT_EQ(packet->SpecificTrapType(), 1);
    EXPECT_EQ(packet->TimeTicks(), 100u);
    EXPECT_STREQ(packet->SenderOID(), "1.3.6.1.4.1");
    EXPECT_STREQ(packet->SenderIP(), "10.0.0.1");
    EXPECT_EQ(packet->RequestId(), 0);
}

// 66 = 2 + 64. The 64 are version 3 + community 8 + header A7 33 (2) + 51. The 51 are the three
// request fields (9) plus the list header 30 28 (2) and its 40 bytes of two bindings.
TEST(Packet, SnmpV2TrapEncodesAsThe66ByteExample) {
    const auto packet = WithRequestFields(0xA7);
    // Generic 0 with specific 0 puts two bindings in the list: a TimeTick of 100, then the trap
    // OID that the table test below lists for coldStart.
    packet->AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 0, 0);
    EXPECT_EQ(packet->TotalLength(), 66u);
    EXPECT_EQ(packet->Length(), 64);
    EXPECT_EQ(hex::Format(EncodePacket(*packet)),
              hex::Canonical("30 40 02 01 01 04 06 70 75 62 6C 69 63 A7 33 02 01 01 02 01 00 02"
                             " 01 00 30 28 30 0D 06 08 2B 06 01 02 01 01 03 00 43 01 64 30 17 06"
                             " 0A 2B 06 01 06 03 01 01 04 01 00 06 09 2B 06 01 06 03 01 01 05 01"));
    // Positions are 1-based: position 1 is the time stamp and position 2 the trap OID.
    EXPECT_EQ(packet->VbListLength(), 2);
    EXPECT_STREQ(packet->VbOID(1), "1.3.6.1.2.1.1.3.0");
    EXPECT_STREQ(packet->VbType(1), "TimeTick");
    EXPECT_STREQ(packet->VbData(1), "100");
    EXPECT_STREQ(packet->VbOID(2), "1.3.6.1.6.3.1.1.4.1.0");
    EXPECT_STREQ(packet->VbType(2), "OID");
    EXPECT_STREQ(packet->VbData(2), "1.3.6.1.6.3.1.1.5.1");
    EXPECT_STREQ(packet->SenderIP(), "255.255.255.255");
}

// For generic 0 to 5 the trap OID ends in generic+1 and specific is ignored (coldStart: 0 gives
// ...5.1, though specific is 9). Any other generic gives enterprise + ".0." + specific. In every
// row GenericTrapType then reads 6, SpecificTrapType reads the last number of the trap OID, and
// SenderOID reads the whole trap OID.
TEST(Packet, NotificationBindingsMapTheTrapTypesOntoTheTrapOid) {
    struct Row {
        const char* name;
        unsigned int type;
        int generic;
        int specific;
        const char* trapOid;
        int derivedSpecific;
    };
    const Row rows[] = {
        {"coldStart", 0xA7, 0, 9, "1.3.6.1.6.3.1.1.5.1", 1},
        {"linkDown", 0xA7, 2, 0, "1.3.6.1.6.3.1.1.5.3", 3},
        {"authenticationFailure", 0xA6, 3, 0, "1.3.6.1.6.3.1.1.5.4", 4},
        {"egpNeighborLoss", 0xA7, 5, 0, "1.3.6.1.6.3.1.1.5.6", 6},
        {"enterprise-specific", 0xA7, 6, 1, "1.3.6.1.4.1.32473.0.1", 1},
        {"enterprise-specific inform", 0xA6, 6, 42, "1.3.6.1.4.1.32473.0.42", 42},
        {"generic above 6 is enterprise-specific", 0xA7, 7, 3, "1.3.6.1.4.1.32473.0.3", 3},
        {"negative generic is enterprise-specific", 0xA7, -1, 2, "1.3.6.1.4.1.32473.0.2", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto packet = WithRequestFields(row.type);
        // 8640000 ticks checks that a larger time stamp is carried through to the text of binding
        // 1.
        packet->AddV2TrapVarbinds(8640000, "1.3.6.1.4.1.32473", row.generic, row.specific);
        EXPECT_STREQ(packet->VbData(2), row.trapOid);
        EXPECT_EQ(packet->GenericTrapType(), 6);
        EXPECT_EQ(packet->SpecificTrapType(), row.derivedSpecific);
        EXPECT_STREQ(packet->SenderOID(), row.trapOid);
        EXPECT_STREQ(packet->VbData(1), "8640000");
        // Each row also checks that the encoded size matches TotalLength() after the bindings are
        // added.
        EXPECT_EQ(EncodePacket(*packet).size(), packet->TotalLength());
    }
}

TEST(Packet, NotificationBindingsGoInFrontOfTheUsersBindings) {
    const auto packet = WithRequestFields(0xA6);
    AddBinding(*packet, "1.3.6.1.4.1.32473.1", new StringVarbind("first"));
    AddBinding(*packet, "1.3.6.1.4.1.32473.2", new IntVarbind(2));
    // The two user bindings are added first. The standard pair is then put in front, pushing the
    // user bindings from positions 1 and 2 to 3 and 4.
    packet->AddV2TrapVarbinds(100, "1.3.6.1.4.1.32473", 6, 5);
    ASSERT_EQ(packet->VbListLength(), 4);
    EXPECT_STREQ(packet->VbOID(1), "1.3.6.1.2.1.1.3.0");
    EXPECT_STREQ(packet->VbOID(2), "1.3.6.1.6.3.1.1.4.1.0");
    EXPECT_STREQ(packet->VbOID(3), "1.3.6.1.4.1.32473.1");
    EXPECT_STREQ(packet->VbData(3), "first");
    EXPECT_STREQ(packet->VbOID(4), "1.3.6.1.4.1.32473.2");
    EXPECT_STREQ(packet->VbType(4), "Integer");

    // A later append still lands at the end.
    AddBinding(*packet, "1.3.6.1.4.1.32473.3", new IntVarbind(3));
    // Add appends after the user bindings, not after the standard pair.
    EXPECT_EQ(packet->VbListLength(), 5);
    EXPECT_STREQ(packet->VbOID(5), "1.3.6.1.4.1.32473.3");

    // A second call puts a second pair of standard bindings in front.
    packet->AddV2TrapVarbinds(200, "1.3.6.1.4.1.32473", 6, 6);
    // 7 = 5 + 2. The first call's pair moves to positions 3 and 4, so VbData(4) is that call's
    // trap OID, enterprise .0.5 from specific 5.
    EXPECT_EQ(packet->VbListLength(), 7);
    EXPECT_STREQ(packet->VbData(1), "200");
    EXPECT_STREQ(packet->VbData(4), "1.3.6.1.4.1.32473.0.5");
}

// A notification with no bindings still reads generic 6, specific 0 and no sender OID.
TEST(Packet, TrapStyleValuesOfNotificationsWithoutTheStandardBindings) {
    const auto packet = WithRequestFields(0xA7);
    EXPECT_EQ(packet->GenericTrapType(), 6);
    EXPECT_EQ(packet->SpecificTrapType(), 0) << "no second binding reads as NULL";
    EXPECT_EQ(packet->SenderOID(), nullptr);

    AddBinding(*packet, "1.3.6.1.2.1.1.3.0", new TimetickVarbind(5UL));
    AddBinding(*packet, "1.3.6.1.6.3.1.1.4.1.0", new StringVarbind("no dot"));
    // The text of the second binding has no dot, so there is no number to read and the answer
    // stays 0.
    EXPECT_EQ(packet->SpecificTrapType(), 0);
    EXPECT_EQ(packet->SenderOID(), nullptr) << "the second value is not an OID";

    const auto other = WithRequestFields(0xA7);
    AddBinding(*other, "1.3.6.1.2.1.1.3.0", new TimetickVarbind(5UL));
    AddBinding(*other, "1.3.6.1.6.3.1.1.4.1.0", new StringVarbind("a.17x"));
    // SpecificTrapType reads the text of a string value too, while SenderOID accepts only an OID
    // value. atoi stops at the x in "17x", giving 17.
    EXPECT_EQ(other->SpecificTrapType(), 17) << "digits after the last dot, as atoi reads them";

    // An SNMPv1 trap answers from its own fields.
    const auto trap = V1Trap();
    AddBinding(*trap, "1.3.6.1.2.1.1.3.0", new TimetickVarbind(5UL));
    AddBinding(*trap, "1.3.6.1.6.3.1.1.4.1.0", new OidVarbind("1.3.6.1.9.9"));
    // The trap ignores its bindings and answers from its own PDU fields.
    EXPECT_EQ(trap->GenericTrapType(), 6);
    EXPECT_EQ(trap->SpecificTrapType(), 1);
    EXPECT_STREQ(trap->SenderOID(), "1.3.6.1.4.1");
}

// Positions outside 1..VbListLength, including 0 and negative ones, answer the text "NULL" and a
// null pair, not an error.
TEST(Packet, IndexedAccessAnswersNullTextOutsideTheBindings) {
    const auto packet = WithRequestFields(0xA2);
    AddBinding(*packet, "1.3.6.1.2.1.1.5.0", new StringVarbind("host7"));
    AddBinding(*packet, "1.3.6.1.2.1.1.3.0", new TimetickVarbind(9UL));
    for (int position : {0, -1, 3, 1000}) {
        SCOPED_TRACE(position);
        EXPECT_STREQ(packet->VbOID(position), "NULL");
        EXPECT_STREQ(packet->VbType(position), "NULL");
        EXPECT_STREQ(packet->VbData(position), "NULL");
        EXPECT_EQ(packet->GetVbNumber(position), nullptr);
    }
    EXPECT_STREQ(packet->VbOID(1), "1.3.6.1.2.1.1.5.0");
    EXPECT_STREQ(packet->VbType(1), "String");
    EXPECT_STREQ(packet->VbData(1), "host7");
    // GetVbNumber returns the list's own pair objects: position n is reached by following Next
    // from FirstVbPair.
    EXPECT_EQ(packet->GetVbNumber(1), packet->VbList()->FirstVbPair());
    EXPECT_EQ(packet->GetVbNumber(2), packet->VbList()->FirstVbPair()->Next());

    // A binding without a value or without a name answers NULL for the missing part.
    packet->Add(new VbPair(new OidVarbind("1.3.6.1"), nullptr));
    packet->Add(new VbPair(nullptr, new IntVarbind(4)));
    // The pair without a value still reports its name. The pair without a name, at position 4,
    // still reports its type and value.
    EXPECT_STREQ(packet->VbOID(3), "1.3.6.1");
    EXPECT_STREQ(packet->VbType(3), "NULL");
    EXPECT_STREQ(packet->VbData(3), "NULL");
    EXPECT_STREQ(packet->VbOID(4), "NULL");
    EXPECT_STREQ(packet->VbType(4), "Integer");
    EXPECT_STREQ(packet->VbData(4), "4");
}

// With no binding list, Add cannot store the pair, so ownership stays with the unique_ptr here,
// which deletes it at the end.
TEST(Packet, WithoutAListAddLeavesThePairWithTheCaller) {
    Packet packet;
    // VbList(nullptr) drops the list. The getters below then answer as they do for an empty list.
    packet.VbList(nullptr);
    EXPECT_EQ(packet.VbList(), nullptr);
    auto pair = std::make_unique<VbPair>(new OidVarbind("1.3.6.1"), new IntVarbind(1));
    packet.Add(pair.get());
    EXPECT_EQ(packet.VbListLength(), 0);
    EXPECT_EQ(packet.GetVbNumber(1), nullptr);
    EXPECT_STREQ(packet.VbOID(1), "NULL");
    packet.Type(0xA7);
    // The notification bindings have nowhere to go either, so the length stays 0.
    packet.AddV2TrapVarbinds(1, "1.3.6.1", 0, 0);
    EXPECT_EQ(packet.VbListLength(), 0);
    // The message encodes without a list, and its sizes agree with what Build writes.
    packet.Version(1);
    // With version 1 set and no list at all, Build still writes exactly TotalLength() bytes.
    EXPECT_EQ(EncodePacket(packet).size(), packet.TotalLength());

    // A new list is taken over.
    auto* list = new VarbindList();
    // release() hands the pair to the list, so the unique_ptr no longer deletes it.
    list->Add(pair.release());
    // The packet takes the list, and with it the pair.
    packet.VbList(list);
    EXPECT_EQ(packet.VbListLength(), 1);
}

// The object overloads take over the varbind or PDU passed to them. Passing null clears the field
// instead of leaving the old value.
TEST(Packet, SettersTakeOverTheirObjectsAndAcceptNull) {
    Packet packet;
    packet.Version(new IntVarbind(1));
    EXPECT_EQ(packet.Version(), 1);
    packet.Version(new IntVarbind(0));
    EXPECT_EQ(packet.Version(), 0);
    packet.Community(new StringVarbind("private"));
    EXPECT_STREQ(packet.Community(), "private");
    // The cast selects the object overload. A null community is kept as null, and Community()
    // answers null.
    packet.Community(static_cast<StringVarbind*>(nullptr));
    EXPECT_EQ(packet.Community(), nullptr);

    auto* trap = new V1TrapPdu();
    trap->TimeTicks(55);
    // pdu() installs the PDU directly, and Type() reads that PDU's own code, 0xA4.
    packet.pdu(trap);
    EXPECT_EQ(packet.pdu(), trap);
    EXPECT_EQ(packet.Type(), 0xA4);
    EXPECT_EQ(packet.TimeTicks(), 55u);
    // pdu() leaves the recorded type code alone: the notification bindings are not added.
    packet.pdu(new V2TrapPdu());
    // The recorded code is still the default, so the V2TrapPdu gets no bindings.
    packet.AddV2TrapVarbinds(1, "1.3.6.1", 0, 0);
    EXPECT_EQ(packet.VbListLength(), 0);
    // With no PDU, Type() falls back to 0xFF.
    packet.pdu(nullptr);
    EXPECT_EQ(packet.Type(), 0xFF);

    // Without version and community the message is its header alone... plus the PDU.
    packet.Version(static_cast<IntVarbind*>(nullptr));
    // Clearing the version makes Version() throw again.
    EXPECT_THROW((void)packet.Version(), int);
    packet.pdu(new V1GetPdu());
    // The request-id is fixed at 3 because a new V1GetPdu starts with the current time.
    packet.RequestId(3);
    // 15 = 30 0D + 13. The 13 are header A0 0B + 11, and the 11 are the three request fields (9) +
    // empty list 30 00. No version or community bytes are written.
    EXPECT_EQ(hex::Format(EncodePacket(packet)),
              hex::Canonical("30 0D A0 0B 02 01 03 02 01 00 02 01 00 30 00"));
}

// Text setters after object setters: a hex-made community becomes text again, a version
// comes back after a null one, and the encoding follows each change.
TEST(Packet, TextAndNumberSettersReplaceWhatTheObjectSettersGave) {
    Packet packet;
    // The second argument 1 makes StringVarbind read "0xFF00" as hex, whose text form is "ff00".
    packet.Community(new StringVarbind("0xFF00", 1));
    EXPECT_STREQ(packet.Community(), "ff00");
    packet.Community("abc");
    EXPECT_STREQ(packet.Community(), "abc");
    packet.Community(static_cast<StringVarbind*>(nullptr));
    // After a null community, the text setter builds a new one instead of doing nothing.
    packet.Community("x");
    EXPECT_STREQ(packet.Community(), "x");
    packet.Version(static_cast<IntVarbind*>(nullptr));
    // Likewise, the number setter builds a new version after a null one.
    packet.Version(-1);
    EXPECT_EQ(packet.Version(), -1);
    packet.Version(300);
    EXPECT_EQ(packet.Version(), 300);
    // 30 07 + 7 bytes: version 300 is 02 02 01 2C (0x012C needs two bytes), then community 04 01
    // and the one byte of "x".
    EXPECT_EQ(hex::Format(EncodePacket(packet)), hex::Canonical("30 07 02 02 01 2C 04 01 78"));
}

// 13 = 2 header bytes + 11, the 11 being version 02 01 01 (3) and community "public" (8). Nothing
// follows them.
TEST(Packet, MessageWithoutPduIsItsHeaderVersionAndCommunity) {
    Packet packet;
    packet.Version(1);
    EXPECT_EQ(packet.Length(), 11);
    EXPECT_EQ(packet.TotalLength(), 13u);
    EXPECT_EQ(hex::Format(EncodePacket(packet)),
              hex::Canonical("30 0B 02 01 01 04 06 70 75 62 6C 69 63"));
}

TEST(Packet, ForwardsRequestFieldsToThePdu) {
    const auto packet = WithRequestFields(0xA0);
    // -5 takes a single two's-complement byte, FB, in the encoding below.
    packet->RequestId(-5);
    packet->ErrorStatus(2);
    packet->ErrorIndex(3);
    EXPECT_EQ(packet->RequestId(), -5);
    EXPECT_EQ(packet->ErrorStatus(), 2);
    EXPECT_EQ(packet->ErrorIndex(), 3);
    EXPECT_EQ(packet->GenericTrapType(), 0);
    EXPECT_EQ(packet->SenderOID(), nullptr);
    EXPECT_EQ(packet->SenderIP(), nullptr);
    // 0x18 = 24 = version 3 + community 8 + header A0 0B (2) + 11. The 11 are the three request
    // fields (9) and the empty list (2).
    EXPECT_EQ(hex::Format(EncodePacket(*packet)),
              hex::Canonical("30 18 02 01 01 04 06 70 75 62 6C 69 63 A0 0B 02 01 FB 02 01 02 02 "
                             "01 03 30 00"));
}

// Sizes at the length-field boundaries of the outer SEQUENCE and of the PDU: every header
// carries the size of what follows it, and Build writes exactly TotalLength() bytes.
TEST(Packet, HeadersCarryTheSizesOfTheirContentsAtEveryBoundary) {
    // The string sizes move the outer and PDU lengths across BER length forms. 70000 exceeds two
    // length bytes, so it needs a three-byte long form.
    for (int size : {0, 60, 80, 90, 100, 110, 200, 250, 300, 70000}) {
        SCOPED_TRACE(size);
        const auto packet = WithRequestFields(0xA2);
        const std::string text(static_cast<std::size_t>(size), 's');
        AddBinding(*packet, "1.3.6.1.4.1.32473.1", new StringVarbind(text.c_str()));
        const Bytes bytes = EncodePacket(*packet);
        ASSERT_EQ(bytes.size(), packet->TotalLength());

        const hex::Exact exact(bytes);
        // begin()+1 skips the 0x30 tag. decodeLength moves the cursor past the length field,
        // however many bytes it uses.
        const unsigned char* cursor = exact.begin() + 1;
        long length = 0;
        ASSERT_TRUE(decodeLength(cursor, exact.end(), &length));
        EXPECT_EQ(length, packet->Length());
        // The bytes left must equal the decoded length exactly, so nothing is missing or trailing.
        EXPECT_EQ(exact.end() - cursor, length);
        cursor += 3 + 8;  // version 02 01 01 and community 04 06 "public"
        EXPECT_EQ(*cursor++, 0xA2);
        ASSERT_TRUE(decodeLength(cursor, exact.end(), &length));
        // The PDU header's length is the PDU's fields plus the whole encoded binding list.
        EXPECT_EQ(length, packet->pdu()->Length() + packet->VbList()->Length());
        EXPECT_EQ(exact.end() - cursor, length);
    }
}

TEST(Packet, NotificationBindingsAreNotAddedToADecodedMessage) {
    const auto sent = WithRequestFields(0xA7);
    sent->AddV2TrapVarbinds(100, "1.3.6.1.4.1", 6, 1);
    const Bytes bytes = EncodePacket(*sent);
    SnmpParser parser(bytes.data(), static_cast<unsigned int>(bytes.size()));
    // The parser hands back a new packet, owned here through the unique_ptr.
    std::unique_ptr<Packet> decoded(parser.packet());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Type(), 0xA7);
    EXPECT_EQ(decoded->VbListLength(), 2);
    // The decoded message has the PDU but no recorded type code, so the second call adds nothing.
    decoded->AddV2TrapVarbinds(100, "1.3.6.1.4.1", 6, 1);
    EXPECT_EQ(decoded->VbListLength(), 2) << "a decoded message records no type code";
    EXPECT_EQ(decoded->SpecificTrapType(), 1);
    // Generic 6 with specific 1 made the sent trap OID enterprise + ".0.1", which is read back
    // here.
    EXPECT_STREQ(decoded->SenderOID(), "1.3.6.1.4.1.0.1");
}

}  // namespace
