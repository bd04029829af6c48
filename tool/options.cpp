#include "tool/options.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "message/vb_pair.h"
#include "tool/address_text.h"
#include "tool/long_options.h"
#include "tool/settings.h"
#include "values/decimal_text.h"
#include "values/counter_varbind.h"
#include "values/gauge_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"
#include "values/timetick_varbind.h"

using namespace kestrune;

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsVersionWord(const char* word) {
    return word[0] == 'v' || word[0] == 'V';
}

// A version word selects SNMPv2c when its second character is '2'; any other (v1) changes
// nothing, as SNMPv1 is the default and nothing switches back to it.
void ApplyVersionWord(const char* word) {
    if (word[1] == '2') gVersion = 1;
}

void ApplyInform() {
    gVersion = 1;
    gInform = 1;
}

// The value of a -v option, chosen by the first character of the type word. Null for a type
// letter none of the sixteen: such an option adds no binding and the run goes on.
std::unique_ptr<Varbind> MakeValue(char typeLetter, const char* data) {
    // Numbers keep their 32-bit pattern, so -1 for an unsigned type stands for 2^32 - 1.
    const auto bits = [data] { return static_cast<std::uint32_t>(ReadNumber(data)); };
    switch (Lower(typeLetter)) {
        case 'a':
            return std::make_unique<IpAddrVarbind>(data);
        case 'c':
            return std::make_unique<CounterVarbind>(bits());
        case 'g':
            return std::make_unique<GaugeVarbind>(bits());
        case 'h':
            return std::make_unique<StringVarbind>(data, 0);
        case 'i':
            return std::make_unique<IntVarbind>(ReadNumber(data));
        case 'o':
            return std::make_unique<OidVarbind>(data);
        case 's':
            return std::make_unique<StringVarbind>(data);
        case 't':
            return std::make_unique<TimetickVarbind>(bits());
        default:
            return nullptr;
    }
}

void AddBinding(const char* oid, const char* typeWord, const char* data) {
    if (typeWord == nullptr || data == nullptr) return;  // incomplete -v: no binding
    std::unique_ptr<Varbind> value = MakeValue(typeWord[0], data);
    if (!value) return;
    auto pair = std::make_unique<VbPair>();
    pair->OIDVarbind(new OidVarbind(oid));
    pair->VarBind(value.release());
    gPacket.Add(pair.get());
    // The list takes the pair over; a message without a list leaves it with us.
    if (gPacket.VbList() != nullptr) static_cast<void>(pair.release());
}

constexpr bool IsBlank(char c) {
    return c == ' ';
}

}  // namespace

std::int32_t ReadNumber(const char* text) {
    // The conversion rules of strtol in base 10, clamped to the signed 32-bit range.
    return text == nullptr ? 0 : readInt32(text);
}

void InitOption(char letter, const char* argument, const char* typeWord, const char* data) {
    const char lower = Lower(letter);
    if (argument == nullptr && lower != 'v') return;  // an option without argument does nothing
    switch (lower) {
        case 'c':
            AssignText(gCommunity, argument);
            break;
        case 'd':
            gDestinationProblem.clear();
            if (argument[0] == '[') {
                // An IPv6 address is written in brackets, as its own colons would be taken
                // for the port's; as with host:port, the port changes only when one is
                // written. A malformed form is kept as a problem that stops the delivery.
                std::string address;
                const std::string problem = ReadBracketedAddress(argument, address, gPort);
                if (problem.empty()) {
                    AssignText(gIpAddress, address.c_str());
                } else {
                    AssignText(gIpAddress, argument);
                    gDestinationProblem = "-d \"" + std::string(argument) + "\": " + problem;
                }
            } else if (const char* colon = std::strchr(argument, ':')) {
                // host:port sets both; the port changes only when the argument holds a ':'.
                gPort = ReadNumber(colon + 1);
                const std::string host(argument, colon);
                AssignText(gIpAddress, host.c_str());
            } else {
                AssignText(gIpAddress, argument);
            }
            break;
        case 'g':
            gGenericTrapType = ReadNumber(argument);
            break;
        case 'i':
            AssignText(gSenderIP, argument);
            break;
        case 'l':
            AssignText(gLogFileName, argument);
            break;
        case 'm':
            gTimeout = ReadNumber(argument);
            break;
        case 'o':
            AssignText(gSenderOID, argument);
            break;
        case 'p':
            gDump = argument[0];  // an empty argument stores the NUL character
            break;
        case 'r':
            gRequestId = ReadNumber(argument);
            break;
        case 's':
            gSpecificTrapType = ReadNumber(argument);
            break;
        case 't':
            gTimeTicks = static_cast<std::uint32_t>(ReadNumber(argument));
            gTimeTicksGiven = true;
            break;
        case 'v':
            AddBinding(argument, typeWord, data);
            break;
        default:
            // 'f' and 'h' act only in the start-up pre-scan; 'z' and all others do nothing.
            break;
    }
}

void CmdLineOpts(int argc, char** argv) {
    int i = 1;
    while (i < argc) {
        const char* word = argv[i];
        if (word[0] == '-' && word[1] == '-') {
            const int used = ApplyLongOptionWord(word, i + 1 < argc ? argv[i + 1] : nullptr);
            if (used == 0) break;
            i += used;
        } else if (word[0] == '-') {
            // Every option word takes the next word as its argument (-v the next three), so a
            // letter without effect still uses it up. An option word with no word after it is
            // ignored.
            if (i + 1 >= argc) break;
            const char letter = word[1];
            if (letter == 'v' || letter == 'V') {
                const char* typeWord = i + 2 < argc ? argv[i + 2] : nullptr;
                const char* data = i + 3 < argc ? argv[i + 3] : nullptr;
                InitOption(letter, argv[i + 1], typeWord, data);
                i += 4;
            } else {
                InitOption(letter, argv[i + 1]);
                i += 2;
            }
        } else if (IsVersionWord(word)) {
            // A version word or "inform" takes effect also as the very last word.
            ApplyVersionWord(word);
            ++i;
        } else if (std::strcmp(word, "inform") == 0) {
            ApplyInform();
            ++i;
        } else {
            ++i;
        }
    }
}

namespace {

// Applies one options-file line (without its line ending). Returns false when the line ends
// the reading of the file: a -v line whose argument cannot be split into OID, type and data.
bool ApplyFileLine(std::string& line) {
    if (line.empty()) return true;
    if (line.size() > 1 && line[0] == '-' && line[1] == '-') {
        ApplyLongOptionLine(line);
    } else if (line[0] == '-') {
        const char letter = line.size() > 1 ? line[1] : '\0';
        std::size_t start = line.size() > 2 ? 2 : line.size();
        while (start < line.size() && IsBlank(line[start])) ++start;

        if (letter == 'v' || letter == 'V') {
            // OID, blanks, type word, blanks, data: the data is the whole remainder of the
            // line, inner and trailing blanks included.
            const std::size_t oidEnd = line.find(' ', start);
            if (oidEnd == std::string::npos) return false;
            std::size_t typeStart = oidEnd;
            while (typeStart < line.size() && IsBlank(line[typeStart])) ++typeStart;
            const std::size_t typeEnd = line.find(' ', typeStart);
            if (typeEnd == std::string::npos) return false;
            std::size_t dataStart = typeEnd;
            while (dataStart < line.size() && IsBlank(line[dataStart])) ++dataStart;
            // Cut the line into three NUL-terminated texts in place.
            line[oidEnd] = '\0';
            line[typeEnd] = '\0';
            InitOption(letter, line.c_str() + start, line.c_str() + typeStart,
                       line.c_str() + dataStart);
        } else {
            InitOption(letter, line.c_str() + start);
        }
    } else if (IsVersionWord(line.c_str())) {
        ApplyVersionWord(line.c_str());
    } else if (line == "inform") {
        ApplyInform();
    }
    // Every other line (empty, or starting with a blank or anything else) is ignored.
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct FreeDeleter {
    void operator()(char* buffer) const { std::free(buffer); }
};

}  // namespace

void FileOpts(const char* path) {
    if (path == nullptr) return;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "re"));
    if (!file) return;

    char* raw = nullptr;
    std::size_t capacity = 0;
    std::string line;
    for (;;) {
        // Lines are read whole whatever their length; reading ends at end of file or on a
        // read error.
        const ssize_t got = ::getline(&raw, &capacity, file.get());
        if (got <= 0) break;
        // The text of a line ends at its first NUL byte, as for any option word.
        line.assign(raw, std::strlen(raw));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // CRLF files read as LF files: a carriage return ending the line is removed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ApplyFileLine(line)) break;
    }
    std::free(raw);
}

void Usage() {
    static constexpr char kUsageRest[] =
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
    std::printf("Kestrune %s options:\n", gProgramVersion);
    std::fwrite(kUsageRest, 1, sizeof kUsageRest - 1, stdout);
}
