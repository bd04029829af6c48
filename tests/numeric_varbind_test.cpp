// The numeric values: INTEGER, Counter, Gauge, TimeTicks and Counter64. Encoding in the
// shortest two's-complement form (of the signed number for INTEGER, of the unsigned number
// for the three unsigned types), decoding as received, printing, and bounded decoding.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "hex_helpers.h"
#include "values/counter64_varbind.h"
#include "values/counter_varbind.h"
#include "values/gauge_varbind.h"
#include "values/int_varbind.h"
#include "values/timetick_varbind.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// `make` builds a fresh value for each use. `bytes` is the whole element (tag, one length byte,
// contents) as hex text, and `text` is the expected Printable().
struct EncodeRow {
    const char* name;
    std::function<std::unique_ptr<Varbind>()> make;
    const char* bytes;
    const char* text;
};

// Worked cases: 128 alone would be the byte 0x80, whose top bit reads as negative, so it gets a
// leading 00. -129 needs FF 7F. The unsigned types pad any value whose top bit is set, so 255 is
// 00 FF and 2^32-1 takes five bytes. Counter keeps only the low 32 bits of 0x100000005, which is
// 5. Counter64 stores LLONG_MIN as its magnitude 2^63, which needs 00 80 followed by seven zero
// bytes: nine bytes.
const EncodeRow kEncodeRows[] = {
    {"INTEGER 0 takes one byte", [] { return std::make_unique<IntVarbind>(0); }, "02 01 00", "0"},
    {"INTEGER 127", [] { return std::make_unique<IntVarbind>(127); }, "02 01 7F", "127"},
    {"INTEGER 128 needs a leading zero", [] { return std::make_unique<IntVarbind>(128); },
     "02 02 00 80", "128"},
    {"INTEGER 256", [] { return std::make_unique<IntVarbind>(256); }, "02 02 01 00", "256"},
    {"INTEGER -1", [] { return std::make_unique<IntVarbind>(-1); }, "02 01 FF", "-1"},
    {"INTEGER -128 fits one byte", [] { return std::make_unique<IntVarbind>(-128); }, "02 01 80",
     "-128"},
    {"INTEGER -129 takes two", [] { return std::make_unique<IntVarbind>(-129); }, "02 02 FF 7F",
     "-129"},
    {"INTEGER largest", [] { return std::make_unique<IntVarbind>(INT_MAX); }, "02 04 7F FF FF FF",
     "2147483647"},
    {"INTEGER smallest", [] { return std::make_unique<IntVarbind>(INT_MIN); }, "02 04 80 00 00 00",
     "-2147483648"},
    {"Counter 0", [] { return std::make_unique<CounterVarbind>(0UL); }, "41 01 00", "0"},
    {"Counter 127", [] { return std::make_unique<CounterVarbind>(127UL); }, "41 01 7F", "127"},
    {"Counter 255 gets a leading zero", [] { return std::make_unique<CounterVarbind>(255UL); },
     "41 02 00 FF", "255"},
    {"Counter 2^32-1 is five bytes and prints unsigned",
     [] { return std::make_unique<CounterVarbind>(4294967295UL); }, "41 05 00 FF FF FF FF",
     "4294967295"},
    {"Counter keeps the low 32 bits of a wider number",
     [] { return std::make_unique<CounterVarbind>(0x100000005UL); }, "41 01 05", "5"},
    {"Gauge 2^31 is five bytes", [] { return std::make_unique<GaugeVarbind>(2147483648UL); },
     "42 05 00 80 00 00 00", "2147483648"},
    {"Gauge 2^31-1 is four bytes", [] { return std::make_unique<GaugeVarbind>(2147483647UL); },
     "42 04 7F FF FF FF", "2147483647"},
    {"TimeTicks one day", [] { return std::make_unique<TimetickVarbind>(8640000UL); },
     "43 04 00 83 D6 00", "8640000"},
    {"TimeTicks 128", [] { return std::make_unique<TimetickVarbind>(128UL); }, "43 02 00 80",
     "128"},
    {"TimeTicks 100", [] { return std::make_unique<TimetickVarbind>(100UL); }, "43 01 64", "100"},
    {"Counter64 0", [] { return std::make_unique<Counter64Varbind>(0LL); }, "46 01 00", "0"},
    {"Counter64 2^32", [] { return std::make_unique<Counter64Varbind>(4294967296LL); },
     "46 05 01 00 00 00 00", "4294967296"},
    {"Counter64 -5 holds the magnitude 5", [] { return std::make_unique<Counter64Varbind>(-5LL); },
     "46 01 05", "5"},
    {"Counter64 128 gets a leading zero", [] { return std::make_unique<Counter64Varbind>(128LL); },
     "46 02 00 80", "128"},
    {"Counter64 2^63-1", [] { return std::make_unique<Counter64Varbind>(LLONG_MAX); },
     "46 08 7F FF FF FF FF FF FF FF", "9223372036854775807"},
    {"Counter64 of the smallest number holds 2^63",
     [] { return std::make_unique<Counter64Varbind>(LLONG_MIN); },
     "46 09 00 80 00 00 00 00 00 00 00", "9223372036854775808"},
};

TEST(NumericVarbind, EncodesShortestFormWithMatchingSizesAndPrints) {
    for (const EncodeRow& row : kEncodeRows) {
        SCOPED_TRACE(row.name);
        const auto value = row.make();
        const Bytes expected = hex::Parse(row.bytes);
        // Length() is the whole element and DataLength() only its contents. Each row has a
        // one-byte length field, so the difference is always 2.
        EXPECT_EQ(value->Length(), static_cast<int>(expected.size()));
        EXPECT_EQ(value->DataLength(), expected.size() - 2);
        EXPECT_EQ(value->Type(), expected[0]);
        EXPECT_EQ(hex::Format(hex::Encode(*value)), hex::Format(expected));
        EXPECT_STREQ(value->Printable(), row.text);

        // Data() is the same encoding in a new array the caller frees.
        const std::unique_ptr<unsigned char[]> data(value->Data());
        // The array is compared over the full expected size, so Data() must hold the tag and
        // length as well as the contents.
        EXPECT_EQ(hex::Format(data.get(), expected.size()), hex::Format(expected));
    }
}

TEST(NumericVarbind, EveryEncodingDecodesBackToTheSameValueAndText) {
    for (const EncodeRow& row : kEncodeRows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.bytes);
        std::unique_ptr<Varbind> decoded;
        // The tag byte picks the class. The rows hold only five tags, so default covers 0x46.
        switch (element[0]) {
            case 0x02:
                decoded = hex::DecodeValue<IntVarbind>(element);
                break;
            case 0x41:
                decoded = hex::DecodeValue<CounterVarbind>(element);
                break;
            case 0x42:
                decoded = hex::DecodeValue<GaugeVarbind>(element);
                break;
            case 0x43:
                decoded = hex::DecodeValue<TimetickVarbind>(element);
                break;
            default:
                decoded = hex::DecodeValue<Counter64Varbind>(element);
                break;
        }
        EXPECT_STREQ(decoded->Printable(), row.text);
        EXPECT_EQ(hex::Format(hex::Encode(*decoded)), hex::Format(element));
    }
}

TEST(NumericVarbind, TypeStringsAndTags) {
    // These strings are the "type" values the listener writes in JSON, for example "TimeTick" and
    // "Integer".
    EXPECT_STREQ(IntVarbind().TypeString(), "Integer");
    EXPECT_STREQ(CounterVarbind().TypeString(), "Counter");
    EXPECT_STREQ(GaugeVarbind().TypeString(), "Gauge");
    EXPECT_STREQ(TimetickVarbind().TypeString(), "TimeTick");
    EXPECT_STREQ(Counter64Varbind().TypeString(), "Counter64");
    EXPECT_EQ(IntVarbind().Type(), 0x02);
    EXPECT_EQ(CounterVarbind().Type(), 0x41);
    EXPECT_EQ(GaugeVarbind().Type(), 0x42);
    EXPECT_EQ(TimetickVarbind().Type(), 0x43);
    EXPECT_EQ(Counter64Varbind().Type(), 0x46);
}

// Received values keep the data length that arrived; decoding stays as received (sign
// extension of short contents for the 32-bit types, none for Counter64).
TEST(NumericVarbind, DecodesReceivedContentsAsTheyArrived) {
    struct Row {
        const char* name;
        const char* element;
        unsigned long long word;  // Value() as an unsigned number of the class's width
        const char* text;
        int length;
        const char* reencoded;  // null: re-encoding is only checked for its size
    };
    // "02 01 FF" is -1 because the INTEGER is sign-extended. "41 01 FF" also sign-extends, so the
    // Counter reads 0xFFFFFFFF (4294967295) and not 255. Counter64 does not sign-extend, so "46 01
    // FF" is 255. The five-byte INTEGER 00 FF FF FF FF keeps FF FF FF FF and so prints -1. A
    // padded length such as "02 04 00 00 00 05" is kept on re-encoding.
    const Row rows[] = {
        {"INTEGER -129", "02 02 FF 7F", 0xFFFFFF7Full, "-129", 4, "02 02 FF 7F"},
        {"INTEGER FF is -1", "02 01 FF", 0xFFFFFFFFull, "-1", 3, "02 01 FF"},
        {"INTEGER keeps a padded length", "02 04 00 00 00 05", 5, "5", 6, "02 04 00 00 00 05"},
        {"INTEGER of five bytes keeps the low 32 bits", "02 05 00 FF FF FF FF", 0xFFFFFFFFull, "-1",
         7, nullptr},
        {"INTEGER of no bytes is 0", "02 00", 0, "0", 2, "02 00"},
        {"Counter FF sign-extends to 2^32-1", "41 01 FF", 0xFFFFFFFFull, "4294967295", 3,
         "41 01 FF"},
        {"Counter of five bytes", "41 05 00 FF FF FF FF", 0xFFFFFFFFull, "4294967295", 7,
         "41 05 00 FF FF FF FF"},
        {"Gauge of four bytes with the top bit set", "42 04 80 00 00 00", 0x80000000ull,
         "2147483648", 6, "42 04 80 00 00 00"},
        {"TimeTicks 80 sign-extends", "43 01 80", 0xFFFFFF80ull, "4294967168", 3, "43 01 80"},
        {"TimeTicks of no bytes is 0", "43 00", 0, "0", 2, "43 00"},
        {"Counter64 FF is 255", "46 01 FF", 255, "255", 3, "46 01 FF"},
        {"Counter64 of nine bytes, all bits set", "46 09 00 FF FF FF FF FF FF FF FF",
         0xFFFFFFFFFFFFFFFFull, "18446744073709551615", 11, "46 09 00 FF FF FF FF FF FF FF FF"},
        {"Counter64 of no bytes is 0", "46 00", 0, "0", 2, "46 00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.element);
        std::unique_ptr<Varbind> value;
        unsigned long long word = 0;
        if (element[0] == 0x46) {
            auto decoded = hex::DecodeValue<Counter64Varbind>(element);
            // Counter64's Value() is signed 64-bit and is cast to compare as unsigned. The other
            // four classes are read through ScalarVarbind's Value().
            word = static_cast<unsigned long long>(decoded->Value());
            value = std::move(decoded);
        } else {
            std::unique_ptr<ScalarVarbind> decoded;
            // Exactly one of these four tags matches, since 0x46 was taken above.
            if (element[0] == 0x02) decoded = hex::DecodeValue<IntVarbind>(element);
            if (element[0] == 0x41) decoded = hex::DecodeValue<CounterVarbind>(element);
            if (element[0] == 0x42) decoded = hex::DecodeValue<GaugeVarbind>(element);
            if (element[0] == 0x43) decoded = hex::DecodeValue<TimetickVarbind>(element);
            word = decoded->Value();
            value = std::move(decoded);
        }
        EXPECT_EQ(word, row.word);
        EXPECT_STREQ(value->Printable(), row.text);
        EXPECT_EQ(value->DataLength(), element.size() - 2);
        EXPECT_EQ(value->Length(), row.length);
        const Bytes again = hex::Encode(*value);
        if (row.reencoded) {
            EXPECT_EQ(hex::Format(again), hex::Canonical(row.reencoded));
        }

        // The unbounded constructor, given the same trusted bytes, agrees.
        Bytes copy = element;
        // The bytes are copied because the unbounded constructor takes a non-const cursor. The
        // cursor starts after the tag, at the length byte.
        unsigned char* cursor = copy.data() + 1;
        std::unique_ptr<Varbind> trusted;
        switch (element[0]) {
            case 0x02:
                trusted = std::make_unique<IntVarbind>(cursor);
                break;
            case 0x41:
                trusted = std::make_unique<CounterVarbind>(cursor);
                break;
            case 0x42:
                trusted = std::make_unique<GaugeVarbind>(cursor);
                break;
            case 0x43:
                trusted = std::make_unique<TimetickVarbind>(cursor);
                break;
            default:
                trusted = std::make_unique<Counter64Varbind>(cursor);
                break;
        }
        // The constructor must move the cursor past the length and all of the contents, to the
        // element's end.
        EXPECT_EQ(cursor, copy.data() + copy.size());
        EXPECT_STREQ(trusted->Printable(), row.text);
    }
}

TEST(NumericVarbind, ComputeFunctionsReadBigEndianAndMoveTheCursor) {
    // Worked reads over FF 7F 80 00 00 01 02. Two bytes as INTEGER give FF 7F, which is -129. The
    // next byte 80 is sign-extended to 0xFFFFFF80. The last four, 00 00 01 02, are 0x102. Seven
    // bytes from the start keep their last four, again 0x102. For 64 bits, FF alone is 255, and
    // the six bytes after it are 0x7F8000000102.
    const Bytes bytes = hex::Parse("FF 7F 80 00 00 01 02");
    const hex::Exact exact(bytes);

    const unsigned char* cursor = exact.begin();
    EXPECT_EQ(ComputeIntValue(cursor, 2), -129);
    EXPECT_EQ(cursor, exact.begin() + 2);
    EXPECT_EQ(ComputeLongValue(cursor, 1), 0xFFFFFF80u) << "one byte with the top bit set";
    EXPECT_EQ(cursor, exact.begin() + 3);
    EXPECT_EQ(ComputeLongValue(cursor, 4), 0x00000102u);
    EXPECT_EQ(cursor, exact.end());

    cursor = exact.begin();
    EXPECT_EQ(ComputeLongValue(cursor, 7), 0x00000102u) << "longer contents keep their last 4";
    cursor = exact.begin();
    EXPECT_EQ(static_cast<unsigned long long>(Compute64Value(cursor, 1)), 0xFFull)
        << "no sign extension";
    EXPECT_EQ(static_cast<unsigned long long>(Compute64Value(cursor, 6)), 0x7F8000000102ull);
    EXPECT_EQ(cursor, exact.end());

    // No bytes: 0, and nothing is read (the buffer has none).
    const hex::Exact empty(Bytes{});
    // A length of 0 gives 0 without reading, so the cursor stays at the start of the empty buffer.
    cursor = empty.begin();
    EXPECT_EQ(ComputeLongValue(cursor, 0), 0u);
    EXPECT_EQ(ComputeIntValue(cursor, 0), 0);
    EXPECT_EQ(Compute64Value(cursor, 0), 0);
    EXPECT_EQ(cursor, empty.begin());

    Bytes trusted = hex::Parse("01 02");
    // The overload that takes a non-const pointer reads the same way and advances its pointer too.
    unsigned char* in = trusted.data();
    EXPECT_EQ(ComputeLongValue(in, 2), 0x0102u);
    EXPECT_EQ(in, trusted.data() + 2);
}

TEST(NumericVarbind, PrintableIsKeptUntilTheValueChanges) {
    IntVarbind value(5);
    const char* first = value.Printable();
    EXPECT_STREQ(first, "5");
    // The same pointer comes back on the second call, so the text is kept and not rebuilt.
    EXPECT_EQ(value.Printable(), first);
    value.Value(7UL);
    EXPECT_STREQ(value.Printable(), "7");
    EXPECT_EQ(value.DataLength(), 1);

    // Setting a new number recomputes the size: an unsigned type grows its leading zero.
    CounterVarbind counter(1UL);
    EXPECT_STREQ(counter.Printable(), "1");
    // 0x80000000 has its top bit set, so the Counter's contents grow from one byte to five (00 80
    // 00 00 00).
    counter.Value(0x80000000UL);
    EXPECT_EQ(counter.DataLength(), 5);
    EXPECT_STREQ(counter.Printable(), "2147483648");
    EXPECT_EQ(hex::Format(hex::Encode(counter)), "41 05 00 80 00 00 00");

    Counter64Varbind big(1LL);
    EXPECT_STREQ(big.Printable(), "1");
    // 256 needs two bytes, 01 00, without padding, because its top byte 01 is below 0x80.
    big.Value(256LL);
    EXPECT_STREQ(big.Printable(), "256");
    EXPECT_EQ(hex::Format(hex::Encode(big)), "46 02 01 00");
}

TEST(NumericVarbind, DefaultValuesAreEmpty) {
    const IntVarbind value;
    EXPECT_EQ(value.Value(), 0u);
    EXPECT_EQ(value.DataLength(), 0);
    // An empty value has no contents, so its element is just the tag and a zero length byte: 2
    // bytes.
    EXPECT_EQ(value.Length(), 2);
    EXPECT_EQ(hex::Format(hex::Encode(value)), "02 00");
}

TEST(NumericVarbind, BoundedDecodingRefusesEveryTruncatedPrefix) {
    // Every prefix of every valid element from the table must be refused.
    for (const EncodeRow& row : kEncodeRows) {
        SCOPED_TRACE(row.name);
        const Bytes element = hex::Parse(row.bytes);
        switch (element[0]) {
            case 0x02:
                hex::ExpectEveryPrefixMalformed<IntVarbind>(element);
                break;
            case 0x41:
                hex::ExpectEveryPrefixMalformed<CounterVarbind>(element);
                break;
            case 0x42:
                hex::ExpectEveryPrefixMalformed<GaugeVarbind>(element);
                break;
            case 0x43:
                hex::ExpectEveryPrefixMalformed<TimetickVarbind>(element);
                break;
            default:
                hex::ExpectEveryPrefixMalformed<Counter64Varbind>(element);
                break;
        }
    }
    // A long length field, cut inside the field and inside the contents.
    hex::ExpectEveryPrefixMalformed<IntVarbind>(hex::Parse("02 81 02 01 02"));
    hex::ExpectEveryPrefixMalformed<Counter64Varbind>(hex::Parse("46 84 00 00 00 02 01 02"));
}

TEST(NumericVarbind, BoundedDecodingRefusesUnsupportedLengthFields) {
    for (const char* element :
         {"02 80 01 00 00", "02 85 00 00 00 00 01 05", "41 84 FF FF FF FF 01", "43 03 01 02"}) {
        SCOPED_TRACE(element);
        const hex::Exact exact(hex::Parse(element));
        const unsigned char* cursor = exact.begin() + 1;
        const TimetickVarbind value(cursor, exact.end());
        EXPECT_TRUE(value.Malformed());
        // A refused value leaves the cursor where it started, at the length byte, and keeps the
        // value 0.
        EXPECT_EQ(cursor, exact.begin() + 1);
        EXPECT_EQ(value.Value(), 0u);
    }
}

}  // namespace
