#pragma once

#include <cstdint>
#include <string>

#include "message/packet.h"

// Process-wide settings of one run. Static initialisation gives them their defaults; the
// options (command line and options files) overwrite them; the start-up steps fill in the time
// stamp and the sender's address; from message assembly on they are only read.
//
// Text settings point either at a constant default or at a private copy made by AssignText;
// the copy stays valid until the same setting is assigned again or ResetSettings runs.

extern const char* gIpAddress;    // destination host (IPv4, IPv6 or name); null: none given
extern int gPort;                 // destination UDP port
extern const char* gCommunity;    // community of the message
extern const char* gSenderOID;    // enterprise of an SNMPv1 trap; trap OID base for SNMPv2c
extern const char* gSenderIP;     // agent address of an SNMPv1 trap; null until given or found
extern int gGenericTrapType;      // generic trap type
extern int gSpecificTrapType;     // specific trap type
extern int gVersion;              // 0 = SNMPv1, 1 = SNMPv2c, 3 = SNMPv3
extern int gInform;               // 1 = send an InformRequest rather than an SNMPv2 Trap
extern char gDump;                // ' ' send; 'a' fields, 'h' hex, 'b' both; other: neither
extern int gTimeout;              // seconds to wait for an InformRequest's response; 0: no limit
extern int gRetries;              // --retries: InformRequest sends after the first; below 1: none
extern int gRequestId;            // request-id of an SNMPv2 notification
extern std::uint32_t gTimeTicks;  // time stamp in hundredths of a second (32 bits)
extern bool gTimeTicksGiven;      // true once -t was read: the message then carries gTimeTicks
extern const char* gLogFileName;  // path of the log file; null: no log
extern bool gStrict;              // --strict or KESTRUNE_STRICT=1: every input is checked
extern bool gHelp;                // --help: print the full help and end the run with 0
extern bool gDoLogging;           // true once a log file name was given; gates every log line
extern const char* const gProgramVersion;  // "Version 2.8"

extern std::string gDestinationProblem;  // why the last -d cannot be used; empty: it can
extern const char* gSourceAddress;       // --source text; null: bind to every interface

// The one message of the run. Options append bindings to it; start-up fills the rest.
extern kestrune::Packet gPacket;

// Points `setting`, one of the six text settings above, at a private copy of `text` (null
// makes the setting null). Any other variable is left unchanged.
void AssignText(const char*& setting, const char* text);

// Puts every setting back to its default and empties gPacket, as if the process had just
// started (gRequestId is taken from the clock again). Used where several runs share a process.
void ResetSettings();
