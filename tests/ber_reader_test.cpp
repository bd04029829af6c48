// The strict reader under the SNMPv3 decoder: what it accepts, what it refuses, and that a
// refused read leaves it where it was.
#include <gtest/gtest.h>

#include "ber/ber_reader.h"
#include "hex_helpers.h"

using namespace kestrune;

namespace {

// Each row is one whole element: a success must consume all of it (AtEnd), and a refusal must
// leave Rest() at the full input. Refused forms include the indefinite length 80, five length
// bytes, a cut length or cut contents, and tag 1F, whose low five bits announce a multi-byte tag.
TEST(BerReader, ElementsAndTheirLengthForms) {
    struct Row {
        const char* rule;
        const char* hex;
        bool ok;
        std::size_t contents;
    };
    const Row rows[] = {
        {"short form", "04 02 aa bb", true, 2},
        {"long form, one byte", "04 81 02 aa bb", true, 2},
        {"long form, four bytes", "04 84 00 00 00 01 aa", true, 1},
        {"empty contents", "04 00", true, 0},
        {"indefinite form", "30 80 00 00", false, 0},
        {"five length bytes", "04 85 00 00 00 00 01 aa", false, 0},
        {"contents cut by the end", "04 03 aa bb", false, 0},
        {"length field cut by the end", "04 82 00", false, 0},
        {"no length", "04", false, 0},
        {"multi-byte tag", "1f 01 00", false, 0},
        {"nothing", "", false, 0},
    };
    for (const Row& row : rows) {
        const hex::Bytes bytes = hex::Parse(row.hex);
        BerReader reader(bytes);
        std::uint8_t tag = 0;
        std::span<const std::uint8_t> contents;
        EXPECT_EQ(reader.ReadElement(tag, contents), row.ok) << row.rule;
        if (row.ok) {
            EXPECT_EQ(contents.size(), row.contents) << row.rule;
            EXPECT_TRUE(reader.AtEnd()) << row.rule;
        } else {
            EXPECT_EQ(reader.Rest().size(), bytes.size()) << "moved on failure: " << row.rule;
        }
    }
}

TEST(BerReader, IntegersAndRanges) {
    struct Row {
        const char* rule;
        const char* hex;
        bool ok;
        std::int64_t value;
    };
    // Contents are read as two's complement of one to eight bytes: FF is -1, 00 FF is 255, and 80
    // followed by seven zeros is INT64_MIN. Nine bytes are refused even with a leading zero, and
    // 42 must survive every refusal.
    const Row rows[] = {
        {"zero", "02 01 00", true, 0},
        {"minus one", "02 01 ff", true, -1},
        {"positive with a leading zero", "02 02 00 ff", true, 255},
        {"most negative 64-bit", "02 08 80 00 00 00 00 00 00 00", true, INT64_MIN},
        {"nine bytes", "02 09 00 ff ff ff ff ff ff ff ff", false, 0},
        {"empty", "02 00", false, 0},
        {"not an INTEGER", "04 01 00", false, 0},
    };
    for (const Row& row : rows) {
        const hex::Bytes bytes = hex::Parse(row.hex);
        BerReader reader(bytes);
        std::int64_t value = 42;
        EXPECT_EQ(reader.ReadInteger(value), row.ok) << row.rule;
        EXPECT_EQ(value, row.ok ? row.value : 42) << row.rule;
    }
    const hex::Bytes big = hex::Parse("02 04 80 00 00 00");
    BerReader reader(big);
    std::int64_t value = 0;
    // 80 00 00 00 is -2^31. Outside [0, 2^31 − 1] it is refused and the reader stays put, so the
    // same element can be read again against [INT32_MIN, 0].
    EXPECT_FALSE(reader.ReadInteger(0, 2147483647, value));
    EXPECT_EQ(reader.Rest().size(), big.size());
    EXPECT_TRUE(reader.ReadInteger(INT32_MIN, 0, value));
    EXPECT_EQ(value, INT32_MIN);
}

TEST(BerReader, SubReadersCoverExactlyTheirElement) {
    // SEQUENCE { OCTET STRING "a" } followed by NULL: the inner reader ends with the SEQUENCE.
    const hex::Bytes bytes = hex::Parse("30 03 04 01 61 05 00");
    BerReader reader(bytes);
    BerReader inner;
    // Enter moves the outer reader past the whole SEQUENCE and yields an inner reader bounded to
    // its contents. That is why the inner reader sees no tag after the string while the outer one
    // sees the NULL.
    ASSERT_TRUE(reader.Enter(0x30, inner));
    std::span<const std::uint8_t> text;
    ASSERT_TRUE(inner.ReadOctets(text));
    EXPECT_EQ(text.size(), 1u);
    EXPECT_TRUE(inner.AtEnd());
    std::uint8_t tag = 0;
    EXPECT_FALSE(inner.PeekTag(tag));
    ASSERT_TRUE(reader.PeekTag(tag));
    EXPECT_EQ(tag, 0x05);
    // A SEQUENCE whose length claims more than its parent holds is refused.
    const hex::Bytes lying = hex::Parse("30 04 30 05 04 01 61");
    BerReader outer(lying);
    ASSERT_TRUE(outer.Enter(0x30, inner));
    BerReader deeper;
    // The outer SEQUENCE holds 4 bytes, so after 30 05 only 2 remain within it, fewer than the 5
    // the inner SEQUENCE claims.
    EXPECT_FALSE(inner.Enter(0x30, deeper));
    // A fresh reader over the same bytes refuses Enter when the tag asked for, 0x31, is not the
    // one present.
    EXPECT_FALSE(BerReader(lying).Enter(0x31, inner));
}

}  // namespace
