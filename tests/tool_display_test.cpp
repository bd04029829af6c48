// End-to-end tests of the two displays (-p a, -p h, -p b) for SNMPv1 and SNMPv2c messages,
// compared byte for byte, including the two reference encodings of the message layout.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tool_runner.h"


namespace {

using tool_test::Binding;
using tool_test::RunTool;
using tool_test::V1Header;

// Hex display text of space-separated upper- or lower-case byte values: ten to a line, every
// byte followed by a blank, a newline after the last.
std::string HexDisplay(const std::string& bytes) {
    // Each byte value takes three characters of the input, two hex digits and a separator, so
    // stepping by three lands on every pair. The last value has no trailing blank, so the test
    // needs only i + 1 to exist. An empty input skips the loop and gives "\n".
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 3) {
        // The break goes before the 11th, 21st, 31st byte, not after the 10th. A last line of
        // exactly ten bytes then ends with the single "\n" appended at the return, not two.
        if (count != 0 && count % 10 == 0) out += '\n';
        // The reference tables are written in upper case but the tool prints lower case, so both
        // digits are folded.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[i])));
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(bytes[i + 1])));
        out += ' ';
        ++count;
    }
    return out + "\n";
}

// The count in each name is the number of byte values in the table, and it matches the Length line
// of the matching decoded block (39 and 66).
const std::string kV1Trap39 =
    "30 25 02 01 00 04 06 70 75 62 6C 69 63 A4 18 06 05 2B 06 01 04 01 40 04 0A 00 00 01 02 01 "
    "06 02 01 01 43 01 64 30 00";
const std::string kV2Trap66 =
    "30 40 02 01 01 04 06 70 75 62 6C 69 63 A7 33 02 01 01 02 01 00 02 01 00 30 28 30 0D 06 08 "
    "2B 06 01 02 01 01 03 00 43 01 64 30 17 06 0A 2B 06 01 06 03 01 01 04 01 00 06 09 2B 06 01 "
    "06 03 01 01 05 01";

// No display letter here; each test appends its own -p word so the same message is built for every
// display.
const std::vector<std::string> kV1Args = {"-d", "127.0.0.1", "-o", "1.3.6.1.4.1",
                                          "-i", "10.0.0.1",  "-t", "100"};
const std::vector<std::string> kV2Args = {"-d", "127.0.0.1", "v2", "-r", "1",  "-g",
                                          "0",  "-s",        "0",  "-t", "100"};

// The list is taken by value, so the shared constant lists stay untouched and each call returns a
// fresh copy with the extra words at the end.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The trailing "\n" is the blank line that ends a decoded block; in the -p b output the hex block
// follows it directly. The "(100)" stamp is -t 100: 100 ticks is one second.
const std::string kV1Fields =
    V1Header(39, "public", 6, 1, "0 days 00h:00m:01s (100)", "10.0.0.1", "1.3.6.1.4.1") + "\n";
// The SNMPv2 block has no header lines beyond these three. The time stamp and trap identity arrive
// as the first two bindings, and -g 0 gives the trap identity ending in .5.1, one more than the
// generic number.
const std::string kV2Fields = "Length: 66\nVersion: SNMPv2\nCommunity: public\n" +
                              Binding(1, "1.3.6.1.2.1.1.3.0", "TimeTick", "100") +
                              Binding(2, "1.3.6.1.6.3.1.1.4.1.0", "OID", "1.3.6.1.6.3.1.1.5.1") +
                              "\n";

TEST(ToolHexDisplay, ReferenceSnmpV1TrapIsItsThirtyNineBytes) {
    const auto result = RunTool(With(kV1Args, {"-p", "h"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, HexDisplay(kV1Trap39));
    // Besides matching HexDisplay, the literal pins the exact text, so a fault shared by
    // HexDisplay and the tool cannot hide: 39 bytes make three lines of ten and one of nine.
    EXPECT_EQ(result.out,
              "30 25 02 01 00 04 06 70 75 62 \n6c 69 63 a4 18 06 05 2b 06 01 \n"
              "04 01 40 04 0a 00 00 01 02 01 \n06 02 01 01 43 01 64 30 00 \n");
}

TEST(ToolHexDisplay, ReferenceSnmpV2TrapIsItsSixtySixBytes) {
    const auto result = RunTool(With(kV2Args, {"-p", "h"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, HexDisplay(kV2Trap66));
}

TEST(ToolHexDisplay, InformRequestDiffersOnlyInItsPduTag) {
    // The inform run uses kV2Args without "v2", so the PDU tag is the only byte expected to
    // change.
    std::string inform = kV2Trap66;
    inform.replace(inform.find("A7"), 2, "A6");
    const auto result = RunTool(
        {"-d", "127.0.0.1", "inform", "-r", "1", "-g", "0", "-s", "0", "-t", "100", "-p", "h"});
    EXPECT_EQ(result.out, HexDisplay(inform));
}

TEST(ToolHexDisplay, FullLastLineEndsWithOneNewline) {
    // One more sub-identifier in the enterprise makes 40 bytes: four full lines.
    const auto result = RunTool(
        {"-d", "127.0.0.1", "-o", "1.3.6.1.4.1.9", "-i", "10.0.0.1", "-t", "100", "-p", "h"});
    EXPECT_EQ(result.out,
              "30 26 02 01 00 04 06 70 75 62 \n6c 69 63 a4 19 06 06 2b 06 01 \n"
              "04 01 09 40 04 0a 00 00 01 02 \n01 06 02 01 01 43 01 64 30 00 \n");
}

TEST(ToolHexDisplay, SnmpV1TrapWithABinding) {
    const auto result =
        RunTool(With(kV1Args, {"-v", "1.3.6.1.2.1.1.5.0", "s", "host7", "-p", "h"}));
    EXPECT_EQ(result.out,
              HexDisplay("30 38 02 01 00 04 06 70 75 62 6C 69 63 A4 2B 06 05 2B 06 01 04 01 40 "
                         "04 0A 00 00 01 02 01 06 02 01 01 43 01 64 30 13 30 11 06 08 2B 06 01 "
                         "02 01 01 05 00 04 05 68 6F 73 74 37"));
}

TEST(ToolDecodedDisplay, SnmpV1TrapShowsEightHeaderLines) {
    const auto result = RunTool(With(kV1Args, {"-p", "a"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kV1Fields);
}

TEST(ToolDecodedDisplay, SnmpV2TrapShowsThreeHeaderLinesAndStandardBindings) {
    const auto result = RunTool(With(kV2Args, {"-p", "a"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kV2Fields);
}

TEST(ToolDecodedDisplay, SnmpV1TrapWithBindings) {
    const auto result =
        RunTool(With(kV1Args, {"-c", "private", "-g", "2", "-s", "0", "-v", "1.3.6.1.2.1.1.5.0",
                               "s", "host7", "-v", "1.3.6.1.2.1.2.2.1.1.3", "i", "3", "-p", "a"}));
    EXPECT_EQ(result.out,
              V1Header(76, "private", 2, 0, "0 days 00h:00m:01s (100)", "10.0.0.1", "1.3.6.1.4.1") +
                  Binding(1, "1.3.6.1.2.1.1.5.0", "String", "host7") +
                  Binding(2, "1.3.6.1.2.1.2.2.1.1.3", "Integer", "3") + "\n");
}

// Here -g 3 turns the trap identity's last arc into 4 (.5.4), and the user's Gauge binding comes
// third after the two standard ones.
TEST(ToolDecodedDisplay, InformRequestShowsLikeAnSnmpV2Trap) {
    const auto result = RunTool({"-d", "127.0.0.1", "inform", "-g", "3", "-t", "5", "-r", "1", "-c",
                                 "c", "-v", "1.3.6.1.9", "g", "9", "-p", "a"});
    EXPECT_EQ(result.out, "Length: 72\nVersion: SNMPv2\nCommunity: c\n" +
                              Binding(1, "1.3.6.1.2.1.1.3.0", "TimeTick", "5") +
                              Binding(2, "1.3.6.1.6.3.1.1.4.1.0", "OID", "1.3.6.1.6.3.1.1.5.4") +
                              Binding(3, "1.3.6.1.9", "Gauge", "9") + "\n");
}

TEST(ToolBothDisplays, DecodedBlockThenHexBlock) {
    const auto v1 = RunTool(With(kV1Args, {"-p", "b"}));
    EXPECT_EQ(v1.status, 1);
    // The both display is the decoded block followed directly by the hex block, with no separator
    // beyond the decoded block's own blank line.
    EXPECT_EQ(v1.out, kV1Fields + HexDisplay(kV1Trap39));
    const auto v2 = RunTool(With(kV2Args, {"-p", "b"}));
    EXPECT_EQ(v2.status, 1);
    EXPECT_EQ(v2.out, kV2Fields + HexDisplay(kV2Trap66));
}

// The time stamp line: days, hours, minutes and seconds, then the ticks unsigned.
struct StampCase {
    const char* name;
    const char* ticks;  // the -t argument
    const char* shown;
};

class ToolTimeStampLine : public ::testing::TestWithParam<StampCase> {};

TEST_P(ToolTimeStampLine, BreaksDownTheTicks) {
    const auto result =
        RunTool({"-d", "127.0.0.1", "-i", "10.0.0.1", "-p", "a", "-t", GetParam().ticks});
    // The leading and trailing newlines make the search match the whole TimeStamp line, not a
    // fragment of another line.
    const std::string line = std::string("\nTimeStamp: ") + GetParam().shown + "\n";
    EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
}

// 9378400 ticks is 93784 s: 1 day (86400) leaves 7384 s, 2 h (7200) leaves 184 s, 3 min leaves 4
// s. 2147483647 is 21474836 s, which gives 248 days, 13 h, 13 min, 56 s. Hundredths are dropped,
// so 2147483648 shows the same breakdown.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ToolTimeStampLine,
    ::testing::Values(StampCase{"Zero", "0", "0 days 00h:00m:00s (0)"},
                      StampCase{"Hundredths", "99", "0 days 00h:00m:00s (99)"},
                      StampCase{"Example", "9378400", "1 days 02h:03m:04s (9378400)"},
                      StampCase{"DayMinusOne", "8639999", "0 days 23h:59m:59s (8639999)"},
                      StampCase{"OneDay", "8640000", "1 days 00h:00m:00s (8640000)"},
                      StampCase{"Largest", "2147483647", "248 days 13h:13m:56s (2147483647)"},
                      // 2^31 and more: broken down as the unsigned number.
                      StampCase{"TwoToThe31", "-2147483648", "248 days 13h:13m:56s (2147483648)"},
                      StampCase{"AllOnes", "-1", "497 days 02h:27m:52s (4294967295)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
