#include "tool/options.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "message/vb_pair.h"
#include "security/secret_bytes.h"
#include "tool/address_text.h"
#include "tool/diagnostics.h"
#include "tool/input_checks.h"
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

// A version word selects SNMPv2c when its second character is '2' and SNMPv3 when it is '3';
// any other (v1) changes nothing, as SNMPv1 is the default and nothing switches back to it.
void ApplyVersionWord(const char* word) {
    if (word[1] == '2') gVersion = 1;
    if (word[1] == '3') gVersion = 3;
}

// An InformRequest exists from SNMPv2c on: "inform" selects SNMPv2c, except that it keeps
// SNMPv3 when that was chosen, so "v3 inform" and "inform v3" both send an SNMPv3 inform.
void ApplyInform() {
    if (gVersion != 3) gVersion = 1;
    gInform = 1;
}

// The place of the last -l option, for a log file that cannot be opened.
std::string gLogPlace = "command line";

std::string OptionName(char letter) {
    return std::string("-") + letter;
}

// Strict mode only: a version word other than v1, v2, v2c and v3 (any case) is a mistake,
// though the lenient reading takes any word that starts with 'v'.
void CheckVersionWord(std::string_view word) {
    if (!gStrict) return;
    std::string lower;
    for (const char c : word) lower += Lower(c);
    if (lower != "v1" && lower != "v2" && lower != "v2c" && lower != "v3") {
        ReportProblem(Quoted(word) + ": not a version word (v1, v2, v2c or v3)");
    }
}

// In strict mode, the value the checks read, so that an unsigned value up to 4294967295 is
// taken as written; otherwise the lenient 32-bit reading, where -1 stands for 4294967295.
std::uint32_t UnsignedValue(std::string_view label, const char* text, std::uint32_t max) {
    if (gStrict) {
        if (const std::optional<std::uint32_t> value = CheckUnsigned(label, text, max)) return *value;
    }
    return static_cast<std::uint32_t>(ReadNumber(text));
}

std::int32_t SignedValue(std::string_view label, const char* text) {
    if (gStrict) static_cast<void>(CheckSigned(label, text));
    return ReadNumber(text);
}

// The identifier text to build from: in strict mode the checked text, whose every arc the
// lenient reader then takes as written.
std::string OidText(std::string_view label, const char* text) {
    if (gStrict) {
        if (std::optional<std::string> checked = CheckOid(label, text)) return *checked;
    }
    return text;
}

// The value of a -v option, chosen by the first character of the type word. Null for a type
// letter none of the sixteen: such an option adds no binding and the run goes on.
std::unique_ptr<Varbind> MakeValue(char typeLetter, const char* data) {
    const std::string label = std::string("-v ") + typeLetter + " value";
    constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    switch (Lower(typeLetter)) {
        case 'a':
            if (gStrict) CheckIpv4(label, data);
            return std::make_unique<IpAddrVarbind>(data);
        case 'c':
            return std::make_unique<CounterVarbind>(UnsignedValue(label, data, kAll));
        case 'g':
            return std::make_unique<GaugeVarbind>(UnsignedValue(label, data, kAll));
        case 'h':
            if (gStrict) CheckHex(label, data);
            return std::make_unique<StringVarbind>(data, 0);
        case 'i':
            return std::make_unique<IntVarbind>(SignedValue(label, data));
        case 'o':
            return std::make_unique<OidVarbind>(OidText(label, data).c_str());
        case 's':
            if (gStrict) CheckValueSize(label, std::strlen(data));
            return std::make_unique<StringVarbind>(data);
        case 't':
            return std::make_unique<TimetickVarbind>(UnsignedValue(label, data, kAll));
        default:
            return nullptr;
    }
}

void AddBinding(const char* oid, const char* typeWord, const char* data) {
    if (typeWord == nullptr || data == nullptr) {  // incomplete -v: no binding
        if (gStrict) ReportProblem("-v: needs three arguments, an OID, a type letter and data");
        return;
    }
    if (gStrict && (std::strlen(typeWord) != 1 || std::strchr("sSaAoOcCgGiItThH", typeWord[0]) == nullptr)) {
        ReportProblem("-v: type " + Quoted(typeWord) + " is not one of the letters s, h, a, o, i, c, g, t");
    }
    const std::string name = OidText("-v", oid);
    std::unique_ptr<Varbind> value = MakeValue(typeWord[0], data);
    if (!value) return;
    auto pair = std::make_unique<VbPair>();
    pair->OIDVarbind(new OidVarbind(name.c_str()));
    pair->VarBind(value.release());
    gPacket.Add(pair.get());
    // The list takes the pair over; a message without a list leaves it with us.
    if (gPacket.VbList() != nullptr) static_cast<void>(pair.release());
}

// Strict mode: the destination host must not be empty and a port must be a number 0..65535.
void CheckDestination(std::string_view argument) {
    if (!argument.empty() && argument[0] == '[') {
        std::string address;
        int port = 0;
        const std::string problem = ReadBracketedAddress(argument, address, port);
        if (!problem.empty()) ReportProblem("-d: " + Quoted(argument) + ": " + problem);
        return;
    }
    std::string_view host = argument;
    const std::size_t colon = argument.find(':');
    if (colon != std::string_view::npos) {
        host = argument.substr(0, colon);
        static_cast<void>(CheckUnsigned("-d port", argument.substr(colon + 1), 65535));
    }
    if (host.empty()) ReportProblem("-d: " + Quoted(argument) + " names no host");
}

void CheckOptionArgument(char letter, const char* argument) {
    const std::string label = OptionName(letter);
    switch (Lower(letter)) {
        case 'c':
            CheckValueSize(label, std::strlen(argument));
            break;
        case 'd':
            CheckDestination(argument);
            break;
        case 'g':
            static_cast<void>(CheckUnsigned(label, argument, 6));
            break;
        case 'i':
            CheckIpv4(label, argument);
            break;
        case 'm':
            static_cast<void>(CheckUnsigned(label, argument, 2147483647));
            break;
        case 'p':
            if (std::strcmp(argument, "a") != 0 && std::strcmp(argument, "h") != 0 &&
                std::strcmp(argument, "b") != 0) {
                ReportProblem(label + ": " + Quoted(argument) + " is not a, h or b");
            }
            break;
        case 'r':
            static_cast<void>(CheckSigned(label, argument));
            break;
        case 's':
            static_cast<void>(CheckUnsigned(label, argument, 2147483647));
            break;
        default:
            // -o, -t and -v are checked where they are applied; -l when the log is opened.
            break;
    }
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
    if (argument == nullptr && lower != 'v') {  // an option without argument does nothing
        if (gStrict) ReportProblem(OptionName(letter) + ": no argument follows");
        return;
    }
    if (gStrict && argument != nullptr) CheckOptionArgument(letter, argument);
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
            gLogPlace = CurrentPlace();
            break;
        case 'm':
            gTimeout = ReadNumber(argument);
            break;
        case 'o':
            AssignText(gSenderOID, OidText("-o", argument).c_str());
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
            gTimeTicks = UnsignedValue("-t", argument, 0xFFFFFFFFu);
            gTimeTicksGiven = true;
            break;
        case 'v':
            if (gStrict && argument == nullptr) {
                ReportProblem("-v: needs three arguments, an OID, a type letter and data");
                break;
            }
            AddBinding(argument, typeWord, data);
            break;
        default:
            // 'f' and 'h' act only in the start-up pre-scan (the walks judge them); 'z' and all
            // others do nothing.
            if (!gStrict || letter == 'f' || letter == 'F' || letter == 'h') break;
            if (letter == '\0') {
                ReportProblem("'-': an option word without a letter");
            } else if (letter == 'z' || letter == 'Z' || letter == 'H') {
                ReportProblem(OptionName(letter) + ": has no effect");
            } else {
                ReportProblem(OptionName(letter) + ": no such option");
            }
            break;
    }
}

const char* LogOptionPlace() {
    return gLogPlace.c_str();
}

bool CommandLineAsksStrict(int argc, char** argv) {
    // The same consumption of words as CmdLineOpts, applying nothing.
    int i = 1;
    while (i < argc) {
        const char* word = argv[i];
        if (word[0] == '-' && word[1] == '-') {
            const LongOption* option = FindLongOption(word + 2);
            if (option != nullptr && option->name == "strict") return true;
            i += option != nullptr && !option->takesValue ? 1 : 2;
        } else if (word[0] == '-') {
            i += word[1] == 'v' || word[1] == 'V' ? 4 : 2;
        } else {
            ++i;
        }
    }
    return false;
}

void CmdLineOpts(int argc, char** argv) {
    const InputPlace place("command line");
    int i = 1;
    while (i < argc) {
        const char* word = argv[i];
        if (word[0] == '-' && word[1] == '-') {
            const int used = ApplyLongOptionWord(word, i + 1 < argc ? argv[i + 1] : nullptr);
            if (used == 0) break;
            // A secret given on the command line is visible to every local user in the process
            // list; overwriting the word once it is copied shortens that to the start-up.
            const LongOption* option = FindLongOption(std::string_view(word).substr(2));
            if (used == 2 && option != nullptr && option->secret) {
                kestrune::wipeBytes(argv[i + 1], std::strlen(argv[i + 1]));
            }
            i += used;
        } else if (word[0] == '-') {
            // Every option word takes the next word as its argument (-v the next three), so a
            // letter without effect still uses it up. An option word with no word after it is
            // ignored.
            const char letter = word[1];
            if (gStrict && letter != '\0' && word[2] != '\0') {
                ReportProblem(Quoted(word) + ": an option word is '-' and one letter");
            }
            if (i + 1 >= argc) {
                if (gStrict) ReportProblem(Quoted(word) + ": no argument follows");
                break;
            }
            if (letter == 'v' || letter == 'V') {
                const char* typeWord = i + 2 < argc ? argv[i + 2] : nullptr;
                const char* data = i + 3 < argc ? argv[i + 3] : nullptr;
                InitOption(letter, argv[i + 1], typeWord, data);
                i += 4;
            } else {
                // The pre-scan reads -f only among the first three words and answers -h there
                // (and so never comes here for it).
                if (gStrict && (letter == 'f' || letter == 'F') && i > 3) {
                    ReportProblem(OptionName(letter) + ": an options file is read only when " +
                                  "-f is one of the first three words");
                } else if (gStrict && letter == 'h') {
                    ReportProblem("-h: the help is printed only when -h is one of the first " +
                                  std::string("three words"));
                }
                InitOption(letter, argv[i + 1]);
                i += 2;
            }
        } else if (IsVersionWord(word)) {
            // A version word or "inform" takes effect also as the very last word.
            CheckVersionWord(word);
            ApplyVersionWord(word);
            ++i;
        } else if (std::strcmp(word, "inform") == 0) {
            ApplyInform();
            ++i;
        } else {
            if (gStrict) {
                ReportProblem(Quoted(word) +
                              ": not an option, an option's argument, a version word or inform");
            }
            ++i;
        }
    }
}

namespace {

// Lines longer than this end the reading of an options file: far above any real option, and a
// bound on the memory a file without line ends (such as /dev/zero) can take.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

// Applies one options-file line (without its line ending). Returns false when the line ends
// the reading of the file: a -v line whose argument cannot be split into OID, type and data.
bool ApplyFileLine(std::string& line) {
    if (line.empty()) return true;
    if (line.size() > 1 && line[0] == '-' && line[1] == '-') {
        ApplyLongOptionLine(line);
    } else if (line[0] == '-') {
        const char letter = line.size() > 1 ? line[1] : '\0';
        std::size_t start = line.size() > 2 ? 2 : line.size();
        if (gStrict && start < line.size() && !IsBlank(line[start])) {
            ReportProblem(Quoted(line) + ": an option is '-' and one letter, then a blank");
        }
        while (start < line.size() && IsBlank(line[start])) ++start;

        if (letter == 'v' || letter == 'V') {
            // OID, blanks, type word, blanks, data: the data is the whole remainder of the
            // line, inner and trailing blanks included.
            const std::size_t oidEnd = line.find(' ', start);
            std::size_t typeStart = oidEnd;
            while (typeStart < line.size() && IsBlank(line[typeStart])) ++typeStart;
            const std::size_t typeEnd =
                oidEnd == std::string::npos ? oidEnd : line.find(' ', typeStart);
            if (typeEnd == std::string::npos) {
                if (gStrict) {
                    ReportProblem("-v: needs an OID, a type letter and data; the rest of the "
                                  "file is not read");
                }
                return false;
            }
            std::size_t dataStart = typeEnd;
            while (dataStart < line.size() && IsBlank(line[dataStart])) ++dataStart;
            // Cut the line into three NUL-terminated texts in place.
            line[oidEnd] = '\0';
            line[typeEnd] = '\0';
            InitOption(letter, line.c_str() + start, line.c_str() + typeStart,
                       line.c_str() + dataStart);
        } else {
            if (gStrict && (letter == 'f' || letter == 'F' || letter == 'h')) {
                ReportProblem(OptionName(letter) + ": has no effect in an options file");
            }
            InitOption(letter, line.c_str() + start);
        }
    } else if (IsVersionWord(line.c_str())) {
        CheckVersionWord(line);
        ApplyVersionWord(line.c_str());
    } else if (line == "inform") {
        ApplyInform();
    }
    // Every other line (empty, or starting with a blank or anything else) is ignored.
    return true;
}

// Whether the reader acts on a line: an option, a version word or "inform". Any other line is
// passed over; strict mode accepts among them only blank lines and '#' comments.
bool IsActedOn(const std::string& line) {
    return !line.empty() && (line[0] == '-' || IsVersionWord(line.c_str()) || line == "inform");
}

// Blank lines and '#' comments are the only lines strict mode lets the reader pass over.
bool IsCommentOrBlank(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

// Reports a line the reader passes over; `line` is neither blank nor a comment.
void CheckIgnoredLine(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '-') {
        ReportProblem(Quoted(line) + ": an option line starts with its '-'; this one is ignored");
    } else {
        ReportProblem(Quoted(line) + ": not an option, a version word, inform or a '#' comment");
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class LineRead { kLine, kCut, kEnd };

// Reads the next line into `line`, without its newline: kLine, or kCut when it holds
// kLongestLine bytes and the line goes on, or kEnd when nothing was left to read.
LineRead ReadLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = getc_unlocked(file)) != EOF) {
        any = true;
        if (c == '\n') return LineRead::kLine;
        if (line.size() == kLongestLine) return LineRead::kCut;
        if (line.size() == line.capacity()) {
            // A line may hold a passphrase: the buffer it outgrows is wiped, not just freed.
            std::string bigger;
            bigger.reserve(line.capacity() * 2 + 64);
            bigger.assign(line);
            kestrune::wipeBytes(line.data(), line.size());
            line.swap(bigger);
        }
        line.push_back(static_cast<char>(c));
    }
    return any ? LineRead::kLine : LineRead::kEnd;
}

}  // namespace

OptionsFile LoadOptionsFile(const char* path) {
    OptionsFile loaded;
    if (path == nullptr) return loaded;
    loaded.path = path;
    // The stream's buffer holds the file's bytes, passphrases included: it is ours, declared
    // before the stream so that it is wiped once the stream is closed.
    struct WipedBuffer {
        std::vector<char> bytes = std::vector<char>(BUFSIZ);
        ~WipedBuffer() { kestrune::wipeBytes(bytes.data(), bytes.size()); }
    } buffer;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "re"));
    if (!file) {
        ReportProblem("-f: options file " + Quoted(path, std::string::npos) + " cannot be opened: " +
                      std::strerror(errno));
        return loaded;
    }
    std::setvbuf(file.get(), buffer.bytes.data(), _IOFBF, buffer.bytes.size());
    std::string line;
    // Every byte a line brought into `line` is wiped before the next line is read.
    std::size_t readSize = 0;
    for (int number = 1;; ++number) {
        line.resize(readSize);
        kestrune::wipeBytes(line.data(), line.size());
        const LineRead read = ReadLine(file.get(), line);
        readSize = line.size();
        if (read == LineRead::kEnd) break;
        // The text of a line ends at its first NUL byte, as for any option word.
        line.resize(std::strlen(line.c_str()));
        // CRLF files read as LF files: a carriage return ending the line is removed.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsActedOn(line)) {
            loaded.lines.push_back({number, line});
        } else if (!IsCommentOrBlank(line)) {
            // Enough of the line for its message: its first word at most, as what follows a
            // mistyped option word may be a passphrase, which is never shown or logged.
            const std::size_t wordStart = line.find_first_not_of(" \t");
            const std::size_t wordEnd = line.find_first_of(" \t", wordStart);
            loaded.lines.push_back({number, line.substr(0, std::min<std::size_t>(wordEnd, 41)), true});
        }
        if (read == LineRead::kCut) {
            // As with the short line buffer of old: the line is applied cut, and the reading
            // ends there.
            loaded.cutLine = number;
            NoteForLog("options file " + loaded.path + ": line " + std::to_string(number) +
                       " is longer than " + std::to_string(kLongestLine) +
                       " bytes; the file is read up to there");
            break;
        }
    }
    line.resize(readSize);
    kestrune::wipeBytes(line.data(), line.size());
    if (std::ferror(file.get())) {
        ReportProblem("-f: options file " + Quoted(path, std::string::npos) +
                      " cannot be read: " + std::strerror(errno));
    }
    return loaded;
}

bool AsksStrict(const OptionsFile& file) {
    for (const OptionsFile::Line& line : file.lines) {
        const std::string_view text = line.text;
        if (text.substr(0, 2) == "--" && text.substr(2, text.find(' ') - 2) == "strict") return true;
    }
    return false;
}

void ApplyOptionsFile(const OptionsFile& file) {
    for (const OptionsFile::Line& line : file.lines) {
        const InputPlace place(file.path + ":" + std::to_string(line.number));
        if (line.ignored) {
            if (gStrict) CheckIgnoredLine(line.text);
            continue;
        }
        std::string text = line.text;
        const bool goOn = ApplyFileLine(text);
        kestrune::wipeBytes(text.data(), text.size());
        if (!goOn) break;
    }
    if (file.cutLine != 0) {
        ReportProblemAt(file.path + ":" + std::to_string(file.cutLine),
                        "a line longer than " + std::to_string(kLongestLine) +
                            " bytes; the rest of the file is not read");
    }
}

void FileOpts(const char* path) {
    ApplyOptionsFile(LoadOptionsFile(path));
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

OptionsFile::~OptionsFile() {
    // Its lines may hold passphrases.
    for (Line& line : lines) kestrune::wipeBytes(line.text.data(), line.text.size());
}
