// The BER primitives byte for byte: length fields and the two size calculations, tag bytes,
// base-128 sub-identifiers and the combined first sub-identifier; and the bounded readers,
// which must refuse every truncated or unsupported item without reading past its end.

#include "ber/ber_primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hex_helpers.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// In the expected bytes a length up to 126 takes one byte. From 127 on, the first byte is 0x80
// plus the count of the length bytes that follow: 1000 is 0x03E8, so it is written 82 03 E8.
TEST(EncodeLength, WritesShortFormUpTo126AndLongFormFrom127) {
    struct Row {
        const char* name;
        long length;
        const char* bytes;
    };
    const Row rows[] = {
        {"0 is one byte", 0, "00"},
        {"126 is the last short form", 126, "7E"},
        {"127 takes the long form", 127, "81 7F"},
        {"200 one length byte", 200, "81 C8"},
        {"255 last single length byte", 255, "81 FF"},
        {"256 two length bytes", 256, "82 01 00"},
        {"1000", 1000, "82 03 E8"},
        {"65535 last two-byte length", 65535, "82 FF FF"},
        {"65536 three length bytes", 65536, "83 01 00 00"},
        {"16777215 last three-byte length", 16777215, "83 FF FF FF"},
        {"16777216 four length bytes", 16777216, "84 01 00 00 00"},
        {"4294967295 largest length", 4294967295L, "84 FF FF FF FF"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unsigned char buffer[8];
        unsigned char* cursor = buffer;
        encodeLength(cursor, row.length);
        // encodeLength moves the cursor past what it wrote, so the distance from buffer is the
        // field's size.
        const auto written = static_cast<std::size_t>(cursor - buffer);
        EXPECT_EQ(hex::Format(buffer, written), hex::Canonical(row.bytes));
        const auto n = static_cast<unsigned int>(row.length);
        // calculateTotalLengthLength takes the content length itself, while calculateLengthLength
        // takes it plus one tag byte. So 127, which writes two bytes, is checked as
        // calculateLengthLength(128) == 2.
        EXPECT_EQ(written, calculateTotalLengthLength(n));
        // The guard keeps n + 1 from wrapping to 0 on the largest length.
        if (n < 0xFFFFFFFFu) {
            EXPECT_EQ(written, calculateLengthLength(n + 1));
        }
    }
}

// plusTag steps one argument later than total because the argument already counts the tag byte.
// 127 contents need a long length (2), but 127 read as tag plus contents leaves 126 contents and a
// short length (1).
TEST(LengthSizes, CountTheLengthFieldFromContentsOrFromContentsPlusTag) {
    struct Row {
        unsigned int argument;
        unsigned int total;    // calculateTotalLengthLength(argument)
        unsigned int plusTag;  // calculateLengthLength(argument)
    };
    const Row rows[] = {
        {0, 1, 1},     {1, 1, 1},        {126, 1, 1},      {127, 2, 1},      {128, 2, 2},
        {255, 2, 2},   {256, 3, 2},      {257, 3, 3},      {65535, 3, 3},    {65536, 4, 3},
        {65537, 4, 4}, {16777215, 4, 4}, {16777216, 5, 4}, {16777217, 5, 5}, {0xFFFFFFFFu, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        EXPECT_EQ(calculateTotalLengthLength(row.argument), row.total);
        EXPECT_EQ(calculateLengthLength(row.argument), row.plusTag);
    }
}

TEST(LengthSizes, ElementOf126ContentBytesIs128AndOf127Is130) {
    for (unsigned int c : {126u, 127u, 255u, 256u}) {
        SCOPED_TRACE(c);
        // Tag, length field and contents: 1 + 1 + 126 = 128, 1 + 2 + 127 = 130, 1 + 2 + 255 = 258,
        // 1 + 3 + 256 = 260.
        const unsigned int expected = c == 126 ? 128 : c == 127 ? 130 : c == 255 ? 258 : 260;
        EXPECT_EQ(1 + calculateTotalLengthLength(c) + c, expected);
        // The same total, computed from tag plus contents (c + 1) as calculateLengthLength expects
        // its argument.
        EXPECT_EQ((c + 1) + calculateLengthLength(c + 1), expected);
    }
}

// A length field followed by one content byte (AA): both readers leave the cursor on it.
struct LengthRow {
    const char* name;
    const char* field;
    long length;
};
// Shared by the full-read and truncation tests. The decoder also accepts forms the encoder never
// writes: 7F in the short form, and a long form with a leading zero byte.
const LengthRow kLengthRows[] = {
    {"short form 0", "00", 0},
    {"0x7F read as 127 in the short form", "7F", 127},
    {"81 7F is 127", "81 7F", 127},
    {"82 01 00 is 256", "82 01 00", 256},
    {"long form with a leading zero byte", "82 00 05", 5},
    {"three length bytes", "83 01 00 00", 65536},
    {"four length bytes", "84 FF FF FF FF", 4294967295L},
};

TEST(DecodeLength, ReadsShortAndLongFormsAndStopsOnTheFirstContentByte) {
    for (const LengthRow& row : kLengthRows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = hex::Parse(row.field);
        const std::size_t fieldSize = bytes.size();
        // The trailing AA stands for the first content byte; each reader must stop on it, not
        // consume it.
        bytes.push_back(0xAA);

        unsigned char* cursor = bytes.data();
        // -1 appears in no row, so an unwritten length fails the check.
        long length = -1;
        decodeLength(cursor, &length);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(cursor, bytes.data() + fieldSize);

        const hex::Exact exact(bytes);
        const unsigned char* bounded = exact.begin();
        length = -1;
        ASSERT_TRUE(decodeLength(bounded, exact.end(), &length));
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(bounded, exact.begin() + fieldSize);
        EXPECT_EQ(*bounded, 0xAA);
    }
}

// The bounded reader must refuse each row: the indefinite form 80, more than four length bytes,
// and fields cut short. The -7 sentinel and the unmoved cursor show that a refused read writes
// nothing.
TEST(DecodeLength, BoundedFormRefusesUnsupportedAndTruncatedFieldsAndKeepsTheCursor) {
    struct Row {
        const char* name;
        const char* bytes;
    };
    const Row rows[] = {
        {"nothing to read", ""},
        {"indefinite form", "80 05 02 01 00"},
        {"five length bytes", "85 00 00 00 00 01 00"},
        {"0xFF announces 127 length bytes", "FF 01"},
        {"one length byte missing", "81"},
        {"second of two length bytes missing", "82 01"},
        {"fourth of four length bytes missing", "84 01 02 03"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const hex::Exact exact(hex::Parse(row.bytes));
        const unsigned char* cursor = exact.begin();
        long length = -7;
        EXPECT_FALSE(decodeLength(cursor, exact.end(), &length));
        EXPECT_EQ(cursor, exact.begin());
        EXPECT_EQ(length, -7);
    }
}

TEST(DecodeLength, EveryTruncatedPrefixOfAFieldIsRefusedWithoutReadingPastIt) {
    for (const LengthRow& row : kLengthRows) {
        const Bytes field = hex::Parse(row.field);
        // Sizes run from 0 to one short of the field, so every strict prefix is tried, including
        // the empty one; "83 01 00 00" is tried with 0, 1, 2 and 3 bytes.
        for (std::size_t size = 0; size < field.size(); ++size) {
            SCOPED_TRACE(std::string(row.name) + ", first " + std::to_string(size) + " bytes");
            const hex::Exact exact(field.data(), size);
            const unsigned char* cursor = exact.begin();
            long length = 0;
            EXPECT_FALSE(decodeLength(cursor, exact.end(), &length));
            EXPECT_EQ(cursor, exact.begin());
        }
    }
}

TEST(DecodeTag, DeliversTheByteAndMovesOneByte) {
    // Each byte here, 0xFF included, is delivered whole as the tag, and the cursor moves exactly
    // one byte.
    for (unsigned char b : {0x02, 0x43, 0x30, 0xA4, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(b));
        unsigned char bytes[2] = {b, 0xAA};
        unsigned char* cursor = bytes;
        long tag = -1;
        decodeTag(cursor, &tag);
        EXPECT_EQ(tag, b);
        EXPECT_EQ(cursor, bytes + 1);

        // The bounded form gets a range holding only the tag byte and must end exactly at its end;
        // the empty range below must be refused.
        const hex::Exact exact(bytes, 1);
        const unsigned char* bounded = exact.begin();
        tag = -1;
        ASSERT_TRUE(decodeTag(bounded, exact.end(), &tag));
        EXPECT_EQ(tag, b);
        EXPECT_EQ(bounded, exact.end());
    }
    const hex::Exact empty(Bytes{});
    const unsigned char* cursor = empty.begin();
    long tag = -1;
    EXPECT_FALSE(decodeTag(cursor, empty.end(), &tag));
    EXPECT_EQ(cursor, empty.begin());
}

struct SubIdRow {
    const char* name;
    std::uint32_t value;
    const char* bytes;
};
// Rows sit at the edges of each 7-bit group, and every byte but the last has its high bit set. 128
// is 1 × 128 + 0, so it is written 81 00; 2^32 − 1 needs five groups with 4 bits in the first, so
// it starts with 8F.
const SubIdRow kSubIdRows[] = {
    {"0 is one byte", 0, "00"},
    {"127 is the largest single byte", 127, "7F"},
    {"128 takes two bytes", 128, "81 00"},
    {"16383 is the largest two-byte form", 16383, "FF 7F"},
    {"16384 takes three bytes", 16384, "81 80 00"},
    {"2^28 takes five bytes", 268435456, "81 80 80 80 00"},
    {"2^31 - 1", 2147483647, "87 FF FF FF 7F"},
    {"2^31", 2147483648u, "88 80 80 80 00"},
    {"2^32 - 1, the largest sub-identifier", 4294967295u, "8F FF FF FF 7F"},
};

TEST(EncodeOID, WritesBase128GroupsReportsTheCountAndLeavesThePositionAlone) {
    for (const SubIdRow& row : kSubIdRows) {
        SCOPED_TRACE(row.name);
        const Bytes expected = hex::Parse(row.bytes);
        unsigned char buffer[8];
        // The 0xEE fill shows whether encodeOID wrote a byte past the count it reports.
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        unsigned char* const out = buffer;
        unsigned int count = 99;
        // The value passes as int, so rows from 2^31 up arrive negative; the next test checks that
        // such values come out as their unsigned bit pattern.
        encodeOID(out, static_cast<int>(row.value), count);
        EXPECT_EQ(hex::Format(buffer, count), hex::Format(expected));
        EXPECT_EQ(buffer[count], 0xEE) << "wrote past the reported count";
        // The count must also agree with subIdLength and with encodeSubId, which advances its
        // cursor instead of reporting a count.
        EXPECT_EQ(count, subIdLength(row.value));

        unsigned char other[8];
        unsigned char* cursor = other;
        encodeSubId(cursor, row.value);
        EXPECT_EQ(hex::Format(other, static_cast<std::size_t>(cursor - other)),
                  hex::Format(expected));
    }
}

TEST(EncodeOID, NegativeSubIdentifierIsWrittenAsItsUnsignedPattern) {
    unsigned char buffer[8];
    unsigned int count = 0;
    encodeOID(buffer, -1, count);
    EXPECT_EQ(hex::Format(buffer, count), "8F FF FF FF 7F");
    // -2147483647 - 1 spells INT_MIN because 2147483648 is not an int literal; its pattern
    // 0x80000000 matches the 2^31 row.
    encodeOID(buffer, -2147483647 - 1, count);
    EXPECT_EQ(hex::Format(buffer, count), "88 80 80 80 00");
}

TEST(DecodeOID, ReadsEachEncodingBackAndStopsJustPastIt) {
    for (const SubIdRow& row : kSubIdRows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = hex::Parse(row.bytes);
        const std::size_t size = bytes.size();
        // 05 stands for a following sub-identifier, which must remain unread.
        bytes.push_back(0x05);  // the next sub-identifier

        unsigned char* cursor = bytes.data();
        long subId = -1;
        decodeOID(cursor, &subId);
        // The cast compares only the low 32 bits, whatever sign the decoder gives values of 2^31
        // and above in a long.
        EXPECT_EQ(static_cast<std::uint32_t>(subId), row.value);
        EXPECT_EQ(cursor, bytes.data() + size);

        const hex::Exact exact(bytes);
        const unsigned char* bounded = exact.begin();
        subId = -1;
        ASSERT_TRUE(decodeOID(bounded, exact.end(), &subId));
        EXPECT_EQ(static_cast<std::uint32_t>(subId), row.value);
        EXPECT_EQ(bounded, exact.begin() + size);
    }
}

TEST(DecodeOID, MoreThanFiveBytesKeepTheLow32Bits) {
    // 2^35 + 5: the bits above 32 fall away.
    Bytes bytes = hex::Parse("81 80 80 80 80 05");
    // All six bytes are consumed, even though only the low 32 bits are kept.
    unsigned char* cursor = bytes.data();
    long subId = -1;
    decodeOID(cursor, &subId);
    EXPECT_EQ(static_cast<std::uint32_t>(subId), 5u);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());

    const hex::Exact exact(bytes);
    const unsigned char* bounded = exact.begin();
    ASSERT_TRUE(decodeOID(bounded, exact.end(), &subId));
    EXPECT_EQ(static_cast<std::uint32_t>(subId), 5u);
}

TEST(DecodeOID, BoundedFormRefusesAnUnfinishedSubIdentifierAtEveryCut) {
    for (const SubIdRow& row : kSubIdRows) {
        const Bytes bytes = hex::Parse(row.bytes);
        // Every strict prefix either ends on a byte with its high bit set or is empty, so the
        // sub-identifier is unfinished; one-byte rows try only the empty prefix.
        for (std::size_t size = 0; size < bytes.size(); ++size) {
            SCOPED_TRACE(std::string(row.name) + ", first " + std::to_string(size) + " bytes");
            const hex::Exact exact(bytes.data(), size);
            const unsigned char* cursor = exact.begin();
            long subId = -7;
            EXPECT_FALSE(decodeOID(cursor, exact.end(), &subId));
            EXPECT_EQ(cursor, exact.begin());
            EXPECT_EQ(subId, -7);
        }
    }
}

// The first two arcs share one byte, 40 × first + second: 1.3 is 43, which is 0x2B. The 0xEE left
// in buffer[1] shows that only one byte is written.
TEST(FirstSubId, TravelsAsFortyTimesFirstPlusSecondInOneByte) {
    unsigned char buffer[2] = {0xEE, 0xEE};
    unsigned char* cursor = buffer;
    encodeFirstSubId(cursor, 1, 3);
    EXPECT_EQ(buffer[0], 0x2B);
    EXPECT_EQ(cursor, buffer + 1);
    EXPECT_EQ(buffer[1], 0xEE);

    struct Row {
        unsigned char byte;
        unsigned short first;
        unsigned short second;
    };
    // The rows expect first arc 0 below 40 (0x27 is 0.39) and 1 below 80 (0x28 is 1.0, 0x4F is
    // 1.39). From 80 up they expect 2 with the remainder as second, so 0xFF (255) is 2.175.
    const Row rows[] = {
        {0x2B, 1, 3}, {0x06, 0, 6},  {0x00, 0, 0}, {0x27, 0, 39},
        {0x28, 1, 0}, {0x4F, 1, 39}, {0x50, 2, 0}, {0xFF, 2, 175},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        unsigned char bytes[2] = {row.byte, 0xAA};
        unsigned char* in = bytes;
        unsigned short first = 99;
        unsigned short second = 99;
        decodeFirstSubId(in, &first, &second);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(second, row.second);
        EXPECT_EQ(in, bytes + 1);
    }
}

}  // namespace
