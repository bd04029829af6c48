// Property: a message of any PDU type, with bindings of every value type, survives encoding
// then decoding with the same fields, bindings, types and printable texts, and re-encodes to
// the same bytes. Cases come from a seeded generator, so a failure names a reproducible case.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ber/snmp_parser.h"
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

// Fixed so that every run draws the same cases in the same order; with the case number from the
// trace, a failure can be reached again by rerunning.
constexpr unsigned int kSeed = 0x6B657374;
constexpr int kCases = 3000;

// One binding as the tests compare it: printed name, type name and printed data, all as text, so
// expected and received lists compare with the defaulted ==.
struct Binding {
    std::string name;
    std::string type;
    std::string data;
    bool operator==(const Binding&) const = default;
};

// Lets gtest print a Binding when two binding lists differ; the data is bracketed so that empty or
// space-only data stays visible.
std::ostream& operator<<(std::ostream& out, const Binding& binding) {
    return out << binding.name << " " << binding.type << " [" << binding.data << "]";
}

// How a received OCTET STRING shows: as text unless a byte other than a printable character,
// CR, LF or tab appears, a single NUL at the very end excepted; then as lower-case hex.
std::string ReceivedStringText(const Bytes& bytes) {
    bool asHex = false;
    // Only the first byte outside printable ASCII, CR, LF and tab decides the form; the scan stops
    // there.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if ((b >= 0x20 && b <= 0x7E) || b == '\r' || b == '\n' || b == '\t') continue;
        // A NUL keeps the text form only as the very last byte: bytes 61 62 00 stay text "ab",
        // while 61 00 62 turn into hex "610062".
        asHex = !(i + 1 == bytes.size() && b == 0);
        break;
    }
    // Going through c_str cuts the text at the first NUL, which drops the allowed trailing NUL
    // from the expected text.
    if (!asHex) return std::string(bytes.begin(), bytes.end()).c_str();
    std::string text;
    for (unsigned char b : bytes) {
        // Two lower-case digits per byte, with no prefix and no separator.
        static constexpr char kDigits[] = "0123456789abcdef";
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Upper-case hex with a 0x prefix, e.g. bytes 0A FF give "0x0AFF"; this is the text form in which
// arbitrary bytes are handed to the two-argument StringVarbind constructor.
std::string HexText(const Bytes& bytes) {
    std::string text = "0x";
    for (unsigned char b : bytes) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// All randomness comes from one Mersenne Twister, so the order of the draws fixes every case;
// adding, removing or reordering a draw changes every later case for the same seed.
class Generator {
  public:
    explicit Generator(unsigned int seed) : mRandom(seed) {}

    std::uint32_t Next() { return mRandom(); }
    // Takes the remainder, so the result is 0..n-1 and n must not be 0.
    std::uint32_t Below(std::uint32_t n) { return mRandom() % n; }
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }

    // A number of any size, with small and boundary numbers more likely.
    std::uint32_t Word() {
        // Four branches of equal chance: a byte value, a random word shifted right by 0 to 31 bits
        // so that every bit length occurs, a boundary value, or a full random word.
        switch (Below(4)) {
            case 0:
                return Below(256);
            case 1:
                return Next() >> Below(32);
            case 2: {
                // Values on either side of the points where a two's-complement integer needs one
                // more byte: 127 fits in one byte and 128 needs two; 0xFFFFFF7F read as an int is
                // -129, the first negative value that needs two bytes.
                const std::uint32_t edges[] = {0,          1,           127,         128,
                                               255,        256,         32767,       32768,
                                               65535,      65536,       0x7FFFFF,    0x800000,
                                               0x7FFFFFFF, 0x80000000u, 0xFFFFFF7Fu, 0xFFFFFFFFu};
                return edges[Below(16)];
            }
            default:
                return Next();
        }
    }
    // Two Words joined into 64 bits, then shifted right by 0 to 63 bits, so that short and
    // mid-sized 64-bit values occur as well as full ones.
    std::uint64_t Wide() { return (std::uint64_t{Word()} << 32 | Word()) >> Below(64); }

    // Dotted identifier text of 0 to 14 numbers; the first is 0..2, and under 0 or 1 the second
    // stays below 40, so the text prints back as it is.
    std::string OidText() {
        // One time in eight the text has 0 or 1 numbers; otherwise it has 2 to 14.
        const std::uint32_t count = Below(8) == 0 ? Below(2) : 2 + Below(13);
        std::string text;
        std::uint32_t first = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t arc = Word() % 2147483648u;
            // BER packs the first two arcs into one number, 40*first+second, so under a first arc
            // of 0 or 1 a second arc of 40 or more would read back under another first arc: 1.45
            // and 2.5 both give 85.
            if (i == 0) first = arc %= 3;
            if (i == 1 && first < 2) arc %= 40;
            if (i > 0) text += '.';
            text += std::to_string(arc);
        }
        return text;
    }

    // Each octet is 0..255 and std::to_string writes no leading zeros, so the text is expected to
    // print back unchanged.
    std::string IpText() {
        return std::to_string(Below(256)) + "." + std::to_string(Below(256)) + "." +
               std::to_string(Below(256)) + "." + std::to_string(Below(256));
    }

    Bytes AnyBytes(std::uint32_t most) {
        // The length is drawn from 0 to most inclusive, so empty contents occur too.
        Bytes bytes(Below(most + 1));
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(Next());
        return bytes;
    }
    std::string PrintableText(std::uint32_t most) {
        std::string text(Below(most + 1), ' ');
        // Below(0x5F) gives 0x20 to 0x7E, the printable ASCII range, so the sent text is also the
        // text the receiver is expected to show.
        for (char& c : text) c = static_cast<char>(0x20 + Below(0x5F));
        return text;
    }
    // Mostly short contents, now and then long enough for the long length forms.
    std::uint32_t ContentsLimit() { return OneIn(10) ? 300 : 20; }

  private:
    std::mt19937 mRandom;
};

// One generated binding: the value to send and the binding the receiver must see.
struct Generated {
    Varbind* value;  // null: sent as NULL
    Binding expected;
    // Set for NULL values, whose re-encoding differs from the sent bytes; the test skips its
    // byte-for-byte comparison for any message that has one.
    bool sentAsNull;
};

Generated MakeValue(Generator& g, const std::string& name) {
    // Eleven outcomes, cases 0 to 9 plus the default, so about one binding in eleven goes out as
    // NULL.
    switch (g.Below(11)) {
        case 0: {
            auto* v = new IntVarbind(static_cast<int>(g.Word()));
            // The expected text is read back from the varbind's own value and converted to int, so
            // the expectation follows what IntVarbind stores.
            return {v, {name, "Integer", std::to_string(static_cast<int>(v->Value()))}, false};
        }
        case 1: {
            const std::uint32_t n = g.Word();
            return {new CounterVarbind(n), {name, "Counter", std::to_string(n)}, false};
        }
        case 2: {
            const std::uint32_t n = g.Word();
            return {new GaugeVarbind(n), {name, "Gauge", std::to_string(n)}, false};
        }
        case 3: {
            const std::uint32_t n = g.Word();
            return {new TimetickVarbind(n), {name, "TimeTick", std::to_string(n)}, false};
        }
        case 4: {
            const auto n = static_cast<long long>(g.Wide());
            // The expected text is the magnitude of n: a value of -5 is expected to print as 5.
            const std::uint64_t magnitude =
                n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
            return {new Counter64Varbind(n), {name, "Counter64", std::to_string(magnitude)}, false};
        }
        case 5: {
            const std::string text = g.OidText();
            auto* v = new OidVarbind(text.c_str());
            // The expected data is the sent varbind's Printable text, so the received OID must
            // print exactly as the sent one does.
            return {v, {name, "OID", v->Printable()}, false};
        }
        case 6: {
            const std::string text = g.IpText();
            return {new IpAddrVarbind(text.c_str()), {name, "IpAddress", text}, false};
        }
        case 7: {
            const std::string text = g.PrintableText(g.ContentsLimit());
            return {new StringVarbind(text.c_str()), {name, "String", text}, false};
        }
        case 8: {
            // Any bytes, made from hex text: received, it is a String shown by its bytes.
            const Bytes bytes = g.AnyBytes(g.ContentsLimit());
            return {new StringVarbind(HexText(bytes).c_str(), 0),
                    {name, "String", ReceivedStringText(bytes)},
                    false};
        }
        case 9: {
            const Bytes bytes = g.AnyBytes(g.ContentsLimit());
            std::string text;
            for (unsigned char b : bytes)
                text += (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : ' ';
            return {new OpaqueVarbind(bytes.data(), static_cast<unsigned>(bytes.size())),
                    {name, "Opaque", text},
                    false};
        }
        default:
            // A missing value goes out as NULL and comes back as an empty Opaque.
            return {nullptr, {name, "Opaque", ""}, true};
    }
}

std::vector<Binding> Bindings(const Packet& packet) {
    std::vector<Binding> bindings;
    // Binding positions are 1-based, from 1 through VbListLength.
    for (int i = 1; i <= packet.VbListLength(); ++i) {
        bindings.push_back({packet.VbOID(i), packet.VbType(i), packet.VbData(i)});
    }
    return bindings;
}

Bytes EncodePacket(const Packet& packet) {
    // TotalLength sizes the buffer exactly, and Build writes the encoding starting at the cursor.
    const unsigned int total = packet.TotalLength();
    auto buffer = std::make_unique<unsigned char[]>(total);
    unsigned char* cursor = buffer.get();
    packet.Build(cursor);
    return Bytes(buffer.get(), buffer.get() + total);
}

// Maps a null text to "(null)", so that a field missing on both sides compares equal and no
// std::string is ever built from a null pointer.
std::string Text(const char* text) {
    return text ? text : "(null)";
}

TEST(RoundTripProperty, MessagesSurviveEncodingThenDecoding) {
    Generator g(kSeed);
    // Every PDU tag except 0xA5, which the decoder turns into a message without a PDU, as the
    // GetBulk test of the parser shows.
    const unsigned int kTypes[] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7};
    for (int n = 0; n < kCases; ++n) {
        SCOPED_TRACE("case " + std::to_string(n) + " of seed " + std::to_string(kSeed));
        const unsigned int type = kTypes[g.Below(7)];
        Packet sent;
        // Three times in four the version is 0 or 1; otherwise it is any word cast to int,
        // negative values included.
        sent.Version(static_cast<int>(g.Below(4) == 0 ? g.Word() : g.Below(2)));
        std::string community;
        // One case in three the community is arbitrary bytes, expected back in the text-or-hex
        // form that a received String takes.
        if (g.OneIn(3)) {
            const Bytes bytes = g.AnyBytes(g.ContentsLimit());
            sent.Community(new StringVarbind(HexText(bytes).c_str(), 0));
            community = ReceivedStringText(bytes);
        } else {
            community = g.PrintableText(g.ContentsLimit());
            sent.Community(community.c_str());
        }
        sent.Type(type);
        sent.RequestId(static_cast<int>(g.Word()));
        sent.ErrorStatus(static_cast<int>(g.Word()));
        sent.ErrorIndex(static_cast<int>(g.Word()));
        sent.SenderOID(g.OidText().c_str());
        sent.SenderIP(g.IpText().c_str());
        sent.GenericTrapType(static_cast<int>(g.Below(8)));
        sent.SpecificTrapType(static_cast<int>(g.Word()));
        sent.TimeTicks(g.Word());

        std::vector<Binding> expected;
        bool anyNull = false;
        // One case in twenty has 40 to 79 bindings, enough for the binding list to need a long
        // length form; otherwise there are 0 to 9.
        const std::uint32_t count = g.OneIn(20) ? 40 + g.Below(40) : g.Below(10);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name = g.OidText();
            Generated value = MakeValue(g, name);
            auto* oid = new OidVarbind(name.c_str());
            // The expected name is the Printable text of the sent OID rather than the generated
            // text.
            value.expected.name = oid->Printable();
            sent.Add(new VbPair(oid, value.value));
            expected.push_back(value.expected);
            anyNull = anyNull || value.sentAsNull;
        }
        // For 0xA6 and 0xA7, three cases in four add the two bindings of AddV2TrapVarbinds ahead
        // of the generated ones; each insert goes to the front, so the TimeTick binding, inserted
        // second, ends up first.
        if ((type == 0xA6 || type == 0xA7) && !g.OneIn(4)) {
            const std::uint32_t ticks = g.Word();
            sent.AddV2TrapVarbinds(ticks, "1.3.6.1.4.1.32473", static_cast<int>(g.Below(8)),
                                   static_cast<int>(g.Below(100)));
            // The data is taken from the sent message's second binding, so the test checks that
            // binding's round trip without restating how it is built from the arguments.
            expected.insert(expected.begin(), {"1.3.6.1.6.3.1.1.4.1.0", "OID", sent.VbData(2)});
            expected.insert(expected.begin(),
                            {"1.3.6.1.2.1.1.3.0", "TimeTick", std::to_string(ticks)});
        }

        const Bytes bytes = EncodePacket(sent);
        // An exact-size heap copy leaves no spare capacity after the last byte for the decoder to
        // read.
        const hex::Exact exact(bytes);
        SnmpParser parser(exact.begin(), static_cast<unsigned int>(exact.size()));
        // Once taken from the parser the message belongs to the test; unique_ptr frees it at the
        // end of each case.
        const std::unique_ptr<Packet> received(parser.packet());
        ASSERT_NE(received, nullptr);

        EXPECT_EQ(received->Version(), sent.Version());
        EXPECT_EQ(Text(received->Community()), community);
        EXPECT_EQ(received->Type(), type);
        EXPECT_EQ(received->RequestId(), sent.RequestId());
        EXPECT_EQ(received->ErrorStatus(), sent.ErrorStatus());
        EXPECT_EQ(received->ErrorIndex(), sent.ErrorIndex());
        EXPECT_EQ(received->TimeTicks(), sent.TimeTicks());
        // Both trap fields are compared for every PDU type, so a field left null on one side
        // matches only a null on the other.
        EXPECT_EQ(Text(received->SenderIP()), Text(sent.SenderIP()));
        EXPECT_EQ(Text(received->SenderOID()), Text(sent.SenderOID()));
        EXPECT_EQ(received->GenericTrapType(), sent.GenericTrapType());
        EXPECT_EQ(received->SpecificTrapType(), sent.SpecificTrapType());
        EXPECT_EQ(Bindings(*received), expected);
        // The sent message must list as many bindings as the expectation, trap bindings included.
        EXPECT_EQ(Bindings(sent).size(), expected.size());
        EXPECT_EQ(received->TotalLength(), sent.TotalLength());
        // NULL values come back as Opaque (44 00); everything else re-encodes byte for byte.
        if (!anyNull) {
            // Compared as formatted hex so that a mismatch shows readable bytes.
            EXPECT_EQ(hex::Format(EncodePacket(*received)), hex::Format(bytes));
        }
        // The first failing case is reported alone, not followed by every later one.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
