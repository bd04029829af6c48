// The receiver's strict decoding of SNMPv1 and SNMPv2c notifications: what it refuses and why,
// the values it accepts and how they show, and the Response it makes for an InformRequest.

#include "listen/community_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex_helpers.h"
#include "message/packet.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// One element with a short-form length.
std::string Tlv(const std::string& tag, const std::string& contents) {
    // The length goes out as one byte, so the helper serves only contents the short form carries;
    // longer messages are built with Packet in the last test.
    const std::size_t size = hex::Parse(contents).size();
    char length[4];
    std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(size));
    return tag + " " + length + " " + contents;
}

// A binding whose value is a one-byte TimeTicks (tag 43); most messages below carry it as their
// first binding.
const std::string kSysUpTime =
    Tlv("30", Tlv("06", "2B 06 01 02 01 01 03 00") + " " + Tlv("43", "64"));
// A SNMPv2 message around a PDU of `pduTag` with request-id 5 and `bindings` (the contents of
// the bindings SEQUENCE).
std::string V2(const std::string& pduTag, const std::string& bindings,
               const std::string& version = "01") {
    // Inside the PDU come request-id 5, error-status 0 and error-index 0 as one-byte INTEGERs,
    // then the bindings SEQUENCE. The default version 01 marks SNMPv2c, and 00 is used below for
    // SNMPv1.
    return Tlv("30", Tlv("02", version) + " " + Tlv("04", "70 75 62") + " " +
                         Tlv(pduTag, "02 01 05 02 01 00 02 01 00 " + Tlv("30", bindings)));
}
std::string Binding(const std::string& value) {
    return Tlv("30", "06 03 2B 06 01 " + value);
}

CommunityOutcome Decode(const std::string& text, CommunityNotification& out) {
    // A heap copy of exactly the datagram's size, so that a read past it is reported.
    const Bytes bytes = hex::Parse(text);
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return decodeCommunityNotification(std::span<const std::uint8_t>(exact.get(), bytes.size()),
                                       out);
}
// For tests that check only the outcome.
CommunityOutcome Decode(const std::string& text) {
    CommunityNotification ignored;
    return Decode(text, ignored);
}

struct Refusal {
    const char* rule;
    std::string datagram;
    CommunityOutcome outcome;
};

// Each case breaks one rule of an otherwise valid SNMPv2-Trap (A7). The outcomes separate
// structure errors (kMalformed), bytes after the outer SEQUENCE (kTrailingBytes), versions 2 and 3
// (kUnsupportedVersion), well-formed PDUs that are not a notification in their version
// (kNotNotification), and bad value contents (kBadValue).
TEST(CommunityDecoder, RefusesEveryMessageThatIsNotOneWholeNotification) {
    const std::string trap = V2("A7", kSysUpTime);
    // Each byte in the hex text takes three characters. So substr(2) replaces only the first tag;
    // size() − 3 drops the last byte, leaving the outer length running past the datagram; and
    // substr(6) removes the tag and one-byte length before the indefinite 80 and its closing 00
    // 00.
    const std::vector<Refusal> cases{
        {"nothing at all", "", CommunityOutcome::kMalformed},
        {"outer element not a SEQUENCE", "31" + trap.substr(2), CommunityOutcome::kMalformed},
        {"outer length past the datagram", trap.substr(0, trap.size() - 3),
         CommunityOutcome::kMalformed},
        {"a byte after the message", trap + " 00", CommunityOutcome::kTrailingBytes},
        {"a second message after the first", trap + " " + trap, CommunityOutcome::kTrailingBytes},
        {"indefinite length", "30 80 " + trap.substr(6) + " 00 00", CommunityOutcome::kMalformed},
        {"version 2", V2("A7", kSysUpTime, "02"), CommunityOutcome::kUnsupportedVersion},
        {"version 3 is not for this decoder", V2("A7", kSysUpTime, "03"),
         CommunityOutcome::kUnsupportedVersion},
        {"version of five bytes", V2("A7", kSysUpTime, "00 00 00 00 01"),
         CommunityOutcome::kMalformed},
        {"SNMPv2-Trap in SNMPv1", V2("A7", kSysUpTime, "00"), CommunityOutcome::kNotNotification},
        {"Trap-PDU tag in SNMPv2c", V2("A4", kSysUpTime), CommunityOutcome::kNotNotification},
        {"GetRequest", V2("A0", kSysUpTime), CommunityOutcome::kNotNotification},
        {"Response", V2("A2", kSysUpTime), CommunityOutcome::kNotNotification},
        {"Report", V2("A8", kSysUpTime), CommunityOutcome::kNotNotification},
        {"unknown PDU tag", V2("C5", kSysUpTime), CommunityOutcome::kMalformed},
        {"an element after the PDU",
         Tlv("30", "02 01 01 " + Tlv("04", "70") + " " +
                       Tlv("A7", "02 01 05 02 01 00 02 01 00 30 00") + " 05 00"),
         CommunityOutcome::kMalformed},
        {"an element after the bindings",
         Tlv("30", "02 01 01 " + Tlv("04", "70") + " " +
                       Tlv("A7", "02 01 05 02 01 00 02 01 00 30 00 05 00")),
         CommunityOutcome::kMalformed},
        {"request-id of five bytes",
         Tlv("30", "02 01 01 " + Tlv("04", "70") + " " +
                       Tlv("A7", "02 05 00 00 00 00 05 02 01 00 02 01 00 30 00")),
         CommunityOutcome::kMalformed},
        {"binding with a third element", V2("A7", Tlv("30", "06 03 2B 06 01 02 01 07 05 00")),
         CommunityOutcome::kMalformed},
        {"binding without its value", V2("A7", Tlv("30", "06 03 2B 06 01")),
         CommunityOutcome::kMalformed},
        {"binding named by an INTEGER", V2("A7", Tlv("30", "02 01 01 02 01 07")),
         CommunityOutcome::kMalformed},
        {"binding length past the list", V2("A7", "30 09 06 03 2B 06 01 02 01 07"),
         CommunityOutcome::kMalformed},
        {"INTEGER of five bytes", V2("A7", Binding("02 05 00 FF FF FF FF")),
         CommunityOutcome::kBadValue},
        {"empty INTEGER", V2("A7", Binding("02 00")), CommunityOutcome::kBadValue},
        {"IpAddress of five bytes", V2("A7", Binding("40 05 C0 00 02 01 02")),
         CommunityOutcome::kBadValue},
        {"Counter32 of five bytes without a zero sign byte",
         V2("A7", Binding("41 05 01 00 00 00 00")), CommunityOutcome::kBadValue},
        {"Counter64 of ten bytes", V2("A7", Binding("46 0A 00 00 00 00 00 00 00 00 00 01")),
         CommunityOutcome::kBadValue},
        {"NULL with contents", V2("A7", Binding("05 01 00")), CommunityOutcome::kBadValue},
        {"unknown value tag", V2("A7", Binding("47 01 00")), CommunityOutcome::kBadValue},
        {"OID ending inside a sub-identifier", V2("A7", Binding("06 02 2B 86")),
         CommunityOutcome::kBadValue},
        {"OID sub-identifier with a leading 0x80", V2("A7", Binding("06 03 2B 80 01")),
         CommunityOutcome::kBadValue},
        {"OID sub-identifier beyond 32 bits", V2("A7", Binding("06 06 2B 90 80 80 80 00")),
         CommunityOutcome::kBadValue},
        {"empty OID value", V2("A7", Binding("06 00")), CommunityOutcome::kBadValue},
        {"empty binding name", V2("A7", Tlv("30", "06 00 05 00")), CommunityOutcome::kBadValue},
        {"SNMPv1 trap without its time stamp",
         Tlv("30", "02 01 00 " + Tlv("04", "70") + " " +
                       Tlv("A4", "06 01 2B 40 04 0A 00 00 01 02 01 06 02 01 01 30 00")),
         CommunityOutcome::kMalformed},
        {"SNMPv1 agent address of three bytes",
         Tlv("30", "02 01 00 " + Tlv("04", "70") + " " +
                       Tlv("A4", "06 01 2B 40 03 0A 00 00 02 01 06 02 01 01 43 01 64 30 00")),
         CommunityOutcome::kBadValue},
    };
    for (const Refusal& refusal : cases) {
        CommunityNotification out;
        // Every refusal, whatever its outcome, must also leave out.packet null.
        EXPECT_EQ(Decode(refusal.datagram, out), refusal.outcome) << refusal.rule;
        EXPECT_EQ(out.packet, nullptr) << refusal.rule;
    }
}

TEST(CommunityDecoder, RefusesEveryCutOfAValidTrapWithoutReadingPastIt) {
    // An InformRequest (A6) whose last value, a Counter64 with its sign byte, ends at the
    // datagram's final byte.
    const Bytes whole =
        hex::Parse(V2("A6", kSysUpTime + " " + Binding("46 09 00 FF FF FF FF FF FF FF FF")));
    // Every prefix, from empty to one byte short, must be refused, and Decode's exact-size copy
    // makes a read beyond the cut detectable. The whole datagram decoding to kOk shows that the
    // refusals come from the cut alone.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        EXPECT_NE(Decode(hex::Format(whole.data(), size)), CommunityOutcome::kOk) << size;
    }
    EXPECT_EQ(Decode(hex::Format(whole)), CommunityOutcome::kOk);
}

struct Shown {
    const char* rule;
    std::string value;  // one value element
    const char* type;
    std::string data;
};

// Each value travels as the second binding after kSysUpTime, so VbListLength is 2 and binding
// indices count from 1. A five-byte Counter32 passes here only with its leading zero sign byte,
// which the refusal test shows by rejecting one without it. A four-byte Counter32 with the top bit
// set shows as its unsigned pattern.
TEST(CommunityDecoder, AcceptsEveryValueTypeAtEverySizeItAllows) {
    // OCTET STRING shows as text in these rows, losing one trailing NUL, while 00 FF 10 shows as
    // lowercase hex with type OctetString; Opaque also shows its bytes as text.
    const std::vector<Shown> cases{
        {"INTEGER, most negative", "02 04 80 00 00 00", "Integer", "-2147483648"},
        {"Counter32 with its zero sign byte", "41 05 00 FF FF FF FF", "Counter", "4294967295"},
        {"Counter32 sent negative is its 32-bit pattern", "41 04 FF FF FF FF", "Counter",
         "4294967295"},
        {"Gauge32", "42 01 4D", "Gauge", "77"},
        {"TimeTicks", "43 02 04 D2", "TimeTick", "1234"},
        {"Counter64 with its zero sign byte", "46 09 00 FF FF FF FF FF FF FF FF", "Counter64",
         "18446744073709551615"},
        {"IpAddress", "40 04 C0 00 02 09", "IpAddress", "192.0.2.9"},
        {"OID with a 32-bit sub-identifier", "06 07 2B 06 8F FF FF FF 7F", "OID",
         "1.3.6.4294967295"},
        {"text", "04 05 68 6F 73 74 37", "String", "host7"},
        {"text ending in one NUL", "04 03 61 62 00", "String", "ab"},
        {"bytes that are not text show as hex", "04 03 00 FF 10", "OctetString", "00ff10"},
        {"empty OCTET STRING", "04 00", "String", ""},
        {"Opaque", "44 02 41 42", "Opaque", "AB"},
        {"NULL", "05 00", "Null", ""},
        {"noSuchObject", "80 00", "NoSuchObject", ""},
        {"noSuchInstance", "81 00", "NoSuchInstance", ""},
        {"endOfMibView", "82 00", "EndOfMibView", ""},
        {"long-form length that could be short", "04 81 02 68 69", "String", "hi"},
    };
    for (const Shown& shown : cases) {
        CommunityNotification out;
        ASSERT_EQ(Decode(V2("A7", kSysUpTime + " " + Binding(shown.value)), out),
                  CommunityOutcome::kOk)
            << shown.rule;
        ASSERT_NE(out.packet, nullptr);
        EXPECT_EQ(out.packet->VbListLength(), 2) << shown.rule;
        EXPECT_STREQ(out.packet->VbOID(2), "1.3.6.1") << shown.rule;
        EXPECT_STREQ(out.packet->VbType(2), shown.type) << shown.rule;
        EXPECT_EQ(std::string(out.packet->VbData(2)), shown.data) << shown.rule;
    }
}

TEST(CommunityDecoder, ReadsEveryFieldOfAnSnmpV1Trap) {
    CommunityNotification out;
    const std::string trap =
        Tlv("30", "02 01 00 " + Tlv("04", "6B 31") + " " +
                      Tlv("A4",
                          "06 05 2B 06 01 04 01 40 04 0A 00 00 01 02 01 03 02 01 2A "
                          "43 03 01 E2 40 " +
                              Tlv("30", Binding("02 01 07"))));
    ASSERT_EQ(Decode(trap, out), CommunityOutcome::kOk);
    EXPECT_EQ(out.version, 0);
    EXPECT_EQ(out.pduType, 0xA4);
    EXPECT_STREQ(out.packet->Community(), "k1");
    EXPECT_STREQ(out.packet->SenderOID(), "1.3.6.1.4.1");
    EXPECT_STREQ(out.packet->SenderIP(), "10.0.0.1");
    EXPECT_EQ(out.packet->GenericTrapType(), 3);
    EXPECT_EQ(out.packet->SpecificTrapType(), 42);
    EXPECT_EQ(out.packet->TimeTicks(), 123456u);
    // Bindings count from 1, and this trap has only the one INTEGER, 7.
    EXPECT_STREQ(out.packet->VbData(1), "7");
}

TEST(CommunityDecoder, AnswersAnInformWithItsRequestIdAndBindingsInAResponse) {
    // Request-id 300 in a non-minimal two-byte length form: copied as it came.
    const std::string inform =
        Tlv("30", "02 01 01 " + Tlv("04", "70 75 62") + " " +
                      Tlv("A6", "02 81 02 01 2C 02 01 00 02 01 00 " + Tlv("30", kSysUpTime)));
    CommunityNotification out;
    const Bytes datagram = hex::Parse(inform);
    ASSERT_EQ(decodeCommunityNotification(datagram, out), CommunityOutcome::kOk);
    EXPECT_EQ(out.requestId, 300);
    // The expected Response differs from the Inform only in its PDU tag, A2 for A6. The version,
    // community, request-id element, error fields and bindings are the same bytes.
    EXPECT_EQ(hex::Format(informResponse(out)),
              hex::Canonical(Tlv("30", "02 01 01 " + Tlv("04", "70 75 62") + " " +
                                           Tlv("A2", "02 81 02 01 2C 02 01 00 02 01 00 " +
                                                         Tlv("30", kSysUpTime)))));
}

TEST(CommunityDecoder, AnswersWithTheLongFormWhereTheResponseNeedsIt) {
    // A community of 200 bytes and bindings of 300: every length of the Response is long.
    const std::string community(200, 'c');
    // Built with Packet because these lengths exceed the one-byte lengths Tlv writes; TotalLength
    // sizes the buffer, and Build fills it from the cursor.
    Packet inform(0xA6, 1);
    inform.Community(community.c_str());
    inform.RequestId(77);
    inform.Add(
        new VbPair(new OidVarbind("1.3.6.1"), new StringVarbind(std::string(300, 'v').c_str())));
    Bytes bytes(inform.TotalLength());
    unsigned char* cursor = bytes.data();
    inform.Build(cursor);
    CommunityNotification out;
    ASSERT_EQ(decodeCommunityNotification(bytes, out), CommunityOutcome::kOk);
    // The same Packet, turned into a Response (A2) with request-id and community set again, builds
    // the bytes informResponse must reproduce, long-form lengths included.
    inform.Type(0xA2);
    inform.RequestId(77);
    inform.Community(community.c_str());
    Bytes expected(inform.TotalLength());
    cursor = expected.data();
    inform.Build(cursor);
    EXPECT_EQ(hex::Format(informResponse(out)), hex::Format(expected));
}

}  // namespace
