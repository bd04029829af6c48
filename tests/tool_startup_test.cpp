// End-to-end tests of the run sequence: the first-words pre-scan (options file, help, version
// banner), exit statuses, the log file, the time stamp and the sender's address.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool/sys_uptime.h"
#include "tool_runner.h"


namespace {

using tool_test::RunTool;
using tool_test::TempDir;

// The exact text that -h prints on standard output, compared byte for byte, so any change to the
// tool's help wording must be copied here; the test below also counts its newlines, which catches
// a line lost or added on both sides at once.
const char kUsage[] =
    "Kestrune Version 2.8 options:\n"
    "\t[v[1|2] | inform] - specifies the \"type\" of trap\n"
    "\t-f <filename> - file containing command line parameters\n"
    "\t-h - Output this help message\n"
    "\t-c <community string>\n"
    "\t-d <destinationIpOrHost[:portnumber]>\n"
    "\t-v <varbind OID> <varbind type> <varbind data>\n"
    "\t\t where <varbind type> is one of:\n"
    "\t\t\tS|s - for string varbind\n"
    "\t\t\tA|a - for Ip Address varbind\n"
    "\t\t\tO|o - for OID varbind\n"
    "\t\t\tC|c - for counter varbind\n"
    "\t\t\tG|g - for gauge varbind\n"
    "\t\t\tI|i - for integer varbind\n"
    "\t\t\tT|t - for timetick varbind\n"
    "\t\t\tH|h - for Octet varbind\n"
    "\t-o <sender's OID>\n"
    "\t-i <sender's IP address - V1 only>\n"
    "\t-l <log file name>\n"
    "\t-g <generic type>\n"
    "\t-s <specific type>\n"
    "\t-r <request Id> - for V2 or informs\n"
    "\t-m <timeout> - for receiving inform response\n"
    "\t-t <timestamp>\n"
    "\t-p <a | h | b> - dump packet in (a) ascii, (h) hex, or (b) both\n"
    "\t-z to prevent a windows console window from appearing\n"
    "Notes:\n"
    "\tThe -p option does not send the packet, only displays it.\n"
    "\tConflicts like -i and V2 are ignored.  The objective is to get the trap out.\n"
    "\tCommand line options supercede options specified in the input file.\n"
    "\tThe following default values are used if not specified:\n"
    "\t\tCommunity = public\n"
    "\t\tportnumber = 162\n"
    "\t\tsender's OID = 1.3.6.1.4.1.32473\n"
    "\t\tgeneric type = 6\n"
    "\t\tspecific type = 1\n"
    "\t\ttimeticks = current system time (a la time(0))\n"
    "\t\tversion = v1\n"
    "\t\ttimeout = 5\n"
    "\t\trequest id = time(0)\n"
    "\n"
    "Kestrune returns the following values:\n"
    "\t-1 on an SNMP failure\n"
    "\t-2 on a generic failure\n"
    "\t1 on an inform response timeout\n"
    "\t0 on a success\n"
    "Use \"-l <logfilename>\" to capture errors and warnings encountered while trying to "
    "execute\n";

const char kBanner[] = "Kestrune from Ovalith\nVersion 2.8\n";
// Printed on standard output when no -d destination is known. Runs that print it end with status
// 254, which is the -2 "generic failure" of the usage text seen as a shell exit status (-2 modulo
// 256).
const char kNoDestination[] =
    "Must specify at least a -d \"destination IP Address\"\ne.g., kestrune -d 244.0.2.43\n";

// A lone -h exits 0 with the usage text and writes nothing to standard error.
TEST(ToolUsage, IsTheFortySevenLinesExactly) {
    const auto result = RunTool({"-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 47);
    EXPECT_EQ(result.err, "");
}

// What the first three words do, before any other option is applied.
struct PreScanCase {
    // Used as the suffix of the test's name by the lambda in the instantiation below, so it must
    // stay letters and digits only.
    const char* name;
    std::vector<std::string> args;
    std::string out;
    int status;
};

class ToolPreScan : public ::testing::TestWithParam<PreScanCase> {};

// Each case checks standard output, the exit status and an empty standard error. Cases ending with
// status 1 and no output show that the word was not acted upon and the run carried on past the
// pre-scan.
TEST_P(ToolPreScan, PrintsAndExits) {
    const PreScanCase& c = GetParam();
    const auto result = RunTool(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
}

// -h and dumpVer act only as one of the first three words, and whichever comes first wins. A word
// taken as the argument of an earlier option, as "-h" after "-d", is still looked at. Words that
// do not match exactly ("dumpver", "dumpVer2", "-H") are ignored.
INSTANTIATE_TEST_SUITE_P(
    Words, ToolPreScan,
    ::testing::Values(
        PreScanCase{"HelpFirst", {"-h", "-d", "127.0.0.1", "-p", "a"}, kUsage, 0},
        PreScanCase{"HelpSecond", {"-p", "-h", "-d", "127.0.0.1"}, kUsage, 0},
        PreScanCase{"HelpThird", {"-p", "a", "-h"}, kUsage, 0},
        // A letter after '-h' does not matter; -H is no help request.
        PreScanCase{"HelpLongWord", {"-help"}, kUsage, 0},
        PreScanCase{"HelpFourthIgnored", {"-p", "A", "-d", "-h"}, "", 1},
        PreScanCase{"UpperHIgnored", {"-H", "x", "-p", "A", "-d", "h"}, "", 1},
        PreScanCase{"BannerFirst", {"dumpVer"}, kBanner, 0},
        PreScanCase{"BannerThird", {"-p", "a", "dumpVer", "-d", "h"}, kBanner, 0},
        PreScanCase{"BannerFourthIgnored", {"-p", "A", "-d", "dumpVer"}, "", 1},
        PreScanCase{"BannerWrongCase", {"dumpver", "-d", "h", "-p", "A"}, "", 1},
        PreScanCase{"BannerLonger", {"dumpVer2", "-d", "h", "-p", "A"}, "", 1},
        PreScanCase{"HelpBeforeBanner", {"-h", "dumpVer"}, kUsage, 0},
        PreScanCase{"BannerBeforeHelp", {"dumpVer", "-h"}, kBanner, 0},
        // The word after -f is looked at as an ordinary word too (the file is missing).
        PreScanCase{"WordAfterFileExamined", {"-f", "dumpVer"}, kBanner, 0},
        PreScanCase{"NoArguments", {}, kNoDestination, 254},
        PreScanCase{"DisplayWithoutDestination", {"-p", "b", "-t", "5"}, kNoDestination, 254}),
    [](const auto& info) { return std::string(info.param.name); });

// -f is honoured only among the first three words; the file is read before the command line.
TEST(ToolPreScanFile, OptionsFileOnlyAmongFirstThreeWords) {
    TempDir dir;
    // The file alone supplies a destination, a display request, a time stamp and a sender address.
    // A run that read it therefore prints a display, and output starting with "Length: " proves
    // the read.
    const std::string file = dir.Write("opts", "-d 127.0.0.1\n-p a\n-t 0\n-i 10.0.0.1\n");
    const std::string expectedStart = "Length: ";

    // The four argument lists show -F accepted like -f, and -f accepted as the third word even
    // after two other words.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-f", file}, {"-F", file}, {"-z", "x", "-f", file}, {"v1", "v1", "-f", file}}) {
        const auto result = RunTool(args);
        // Naming the -f word in the failure message tells which of the four runs failed.
        EXPECT_EQ(result.status, 1) << args[args.size() - 2];
        // rfind with position 0 finds the text only at the very start, so this is a starts-with
        // test.
        EXPECT_EQ(result.out.rfind(expectedStart, 0), 0u) << result.out;
    }
    // As the fourth word, or as the last word, -f reads nothing.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"v1", "v1", "v1", "-f", file}, {"-p", "a", "-f"}}) {
        // Status 254 and the no-destination message show that the file's -d line was never
        // applied.
        const auto result = RunTool(args);
        EXPECT_EQ(result.status, 254);
        EXPECT_EQ(result.out, kNoDestination);
    }
    // A file that cannot be opened is skipped silently.
    const auto missing = RunTool({"-f", dir.File("none"), "-d", "127.0.0.1", "-p", "Q"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

// The options file is applied first, including its -l, yet the -h that follows ends the run before
// the log file is created.
TEST(ToolPreScanFile, HelpAfterAnOptionsFileStillPrintsUsageAndExits) {
    TempDir dir;
    const std::string log = dir.File("log");
    const std::string file = dir.Write("opts", "-l " + log + "\n-d 127.0.0.1\n");
    const auto result = RunTool({"-f", file, "-h"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kUsage);
    // The run ended before the log file would have been opened.
    EXPECT_NE(::access(log.c_str(), F_OK), 0);
}

// umask is process-wide and inherited by the child, so SetUp fixes it at 022 to make the created
// file modes predictable, and TearDown puts the previous mask back.
class ToolLogFile : public ::testing::Test {
  protected:
    void SetUp() override { mOldMask = ::umask(022); }
    void TearDown() override { ::umask(mOldMask); }
    TempDir mDir;
    mode_t mOldMask = 0;
};

TEST_F(ToolLogFile, CreatedReadWriteForOwnerAndGroupUnderTheUmask) {
    const std::string log = mDir.File("run.log");
    const auto result = RunTool({"-l", log, "-d", "127.0.0.1", "-p", "Q"});
    EXPECT_EQ(result.status, 1);
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    // With umask 022 the group write bit is removed, leaving 0644.
    EXPECT_EQ(info.st_mode & 0777, 0644u);  // 0664 under the umask 022

    ::umask(0);
    const std::string open = mDir.File("open.log");
    RunTool({"-l", open, "-d", "127.0.0.1", "-p", "Q"});
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0664u);
}

TEST_F(ToolLogFile, AppendedToAndNeverTruncated) {
    const std::string log = mDir.Write("run.log", "earlier line 1\n");
    // -L is taken like -l, and the log file already holds a line before the run.
    const auto result = RunTool({"-L", log, "-d", "127.0.0.1", "-p", "h", "-i", "10.0.0.1"});
    EXPECT_EQ(result.status, 1);
    // A run that met no error adds nothing.
    EXPECT_EQ(tool_test::ReadFile(log), "earlier line 1\n");
}

TEST_F(ToolLogFile, UnopenableLogDoesNotStopTheRun) {
    // The log path lies under a directory that does not exist. The display is still printed in
    // full, and its size is fixed by the given -t, -o and -i values.
    const auto result = RunTool({"-l", mDir.File("missing-dir/run.log"), "-d", "127.0.0.1", "-p",
                                 "h", "-t", "100", "-o", "1.3.6.1.4.1", "-i", "10.0.0.1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.size(), 39u * 3 + 4);
}

// Without -t the trap carries the system uptime; with it, the -t value.
TEST(ToolTimeStamp, UptimeUnlessGiven) {
    // Reading the uptime just before and just after the run brackets the value the child read. The
    // check that it is above zero shows that an uptime was really read.
    const std::uint32_t before = LinuxSysUpTime().SysUpTime();
    const auto result = RunTool({"-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1"});
    const std::uint32_t after = LinuxSysUpTime().SysUpTime();
    ASSERT_EQ(result.status, 1);
    const auto open = result.out.find("TimeStamp: ");
    const auto paren = result.out.find('(', open);
    ASSERT_NE(paren, std::string::npos) << result.out;
    // stoul reads the digits after '(' and stops at ')'.
    const unsigned long shown = std::stoul(result.out.substr(paren + 1));
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after);
    EXPECT_GT(shown, 0u);

    // 9378400 hundredths is 93784 s: 86400 s is 1 day, 7200 s of the remaining 7384 s is 2 h, and
    // the last 184 s is 3 min 4 s.
    const auto given = RunTool({"-d", "127.0.0.1", "-p", "a", "-i", "10.0.0.1", "-t", "9378400"});
    EXPECT_NE(given.out.find("TimeStamp: 1 days 02h:03m:04s (9378400)\n"), std::string::npos)
        << given.out;
}

class ToolUptimeFile : public ::testing::Test {
  protected:
    std::uint32_t Read(const std::string& content) {
        // Writes `content` to a file and passes that file's path to SysUpTime in place of the
        // system's uptime file.
        return LinuxSysUpTime().SysUpTime(mDir.Write("uptime", content).c_str());
    }
    TempDir mDir;
};

TEST_F(ToolUptimeFile, SecondsAndHundredths) {
    // The first field, seconds with two decimals, becomes hundredths: "3.07" gives 307. The second
    // field is never used.
    EXPECT_EQ(Read("3.07 12.50\n"), 307u);
    EXPECT_EQ(Read("0.00 0.00\n"), 0u);
    EXPECT_EQ(Read("863912.45 1700000.10\n"), 86391245u);
    // 32-bit arithmetic: 42949673 s is 4294967300 hundredths, 4 modulo 2^32.
    EXPECT_EQ(Read("42949673.00 1.00\n"), 4u);
}

TEST_F(ToolUptimeFile, UnreadableGivesZero) {
    // Empty text, letters, a number without a fraction, a point without digits after it and a
    // missing file each give 0.
    EXPECT_EQ(Read(""), 0u);
    EXPECT_EQ(Read("abc"), 0u);
    EXPECT_EQ(Read("17"), 0u);
    EXPECT_EQ(Read("17."), 0u);
    EXPECT_EQ(LinuxSysUpTime().SysUpTime(mDir.File("missing").c_str()), 0u);
}

// The local host name's first IPv4 address, looked up as the tool does.
std::string LocalAddress() {
    // 255 bytes are passed, so the last byte of the zeroed array stays 0 and the name is
    // terminated even when it is truncated.
    char name[256] = {};
    // The same fixed text is returned on either failure, so the comparison in the test uses it as
    // the expected address.
    if (::gethostname(name, 255) != 0) return "240.30.20.10";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return "240.30.20.10";
    }
    // Only the first IPv4 result of the lookup is used.
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                sizeof text);
    ::freeaddrinfo(found);
    return text;
}

// True when /etc/hosts names the local host, so that looking it up asks no name server.
bool HostNameIsLocal() {
    char name[256] = {};
    if (::gethostname(name, 255) != 0) return false;
    std::istringstream hosts(test_process::ReadFile("/etc/hosts"));
    std::string line;
    while (std::getline(hosts, line)) {
        // Text from '#' onwards is a comment and is dropped before the words are read.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        words >> word;  // the address
        // Every name after the address (the canonical name and each alias) is compared with the
        // host name.
        while (words >> word) {
            if (word == name) return true;
        }
    }
    return false;
}

TEST(ToolSenderAddress, DiscoveredFromHostNameOrGivenUnchanged) {
    if (!HostNameIsLocal())
        GTEST_SKIP() << "the host name is not in /etc/hosts: its lookup could query a name server";
    // Without -i the tool works out the sender address itself, from the host name.
    const auto found = RunTool({"-d", "127.0.0.1", "-p", "a", "-t", "0"});
    EXPECT_NE(found.out.find("SenderIP: " + LocalAddress() + "\n"), std::string::npos) << found.out;

    // -i text is used as given; the display shows the four bytes it encodes to.
    const auto given = RunTool({"-d", "127.0.0.1", "-p", "a", "-t", "0", "-i", "192.0.2.77"});
    EXPECT_NE(given.out.find("SenderIP: 192.0.2.77\n"), std::string::npos) << given.out;
}

}  // namespace
