// Variable bindings and the binding list: their encodings and sizes (NULL for a missing
// value, length fields at the size boundaries), the chain semantics of Add and AddFirst, and
// ownership (setters delete what they replace; a list deletes exactly its chain).

#include "message/varbind_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hex_helpers.h"
#include "message/vb_pair.h"
#include "values/int_varbind.h"
#include "values/oid_varbind.h"
#include "values/opaque_varbind.h"
#include "values/timetick_varbind.h"

using namespace kestrune;

namespace {

using hex::Bytes;

// Values that count their destructions, to show who deletes what.
int gNamesAlive = 0;
// These counters must be zero at the start of each test that checks them, which is why the Counted
// fixture resets them.
int gValuesAlive = 0;

// Counts every live name: the constructor adds one and the destructor removes one, so a count that
// stays up shows a name nobody deleted.
class CountedName : public OidVarbind {
  public:
    explicit CountedName(const char* text) : OidVarbind(text) { ++gNamesAlive; }
    ~CountedName() override { --gNamesAlive; }
};

class CountedValue : public IntVarbind {
  public:
    explicit CountedValue(int value) : IntVarbind(value) { ++gValuesAlive; }
    ~CountedValue() override { --gValuesAlive; }
};

// The counters are globals that outlive each test, so SetUp zeroes them before every Counted test.
class Counted : public ::testing::Test {
  protected:
    void SetUp() override {
        gNamesAlive = 0;
        gValuesAlive = 0;
    }
};

// An Opaque value whose whole encoding is exactly `total` bytes.
std::unique_ptr<OpaqueVarbind> OpaqueOfLength(int total) {
    // Tries data sizes that leave 2, 3 or 4 bytes for the tag and the length field, and returns
    // the first value whose measured Length() is exactly total.
    for (int data = total - 4; data <= total - 2; ++data) {
        // Very small totals would give a negative data size, so those are skipped.
        if (data < 0) continue;
        const std::string bytes(static_cast<std::size_t>(data), 'v');
        auto value = std::make_unique<OpaqueVarbind>(bytes.c_str(), static_cast<unsigned>(data));
        if (value->Length() == total) return value;
    }
    // If no size fits, the failure is recorded and a default Opaque is returned, so the caller can
    // still run.
    ADD_FAILURE() << "no Opaque value is " << total << " bytes long";
    return std::make_unique<OpaqueVarbind>();
}

// The names of a chain, head first.
std::vector<std::string> Names(const VbPair* pair) {
    // Follows Next links from the head. A pair without a name shows as "-".
    std::vector<std::string> names;
    for (; pair != nullptr; pair = pair->Next()) {
        names.push_back(pair->OIDVarbind() ? pair->OIDVarbind()->Printable() : "-");
    }
    return names;
}

// Builds a heap pair with a name and no value, ready to hand to a list that takes it over.
VbPair* NamedPair(const char* name) {
    return new VbPair(new OidVarbind(name), nullptr);
}

TEST(VbPair, EncodesNameAndValueWithNullForAMissingValue) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<VbPair>()> make;
        const char* bytes;
    };
    // Each row uses tag 30 with a one-byte length. A missing value is written as NULL 05 00, while
    // a missing name is left out entirely (compare the last row).
    const Row rows[] = {
        {"neither name nor value", [] { return std::make_unique<VbPair>(); }, "30 02 05 00"},
        {"name of 10 bytes without a value",
         [] { return std::make_unique<VbPair>(new OidVarbind("1.3.6.1.2.1.1.3.0"), nullptr); },
         "30 0C 06 08 2B 06 01 02 01 01 03 00 05 00"},
        {"name and value",
         [] {
             return std::make_unique<VbPair>(new OidVarbind("1.3.6.1.2.1.1.3.0"),
                                             new TimetickVarbind(100UL));
         },
         "30 0D 06 08 2B 06 01 02 01 01 03 00 43 01 64"},
        {"value without a name",
         [] { return std::make_unique<VbPair>(nullptr, new IntVarbind(5)); }, "30 03 02 01 05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto pair = row.make();
        const Bytes expected = hex::Parse(row.bytes);
        // Length counts the whole encoding, and ContentLength drops the 2-byte header. That holds
        // because every row is under 127 bytes.
        EXPECT_EQ(pair->Length(), static_cast<int>(expected.size()));
        EXPECT_EQ(pair->ContentLength(), expected.size() - 2);
        EXPECT_EQ(hex::Format(hex::Encode(*pair)), hex::Format(expected));
        EXPECT_EQ(pair->Next(), nullptr);
    }
}

TEST(VbPair, ContentSizesAtTheLengthFieldBoundaries) {
    struct Row {
        int contents;
        const char* field;
    };
    // Content sizes up to 126 take a one-byte field. From 127 the field is 81 plus one byte, and
    // from 256 it is 82 plus two bytes.
    const Row rows[] = {{126, "7E"}, {127, "81 7F"}, {255, "81 FF"}, {256, "82 01 00"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        // A pair with only an Opaque value of exactly `contents` bytes, so the pair's contents are
        // exactly that size.
        const VbPair pair(nullptr, OpaqueOfLength(row.contents).release());
        const Bytes field = hex::Parse(row.field);
        // For example, 256 gives 1 tag byte plus the 3-byte field plus 256, which is 260.
        EXPECT_EQ(pair.Length(), 1 + static_cast<int>(field.size()) + row.contents);
        const Bytes encoded = hex::Encode(pair);
        // Compares only the length field, which starts right after the one tag byte.
        EXPECT_EQ(hex::Format(encoded.data() + 1, field.size()), hex::Format(field));
    }
}

TEST_F(Counted, PairSettersTakeOverAndDeleteWhatTheyReplace) {
    {
        VbPair pair;
        EXPECT_EQ(pair.OIDVarbind(), nullptr);
        EXPECT_EQ(pair.VarBind(), nullptr);
        auto* firstName = new CountedName("1.3.6.1");
        // The setters take over the pointers, so the pair owns and later deletes these objects.
        pair.OIDVarbind(firstName);
        pair.VarBind(new CountedValue(1));
        EXPECT_EQ(pair.OIDVarbind(), firstName);
        EXPECT_EQ(gNamesAlive, 1);
        EXPECT_EQ(gValuesAlive, 1);

        // Replacing a name deletes the old one, which is why the counts stay at 1.
        pair.OIDVarbind(new CountedName("1.3.6.2"));
        pair.VarBind(new CountedValue(2));
        EXPECT_EQ(gNamesAlive, 1) << "the replaced name was not deleted";
        EXPECT_EQ(gValuesAlive, 1) << "the replaced value was not deleted";
        EXPECT_STREQ(pair.OIDVarbind()->Printable(), "1.3.6.2");
        EXPECT_STREQ(pair.VarBind()->Printable(), "2");

        // Setting the value to null deletes it, and the encoding falls back to NULL: 30 07 holds
        // name 06 03 2B 06 02 and then 05 00.
        pair.VarBind(nullptr);
        EXPECT_EQ(gValuesAlive, 0);
        EXPECT_EQ(hex::Format(hex::Encode(pair)), "30 07 06 03 2B 06 02 05 00");
    }
    // The pair's destructor deletes the name it still holds.
    EXPECT_EQ(gNamesAlive, 0);
}

TEST(VarbindList, EmptyListIsTwoBytes) {
    const VarbindList list;
    EXPECT_EQ(list.FirstVbPair(), nullptr);
    // An empty list is just the sequence tag and a zero length.
    EXPECT_EQ(list.Length(), 2);
    EXPECT_EQ(hex::Format(hex::Encode(list)), "30 00");
}

TEST(VarbindList, EncodesPairsHeadFirstWithTheSumOfTheirSizes) {
    VarbindList list;
    list.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.3.0"), new TimetickVarbind(100UL)));
    list.Add(new VbPair(new OidVarbind("1.3.6.1"), nullptr));
    EXPECT_EQ(list.ContentLength(), 15u + 9u);
    EXPECT_EQ(list.Length(), 26);
    EXPECT_EQ(hex::Format(hex::Encode(list)),
              hex::Canonical("30 18 30 0D 06 08 2B 06 01 02 01 01 03 00 43 01 64"
                             " 30 07 06 03 2B 06 01 05 00"));
}

TEST(VarbindList, ContentSizesAtTheLengthFieldBoundaries) {
    struct Row {
        int contents;
        const char* field;
    };
    const Row rows[] = {{126, "7E"},
                        {127, "81 7F"},
                        {256, "82 01 00"},
                        {65535, "82 FF FF"},
                        {65536, "83 01 00 00"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        // One pair of `contents` bytes; its own header takes 2 to 4 of them.
        const int pairHeader = row.contents - 2 <= 126 ? 2 : row.contents - 3 <= 255 ? 3 : 4;
        VarbindList list;
        list.Add(new VbPair(nullptr, OpaqueOfLength(row.contents - pairHeader).release()));
        // ASSERT rather than EXPECT, because with wrong contents the field comparison below would
        // mean nothing.
        ASSERT_EQ(list.ContentLength(), static_cast<unsigned>(row.contents));
        const Bytes field = hex::Parse(row.field);
        EXPECT_EQ(list.Length(), 1 + static_cast<int>(field.size()) + row.contents);
        const Bytes encoded = hex::Encode(list);
        EXPECT_EQ(hex::Format(encoded.data() + 1, field.size()), hex::Format(field));
    }
}

TEST(VarbindList, LargeListsWriteExactlyTheirLength) {
    VarbindList list;
    // 300 pairs of more than 250 bytes each push the list past 65535 bytes of content.
    for (int i = 0; i < 300; ++i) {
        const std::string bytes(250, static_cast<char>('a' + i % 26));
        list.Add(new VbPair(new OidVarbind(("1.3.6.1.4.1." + std::to_string(i)).c_str()),
                            new OpaqueVarbind(bytes.c_str(), 250u)));
    }
    const Bytes encoded = hex::Encode(list);
    EXPECT_GT(encoded.size(), 65536u);
    // Beyond 65535 the list's length field needs three bytes, which starts it with 83 right after
    // the tag.
    EXPECT_EQ(encoded[1], 0x83);
}

TEST(VarbindList, AddFirstOnAnEmptyListReturnsNull) {
    VarbindList list;
    // AddFirst returns the chain it displaced, which is null for an empty list.
    EXPECT_EQ(list.AddFirst(NamedPair("1.1")), nullptr);
    EXPECT_EQ(Names(list.FirstVbPair()), (std::vector<std::string>{"1.1"}));
}

TEST(VarbindList, AddFirstDetachesTheChainAndAddPutsItBack) {
    VarbindList list;
    list.Add(NamedPair("1.1"));
    list.Add(NamedPair("1.2"));
    list.Add(NamedPair("1.3"));
    // AddFirst makes the new pair the whole list and hands back the old chain, detached and now
    // owned by the caller.
    VbPair* previous = list.AddFirst(NamedPair("2.0"));
    ASSERT_NE(previous, nullptr);
    EXPECT_STREQ(previous->OIDVarbind()->Printable(), "1.1");
    EXPECT_EQ(Names(previous), (std::vector<std::string>{"1.1", "1.2", "1.3"}));
    EXPECT_EQ(Names(list.FirstVbPair()), (std::vector<std::string>{"2.0"}));

    // The three steps that put two pairs in front of the existing ones.
    list.Add(NamedPair("2.1"));
    // Add appends the given pair together with everything linked behind it.
    list.Add(previous);
    EXPECT_EQ(Names(list.FirstVbPair()),
              (std::vector<std::string>{"2.0", "2.1", "1.1", "1.2", "1.3"}));
    // Appending goes on behind the chain that was put back.
    list.Add(NamedPair("1.4"));
    // The next Add lands after "1.3", the end of the chain that was put back, not after "2.1".
    EXPECT_EQ(Names(list.FirstVbPair()),
              (std::vector<std::string>{"2.0", "2.1", "1.1", "1.2", "1.3", "1.4"}));
}

TEST(VarbindList, AddAppendsAPairTogetherWithItsChain) {
    VarbindList source;
    source.Add(NamedPair("1.1"));
    source.Add(NamedPair("1.2"));
    // AddFirst(nullptr) leaves the source empty and returns its whole chain.
    VbPair* chain = source.AddFirst(nullptr);  // detach the whole chain
    EXPECT_EQ(source.FirstVbPair(), nullptr);

    VarbindList list;
    list.Add(NamedPair("0.1"));
    list.Add(chain);
    list.Add(NamedPair("1.3"));
    EXPECT_EQ(Names(list.FirstVbPair()), (std::vector<std::string>{"0.1", "1.1", "1.2", "1.3"}));

    // A list made from a chain takes it whole and appends behind its end.
    VarbindList other;
    other.Add(NamedPair("2.1"));
    other.Add(NamedPair("2.2"));
    // The constructor takes a whole chain, and later Adds go behind its last pair.
    VarbindList fromChain(other.AddFirst(nullptr));
    fromChain.Add(NamedPair("2.3"));
    EXPECT_EQ(Names(fromChain.FirstVbPair()), (std::vector<std::string>{"2.1", "2.2", "2.3"}));

    // AddFirst with a chain: appending continues behind that chain.
    other.Add(NamedPair("1.31"));
    other.Add(NamedPair("1.32"));
    VarbindList front;
    // front is empty, so AddFirst returns null. The chain it takes becomes the place where
    // appending continues.
    EXPECT_EQ(front.AddFirst(other.AddFirst(nullptr)), nullptr);
    front.Add(NamedPair("1.33"));
    EXPECT_EQ(Names(front.FirstVbPair()), (std::vector<std::string>{"1.31", "1.32", "1.33"}));
}

TEST(VarbindList, AddingNullChangesNothing) {
    VarbindList empty;
    empty.Add(nullptr);
    EXPECT_EQ(empty.FirstVbPair(), nullptr);
    EXPECT_EQ(empty.Length(), 2);

    VarbindList list;
    list.Add(NamedPair("1.1"));
    const int length = list.Length();
    // Adding null neither links nor measures anything.
    list.Add(nullptr);
    list.Add(NamedPair("1.2"));
    EXPECT_EQ(Names(list.FirstVbPair()), (std::vector<std::string>{"1.1", "1.2"}));
    // The value-less pair "1.2" is 7 bytes: 30 05, then 06 01 2A, then 05 00. The list stays under
    // 127 bytes, so its header keeps its size.
    EXPECT_EQ(list.Length(), length + 7);
}

TEST_F(Counted, DestroyingAListDestroysExactlyItsPairsWithTheirParts) {
    {
        VarbindList list;
        for (int i = 0; i < 5; ++i) {
            // Six names and five values are alive, and the list must delete all of them.
            list.Add(new VbPair(new CountedName("1.3.6.1"), new CountedValue(i)));
        }
        list.Add(new VbPair(new CountedName("1.3.6.2"), nullptr));
        EXPECT_EQ(gNamesAlive, 6);
        EXPECT_EQ(gValuesAlive, 5);
    }
    EXPECT_EQ(gNamesAlive, 0);
    EXPECT_EQ(gValuesAlive, 0);

    // A chain handed back by AddFirst is the caller's: the list no longer deletes it.
    VbPair* detached = nullptr;
    {
        VarbindList list;
        list.Add(new VbPair(new CountedName("1.1"), new CountedValue(1)));
        list.Add(new VbPair(new CountedName("1.2"), new CountedValue(2)));
        // The chain "1.1", "1.2" is detached. The list then deletes only the "1.3" pair, which
        // leaves 2 names and 2 values alive.
        detached = list.AddFirst(new VbPair(new CountedName("1.3"), new CountedValue(3)));
    }
    EXPECT_EQ(gNamesAlive, 2);
    EXPECT_EQ(gValuesAlive, 2);
    { VarbindList owner(detached); }
    EXPECT_EQ(gNamesAlive, 0);
    EXPECT_EQ(gValuesAlive, 0);
}

}  // namespace
