#include "tool/settings.h"

#include <ctime>
#include <string>

#include "tool/diagnostics.h"
#include "tool/log_file.h"
#include "tool/v3_settings.h"

using namespace kestrune;

namespace {

constexpr const char* kDefaultCommunity = "public";
constexpr const char* kDefaultSenderOid = "1.3.6.1.4.1.32473";

int ClockSeconds() {
    return static_cast<int>(std::time(nullptr));
}

}  // namespace

const char* const gProgramVersion = "Version 2.8";

// Construction order matters: the message first, then the default request-id from the clock,
// then the (closed) log, which is therefore destroyed before the message at exit.
Packet gPacket;

const char* gIpAddress = nullptr;
std::string gDestinationProblem;
const char* gSourceAddress = nullptr;
int gPort = 162;
const char* gCommunity = kDefaultCommunity;
const char* gSenderOID = kDefaultSenderOid;
const char* gSenderIP = nullptr;
int gGenericTrapType = 6;
int gSpecificTrapType = 1;
int gVersion = 0;
int gInform = 0;
char gDump = ' ';
int gTimeout = 5;
int gRetries = 0;
int gRequestId = ClockSeconds();
std::uint32_t gTimeTicks = 0;
bool gTimeTicksGiven = false;
const char* gLogFileName = nullptr;
bool gDoLogging = false;
bool gStrict = false;
bool gHelp = false;

LogFile gOfile;

namespace {

// The private copies behind the text settings, one store per setting. A default-constructed
// std::string allocates nothing, so these cost nothing until an option assigns a text.
struct TextStore {
    const char** setting;
    std::string text;
};

TextStore gTextStores[] = {
    {&gIpAddress, {}}, {&gCommunity, {}},   {&gSenderOID, {}},
    {&gSenderIP, {}},  {&gLogFileName, {}}, {&gSourceAddress, {}},
};

}  // namespace

void AssignText(const char*& setting, const char* text) {
    if (text == nullptr) {
        setting = nullptr;
        return;
    }
    for (TextStore& store : gTextStores) {
        if (store.setting == &setting) {
            store.text.assign(text);
            setting = store.text.c_str();
            return;
        }
    }
}

void ResetSettings() {
    for (TextStore& store : gTextStores) std::string().swap(store.text);
    gIpAddress = nullptr;
    std::string().swap(gDestinationProblem);
    gSourceAddress = nullptr;
    gPort = 162;
    gCommunity = kDefaultCommunity;
    gSenderOID = kDefaultSenderOid;
    gSenderIP = nullptr;
    gGenericTrapType = 6;
    gSpecificTrapType = 1;
    gVersion = 0;
    gInform = 0;
    gDump = ' ';
    gTimeout = 5;
    gRetries = 0;
    gRequestId = ClockSeconds();
    gTimeTicks = 0;
    gTimeTicksGiven = false;
    gLogFileName = nullptr;
    gDoLogging = false;
    gStrict = false;
    gHelp = false;
    ResetV3Settings();
    gOfile.Close();
    ClearDiagnostics();

    // Back to the state of a default-constructed message: community "public", no version,
    // no PDU (the type code cannot be cleared, but every run sets it), an empty binding list.
    gPacket.VbList(new VarbindList());
    gPacket.pdu(nullptr);
    gPacket.Version(static_cast<IntVarbind*>(nullptr));
    gPacket.Community(kDefaultCommunity);
}
