// The OBJECT IDENTIFIER value: dotted text to contents (piece rules, first sub-identifier,
// negative and out-of-range numbers, texts of fewer than two numbers, the 65535-byte cut),
// contents back to text, and bounded decoding.

#include "values/oid_varbind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "hex_helpers.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// The first two numbers fold into one byte, 40 * first + second, so 1.3 gives 43 = 0x2B. Under a
// first number of 2 the byte is 80 + second, so 2.48 gives 128, which is written 81 00. Each later
// arc is written in base 128 with the top bit set on every byte but the last: 300 = 2 * 128 + 44
// gives 82 2C. The piece "-1" is kept as its 32-bit pattern 4294967295. Pieces past the signed
// range clamp to 2147483647 or -2147483648, and the latter prints as 2147483648.
TEST(OidVarbind, DottedTextToContentsAndBack) {
    struct Row {
        const char* name;
        const char* text;
        const char* bytes;  // the whole element
        const char* printable;
    };
    const Row rows[] = {
        {"sysUpTime.0", "1.3.6.1.2.1.1.3.0", "06 08 2B 06 01 02 01 01 03 00", "1.3.6.1.2.1.1.3.0"},
        {"snmpTrapOID.0", "1.3.6.1.6.3.1.1.4.1.0", "06 0A 2B 06 01 06 03 01 01 04 01 00",
         "1.3.6.1.6.3.1.1.4.1.0"},
        {"arc 300 takes two bytes", "1.3.6.1.4.1.300", "06 07 2B 06 01 04 01 82 2C",
         "1.3.6.1.4.1.300"},
        {"arc 16384 takes three bytes", "1.3.16384", "06 04 2B 81 80 00", "1.3.16384"},
        {"nine-digit arc", "1.3.999999999", "06 06 2B 83 DC EB 93 7F", "1.3.999999999"},
        {"ten-digit arc", "1.3.1234567890", "06 06 2B 84 CC D8 85 52", "1.3.1234567890"},
        {"empty pieces are skipped", ".1.3.6..1.", "06 03 2B 06 01", "1.3.6.1"},
        {"a piece without digits reads 0", "1.3.x.5", "06 03 2B 00 05", "1.3.0.5"},
        {"digits up to the first other character", "1.3.6x.1", "06 03 2B 06 01", "1.3.6.1"},
        {"leading blanks and a plus sign", "1.3. 7.+8", "06 03 2B 07 08", "1.3.7.8"},
        {"two numbers only", "1.3", "06 01 2B", "1.3"},
        {"negative arc is its unsigned pattern", "1.3.-1", "06 06 2B 8F FF FF FF 7F",
         "1.3.4294967295"},
        {"above the signed range reads the upper bound", "1.3.99999999999",
         "06 06 2B 87 FF FF FF 7F", "1.3.2147483647"},
        {"2^32-1 as text reads the upper bound too", "1.3.4294967295", "06 06 2B 87 FF FF FF 7F",
         "1.3.2147483647"},
        {"below the signed range reads the lower bound", "1.3.-99999999999",
         "06 06 2B 88 80 80 80 00", "1.3.2147483648"},
        {"first sub-identifier 0.39", "0.39", "06 01 27", "0.39"},
        {"first sub-identifier 1.0", "1.0", "06 01 28", "1.0"},
        {"2.47 is the largest one-byte first sub-identifier", "2.47", "06 01 7F", "2.47"},
        {"2.48 takes the multi-byte form", "2.48", "06 02 81 00", "2.48"},
        {"2.999.3 in the multi-byte form", "2.999.3", "06 03 88 37 03", "2.999.3"},
        // Under first arc 2 the sum 80 + arc is written whole, past 32 bits if need be.
        {"2.-1 is 2.4294967295 in five bytes", "2.-1", "06 05 90 80 80 80 4F", "2.4294967295"},
        {"2.-80 reaches 2^32 exactly", "2.-80.7", "06 06 90 80 80 80 00 07", "2.4294967216.7"},
        {"2.-81 is the last sum in 32 bits", "2.-81", "06 05 8F FF FF FF 7F", "2.4294967215"},
        {"1.3.6.1 alone", "1.3.6.1", "06 03 2B 06 01", "1.3.6.1"},
        {"1.3.6.1 with a trailing dot", "1.3.6.1.", "06 03 2B 06 01", "1.3.6.1"},
        {"1.3.6.10 is not under 1.3.6.1", "1.3.6.10.2", "06 04 2B 06 0A 02", "1.3.6.10.2"},
        {"1.3.6.1 followed by a signed piece", "1.3.6.1.-1", "06 08 2B 06 01 8F FF FF FF 7F",
         "1.3.6.1.4294967295"},
        {"1.3.6.1 followed by empty pieces", "1.3.6.1...4", "06 04 2B 06 01 04", "1.3.6.1.4"},
        {"1.3.6 stops short of the prefix", "1.3.6", "06 02 2B 06", "1.3.6"},
        {"empty text", "", "06 00", ""},
        {"only dots", "...", "06 00", ""},
        {"a single number", "5", "06 00", ""},
        {"a single number between dots", ".7.", "06 00", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const OidVarbind value(row.text);
        const Bytes expected = hex::Parse(row.bytes);
        EXPECT_EQ(value.Length(), static_cast<int>(expected.size()));
        EXPECT_EQ(value.DataLength(), expected.size() - 2);
        EXPECT_EQ(hex::Format(hex::Encode(value)), hex::Format(expected));
        EXPECT_STREQ(value.Printable(), row.printable);
        EXPECT_STREQ(value.Value(), row.printable);
        EXPECT_STREQ(value.TypeString(), "OID");
        EXPECT_EQ(value.Type(), 0x06);

        // A text already in its printed form reads back to the same contents.
        if (std::string(row.text) == row.printable) {
            const OidVarbind again(value.Printable());
            EXPECT_EQ(hex::Format(hex::Encode(again)), hex::Format(expected));
        }
    }
}

// A null text and a default-constructed value both end with no contents, encoded as tag 06 and
// length 00.
TEST(OidVarbind, NullTextGivesAnEmptyIdentifier) {
    const OidVarbind value(static_cast<const char*>(nullptr));
    EXPECT_EQ(hex::Format(hex::Encode(value)), "06 00");
    EXPECT_STREQ(value.Printable(), "");
    const OidVarbind empty;
    EXPECT_EQ(hex::Format(hex::Encode(empty)), "06 00");
}

// Printing undoes the folding. A first sub-identifier above 79 prints as 2 and the rest: 88 37 = 8
// * 128 + 55 = 1079, and 1079 - 80 = 999. A final byte that still has its top bit set, like 81 in
// "2B 06 81", is left out of the text but kept in the bytes.
TEST(OidVarbind, ReceivedContentsPrintAsDottedText) {
    struct Row {
        const char* name;
        const char* element;
        const char* printable;
    };
    const Row rows[] = {
        {"plain identifier", "06 03 2B 06 01", "1.3.6.1"},
        {"empty contents print empty", "06 00", ""},
        {"multi-byte first sub-identifier", "06 02 88 37", "2.999"},
        {"first sub-identifier above 32 bits", "06 05 90 80 80 80 4F", "2.4294967295"},
        {"largest sub-identifier prints unsigned", "06 06 2B 8F FF FF FF 7F", "1.3.4294967295"},
        {"unfinished last sub-identifier is left out", "06 03 2B 06 81", "1.3.6"},
        {"unfinished first sub-identifier gives an empty text", "06 01 FF", ""},
        {"zero arcs", "06 03 00 00 00", "0.0.0.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.element);
        const auto value = hex::DecodeValue<OidVarbind>(element);
        EXPECT_STREQ(value->Printable(), row.printable);
        EXPECT_EQ(value->DataLength(), element.size() - 2);
        // Received bytes are kept and written back as they came.
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(element));

        // The unbounded constructor reads the whole element, ending with the cursor at its end,
        // and prints the same text as the bounded path.
        Bytes copy = element;
        unsigned char* cursor = copy.data() + 1;
        const OidVarbind trusted(cursor);
        EXPECT_EQ(cursor, copy.data() + copy.size());
        EXPECT_STREQ(trusted.Printable(), row.printable);
    }
}

// Repeated Printable calls return the same pointer while the value is unchanged. A text with a
// single number gives no contents, which leaves only the tag and a zero length: Length 2.
TEST(OidVarbind, NewTextReplacesContentsAndTheKeptText) {
    OidVarbind value("1.3.6.1");
    const char* first = value.Printable();
    EXPECT_STREQ(first, "1.3.6.1");
    EXPECT_EQ(value.Printable(), first);
    value.Value("1.3.6.1.4.1.32473");
    EXPECT_STREQ(value.Printable(), "1.3.6.1.4.1.32473");
    EXPECT_EQ(hex::Format(hex::Encode(value)), "06 08 2B 06 01 04 01 81 FD 59");
    value.Value("7");
    EXPECT_STREQ(value.Printable(), "");
    EXPECT_EQ(value.Length(), 2);
}

// Identifiers around and beyond the room a value holds without allocating, read into a fresh
// value and into one reused after holding a longer or a shorter identifier.
TEST(OidVarbind, LongerIdentifiersReadWhole) {
    // Builds the expected base-128 form. The low 7 bits come last, and each earlier group is put
    // in front with 0x80 set. For example, 200 = 1 * 128 + 72 gives 81 48.
    const auto base128 = [](std::uint32_t v, Bytes& out) {
        Bytes digits{static_cast<std::uint8_t>(v & 0x7F)};
        for (v >>= 7; v != 0; v >>= 7) digits.insert(digits.begin(), (v & 0x7F) | 0x80);
        out.insert(out.end(), digits.begin(), digits.end());
    };
    // One value takes every text in turn, so each Value call must fully replace contents that were
    // longer or shorter. The final short identifier checks that it shrinks back.
    OidVarbind reused("1.3");
    for (const int arcs : {10, 28, 29, 30, 31, 32, 33, 40, 300, 2000}) {
        for (const std::uint32_t arc : {5u, 200u, 999999999u}) {
            SCOPED_TRACE(std::to_string(arcs) + " arcs of " + std::to_string(arc));
            std::string text = "1.3";
            Bytes contents{0x2B};
            for (int i = 0; i < arcs; ++i) {
                text.append(".").append(std::to_string(arc));
                base128(arc, contents);
            }
            const OidVarbind fresh(text.c_str());
            EXPECT_EQ(fresh.DataLength(), contents.size());
            EXPECT_TRUE(fresh.Contents() == contents);
            EXPECT_EQ(fresh.Printable(), text);
            reused.Value(text.c_str());
            EXPECT_TRUE(reused.Contents() == contents);
        }
    }
    reused.Value("1.3.6.1.2");
    EXPECT_EQ(hex::Format(hex::Encode(reused)), "06 04 2B 06 01 02");
}

// Contents stop at 65535 bytes, after the last whole sub-identifier that fits, so that the
// 16-bit data length and the bytes held always agree.
TEST(OidVarbind, LongIdentifiersAreCutAfterTheLastWholeSubIdentifier) {
    // Each row repeats an arc of arcSize bytes count times behind the 2B byte, up to the 65535
    // cut. For three-byte arcs, 65534 / 3 leaves 21844 whole arcs, so the contents are 1 + 65532 =
    // 65533. One more arc would reach 65536. Five-byte arcs give 1 + 13106 * 5 = 65531.
    struct Row {
        const char* name;
        const char* prefix;  // forces the general reading of pieces when not plain digits
        const char* arc;
        std::size_t arcSize;
        std::size_t count;
        std::size_t contents;
    };
    const Row rows[] = {
        {"exactly 65535 one-byte arcs", "1.3", ".1", 1, 65534, 65535},
        {"one-byte arcs beyond the limit", "1.3", ".1", 1, 70000, 65535},
        {"two-byte arcs fill the limit exactly", "1.3", ".200", 2, 40000, 65535},
        {"three-byte arcs stop two bytes short", "1.3", ".16384", 3, 30000, 65533},
        {"five-byte arcs through the general reading", " 1.3", ".-1", 5, 20000, 65531},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = row.prefix;
        for (std::size_t i = 0; i < row.count; ++i) text += row.arc;
        const OidVarbind value(text.c_str());
        EXPECT_EQ(value.Contents().size(), row.contents);
        EXPECT_EQ(value.DataLength(), row.contents);
        EXPECT_EQ(value.Length(), static_cast<int>(1 + 3 + row.contents));
        const Bytes encoded = hex::Encode(value);
        ASSERT_EQ(encoded.size(), 4 + row.contents);
        EXPECT_EQ(encoded[4], 0x2B);
        // The last sub-identifier is whole: its last byte has no continuation bit.
        EXPECT_EQ(encoded.back() & 0x80, 0);
        // arcs counts the whole sub-identifiers after the 2B byte. The printed text has one dot
        // before each of them, plus the dot inside the leading "1.3".
        const std::size_t arcs = (row.contents - 1) / row.arcSize;
        const std::string printable = value.Printable();
        EXPECT_EQ(static_cast<std::size_t>(std::count(printable.begin(), printable.end(), '.')),
                  arcs + 1);
    }
}

// Plain-digit texts and texts that need the general piece rules must give the same contents.
TEST(OidVarbind, EveryWayOfWritingTheSameNumbersGivesTheSameContents) {
    // A fixed seed makes every round repeat the same texts from run to run.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> arcCount(0, 60);
    std::uniform_int_distribution<int> width(0, 4);
    for (int round = 0; round < 500; ++round) {
        std::string plain;
        std::string general;
        const int count = arcCount(random);
        std::uint32_t first = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t arc = 0;
            switch (width(random)) {
                case 0:
                    arc = random() % 128;
                    break;
                case 1:
                    arc = random() % 16384;
                    break;
                case 2:
                    arc = random() % 1000000000;
                    break;
                case 3:
                    arc = random() % 2147483648u;
                    break;
                default:
                    arc = random() % 3;
                    break;
            }
            // The first arc is limited to 0 through 2, the only first numbers that fold into the
            // first byte as the rows above show.
            if (i == 0) first = arc %= 3;
            // Under a first arc of 0 or 1 the second stays below 40, or it would print as 2.x.
            if (i == 1 && (first < 2 || random() % 2)) arc %= 40;
            // Every fourth text lies under 1.3.6.1, the most common start.
            constexpr std::uint32_t kInternet[] = {1, 3, 6, 1};
            if (round % 4 == 0 && i < 4) arc = kInternet[i];
            const std::string digits = std::to_string(arc);
            if (i > 0) {
                plain += '.';
                general += '.';
            }
            plain += digits;
            // Every third piece gets a blank and a plus sign, and the others get a leading zero.
            // All of these must read back as the same number as the plain digits.
            general += i % 3 == 0 ? " +" : "0";
            general += digits;
        }
        SCOPED_TRACE(plain);
        const OidVarbind a(plain.c_str());
        const OidVarbind b(general.c_str());
        EXPECT_EQ(hex::Format(hex::Encode(a)), hex::Format(hex::Encode(b)));
        // Empty pieces, anywhere, change nothing.
        std::string dotted;
        for (const char c : plain)
            dotted += c == '.' && random() % 3 == 0 ? std::string("..") : std::string(1, c);
        const OidVarbind c(("." + dotted + ".").c_str());
        EXPECT_EQ(hex::Format(hex::Encode(a)), hex::Format(hex::Encode(c)));
        // A text of fewer than two numbers gives no contents, so only then is the printed form
        // empty.
        if (count >= 2) {
            EXPECT_STREQ(a.Printable(), plain.c_str());
        } else {
            EXPECT_STREQ(a.Printable(), "");
        }
    }
}

// These include an empty element, a five-byte arc and a long length field 81 03, so that cuts fall
// inside the length field as well as the contents.
TEST(OidVarbind, BoundedDecodingRefusesEveryTruncatedPrefix) {
    for (const char* element : {"06 08 2B 06 01 02 01 01 03 00", "06 00", "06 06 2B 8F FF FF FF 7F",
                                "06 81 03 2B 06 01"}) {
        hex::ExpectEveryPrefixMalformed<OidVarbind>(hex::Parse(element));
    }
    // 200 content bytes behind a long length field.
    Bytes element = hex::Parse("06 81 C8 2B");
    element.resize(3 + 200, 0x01);
    // The full 200-byte element is decoded whole first, before its prefixes are tried.
    hex::DecodeValue<OidVarbind>(element);
    hex::ExpectEveryPrefixMalformed<OidVarbind>(element);
}

}  // namespace
