#include "tool/run.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tool/diagnostics.h"
#include "tool/help_text.h"
#include "tool/input_checks.h"
#include "tool/log_file.h"
#include "tool/options.h"
#include "tool/send.h"
#include "tool/settings.h"
#include "tool/snmp_exception.h"
#include "tool/sys_uptime.h"
#include "transport/resolver.h"

using namespace kestrune;

namespace {

constexpr const char* kFallbackSenderIp = "240.30.20.10";

enum class PreScan { kGoOn, kStop };

// Looks at the first three words only: -f reads an options file at once (the word after it
// is then looked at too, as an ordinary word), -h prints the usage text and "dumpVer" the
// version banner, both ending the run with 0. The files read are applied later, once it is
// known whether the run is strict.
PreScan ScanFirstWords(int argc, char** argv, std::vector<OptionsFile>& files) {
    const int n = argc < 4 ? argc : 4;
    for (int i = 1; i < n; ++i) {
        const char* word = argv[i];
        if (word[0] == '-') {
            if (word[1] == 'f' || word[1] == 'F') {
                if (i + 1 < argc) files.push_back(LoadOptionsFile(argv[i + 1]));
            } else if (word[1] == 'h') {
                Usage();
                return PreScan::kStop;
            }
        } else if (std::strcmp(word, "dumpVer") == 0) {
            std::fputs("Kestrune from Ovalith\n", stdout);
            std::printf("%s\n", gProgramVersion);
            return PreScan::kStop;
        }
    }
    return PreScan::kGoOn;
}

// A whole site asks for strict mode with KESTRUNE_STRICT=1; any other value leaves it off.
bool StrictFromEnvironment() {
    const char* value = std::getenv("KESTRUNE_STRICT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void DiscoverSenderIp() {
    // 255 bytes for the name, plus one that stays NUL whatever gethostname leaves.
    char name[256] = {};
    if (::gethostname(name, 255) != 0 && gDoLogging) {
        gOfile.Line("gethostname failed with error ", errno);
    }
    // The lookup is tried whatever the buffer holds. IPv4 only, first address wins: the
    // SNMPv1 agent-address field has room for nothing else.
    SocketAddress found;
    const int status = ResolveHost(name, AddressFamilies::kIpv4, found);
    const int error = errno;
    char text[INET_ADDRSTRLEN] = {};
    if (status == 0 && found.Family() == AF_INET) {
        const auto& address = reinterpret_cast<const sockaddr_in&>(found.storage);
        if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) != nullptr) {
            AssignText(gSenderIP, text);
            return;
        }
    }
    gSenderIP = kFallbackSenderIp;
    // The log text keeps the name it has always had.
    if (gDoLogging) gOfile.Line("gethostbyname failed with error ", error);
}

void AssembleMessage() {
    gPacket.Version(gVersion);
    gPacket.Community(gCommunity);
    if (gVersion == 0) {
        gPacket.Type(0xA4);
        gPacket.SenderOID(gSenderOID);
        gPacket.SenderIP(gSenderIP);
        gPacket.TimeTicks(gTimeTicks);
        gPacket.GenericTrapType(gGenericTrapType);
        gPacket.SpecificTrapType(gSpecificTrapType);
    } else {
        gPacket.Type(gInform == 1 ? 0xA6 : 0xA7);
        gPacket.RequestId(gRequestId);
        gPacket.ErrorStatus(0);
        gPacket.ErrorIndex(0);
        // After the type (it adds only to 0xA6 and 0xA7) and after every binding option, so
        // the standard bindings come first.
        gPacket.AddV2TrapVarbinds(gTimeTicks, gSenderOID, gGenericTrapType, gSpecificTrapType);
    }
}

int RunKestrune(int argc, char** argv) {
    int status = 0;
    try {
        std::vector<OptionsFile> files;
        if (ScanFirstWords(argc, argv, files) == PreScan::kStop) return 0;
        // Strict mode is settled before any input is applied: it decides how values are read.
        bool strict = StrictFromEnvironment() || CommandLineAsksStrict(argc, argv);
        for (const OptionsFile& file : files) strict = strict || AsksStrict(file);
        if (strict) gStrict = true;
        for (const OptionsFile& file : files) ApplyOptionsFile(file);
        CmdLineOpts(argc, argv);
        if (gHelp) {
            PrintHelp(stdout);
            return 0;
        }
        // Outside strict mode a run without destination says so on standard output (Send).
        if (gStrict && gIpAddress == nullptr) {
            ReportProblemAt("command line", "no destination: -d host[:port] is needed");
        }
        if (gLogFileName != nullptr) {
            gDoLogging = true;
            // Outside strict mode a failure is silent and the run's log lines are lost.
            gOfile.Open(gLogFileName);
            if (!gOfile.IsOpen()) {
                ReportProblemAt(LogOptionPlace(), "-l: log file " + Quoted(gLogFileName, std::string::npos) +
                                                      " cannot be opened for appending: " +
                                                      std::strerror(errno));
            }
        }
        // In strict mode any problem ends the run here: nothing is sent or displayed.
        if (ReportDiagnostics()) {
            if (gDoLogging) gOfile.Close();
            return -2;
        }
        // The message carries the -t time stamp when one was given, the system uptime
        // otherwise.
        if (!gTimeTicksGiven) gTimeTicks = LinuxSysUpTime().SysUpTime();
        if (gSenderIP == nullptr && gVersion == 0) DiscoverSenderIp();
        AssembleMessage();
        status = Send();
    } catch (SnmpException* failure) {
        const std::unique_ptr<SnmpException> owned(failure);
        status = -1;
    } catch (...) {
        status = -2;
    }
    if (gDoLogging) gOfile.Close();
    return status;
}
