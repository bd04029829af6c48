// The PDUs: type codes, the neutral answers of fields a kind lacks, field encoding and sizes,
// Parse with its expected tags (trusting and bounded), and MakeResponsePdu.

#include "message/pdu.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "hex_helpers.h"
#include "message/v1_pdu.h"
#include "message/v1_trap_pdu.h"
#include "message/v2_notification.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// A name for traces, a factory and the expected BER tag let each test loop over all seven PDU
// kinds.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<Pdu>()> make;
    unsigned char type;
};

const Kind kKinds[] = {
    {"GetRequest", [] { return std::make_unique<V1GetPdu>(); }, 0xA0},
    {"GetNextRequest", [] { return std::make_unique<V1GetNextPdu>(); }, 0xA1},
    {"GetResponse", [] { return std::make_unique<V1ResponsePdu>(); }, 0xA2},
    {"SetRequest", [] { return std::make_unique<V1SetPdu>(); }, 0xA3},
    {"SNMPv1 Trap", [] { return std::make_unique<V1TrapPdu>(); }, 0xA4},
    {"InformRequest", [] { return std::make_unique<InformPdu>(); }, 0xA6},
    {"SNMPv2-Trap", [] { return std::make_unique<V2TrapPdu>(); }, 0xA7},
};

TEST(Pdu, EachKindReportsItsTypeCode) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.make()->Type(), kind.type);
    }
}

// Taking the time before and after construction brackets the request-id, which starts as the
// current time in seconds cast to int. The SNMPv1 trap is skipped because it has no request-id.
TEST(Pdu, RequestStylePdusStartWithTheTimeAsRequestIdAndZeroErrors) {
    for (const Kind& kind : kKinds) {
        if (kind.type == 0xA4) continue;
        SCOPED_TRACE(kind.name);
        const auto before = static_cast<int>(std::time(nullptr));
        const auto pdu = kind.make();
        const auto after = static_cast<int>(std::time(nullptr));
        EXPECT_GE(pdu->RequestId(), before);
        EXPECT_LE(pdu->RequestId(), after);
        EXPECT_EQ(pdu->ErrorStatus(), 0);
        EXPECT_EQ(pdu->ErrorIndex(), 0);
    }
}

// Fields a kind lacks answer 0 or null, and setting them changes nothing, not even the size.
TEST(Pdu, FieldsAKindLacksAnswerNeutrallyAndIgnoreSetters) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto pdu = kind.make();
        const int length = pdu->Length();
        const bool trap = kind.type == 0xA4;
        // The notifications, 0xA6 and 0xA7, answer a fixed broadcast text for SenderIP. The SNMPv1
        // request kinds answer null.
        const bool v2 = kind.type == 0xA6 || kind.type == 0xA7;
        if (trap) {
            pdu->RequestId(5);
            pdu->ErrorStatus(2);
            pdu->ErrorIndex(1);
            EXPECT_EQ(pdu->RequestId(), 0);
            EXPECT_EQ(pdu->ErrorStatus(), 0);
            EXPECT_EQ(pdu->ErrorIndex(), 0);
        } else {
            pdu->GenericTrapType(3);
            pdu->SpecificTrapType(4);
            pdu->TimeTicks(100);
            pdu->SenderOID("1.3.6.1.4.1");
            pdu->SenderIP("10.0.0.1");
            EXPECT_EQ(pdu->GenericTrapType(), 0);
            EXPECT_EQ(pdu->SpecificTrapType(), 0);
            EXPECT_EQ(pdu->TimeTicks(), 0u);
            EXPECT_EQ(pdu->SenderOID(), nullptr);
            if (v2) {
                EXPECT_STREQ(pdu->SenderIP(), "255.255.255.255");
            } else {
                EXPECT_EQ(pdu->SenderIP(), nullptr);
            }
        }
        EXPECT_EQ(pdu->Length(), length);
    }
}

TEST(Pdu, NewTrapPduHasNoFieldsAndWritesNothing) {
    const V1TrapPdu pdu;
    EXPECT_EQ(pdu.Length(), 0);
    EXPECT_EQ(hex::Encode(pdu, 0).size(), 0u);
    EXPECT_EQ(pdu.GenericTrapType(), 0);
    EXPECT_EQ(pdu.SpecificTrapType(), 0);
    EXPECT_EQ(pdu.TimeTicks(), 0u);
    EXPECT_EQ(pdu.SenderOID(), nullptr);
    EXPECT_EQ(pdu.SenderIP(), nullptr);
}

// 9 = three INTEGER fields of 3 bytes each.
TEST(Pdu, RequestFieldsAreWrittenInOrder) {
    V1GetPdu pdu;
    pdu.RequestId(1);
    EXPECT_EQ(pdu.Length(), 9);
    EXPECT_EQ(hex::Format(hex::Encode(pdu)), "02 01 01 02 01 00 02 01 00");

    pdu.RequestId(-1234567);
    pdu.ErrorStatus(5);
    pdu.ErrorIndex(300);
    EXPECT_EQ(pdu.RequestId(), -1234567);
    EXPECT_EQ(pdu.ErrorStatus(), 5);
    EXPECT_EQ(pdu.ErrorIndex(), 300);
    // -1234567 needs three two's-complement bytes, ED 29 79, and 300 needs two, 01 2C. That gives
    // 5 + 3 + 4 = 12.
    EXPECT_EQ(pdu.Length(), 5 + 3 + 4);
    EXPECT_EQ(hex::Format(hex::Encode(pdu)), "02 03 ED 29 79 02 01 05 02 02 01 2C");
}

// The encoding order is enterprise OID, agent address (tag 40), generic, specific, then time ticks
// (tag 43), whatever order the setters ran in.
TEST(Pdu, TrapFieldsAreWrittenEnterpriseFirst) {
    V1TrapPdu pdu;
    // Set in another order than they are written.
    pdu.TimeTicks(100);
    pdu.SpecificTrapType(1);
    pdu.GenericTrapType(6);
    pdu.SenderIP("10.0.0.1");
    pdu.SenderOID("1.3.6.1.4.1");
    // 22 = OID 7 + address 6 + three 3-byte fields.
    EXPECT_EQ(pdu.Length(), 22);
    EXPECT_EQ(hex::Format(hex::Encode(pdu)),
              hex::Canonical("06 05 2B 06 01 04 01 40 04 0A 00 00 01 02 01 06 02 01 01 43 01 64"));
    EXPECT_EQ(pdu.GenericTrapType(), 6);
    EXPECT_EQ(pdu.SpecificTrapType(), 1);
    EXPECT_EQ(pdu.TimeTicks(), 100u);
    EXPECT_STREQ(pdu.SenderOID(), "1.3.6.1.4.1");
    EXPECT_STREQ(pdu.SenderIP(), "10.0.0.1");

    // Setters replace: a larger time stamp and another address.
    pdu.TimeTicks(4294967295UL);
    pdu.SenderIP("192.0.2.7");
    EXPECT_EQ(pdu.TimeTicks(), 4294967295UL);
    EXPECT_STREQ(pdu.SenderIP(), "192.0.2.7");
    // 4294967295 is written as five content bytes, a leading 00 before four FF, so time ticks grow
    // from 3 to 7 bytes.
    EXPECT_EQ(pdu.Length(), 22 + 4);
    EXPECT_EQ(hex::Encode(pdu).size(), 26u);
}

// The text setter is ignored, and only a sockaddr_in sets the address. A null pointer keeps the
// previous address.
TEST(Pdu, NotificationSenderAddressComesOnlyFromASocketAddress) {
    for (const Kind& kind : kKinds) {
        if (kind.type != 0xA6 && kind.type != 0xA7) continue;
        SCOPED_TRACE(kind.name);
        const auto pdu = kind.make();
        auto& notification = dynamic_cast<V2Notification&>(*pdu);
        notification.SenderIP("10.0.0.1");
        EXPECT_STREQ(notification.SenderIP(), "255.255.255.255");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, "192.0.2.7", &address.sin_addr), 1);
        notification.SenderIP(&address);
        EXPECT_STREQ(notification.SenderIP(), "192.0.2.7");
        notification.SenderIP(static_cast<const sockaddr_in*>(nullptr));
        EXPECT_STREQ(notification.SenderIP(), "192.0.2.7");
        // The time-based request-id takes six bytes and the two error fields three each. The
        // address adds nothing.
        EXPECT_EQ(pdu->Length(), 6 + 3 + 3) << "the address is not encoded";
    }
}

// MakeResponsePdu changes the type of this same object to 0xA2 and returns it, keeping the
// request-id.
TEST(Pdu, MakeResponsePduTurnsTheSamePduIntoAGetResponse) {
    V1SetPdu pdu;
    pdu.RequestId(77);
    V1Pdu* response = pdu.MakeResponsePdu();
    EXPECT_EQ(response, &pdu);
    EXPECT_EQ(pdu.Type(), 0xA2);
    EXPECT_EQ(pdu.RequestId(), 77);
}

// The body is three request fields then an empty list. Parse must stop after 9 bytes, leaving the
// cursor on the list's 30 tag.
TEST(Pdu, ParseReadsTheRequestFieldsAndStopsOnTheBindings) {
    const Bytes body = hex::Parse("02 01 05 02 01 00 02 01 00 30 00");
    {
        V1ResponsePdu pdu;
        Bytes copy = body;
        unsigned char* cursor = copy.data();
        // The unbounded overload takes a mutable cursor and returns nothing, so only the cursor
        // and the fields can be checked.
        pdu.Parse(cursor);
        EXPECT_EQ(cursor, copy.data() + 9);
        EXPECT_EQ(pdu.RequestId(), 5);
        EXPECT_EQ(pdu.ErrorStatus(), 0);
        EXPECT_EQ(pdu.ErrorIndex(), 0);
    }
    {
        V1ResponsePdu pdu;
        const hex::Exact exact(body);
        const unsigned char* cursor = exact.begin();
        // The bounded overload returns true when every field fits inside the end pointer.
        EXPECT_TRUE(pdu.Parse(cursor, exact.end()));
        EXPECT_EQ(cursor, exact.begin() + 9);
        EXPECT_EQ(pdu.RequestId(), 5);
    }
    {
        // Received sizes are kept: a padded request-id re-encodes as it came.
        V1GetPdu pdu;
        const hex::Exact exact(hex::Parse("02 04 00 00 04 D2 02 01 02 02 01 03"));
        const unsigned char* cursor = exact.begin();
        EXPECT_TRUE(pdu.Parse(cursor, exact.end()));
        EXPECT_EQ(cursor, exact.end());
        EXPECT_EQ(pdu.RequestId(), 1234);
        EXPECT_EQ(pdu.ErrorStatus(), 2);
        EXPECT_EQ(pdu.ErrorIndex(), 3);
        // The padded four-byte request-id is written back unchanged, keeping the size it was
        // received with.
        EXPECT_EQ(hex::Format(hex::Encode(pdu)), "02 04 00 00 04 D2 02 01 02 02 01 03");
        // A new number takes its own shortest size again.
        pdu.RequestId(5);
        EXPECT_EQ(pdu.Length(), 9);
        EXPECT_EQ(hex::Format(hex::Encode(pdu)), "02 01 05 02 01 02 02 01 03");
    }
}

// Parsing the 22 trap bytes and encoding again must give the same bytes.
TEST(Pdu, ParseReadsTheTrapFields) {
    const char* body = "06 05 2B 06 01 04 01 40 04 0A 00 00 01 02 01 06 02 01 01 43 01 64";
    const hex::Exact exact(hex::Parse(body));
    V1TrapPdu pdu;
    const unsigned char* cursor = exact.begin();
    EXPECT_TRUE(pdu.Parse(cursor, exact.end()));
    EXPECT_EQ(cursor, exact.end());
    EXPECT_STREQ(pdu.SenderOID(), "1.3.6.1.4.1");
    EXPECT_STREQ(pdu.SenderIP(), "10.0.0.1");
    EXPECT_EQ(pdu.GenericTrapType(), 6);
    EXPECT_EQ(pdu.SpecificTrapType(), 1);
    EXPECT_EQ(pdu.TimeTicks(), 100u);
    EXPECT_EQ(hex::Format(hex::Encode(pdu)), hex::Canonical(body));
}

// A field whose tag differs keeps its value; only the tag byte is passed, and the next field
// reads its tag from the byte after it.
TEST(Pdu, AnUnexpectedTagLeavesTheFieldAndPassesOnlyTheTag) {
    // After the 3-byte OID, tag 99 stands where the address tag should be. Only that byte is
    // skipped, and generic then reads 02 01 06.
    const Bytes body = hex::Parse("06 03 2B 06 01 99 02 01 06 02 01 01 43 01 64");
    {
        V1TrapPdu pdu;
        Bytes copy = body;
        unsigned char* cursor = copy.data();
        pdu.Parse(cursor);
        EXPECT_EQ(cursor, copy.data() + copy.size());
        EXPECT_EQ(pdu.SenderIP(), nullptr);
        EXPECT_STREQ(pdu.SenderOID(), "1.3.6.1");
        EXPECT_EQ(pdu.GenericTrapType(), 6);
        EXPECT_EQ(pdu.SpecificTrapType(), 1);
        EXPECT_EQ(pdu.TimeTicks(), 100u);
    }
    {
        V1TrapPdu pdu;
        const hex::Exact exact(body);
        const unsigned char* cursor = exact.begin();
        EXPECT_TRUE(pdu.Parse(cursor, exact.end()));
        EXPECT_EQ(cursor, exact.end());
        EXPECT_EQ(pdu.SenderIP(), nullptr);
        EXPECT_EQ(pdu.GenericTrapType(), 6);
        EXPECT_EQ(pdu.TimeTicks(), 100u);
        // 14 = OID 5 + three 3-byte fields. The address is absent, so it adds nothing.
        EXPECT_EQ(pdu.Length(), 5 + 3 + 3 + 3);
    }
    {
        // A request-style PDU keeps its constructor's values for fields of another tag.
        V1GetPdu pdu;
        pdu.RequestId(42);
        // The 04 tag in the request-id's place is skipped alone, so RequestId keeps the 42 set
        // before Parse.
        const hex::Exact exact(hex::Parse("04 02 01 07 02 01 09"));
        const unsigned char* cursor = exact.begin();
        EXPECT_TRUE(pdu.Parse(cursor, exact.end()));
        EXPECT_EQ(cursor, exact.end());
        EXPECT_EQ(pdu.RequestId(), 42);
        EXPECT_EQ(pdu.ErrorStatus(), 7) << "the step after the odd tag reads 02 01 07";
        EXPECT_EQ(pdu.ErrorIndex(), 9);
    }
}

// Every strict prefix of each valid body must fail, including cuts inside the long-form lengths
// 81, 82 and 83 of the third row.
TEST(Pdu, BoundedParseRefusesEveryTruncatedBody) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Pdu>()> make;
        const char* body;
    };
    const Row rows[] = {
        {"request fields", [] { return std::make_unique<V1GetPdu>(); },
         "02 04 00 00 04 D2 02 01 00 02 01 00"},
        {"trap fields", [] { return std::make_unique<V1TrapPdu>(); },
         "06 05 2B 06 01 04 01 40 04 0A 00 00 01 02 01 06 02 01 01 43 01 64"},
        {"trap fields with long length fields", [] { return std::make_unique<V1TrapPdu>(); },
         "06 81 05 2B 06 01 04 01 40 82 00 04 0A 00 00 01 02 01 06 02 01 01 43 83 00 00 01 64"},
    };
    for (const Row& row : rows) {
        const Bytes body = hex::Parse(row.body);
        {
            const auto pdu = row.make();
            const hex::Exact exact(body);
            const unsigned char* cursor = exact.begin();
            EXPECT_TRUE(pdu->Parse(cursor, exact.end())) << row.name;
            EXPECT_EQ(cursor, exact.end()) << row.name;
        }
        for (std::size_t size = 0; size < body.size(); ++size) {
            SCOPED_TRACE(std::string(row.name) + ", first " + std::to_string(size) + " bytes");
            const auto pdu = row.make();
            const hex::Exact exact(body.data(), size);
            const unsigned char* cursor = exact.begin();
            EXPECT_FALSE(pdu->Parse(cursor, exact.end()));
            // Even on failure, the cursor must not move past the end.
            EXPECT_LE(cursor, exact.end());
            // Whatever was read stays readable.
            pdu->RequestId();
            pdu->TimeTicks();
            if (const char* text = pdu->SenderOID()) {
                EXPECT_LT(std::strlen(text), 64u);
            }
            if (const char* text = pdu->SenderIP()) {
                EXPECT_LT(std::strlen(text), 64u);
            }
            EXPECT_EQ(hex::Encode(*pdu).size(), static_cast<std::size_t>(pdu->Length()));
        }
    }
}

TEST(Pdu, BoundedParseRefusesUnsupportedLengthFields) {
    // 80 is the indefinite form, 85 asks for five length bytes, and 84 FF FF FF FF gives a length
    // far past the body. Parse must return false for each.
    for (const char* body :
         {"02 80 01 00 00", "02 85 00 00 00 00 01 05", "02 01 05 02 84 FF FF FF FF"}) {
        SCOPED_TRACE(body);
        V1ResponsePdu pdu;
        const hex::Exact exact(hex::Parse(body));
        const unsigned char* cursor = exact.begin();
        EXPECT_FALSE(pdu.Parse(cursor, exact.end()));
    }
}

}  // namespace
