// Strict mode end to end: every bad input of a table is refused with its message on standard
// error and exit status 254, and nothing reaches a loopback manager; without strict mode the
// same inputs run as they always did. Also: where strict mode comes from (--strict, an options
// file, KESTRUNE_STRICT), the log, values taken as written, and --help.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "udp_test_peer.h"

namespace {

using namespace std::chrono_literals;
using test_process::ChildProcess;
using test_process::ReadFile;
using test_process::TempDir;
using udp_test::Bytes;
using udp_test::Peer;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Like the runner in tool_runner.h, but `env` entries in NAME=value form are also handed to the
// child. The inner block ends the ChildProcess before either capture file is read.
ToolRun RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TempDir capture;
    std::vector<std::string> argv{KESTRUNE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ToolRun run;
    {
        ChildProcess tool(argv, capture.File("out"), capture.File("err"), env);
        if (tool.Started()) run.status = tool.Wait(std::chrono::seconds(20)).value_or(-1);
    }
    run.out = ReadFile(capture.File("out"));
    run.err = ReadFile(capture.File("err"));
    return run;
}

// Replaces every "{NAME}" in `text`.
std::string Fill(std::string text, const std::string& name, const std::string& value) {
    // Moving `at` past the inserted value keeps a value that itself contains the key from being
    // filled again: Fill("{FILE}.missing", "FILE", "/t/o") gives "/t/o.missing".
    const std::string key = "{" + name + "}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        text.replace(at, key.size(), value);
        at += value.size();
    }
    return text;
}

// Each test has its own UDP peer on loopback as the manager, plus a temporary directory. SetUp
// stops the test if either is unavailable.
class StrictMode : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(manager.Bound());
        ASSERT_TRUE(dir.Made());
    }
    std::string Destination() const { return "127.0.0.1:" + std::to_string(manager.Port()); }
    // 300 ms is enough to show that nothing was sent. Callers expecting a datagram wait 2 s, and
    // receiving it also clears it for the next check.
    std::optional<udp_test::Datagram> Arrived(std::chrono::milliseconds wait = 300ms) {
        return manager.Receive(wait);
    }

    Peer manager;
    TempDir dir;
};

struct BadInput {
    const char* name;
    std::vector<std::string> words;  // after "-d <manager>"; {FILE} is the options file
    const char* file;                // content of the options file, or null for none
    const char* errors;              // standard error in strict mode; {FILE} as above
    // 0 means the lenient run sends its trap. 254 marks rows whose lenient run cannot send.
    int lenientStatus = 0;           // exit status without strict mode
};

// Seventy thousand bytes, more than the 65535 that a value can hold.
const std::string kLong(70000, 'q');

// Each row's error text is the whole of standard error, one line per problem in the order the
// words appear, so one row can check several refusals in a single run.
const BadInput kBadInputs[] = {
    // Identifiers.
    {"empty arc", {"-o", "1.3..6"}, nullptr,
     "kestrune: command line: -o: '1.3..6' is not an object identifier: an empty arc\n"},
    {"one arc", {"-v", "1", "s", "x"}, nullptr,
     "kestrune: command line: -v: '1' is not an object identifier: fewer than two arcs\n"},
    {"letter in an arc", {"-v", "1.3.6.a", "s", "x"}, nullptr,
     "kestrune: command line: -v: '1.3.6.a' is not an object identifier: arcs are digits "
     "separated by dots\n"},
    {"arc above 32 bits", {"-v", "1.3", "o", "1.3.4294967296"}, nullptr,
     "kestrune: command line: -v o value: '1.3.4294967296' is not an object identifier: an arc "
     "above 4294967295\n"},
    {"signed arc", {"-v", "1.3.-1", "i", "1"}, nullptr,
     "kestrune: command line: -v: '1.3.-1' is not an object identifier: arcs are digits "
     "separated by dots\n"},
    {"first arc 3", {"-o", "3.1"}, nullptr,
     "kestrune: command line: -o: '3.1' is not an object identifier: the first arc is not 0, 1 "
     "or 2\n"},
    {"second arc 40 under 1", {"-o", "1.40"}, nullptr,
     "kestrune: command line: -o: '1.40' is not an object identifier: under 0 and 1 the second "
     "arc is below 40\n"},
    // Addresses and octets.
    {"three-part address", {"-i", "10.0.0"}, nullptr,
     "kestrune: command line: -i: '10.0.0' is not an IPv4 address (four numbers 0..255 and "
     "dots)\n"},
    {"address part above 255", {"-v", "1.3", "a", "10.0.0.256"}, nullptr,
     "kestrune: command line: -v a value: '10.0.0.256' is not an IPv4 address (four numbers "
     "0..255 and dots)\n"},
    {"hex without x, odd, bad digit",
     {"-v", "1.3", "h", "0a1b", "-v", "1.3", "h", "x0a1", "-v", "1.3", "H", "x0g"}, nullptr,
     "kestrune: command line: -v h value: '0a1b' is not hex octets (an 'x' then an even number "
     "of hex digits)\n"
     "kestrune: command line: -v h value: 'x0a1' is not hex octets (an 'x' then an even number "
     "of hex digits)\n"
     "kestrune: command line: -v H value: 'x0g' is not hex octets (an 'x' then an even number "
     "of hex digits)\n"},
    // Numbers.
    {"generic type out of range", {"-g", "7"}, nullptr,
     "kestrune: command line: -g: '7' is not a whole number from 0 to 6\n"},
    {"negative specific type", {"-s", "-1"}, nullptr,
     "kestrune: command line: -s: '-1' is not a whole number from 0 to 2147483647\n"},
    {"request-id with letters", {"v2", "-r", "12abc"}, nullptr,
     "kestrune: command line: -r: '12abc' is not a whole number from -2147483648 to "
     "2147483647\n"},
    {"time stamp with a fraction", {"-t", "1.5"}, nullptr,
     "kestrune: command line: -t: '1.5' is not a whole number from 0 to 4294967295\n"},
    {"timeout with a fraction", {"-m", "0.5"}, nullptr,
     "kestrune: command line: -m: '0.5' is not a whole number from 0 to 2147483647\n"},
    {"integer in exponent form", {"-v", "1.3", "i", "1e3"}, nullptr,
     "kestrune: command line: -v i value: '1e3' is not a whole number from -2147483648 to "
     "2147483647\n"},
    {"unsigned values: negative, too large, signed",
     {"-v", "1.3", "c", "-1", "-v", "1.3", "g", "4294967296", "-v", "1.3", "t", "+5"}, nullptr,
     "kestrune: command line: -v c value: '-1' is not a whole number from 0 to 4294967295\n"
     "kestrune: command line: -v g value: '4294967296' is not a whole number from 0 to "
     "4294967295\n"
     "kestrune: command line: -v t value: '+5' is not a whole number from 0 to 4294967295\n"},
    {"port out of range", {"-d", "127.0.0.1:70000"}, nullptr,
     "kestrune: command line: -d port: '70000' is not a whole number from 0 to 65535\n", 254},
    {"destination without a host or a closing bracket", {"-d", ":162", "-d", "[::1"}, nullptr,
     "kestrune: command line: -d: ':162' names no host\n"
     "kestrune: command line: -d: '[::1': no closing bracket\n",
     254},
    {"values of long options", {"--retries", "two", "--source", "1.2.3"}, nullptr,
     "kestrune: command line: --retries: 'two' is not a whole number from 0 to 2147483647\n"
     "kestrune: command line: --source: '1.2.3': not an IPv4 address or a bracketed IPv6 "
     "address\n",
     254},
    // Letters, words and arguments.
    {"type letters", {"-v", "1.3", "x", "5", "-v", "1.3", "string", "host"}, nullptr,
     "kestrune: command line: -v: type 'x' is not one of the letters s, h, a, o, i, c, g, t\n"
     "kestrune: command line: -v: type 'string' is not one of the letters s, h, a, o, i, c, g, "
     "t\n"},
    {"letters without effect", {"-z", "a", "-q", "b", "-H", "c", "-", "d"}, nullptr,
     "kestrune: command line: -z: has no effect\n"
     "kestrune: command line: -q: no such option\n"
     "kestrune: command line: -H: has no effect\n"
     "kestrune: command line: '-': an option word without a letter\n"},
    {"long word for a letter", {"-count", "5"}, nullptr,
     "kestrune: command line: '-count': an option word is '-' and one letter\n"},
    {"option without its argument", {"-c"}, nullptr,
     "kestrune: command line: '-c': no argument follows\n"},
    {"binding without its data", {"-v", "1.3", "s"}, nullptr,
     "kestrune: command line: -v: needs three arguments, an OID, a type letter and data\n"},
    {"unknown long option", {"--bogus", "x"}, nullptr,
     "kestrune: command line: '--bogus': no such option\n"},
    {"stray words", {"INFORM", "v4"}, nullptr,
     "kestrune: command line: 'INFORM': not an option, an option's argument, a version word or "
     "inform\n"
     "kestrune: command line: 'v4': not a version word (v1, v2, v2c or v3)\n"},
    {"-f and -h after the first three words", {"-c", "x", "-f", "{FILE}", "-h", "y"}, "",
     "kestrune: command line: -f: an options file is read only when -f is one of the first "
     "three words\n"
     "kestrune: command line: -h: the help is printed only when -h is one of the first three "
     "words\n"},
    // Sizes (the lenient run cuts the value, and the message is then too large to send).
    {"text above 65535 bytes", {"-v", "1.3", "s", kLong}, nullptr,
     "kestrune: command line: -v s value: a value of 70000 bytes, above the 65535 a value can "
     "hold\n", 254},
    {"community above 65535 bytes", {"-c", kLong}, nullptr,
     "kestrune: command line: -c: a value of 70000 bytes, above the 65535 a value can hold\n",
     254},
    // Files.
    {"missing options file", {"-f", "{FILE}.missing"}, nullptr,
     "kestrune: command line: -f: options file '{FILE}.missing' cannot be opened: No such file "
     "or directory\n"},
    {"options file lines",
     {"-f", "{FILE}"},
     "# a comment\n\n-g 2 \n -c indented\n --auth-pass hunter2secret\nINFORM\n-f other\n"
     "--bogus\n-v 1.3 s\n-c never read\n",
     // An ignored line is quoted up to its first word only: what follows may be a secret.
     "kestrune: {FILE}:3: -g: '2 ' is not a whole number from 0 to 6\n"
     "kestrune: {FILE}:4: ' -c': an option line starts with its '-'; this one is ignored\n"
     "kestrune: {FILE}:5: ' --auth-pass': an option line starts with its '-'; this one is "
     "ignored\n"
     "kestrune: {FILE}:6: 'INFORM': not an option, a version word, inform or a '#' comment\n"
     "kestrune: {FILE}:7: -f: has no effect in an options file\n"
     "kestrune: {FILE}:8: '--bogus': no such option\n"
     "kestrune: {FILE}:9: -v: needs an OID, a type letter and data; the rest of the file is not "
     "read\n"},
    {"log file that cannot be opened", {"-l", "{FILE}.missing/kestrune.log"}, nullptr,
     "kestrune: command line: -l: log file '{FILE}.missing/kestrune.log' cannot be opened for "
     "appending: No such file or directory\n"},
};

TEST_F(StrictMode, EveryBadInputIsRefusedWithItsMessageAndNothingIsSent) {
    for (const BadInput& row : kBadInputs) {
        SCOPED_TRACE(row.name);
        // Every row uses the same path. It is rewritten only for rows that give file content, and
        // rows without it use the path only inside their words.
        const std::string file = dir.File("options.conf");
        if (row.file != nullptr) test_process::WriteFile(file, row.file);
        std::vector<std::string> words{"-d", Destination()};
        for (const std::string& word : row.words) words.push_back(Fill(word, "FILE", file));
        // An -f word counts only among the first three words, so a row's -f goes first.
        if (row.words.size() >= 2 && row.words[0] == "-f") {
            words = {words[2], words[3], "-d", Destination()};
            words.insert(words.end(), row.words.begin() + 2, row.words.end());
        }

        // After the -f of the row, and before words that lack their argument.
        std::vector<std::string> strict = words;
        // Index 2 places --strict after the leading pair, whether that is -d or -f. Appended at
        // the end, it would become the argument of a row's trailing option, such as a lone -c.
        strict.insert(strict.begin() + 2, "--strict");
        const ToolRun refused = RunTool(strict);
        EXPECT_EQ(refused.status, 254);
        // The file path is filled into the expected messages as well, since messages quote it.
        EXPECT_EQ(refused.err, Fill(row.errors, "FILE", file));
        EXPECT_EQ(refused.out, "");
        // A refused run sends nothing, so no datagram arrives within the short wait.
        EXPECT_FALSE(Arrived().has_value()) << "sent in strict mode";

        // Without strict mode: as always, silent, and sent unless the run cannot send.
        const ToolRun lenient = RunTool(words);
        EXPECT_EQ(lenient.status, row.lenientStatus);
        EXPECT_EQ(lenient.err, "");
        // A row whose lenient run sends must deliver one datagram; waiting for it also drains the
        // peer before the next row's strict check.
        EXPECT_EQ(Arrived(2s).has_value(), row.lenientStatus == 0);
    }
}

TEST_F(StrictMode, AskedForByTheEnvironmentOrAnOptionsFileLineAndLogged) {
    const std::string log = dir.File("kestrune.log");
    // The bad -g comes before the --strict line, yet it is still reported. A --strict line
    // anywhere in the file therefore turns on strict mode for the whole file.
    const std::string file = dir.Write("strict.conf", "-g 9\n--strict\n");
    const std::string fileError = "kestrune: " + file + ":1: -g: '9' is not a whole number from 0 to 6\n";
    const std::string wordError =
        "kestrune: command line: -s: 'x' is not a whole number from 0 to 2147483647\n";
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> env;
        bool strict;
    };
    // The last row shows that "--strict" taken as -c's argument is only a community string and
    // switches nothing on.
    const Row rows[] = {
        {"--strict line in the options file", {"-f", file, "-s", "x"}, {}, true},
        {"KESTRUNE_STRICT=1", {"-s", "x"}, {"KESTRUNE_STRICT=1"}, true},
        {"KESTRUNE_STRICT=0", {"-s", "x"}, {"KESTRUNE_STRICT=0"}, false},
        {"--strict as an argument is a community", {"-s", "x", "-c", "--strict"}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log is removed so each row sees only its own run's lines.
        std::remove(log.c_str());
        std::vector<std::string> words = row.words;
        // -l comes after the row's words, so a row's -f stays first.
        words.insert(words.end(), {"-d", Destination(), "-l", log});
        const ToolRun run = RunTool(words, row.env);
        if (row.strict) {
            // The file's message comes before the command line's, and the log holds exactly what
            // standard error holds.
            const std::string expected = (row.words[0] == "-f" ? fileError : "") + wordError;
            EXPECT_EQ(run.status, 254);
            EXPECT_EQ(run.err, expected);
            EXPECT_EQ(ReadFile(log), expected);
            EXPECT_FALSE(Arrived().has_value());
        } else {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            // A lenient run that sends reports nothing, and its log stays empty.
            EXPECT_EQ(ReadFile(log), "");
            EXPECT_TRUE(Arrived(2s).has_value());
        }
    }
}

TEST_F(StrictMode, UnsignedValuesAndArcsAreTakenAsWritten) {
    // Strict mode reads 4294967295 where the lenient reading needs -1; both give one message.
    const std::vector<std::string> common{"-d", Destination(), "-p", "h", "-i", "10.0.0.1"};
    std::vector<std::string> strict = common;
    // Each value is written in full. 4294967216 is 2^32 - 80, the same 32 bits as the -80 of the
    // lenient list, and 2147483648 has the bits of -2147483648.
    strict.insert(strict.end(),
                  {"--strict", "-t", "4294967295", "-o", "1.3.6.1.4.1.4294967295", "-v",
                   "2.4294967295", "c", "4294967295", "-v", "1.3.2147483648", "g", "2147483648",
                   "-v", "1.3", "t", "4294967295", "-v", "1.3", "o", "2.4294967216.0"});
    std::vector<std::string> lenient = common;
    lenient.insert(lenient.end(), {"-t", "-1", "-o", "1.3.6.1.4.1.-1", "-v", "2.-1", "c", "-1",
                                   "-v", "1.3.-2147483648", "g", "-2147483648", "-v", "1.3", "t",
                                   "-1", "-v", "1.3", "o", "2.-80.0"});
    const ToolRun strictRun = RunTool(strict);
    EXPECT_EQ(strictRun.status, 1);
    EXPECT_EQ(strictRun.err, "");
    // The -p h displays are compared, so the encoded bytes must be identical.
    EXPECT_EQ(strictRun.out, RunTool(lenient).out);
    // The same values written in full outside strict mode are clamped, so the bytes differ.
    std::vector<std::string> clamped = strict;
    std::erase(clamped, "--strict");
    EXPECT_NE(RunTool(clamped).out, strictRun.out);
}

TEST_F(StrictMode, SoundInputIsSentAsWithoutStrictMode) {
    const std::string examples = std::string(KESTRUNE_SOURCE_DIR) + "/examples/";
    for (const char* name : {"v1-link-down.conf", "v2c-trap-all-types.conf"}) {
        SCOPED_TRACE(name);
        // A fixed time stamp, request id and sender address keep the two datagrams comparable byte
        // for byte, since these would otherwise come from the uptime and the clock. --strict is
        // appended last, so -f stays the first word.
        const std::vector<std::string> words{"-f", examples + name, "-d", Destination(),
                                             "-t", "5", "-r", "7", "-i", "192.0.2.10"};
        std::vector<std::string> strict = words;
        strict.push_back("--strict");
        const ToolRun run = RunTool(strict);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const auto strictDatagram = Arrived(2s);
        ASSERT_TRUE(strictDatagram.has_value());
        EXPECT_EQ(RunTool(words).status, 0);
        const auto lenientDatagram = Arrived(2s);
        ASSERT_TRUE(lenientDatagram.has_value());
        EXPECT_EQ(strictDatagram->bytes, lenientDatagram->bytes);
    }
}

TEST_F(StrictMode, OverlongOptionsFileLineEndsTheReadingAndIsLogged) {
    const std::string log = dir.File("kestrune.log");
    const std::string file =
        dir.Write("long.conf", "-c " + std::string(2 << 20, 'c') + "\n-g 3\n");
    const ToolRun lenient = RunTool({"-f", file, "-d", Destination(), "-p", "a", "-l", log});
    EXPECT_EQ(lenient.status, 1);
    EXPECT_EQ(lenient.err, "");
    // The cut line is applied, the next one is not.
    EXPECT_NE(lenient.out.find("Community: ccc"), std::string::npos);
    // Generic stays at its default of 6 because the "-g 3" line is never reached.
    EXPECT_NE(lenient.out.find("Generic: 6\n"), std::string::npos);
    EXPECT_EQ(ReadFile(log), "options file " + file +
                                 ": line 1 is longer than 1048576 bytes; the file is read up "
                                 "to there\n");
    // A file without line ends is read up to the same limit: the run ends.
    const ToolRun zero = RunTool({"-f", "/dev/zero", "-d", Destination(), "-p", "h"});
    EXPECT_EQ(zero.status, 1);
    // In strict mode the same overlong line is a refusal, with status 254.
    const ToolRun strict = RunTool({"-f", "/dev/zero", "-d", Destination(), "--strict"});
    EXPECT_EQ(strict.status, 254);
    EXPECT_EQ(strict.err, "kestrune: /dev/zero:1: a line longer than 1048576 bytes; the rest of "
                          "the file is not read\n");
}

TEST(StrictModeDestination, MissingDestinationIsAProblemToo) {
    const ToolRun strict = RunTool({"--strict", "-c", "x"});
    EXPECT_EQ(strict.status, 254);
    // Strict mode writes the problem to standard error, while the lenient run keeps the old
    // message on standard output; both end with 254.
    EXPECT_EQ(strict.err, "kestrune: command line: no destination: -d host[:port] is needed\n");
    EXPECT_EQ(strict.out, "");
    const ToolRun lenient = RunTool({"-c", "x"});
    EXPECT_EQ(lenient.status, 254);
    EXPECT_EQ(lenient.err, "");
    EXPECT_EQ(lenient.out,
              "Must specify at least a -d \"destination IP Address\"\ne.g., kestrune -d 244.0.2.43\n");
}

TEST(Help, TellsEveryOptionTheExitStatusesAndStrictMode) {
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Every letter of the usage text, every long option, type letter and exit status.
    const ToolRun usage = RunTool({"-h"});
    // Each "\t-" in the usage text starts one usage line, and the two characters after the tab are
    // the option word.
    for (std::size_t at = usage.out.find("\t-"); at != std::string::npos;
         at = usage.out.find("\t-", at + 1)) {
        const std::string option = usage.out.substr(at + 1, 2);
        // Lines such as "-1 on an SNMP failure" and "-2" start with a digit, so they are skipped.
        if (option[1] < 'a' || option[1] > 'z') continue;  // "-1 on an SNMP failure"
        EXPECT_NE(help.out.find("\n  " + option + " "), std::string::npos) << option;
    }
    for (const char* text : {"--strict", "--help", "KESTRUNE_STRICT=1", "dumpVer", "inform",
                             "\n  0 ", "\n  1 ", "\n  254 ", "\n  255 ", "system uptime",
                             "4294967295", "standard error"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    for (const char letter : std::string("shaoicgt")) {
        // Each varbind type letter must appear in the help with two spaces on either side.
        EXPECT_NE(help.out.find(std::string("  ") + letter + "  "), std::string::npos) << letter;
    }
    // Also after other options; nothing is sent.
    EXPECT_EQ(RunTool({"-d", "127.0.0.1:9", "--help"}).out, help.out);
}

}  // namespace
