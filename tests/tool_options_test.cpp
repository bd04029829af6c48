// End-to-end tests of the options: every option letter, number reading, the value types of
// -v, version words, the command-line walk and the options file with its precedence rules.
// Effects are observed through the decoded display (-p a) and the hex display (-p h).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.h"
#include "udp_test_peer.h"

using namespace kestrune;

namespace {

using tool_test::Binding;
using tool_test::RunTool;
using tool_test::TempDir;

// This exact text is expected on standard output, with status 254, whenever no -d reaches the
// tool.
const char kNoDestination[] =
    "Must specify at least a -d \"destination IP Address\"\ne.g., kestrune -d 244.0.2.43\n";

// The lines of a display output, each without its newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A last piece without a newline is still kept as a line.
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whole-line equality, so "Community: x" does not match "Community: xy".
bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& each : Lines(text)) {
        if (each == line) return true;
    }
    return false;
}

// The bindings block of a decoded display: everything from the first binding to the end.
std::string BindingsOf(const std::string& out) {
    const auto start = out.find("Varbind Number ");
    // With no binding the result is "\n", which equals the expected text for an empty bindings
    // list: nothing followed by the block's closing blank line.
    return start == std::string::npos ? std::string("\n") : out.substr(start);
}

// One run with the decoded display; `lines` must all appear and `absent` must not.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines;
    std::vector<std::string> absent = {};
};

class ToolOptionLetters : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ToolOptionLetters, SetWhatTheDisplayShows) {
    const OptionCase& c = GetParam();
    // The case's words are appended after this base, so a case such as -i or -t overrides the base
    // value because the last value wins.
    std::vector<std::string> args = {"-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1", "-t", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto result = RunTool(args);
    EXPECT_EQ(result.status, 1);
    // A recognised option mix must write nothing to the error stream.
    EXPECT_EQ(result.err, "");
    for (const std::string& line : c.lines) {
        EXPECT_TRUE(HasLine(result.out, line)) << "missing: " << line << "\n" << result.out;
    }
    for (const std::string& line : c.absent) {
        EXPECT_FALSE(HasLine(result.out, line)) << "present: " << line << "\n" << result.out;
    }
}

// Traced examples: "-" consumes "-c", so "x" is passed over and the community stays public. "-v2"
// starts with a dash, so only its second letter counts and it acts as -v. Once "v2" is seen, a
// later "v1" does not switch back. -t 4294967295 is clamped to 2147483647 before display, while -t
// -1 is stored as signed and shown unsigned as 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Words, ToolOptionLetters,
    ::testing::Values(
        OptionCase{"Defaults",
                   {},
                   {"Community: public", "Generic: 6", "Specific: 1", "SenderIP: 10.0.0.1",
                    "SenderOID: 1.3.6.1.4.1.32473", "TimeStamp: 0 days 00h:00m:00s (0)"}},
        OptionCase{"Community", {"-c", "private"}, {"Community: private"}},
        OptionCase{"CommunityUpper", {"-C", "upper"}, {"Community: upper"}},
        // Only the second character counts, and the argument is always the next word.
        OptionCase{"LongOptionWord", {"-community", "long"}, {"Community: long"}},
        OptionCase{"GluedArgumentIgnored", {"-cpublic2", "next"}, {"Community: next"}},
        OptionCase{"LastValueWins", {"-c", "one", "-c", "two"}, {"Community: two"}},
        OptionCase{"Generic", {"-g", "3"}, {"Generic: 3"}},
        OptionCase{"GenericUpper", {"-G", "2"}, {"Generic: 2"}},
        OptionCase{"Specific", {"-s", "42"}, {"Specific: 42"}},
        OptionCase{"SpecificUpper", {"-S", "-42"}, {"Specific: -42"}},
        OptionCase{"SenderOid", {"-o", "1.3.6.1.4.1.9"}, {"SenderOID: 1.3.6.1.4.1.9"}},
        OptionCase{"SenderOidUpper", {"-O", "1.3.6.1.4.1.8"}, {"SenderOID: 1.3.6.1.4.1.8"}},
        OptionCase{"SenderIp", {"-i", "192.0.2.1"}, {"SenderIP: 192.0.2.1"}},
        OptionCase{"SenderIpUpper", {"-I", "192.0.2.2"}, {"SenderIP: 192.0.2.2"}},
        OptionCase{"TimeTicks", {"-t", "9378400"}, {"TimeStamp: 1 days 02h:03m:04s (9378400)"}},
        OptionCase{"TimeTicksUpper", {"-T", "100"}, {"TimeStamp: 0 days 00h:00m:01s (100)"}},
        OptionCase{"DestinationUpper", {"-D", "localhost"}, {"Community: public"}},
        OptionCase{"DestinationWithPort", {"-d", "127.0.0.1:1162"}, {"Community: public"}},
        OptionCase{"DestinationEmptyHost", {"-d", ":"}, {"Community: public"}},
        // Letters without an effect still use up the next word.
        OptionCase{"LetterZTakesAWord", {"-z", "v2"}, {"Version: SNMPv1"}},
        OptionCase{"TimeoutTakesAWord", {"-m", "inform", "-M", "v2"}, {"Version: SNMPv1"}},
        OptionCase{"RequestIdTakesAWord", {"-r", "v2", "-R", "inform"}, {"Version: SNMPv1"}},
        OptionCase{"FileLetterLateTakesAWord", {"-f", "v2"}, {"Version: SNMPv1"}},
        OptionCase{"HelpLetterLateTakesAWord", {"-h", "v2"}, {"Version: SNMPv1"}},
        OptionCase{"BareDashTakesAWord", {"-", "-c", "x"}, {"Community: public"}},
        // Numbers: strtol in base 10, clamped to 32 signed bits.
        OptionCase{"NumberLeadingBlanks", {"-g", "  17"}, {"Generic: 17"}},
        OptionCase{"NumberPlusSign", {"-g", "+5"}, {"Generic: 5"}},
        OptionCase{"NumberStopsAtLetter", {"-g", "12abc"}, {"Generic: 12"}},
        OptionCase{"NumberWithoutDigits", {"-g", "abc"}, {"Generic: 0"}},
        OptionCase{"NumberHexIsNot", {"-g", "0x1A"}, {"Generic: 0"}},
        OptionCase{"NumberDecimalPoint", {"-s", "3.9"}, {"Specific: 3"}},
        OptionCase{"NumberAboveRange", {"-g", "99999999999"}, {"Generic: 2147483647"}},
        OptionCase{"NumberBelowRange", {"-g", "-99999999999"}, {"Generic: -2147483648"}},
        OptionCase{"NumberAtTop", {"-s", "2147483647"}, {"Specific: 2147483647"}},
        OptionCase{
            "TimeTicksMinusOne", {"-t", "-1"}, {"TimeStamp: 497 days 02h:27m:52s (4294967295)"}},
        OptionCase{"TimeTicksClamped",
                   {"-t", "4294967295"},
                   {"TimeStamp: 248 days 13h:13m:56s (2147483647)"}},
        // Version words and "inform".
        OptionCase{"VersionTwo", {"v2"}, {"Version: SNMPv2"}, {"Generic: 6"}},
        OptionCase{"VersionTwoUpper", {"V2", "-c", "x"}, {"Version: SNMPv2"}},
        OptionCase{"VersionTwoLonger", {"v2c", "-c", "x"}, {"Version: SNMPv2"}},
        OptionCase{"VersionOne", {"v1", "-c", "x"}, {"Version: SNMPv1"}},
        OptionCase{"VersionOtherWord", {"verbose", "-c", "x"}, {"Version: SNMPv1"}},
        OptionCase{"VersionOneDoesNotUndo", {"v2", "v1", "-c", "x"}, {"Version: SNMPv2"}},
        OptionCase{"VersionWithDashIsBinding",
                   {"-v2", "1.3.6.1", "s", "text"},
                   {"Version: SNMPv1", "\tData: text"}},
        OptionCase{"Inform", {"inform", "-c", "x"}, {"Version: SNMPv2"}},
        OptionCase{"InformCaseSensitive", {"Inform", "-c", "x"}, {"Version: SNMPv1"}},
        // A final version word or "inform" takes effect; a final option word does nothing.
        OptionCase{"VersionAsLastWord", {"v2"}, {"Version: SNMPv2"}},
        OptionCase{"InformAsLastWord", {"-c", "x", "inform"}, {"Version: SNMPv2"}},
        OptionCase{"OptionAsLastWord", {"-c"}, {"Community: public"}},
        OptionCase{"OtherWordsPassedOver",
                   {"hello", "-c", "x", "world"},
                   {"Community: x", "Version: SNMPv1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolDisplayChoice, FirstCharacterOfDashPDecides) {
    const std::vector<std::string> base = {"-d", "127.0.0.1", "-i", "10.0.0.1",
                                           "-t", "100",       "-o", "1.3.6.1.4.1"};
    const auto run = [&base](const std::string& mode) {
        auto args = base;
        args.insert(args.end(), {"-p", mode});
        return RunTool(args);
    };
    const auto ascii = run("ascii");
    // rfind with start position 0 tests only whether the output begins with the given text.
    EXPECT_EQ(ascii.out.rfind("Length: 39\n", 0), 0u);
    const auto hex = run("hex");
    EXPECT_EQ(hex.out.rfind("30 25 02 01 00 ", 0), 0u);
    const auto both = run("b");
    // The "b" output must equal the "ascii" output followed by the "hex" output, byte for byte.
    EXPECT_EQ(both.out, ascii.out + hex.out);
    const auto upper =
        RunTool({"-d", "127.0.0.1", "-P", "h", "-i", "10.0.0.1", "-t", "100", "-o", "1.3.6.1.4.1"});
    EXPECT_EQ(upper.out, hex.out);
    // Any other character displays nothing and sends nothing; the status is still 1.
    for (const std::string mode : {"A", "H", "x", ""}) {
        const auto other = run(mode);
        EXPECT_EQ(other.out, "") << mode;
        EXPECT_EQ(other.status, 1) << mode;
    }
}

TEST(ToolDestination, LetterZSwallowsTheDestinationOption) {
    const auto result = RunTool({"-p", "a", "-z", "-d", "127.0.0.1"});
    EXPECT_EQ(result.out, kNoDestination);
    EXPECT_EQ(result.status, 254);
}

// The eight value types of -v with their type names and texts, upper and lower case alike.
struct ValueCase {
    const char* name;
    std::string type;
    std::string data;
    std::string shownType;
    std::string shownData;
};

class ToolBindingValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ToolBindingValues, ShowTypeAndData) {
    const ValueCase& c = GetParam();
    const auto result = RunTool({"-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1", "-t", "0", "-v",
                                 "1.3.6.1.4.1.32473.7", c.type, c.data});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(BindingsOf(result.out),
              Binding(1, "1.3.6.1.4.1.32473.7", c.shownType, c.shownData) + "\n");
}

// Only the first letter of the type word counts ("string"). An unprintable string is shown as hex
// of its bytes. Counter and gauge numbers are clamped to signed 32 bits but shown unsigned, so -1
// shows 4294967295 and 5000000000 shows 2147483647. Hex octets need a leading x: "0xABC" has an
// odd digit count and shows as "0abc", and without x the data is empty.
INSTANTIATE_TEST_SUITE_P(
    Types, ToolBindingValues,
    ::testing::Values(ValueCase{"String", "s", "hello world", "String", "hello world"},
                      ValueCase{"StringUpper", "S", "x", "String", "x"},
                      ValueCase{"StringTypeWord", "string", "tab\there", "String", "tab\there"},
                      ValueCase{"StringEmpty", "s", "", "String", ""},
                      ValueCase{"StringUnprintable", "s", "a\x01z", "String", "61017a"},
                      ValueCase{"Address", "a", "10.1.2.3", "IpAddress", "10.1.2.3"},
                      ValueCase{"AddressUpper", "A", "192.0.2.255", "IpAddress", "192.0.2.255"},
                      ValueCase{"Oid", "o", "1.3.6.1.2.1.1.5.0", "OID", "1.3.6.1.2.1.1.5.0"},
                      ValueCase{"OidUpper", "O", "1.3.6", "OID", "1.3.6"},
                      ValueCase{"Counter", "c", "12345", "Counter", "12345"},
                      ValueCase{"CounterMinusOne", "C", "-1", "Counter", "4294967295"},
                      ValueCase{"CounterAboveRange", "c", "5000000000", "Counter", "2147483647"},
                      ValueCase{"Gauge", "g", "7", "Gauge", "7"},
                      ValueCase{"GaugeMinusOne", "G", "-1", "Gauge", "4294967295"},
                      ValueCase{"Integer", "i", "-5", "Integer", "-5"},
                      ValueCase{"IntegerUpper", "I", "2147483647", "Integer", "2147483647"},
                      ValueCase{"IntegerBelowRange", "i", "-9999999999", "Integer", "-2147483648"},
                      ValueCase{"IntegerNoDigits", "i", "none", "Integer", "0"},
                      ValueCase{"TimeTicks", "t", "100", "TimeTick", "100"},
                      ValueCase{"TimeTicksMinusOne", "T", "-1", "TimeTick", "4294967295"},
                      ValueCase{"Octets", "h", "x0102ff", "OctetString", "0102ff"},
                      ValueCase{"OctetsUpper", "H", "0xABC", "OctetString", "0abc"},
                      ValueCase{"OctetsWithoutX", "h", "0102", "OctetString", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolBindings, KeepCommandLineOrderAndSkipIncompleteOnes) {
    // Unknown type letters, empty type words and a final binding missing its data are dropped, and
    // the numbering of the kept bindings stays gap-free (1, 2).
    const auto result = RunTool({"-d", "127.0.0.1", "-p", "a",         "-i", "10.0.0.1",
                                 "-t", "0",         "-v", "1.3.6.1.1", "i",  "1",  //
                                 "-V", "1.3.6.1.2", "x",  "bad",    // unknown type: left out
                                 "-v", "1.3.6.1.3", "",   "empty",  // no type letter: left out
                                 "-v", "1.3.6.1.4", "s",  "four",   //
                                 "-v", "1.3.6.1.5", "s"});          // incomplete: left out
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(BindingsOf(result.out), Binding(1, "1.3.6.1.1", "Integer", "1") +
                                          Binding(2, "1.3.6.1.4", "String", "four") + "\n");
}

TEST(ToolBindings, SnmpV2PutsStandardBindingsFirst) {
    const auto result = RunTool({"-d", "127.0.0.1", "-p", "a", "v2", "-t", "100", "-g", "6", "-s",
                                 "9", "-o", "1.3.6.1.4.1.32473", "-v", "1.3.6.1.9", "s", "mine"});
    // With -g 6 the trap identity is built from the -o enterprise, then .0, then the -s number:
    // 1.3.6.1.4.1.32473 becomes 1.3.6.1.4.1.32473.0.9. The user's binding follows as number 3.
    EXPECT_EQ(BindingsOf(result.out),
              Binding(1, "1.3.6.1.2.1.1.3.0", "TimeTick", "100") +
                  Binding(2, "1.3.6.1.6.3.1.1.4.1.0", "OID", "1.3.6.1.4.1.32473.0.9") +
                  Binding(3, "1.3.6.1.9", "String", "mine") + "\n");
}

// Options files: what each line does, and how files and the command line combine.
struct FileCase {
    const char* name;
    std::string file;
    // These words sit between the file and the base words, so the base -d, -p a, -i and -t always
    // come last and override them.
    std::vector<std::string> args;  // after the -f word and the file
    std::vector<std::string> lines;
    std::vector<std::string> absent = {};
};

class ToolOptionsFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ToolOptionsFile, AppliesItsLines) {
    const FileCase& c = GetParam();
    // The directory object keeps the written file alive for the run; Write returns the path passed
    // after -f.
    TempDir dir;
    std::vector<std::string> args = {"-f", dir.Write("opts", c.file)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1", "-t", "0"});
    const auto result = RunTool(args);
    EXPECT_EQ(result.status, 1);
    for (const std::string& line : c.lines) {
        EXPECT_TRUE(HasLine(result.out, line)) << "missing: " << line << "\n" << result.out;
    }
    for (const std::string& line : c.absent) {
        EXPECT_FALSE(HasLine(result.out, line)) << "present: " << line << "\n" << result.out;
    }
}

// A line counts only if its first character is '-' or it is a version or inform word. Blanks after
// the letter are skipped and trailing ones kept. A NUL ends that line's text, but the next line is
// still read. A CR before LF is dropped. Binding data is the rest of the line. An incomplete
// binding ends the reading, so later lines such as "-c after" and "-g 2" are not applied. The base
// -p a overrides a file's -p h. A "v1" on the command line does not undo a version or inform set
// by the file.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToolOptionsFile,
    ::testing::Values(
        FileCase{"OneOptionPerLine",
                 "-c fromfile\n-g 2\n-s 3\n-o 1.3.6.1.4.1.5\n",
                 {},
                 {"Community: fromfile", "Generic: 2", "Specific: 3", "SenderOID: 1.3.6.1.4.1.5"}},
        FileCase{"UpperLetters", "-C up\n-G 4\n", {}, {"Community: up", "Generic: 4"}},
        FileCase{"LeadingBlanksSkippedTrailingKept",
                 "-c    two words \n",
                 {},
                 {"Community: two words "}},
        FileCase{"ArgumentGluedToLetter", "-cglued\n", {}, {"Community: glued"}},
        FileCase{"TabIsAnOrdinaryCharacter", "-c\tx\n", {}, {"Community: \tx"}},
        FileCase{"EmptyArgument", "-c\n", {}, {"Community: "}},
        FileCase{
            "BlankBeforeDashIgnored", " -c x\n-s 5\n", {}, {"Community: public", "Specific: 5"}},
        FileCase{"OtherLinesIgnored",
                 "# comment\n\n\ncommunity x\n-g 3\n",
                 {},
                 {"Community: public", "Generic: 3"}},
        FileCase{"LastLineWithoutNewline", "-g 1\n-c last", {}, {"Community: last", "Generic: 1"}},
        FileCase{"TextEndsAtNulByte",
                 std::string("-c ab\0cd\n-g 3\n", 14),
                 {},
                 {"Community: ab", "Generic: 3"}},
        FileCase{
            "CrLfLikeLf", "-c crlf\r\n-g 3\r\nv2\r\n", {}, {"Community: crlf", "Version: SNMPv2"}},
        FileCase{"CrLfInform", "inform\r\n", {}, {"Version: SNMPv2"}},
        FileCase{"LongLineAppliedWhole",
                 "-c " + std::string(3000, 'x') + "\n-g 4\n",
                 {},
                 {"Community: " + std::string(3000, 'x'), "Generic: 4"}},
        FileCase{"VersionLine", "v2\n", {}, {"Version: SNMPv2"}},
        FileCase{"VersionLineUpper", "V2 anything\n", {}, {"Version: SNMPv2"}},
        FileCase{"VersionOneLine", "v1\n", {}, {"Version: SNMPv1"}},
        FileCase{"InformLine", "inform\n", {}, {"Version: SNMPv2"}},
        FileCase{"InformNotExact", "inform \nInform\n", {}, {"Version: SNMPv1"}},
        FileCase{"FileAndHelpLettersDoNothing", "-h x\n-f y\n-c z\n", {}, {"Community: z"}},
        FileCase{"DestinationFromFile", "-d 127.0.0.1:1162\n", {}, {"Version: SNMPv1"}},
        FileCase{"DisplayFromFileOverridden", "-p h\n", {}, {"Version: SNMPv1"}},
        // Bindings: data is the rest of the line; incomplete lines end the reading.
        FileCase{"BindingDataWithBlanks",
                 "-v 1.3.6.1.7  s   several words here \n",
                 {},
                 {"\tOid: 1.3.6.1.7", "\tType: String", "\tData: several words here "}},
        FileCase{"BindingTypeWordRestIgnored",
                 "-v 1.3.6.1.7 integer 12\n",
                 {},
                 {"\tType: Integer", "\tData: 12"}},
        FileCase{"BindingEmptyData", "-v 1.3.6.1.7 s \n", {}, {"\tType: String", "\tData: "}},
        FileCase{"BindingUnknownTypeLeftOut",
                 "-v 1.3.6.1.7 q 1\n-c after\n",
                 {},
                 {"Community: after"},
                 {"Varbind Number 1 "}},
        FileCase{"BindingWithoutDataEndsReading",
                 "-c before\n-v 1.3.6.1.7 s\n-c after\n-g 2\n",
                 {},
                 {"Community: before", "Generic: 6"},
                 {"Varbind Number 1 "}},
        FileCase{"BindingWithoutTypeEndsReading",
                 "-c before\n-v 1.3.6.1.7\n-c after\n",
                 {},
                 {"Community: before"}},
        FileCase{"BareDashV", "-c before\n-v\n-c after\n", {}, {"Community: before"}},
        // Precedence: the file is read first; the command line wins.
        FileCase{
            "CommandLineWins", "-c file\n-g 2\n", {"-c", "cmd"}, {"Community: cmd", "Generic: 2"}},
        FileCase{"VersionFromFileStays", "v2\n", {"v1"}, {"Version: SNMPv2"}},
        FileCase{"InformFromFileStays", "inform\n", {"v1"}, {"Version: SNMPv2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolOptionsFilePrecedence, BindingsOfFilesThenCommandLine) {
    TempDir dir;
    // The files are read in -f order and their bindings accumulate, so the command-line binding
    // ends up fourth.
    const std::string first = dir.Write("first", "-v 1.3.6.1.1 s one\n-v 1.3.6.1.2 i 2\n");
    const std::string second = dir.Write("second", "-v 1.3.6.1.3 s three\n-c second\n");
    const auto result = RunTool({"-f", first, "-f", second, "-d", "127.0.0.1", "-p", "a", "-i",
                                 "10.0.0.1", "-t", "0", "-v", "1.3.6.1.4", "c", "4"});
    EXPECT_EQ(result.status, 1);
    // The second file's -c is applied after the first file and nothing on the command line
    // overrides it.
    EXPECT_TRUE(HasLine(result.out, "Community: second"));
    EXPECT_EQ(BindingsOf(result.out), Binding(1, "1.3.6.1.1", "String", "one") +
                                          Binding(2, "1.3.6.1.2", "Integer", "2") +
                                          Binding(3, "1.3.6.1.3", "String", "three") +
                                          Binding(4, "1.3.6.1.4", "Counter", "4") + "\n");
}

TEST(ToolOptionsFilePrecedence, CrLfFileGivesTheSameMessageAsLfFile) {
    TempDir dir;
    const std::string lf =
        "-c comm\n-v 1.3.6.1.1 s some text\n-v 1.3.6.1.2 a 10.0.0.9\n-g 3\ninform\n";
    std::string crlf;
    // A CR is inserted before every LF, so the two files differ only in line endings.
    for (const char c : lf) {
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
    }
    // Both displays are used (-p b), so the compared text covers the decoded fields and the raw
    // bytes.
    const std::vector<std::string> rest = {"-d", "127.0.0.1", "-p", "b", "-t", "7", "-r", "9"};
    auto lfArgs = std::vector<std::string>{"-f", dir.Write("lf", lf)};
    auto crlfArgs = std::vector<std::string>{"-f", dir.Write("crlf", crlf)};
    lfArgs.insert(lfArgs.end(), rest.begin(), rest.end());
    crlfArgs.insert(crlfArgs.end(), rest.begin(), rest.end());
    const auto fromLf = RunTool(lfArgs);
    const auto fromCrlf = RunTool(crlfArgs);
    EXPECT_EQ(fromCrlf.out, fromLf.out);
    EXPECT_TRUE(HasLine(fromLf.out, "\tData: some text"));
    // "inform" was recognised: the PDU tag after "comm" is a6 (InformRequest).
    const std::string hex = fromLf.out.substr(fromLf.out.find("\n\n") + 2);
    // The second hex row starts at the eleventh byte. at throws if the hex block has fewer than
    // two rows.
    EXPECT_EQ(Lines(hex).at(1).substr(0, 6), "6d a6 ") << hex;
}

TEST(ToolOptionsFilePrecedence, ManyBindingsAfterALongLine) {
    TempDir dir;
    // A 5000-character first line followed by 299 more bindings checks that neither a long line
    // nor a large count cuts the file short.
    std::string file = "-v 1.3.6.1.1 s " + std::string(5000, 'y') + "\n";
    for (int i = 2; i <= 300; ++i)
        file += "-v 1.3.6.1." + std::to_string(i) + " i " + std::to_string(i) + "\n";
    const auto result = RunTool(
        {"-f", dir.Write("opts", file), "-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1", "-t", "0"});
    EXPECT_TRUE(HasLine(result.out, "\tData: " + std::string(5000, 'y')));
    EXPECT_TRUE(HasLine(result.out, "Varbind Number 300 "));
    EXPECT_TRUE(HasLine(result.out, "\tOid: 1.3.6.1.300"));
    // Exactly 300 bindings: none lost and none repeated.
    EXPECT_FALSE(HasLine(result.out, "Varbind Number 301 "));
}

// The port of -d changes only with an argument that holds a ':'; the datagram shows where the
// settings sent it. Loopback only, every wait bounded.
TEST(ToolDestinationPort, KeptWhenALaterDestinationHasNoPort) {
    udp_test::Peer manager;
    ASSERT_TRUE(manager.Bound());
    TempDir dir;
    // The file sets the port; the later command-line -d has no ':' and so changes only the host,
    // keeping the file's port.
    const std::string file =
        dir.Write("opts", "-d 127.0.0.1:" + std::to_string(manager.Port()) + "\n");
    const auto result = RunTool(
        {"-f", file, "-d", "127.0.0.1", "-o", "1.3.6.1.4.1", "-i", "10.0.0.1", "-t", "100"});
    // Without -p the message is sent instead of displayed, so the status is 0 and nothing is
    // printed.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    const auto datagram = manager.Receive(std::chrono::seconds(5));
    ASSERT_TRUE(datagram.has_value());
    // The same options as the reference SNMPv1 trap, so the datagram must be its 39 bytes.
    EXPECT_EQ(datagram->bytes.size(), 39u);
}

TEST(ToolDestinationPort, FinalInformWordSendsAnInformRequest) {
    udp_test::Peer manager;
    ASSERT_TRUE(manager.Bound());
    // The "inform" word is the last word on the line and still takes effect. -m 1 is the
    // one-second wait named in the comment below.
    const auto result = RunTool({"-D", "127.0.0.1:" + std::to_string(manager.Port()), "-m", "1",
                                 "-r", "1", "-g", "0", "-s", "0", "-t", "100", "inform"});
    // Sent but not answered within the one-second timeout.
    EXPECT_EQ(result.status, 1);
    const auto datagram = manager.Receive(std::chrono::seconds(5));
    ASSERT_TRUE(datagram.has_value());
    ASSERT_EQ(datagram->bytes.size(), 66u);
    // Index 13 is the position of the PDU tag in the 66-byte reference layout, where the SNMPv2
    // trap has A7.
    EXPECT_EQ(datagram->bytes[13], 0xA6);
}

}  // namespace
