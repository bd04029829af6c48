// The byte-content values: IpAddress from and to dotted text, OCTET STRING from text and hex
// text and its text-or-hex display, Opaque bytes and its numeric forms, the 65535-byte cut,
// and bounded decoding of all three.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hex_helpers.h"
#include "values/ipaddr_varbind.h"
#include "values/opaque_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

namespace {

using hex::Bytes;

TEST(IpAddrVarbind, DottedTextGivesFourBytes) {
    struct Row {
        const char* name;
        const char* text;
        const char* bytes;
        const char* printable;
    };
    const Row rows[] = {
        {"plain address", "240.30.20.10", "40 04 F0 1E 14 0A", "240.30.20.10"},
        {"loopback", "127.0.0.1", "40 04 7F 00 00 01", "127.0.0.1"},
        {"a piece keeps its low 8 bits", "256.1.2.3", "40 04 00 01 02 03", "0.1.2.3"},
        {"a negative piece keeps its low 8 bits", "-1.2.3.4", "40 04 FF 02 03 04", "255.2.3.4"},
        {"pieces after the fourth are ignored", "1.2.3.4.5.6", "40 04 01 02 03 04", "1.2.3.4"},
        {"missing pieces give 0 bytes", "10.1", "40 04 0A 01 00 00", "10.1.0.0"},
        {"empty pieces are skipped", "..1..2.", "40 04 01 02 00 00", "1.2.0.0"},
        {"an empty text is 0.0.0.0", "", "40 04 00 00 00 00", "0.0.0.0"},
        {"pieces without digits read 0", "a.b.7.c", "40 04 00 00 07 00", "0.0.7.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const IpAddrVarbind value(row.text);
        EXPECT_EQ(hex::Format(hex::Encode(value)), hex::Canonical(row.bytes));
        EXPECT_EQ(value.DataLength(), 4);
        EXPECT_EQ(value.Length(), 6);
        EXPECT_STREQ(value.Printable(), row.printable);
        EXPECT_STREQ(value.Value(), row.printable);
        EXPECT_STREQ(value.TypeString(), "IpAddress");
    }
    // A null text gives the same four zero bytes as an empty text. A default-constructed value
    // holds no bytes at all: it encodes as "40 00" and shows an empty text.
    const IpAddrVarbind none(static_cast<const char*>(nullptr));
    EXPECT_EQ(hex::Format(hex::Encode(none)), "40 04 00 00 00 00");
    const IpAddrVarbind empty;
    EXPECT_EQ(hex::Format(hex::Encode(empty)), "40 00");
    EXPECT_STREQ(empty.Printable(), "");
}

// Received addresses are not held to four bytes. Whatever length the element carries is kept,
// printed as one dotted number per byte, and written back byte for byte. So "40 01 FF" shows
// "255", and six bytes show six numbers.
TEST(IpAddrVarbind, ReceivedAddressesShowEveryByte) {
    struct Row {
        const char* element;
        const char* printable;
    };
    const Row rows[] = {
        {"40 04 0A 00 00 01", "10.0.0.1"},
        {"40 00", ""},
        {"40 06 01 02 03 04 05 06", "1.2.3.4.5.6"},
        {"40 01 FF", "255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.element);
        const Bytes element = hex::Parse(row.element);
        const auto value = hex::DecodeValue<IpAddrVarbind>(element);
        EXPECT_STREQ(value->Printable(), row.printable);
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(element));
        hex::ExpectEveryPrefixMalformed<IpAddrVarbind>(element);
    }
}

// Setting a new text through Value rebuilds what Printable returns, rather than leaving the text
// given to the constructor.
TEST(IpAddrVarbind, NewTextReplacesTheKeptText) {
    IpAddrVarbind value("1.2.3.4");
    EXPECT_STREQ(value.Printable(), "1.2.3.4");
    value.Value("5.6.7.8");
    EXPECT_STREQ(value.Printable(), "5.6.7.8");
}

// The factory lets one table cover both constructors: the text one, and the two-argument one that
// the hex rows call with 0 and a text marked by "0x".
struct StringRow {
    const char* name;
    std::function<std::unique_ptr<StringVarbind>()> make;
    const char* bytes;
    const char* printable;
    const char* typeString;
};

// In the hex rows, only a lowercase x starts the digits. So "0X41" and "4142" give no bytes, and
// "abc0x4142" skips what comes before the x. An odd digit count takes a leading 0: "0x123" becomes
// "0123", which gives 01 23. Text rows report "String" and hex rows "OctetString", but both encode
// with tag 0x04.
const StringRow kStringRows[] = {
    {"plain text", [] { return std::make_unique<StringVarbind>("public"); },
     "04 06 70 75 62 6C 69 63", "public", "String"},
    {"empty text", [] { return std::make_unique<StringVarbind>(""); }, "04 00", "", "String"},
    {"null text", [] { return std::make_unique<StringVarbind>(static_cast<const char*>(nullptr)); },
     "04 00", "", "String"},
    {"text with CR, LF and tab shows as text",
     [] { return std::make_unique<StringVarbind>("a\r\nb\tc"); }, "04 06 61 0D 0A 62 09 63",
     "a\r\nb\tc", "String"},
    {"text with a control byte shows as hex",
     [] {
         // The literal is split so that the escape \x01 does not take the following b as one more
         // hex digit.
         return std::make_unique<StringVarbind>(
             "a\x01"
             "b");
     },
     "04 03 61 01 62", "610162", "String"},
    {"hex text", [] { return std::make_unique<StringVarbind>("0x0102ff", 0); }, "04 03 01 02 FF",
     "0102ff", "OctetString"},
    {"odd count of hex digits gets a leading 0",
     [] { return std::make_unique<StringVarbind>("0x123", 0); }, "04 02 01 23", "0123",
     "OctetString"},
    {"characters before the x are ignored",
     [] { return std::make_unique<StringVarbind>("abc0x4142", 0); }, "04 02 41 42", "4142",
     "OctetString"},
    {"hex value ending in one NUL shows as text",
     [] { return std::make_unique<StringVarbind>("0x414200", 0); }, "04 03 41 42 00", "AB",
     "OctetString"},
    {"hex value of printable bytes still shows as hex",
     [] { return std::make_unique<StringVarbind>("0x4142", 0); }, "04 02 41 42", "4142",
     "OctetString"},
    {"upper-case hex digits", [] { return std::make_unique<StringVarbind>("0xAbCd", 0); },
     "04 02 AB CD", "abcd", "OctetString"},
    {"non-hex characters count 0", [] { return std::make_unique<StringVarbind>("0x4g1z", 0); },
     "04 02 40 10", "4010", "OctetString"},
    {"capital X is not the mark", [] { return std::make_unique<StringVarbind>("0X41", 0); },
     "04 00", "", "OctetString"},
    {"no x at all", [] { return std::make_unique<StringVarbind>("4142", 0); }, "04 00", "",
     "OctetString"},
    {"nothing after the x", [] { return std::make_unique<StringVarbind>("0x", 0); }, "04 00", "",
     "OctetString"},
    {"null hex text", [] { return std::make_unique<StringVarbind>(nullptr, 0); }, "04 00", "",
     "OctetString"},
};

// Length counts the whole element, so "public" gives 1 tag + 1 length + 6 bytes = 8. Value returns
// the same display text as Printable.
TEST(StringVarbind, TextAndHexTextGiveTheirBytesAndDisplay) {
    for (const StringRow& row : kStringRows) {
        SCOPED_TRACE(row.name);
        const auto value = row.make();
        const Bytes expected = hex::Parse(row.bytes);
        EXPECT_EQ(value->Length(), static_cast<int>(expected.size()));
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(expected));
        EXPECT_STREQ(value->Printable(), row.printable);
        EXPECT_STREQ(value->Value(), row.printable);
        EXPECT_STREQ(value->TypeString(), row.typeString);
        EXPECT_EQ(value->Type(), 0x04);
    }
}

// The rows trace the display rule. Printable bytes, CR, LF and tab show as text. A single NUL at
// the end is left out of the text. A NUL elsewhere, two trailing NULs, a control byte or a byte
// above 0x7E switch the whole value to lowercase hex. A decoded string always reports "String",
// whatever bytes it holds.
TEST(StringVarbind, ReceivedStringsShowAsTextUnlessAnOddByteAppears) {
    struct Row {
        const char* name;
        const char* element;
        const char* printable;
    };
    const Row rows[] = {
        {"printable bytes", "04 06 70 75 62 6C 69 63", "public"},
        {"a control byte", "04 03 61 01 62", "610162"},
        {"one NUL at the end", "04 04 70 75 62 00", "pub"},
        {"NUL not at the end", "04 02 00 41", "0041"},
        {"two NULs at the end", "04 03 41 00 00", "410000"},
        {"line feed and tab among letters", "04 04 61 0A 09 62", "a\n\tb"},
        {"a byte above 0x7E", "04 02 41 80", "4180"},
        {"empty", "04 00", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.element);
        const auto value = hex::DecodeValue<StringVarbind>(element);
        EXPECT_STREQ(value->Printable(), row.printable);
        EXPECT_STREQ(value->TypeString(), "String");
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(element));
        hex::ExpectEveryPrefixMalformed<StringVarbind>(element);
    }
}

// The 70000 bytes of text are cut to 65535. That length needs the long form 82 FF FF, so Length is
// 1 + 3 + 65535. The hex text has 140001 digits, an odd count, so a leading 0 would make 70001
// bytes before the same cut applies.
TEST(StringVarbind, ContentsAreCutAt65535Bytes) {
    const std::string text(70000, 'a');
    const StringVarbind value(text.c_str());
    EXPECT_EQ(value.DataLength(), 65535);
    EXPECT_EQ(value.Contents().size(), 65535u);
    EXPECT_EQ(value.Length(), 1 + 3 + 65535);
    const Bytes encoded = hex::Encode(value);
    EXPECT_EQ(hex::Format(encoded.data(), 4), "04 82 FF FF");

    const std::string hexText = "0x" + std::string(140001, 'f');
    const StringVarbind fromHex(hexText.c_str(), 0);
    EXPECT_EQ(fromHex.DataLength(), 65535);
    EXPECT_EQ(fromHex.Contents().size(), 65535u);
    EXPECT_EQ(hex::Encode(fromHex).size(), 4u + 65535u);
}

// The length field 83 01 00 00 announces 65536 bytes, one more than the largest kept. The decoding
// constructor starts just past the tag. It marks the value malformed and leaves the cursor where
// it began.
TEST(StringVarbind, ContentsOf65536BytesOrMoreAreRefusedWhenDecoded) {
    Bytes element = hex::Parse("04 83 01 00 00");
    element.resize(element.size() + 65536, 'a');
    const hex::Exact exact(element);
    const unsigned char* cursor = exact.begin() + 1;
    const StringVarbind value(cursor, exact.end());
    EXPECT_TRUE(value.Malformed());
    EXPECT_EQ(cursor, exact.begin() + 1);

    // 65535 is the largest that is kept.
    Bytes largest = hex::Parse("04 82 FF FF");
    // Appending 65535 bytes makes the contents match the announced FF FF exactly, so this element
    // is kept whole.
    largest.resize(largest.size() + 65535, 'a');
    const auto kept = hex::DecodeValue<StringVarbind>(largest);
    EXPECT_EQ(kept->DataLength(), 65535);
}

// Each element announces more than it can supply. For example, "04 05 61 62" claims 5 bytes where
// 2 follow. In every case the value is malformed, the cursor stays just after the tag, and the
// display is empty, so nothing partly read is shown.
TEST(StringVarbind, BoundedDecodingRefusesLengthsPastTheEnd) {
    for (const char* element :
         {"04 05 61 62", "04 80 61 00 00", "04 85 00 00 00 00 01 61", "04 84 FF FF FF FF 61"}) {
        SCOPED_TRACE(element);
        const hex::Exact exact(hex::Parse(element));
        const unsigned char* cursor = exact.begin() + 1;
        const StringVarbind value(cursor, exact.end());
        EXPECT_TRUE(value.Malformed());
        EXPECT_EQ(cursor, exact.begin() + 1);
        EXPECT_STREQ(value.Printable(), "");
    }
}

// Like StringRow, a factory per row lets each constructor overload, including the numeric ones,
// share one set of checks.
struct OpaqueRow {
    const char* name;
    std::function<std::unique_ptr<OpaqueVarbind>()> make;
    const char* bytes;
};

// Numeric constructors write fixed big-endian widths: 1 byte for char, 2 for short and 4 for int
// and long. A long keeps only its low 32 bits, so 0x1122334455667788 gives 55 66 77 88, and -2L
// gives FF FF FF FE. A null pointer gives no bytes even with a count of 5.
const OpaqueRow kOpaqueRows[] = {
    {"empty", [] { return std::make_unique<OpaqueVarbind>(); }, "44 00"},
    {"unsigned bytes",
     [] {
         const unsigned char bytes[] = {0x41, 0x0A, 0x42};
         return std::make_unique<OpaqueVarbind>(bytes, 3u);
     },
     "44 03 41 0A 42"},
    {"char bytes", [] { return std::make_unique<OpaqueVarbind>("xyz", 2u); }, "44 02 78 79"},
    {"null bytes give nothing",
     [] { return std::make_unique<OpaqueVarbind>(static_cast<const unsigned char*>(nullptr), 5u); },
     "44 00"},
    {"one char", [] { return std::make_unique<OpaqueVarbind>('z'); }, "44 01 7A"},
    {"unsigned char is one byte",
     [] { return std::make_unique<OpaqueVarbind>(static_cast<unsigned char>(0xAB)); }, "44 01 AB"},
    {"unsigned short is two bytes",
     [] { return std::make_unique<OpaqueVarbind>(static_cast<unsigned short>(0x1234)); },
     "44 02 12 34"},
    {"short is two bytes", [] { return std::make_unique<OpaqueVarbind>(static_cast<short>(-2)); },
     "44 02 FF FE"},
    {"unsigned int is four bytes", [] { return std::make_unique<OpaqueVarbind>(0x01020304u); },
     "44 04 01 02 03 04"},
    {"int is four bytes", [] { return std::make_unique<OpaqueVarbind>(-1); }, "44 04 FF FF FF FF"},
    {"int 0 is still four bytes", [] { return std::make_unique<OpaqueVarbind>(0); },
     "44 04 00 00 00 00"},
    {"unsigned long keeps its low 32 bits",
     [] { return std::make_unique<OpaqueVarbind>(0x1122334455667788UL); }, "44 04 55 66 77 88"},
    {"long keeps its low 32 bits", [] { return std::make_unique<OpaqueVarbind>(-2L); },
     "44 04 FF FF FF FE"},
};

// Every expected element here uses a one-byte length, so the contents are the expected size less
// 2. Value is compared as raw bytes only when there are any to point at.
TEST(OpaqueVarbind, HoldsExactlyTheBytesItReports) {
    for (const OpaqueRow& row : kOpaqueRows) {
        SCOPED_TRACE(row.name);
        const auto value = row.make();
        const Bytes expected = hex::Parse(row.bytes);
        EXPECT_EQ(value->DataLength(), expected.size() - 2);
        EXPECT_EQ(value->Contents().size(), expected.size() - 2);
        EXPECT_EQ(value->Length(), static_cast<int>(expected.size()));
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(expected));
        EXPECT_STREQ(value->TypeString(), "Opaque");
        EXPECT_EQ(value->Type(), 0x44);
        if (value->DataLength() > 0) {
            EXPECT_EQ(hex::Format(value->Value(), value->DataLength()),
                      hex::Format(expected.data() + 2, expected.size() - 2));
        }
    }
}

// One value is reused through every step, so each setter has to replace both the bytes and the
// kept text. In the last step, 0x00 and 0x7F print as spaces, next to a real space 0x20.
TEST(OpaqueVarbind, SettersReplaceTheBytesAndTheKeptText) {
    OpaqueVarbind value("abcdef", 6u);
    EXPECT_STREQ(value.Printable(), "abcdef");
    struct Step {
        std::function<void(OpaqueVarbind&)> set;
        const char* bytes;
        const char* printable;
    };
    const Step steps[] = {
        {[](OpaqueVarbind& v) { v.Value('Q'); }, "44 01 51", "Q"},
        {[](OpaqueVarbind& v) { v.Value(static_cast<unsigned char>(0x41)); }, "44 01 41", "A"},
        {[](OpaqueVarbind& v) { v.Value(static_cast<unsigned short>(0x4142)); }, "44 02 41 42",
         "AB"},
        {[](OpaqueVarbind& v) { v.Value(static_cast<short>(0x4344)); }, "44 02 43 44", "CD"},
        {[](OpaqueVarbind& v) { v.Value(0x41424344u); }, "44 04 41 42 43 44", "ABCD"},
        {[](OpaqueVarbind& v) { v.Value(0x45464748); }, "44 04 45 46 47 48", "EFGH"},
        {[](OpaqueVarbind& v) { v.Value(0x31323334UL); }, "44 04 31 32 33 34", "1234"},
        {[](OpaqueVarbind& v) { v.Value(0x35363738L); }, "44 04 35 36 37 38", "5678"},
        {[](OpaqueVarbind& v) { v.Value("hi", 2u); }, "44 02 68 69", "hi"},
        {[](OpaqueVarbind& v) {
             const unsigned char bytes[] = {0x00, 0x7F, 0x20};
             v.Value(bytes, 3u);
         },
         "44 03 00 7F 20", "   "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.bytes);
        step.set(value);
        EXPECT_EQ(hex::Format(hex::Encode(value)), hex::Canonical(step.bytes));
        EXPECT_STREQ(value.Printable(), step.printable);
    }
}

// The display keeps one character per byte. LF, CR, tab, 0x7F and bytes from 0x80 upward each
// become a space, while letters and "~" show as themselves.
TEST(OpaqueVarbind, PrintsUnprintableBytesAsSpaces) {
    const OpaqueVarbind value("A\nB\r\t~\x7F", 7u);
    EXPECT_STREQ(value.Printable(), "A B  ~ ");
    const unsigned char high[] = {0x80, 0xFF, 0x41};
    const OpaqueVarbind other(high, 3u);
    EXPECT_STREQ(other.Printable(), "  A");
}

// 200 is above 127, so the length takes the long form 81 C8, with 0xC8 = 200, and the element is 3
// + 200 = 203 bytes. The 70000 bytes are cut to 65535, which needs 82 FF FF and gives 4 + 65535.
TEST(OpaqueVarbind, LongContentsTakeTheLongLengthFormAndAreCutAt65535) {
    const std::string bytes(200, 'q');
    const OpaqueVarbind value(bytes.c_str(), 200u);
    const Bytes encoded = hex::Encode(value);
    ASSERT_EQ(encoded.size(), 203u);
    EXPECT_EQ(hex::Format(encoded.data(), 3), "44 81 C8");

    const std::string big(70000, 'q');
    const OpaqueVarbind cut(big.c_str(), 70000u);
    EXPECT_EQ(cut.DataLength(), 65535);
    EXPECT_EQ(cut.Contents().size(), 65535u);
    EXPECT_EQ(hex::Encode(cut).size(), 4u + 65535u);
}

// The decoder hands every value tag it does not know to the opaque decoding constructor: the
// value then reports Opaque and writes itself back as 0x44.
TEST(OpaqueVarbind, ReceivedValuesOfAnyTagBecomeOpaque) {
    struct Row {
        const char* name;
        const char* element;
        const char* reencoded;
        const char* printable;
    };
    // Only the tag changes on the way back out. "45 03 01 41 02" is written as "44 03 01 41 02"
    // and shows " A ", because 01 and 02 print as spaces.
    const Row rows[] = {
        {"NULL", "05 00", "44 00", ""},
        {"Opaque", "44 02 41 42", "44 02 41 42", "AB"},
        {"tag 0x45", "45 03 01 41 02", "44 03 01 41 02", " A "},
        {"context tag", "80 01 41", "44 01 41", "A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.element);
        const auto value = hex::DecodeValue<OpaqueVarbind>(element);
        EXPECT_EQ(value->Type(), 0x44);
        EXPECT_STREQ(value->TypeString(), "Opaque");
        EXPECT_STREQ(value->Printable(), row.printable);
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Canonical(row.reencoded));
        hex::ExpectEveryPrefixMalformed<OpaqueVarbind>(element);

        // The single-argument constructor takes no end bound. It moves the cursor past the whole
        // element and gives the same display as bounded decoding.
        Bytes copy = element;
        unsigned char* cursor = copy.data() + 1;
        const OpaqueVarbind trusted(cursor);
        EXPECT_EQ(cursor, copy.data() + copy.size());
        EXPECT_STREQ(trusted.Printable(), row.printable);
    }
}

}  // namespace
