#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "message/packet.h"

namespace kestrune {

// How the receiver writes what it accepted: a header line and the decoded layout of
// `kestrune -p a` (text), or one JSON object per line (json).
enum class OutputFormat { kText, kJson };

// Where a datagram came from, in printable form: "192.0.2.1" or "2001:db8::1", and the port.
struct PeerAddress {
    std::string address;
    unsigned int port = 0;
};

// Everything shown about one accepted notification besides its packet.
struct NotificationFacts {
    std::chrono::system_clock::time_point time;
    PeerAddress from;
    int version = 0;  // 0 SNMPv1, 1 SNMPv2c, 3 SNMPv3
    // SNMPv3 only: the user, the security level name, the context and the authoritative
    // (sending) engine ID, as lower-case hex.
    std::string user;
    std::string level;
    std::string contextEngineId;
    std::string contextName;
    std::string engineId;
};

// Writes one notification in the chosen format.
void writeNotification(std::FILE* out, OutputFormat format, const NotificationFacts& facts,
                       const Packet& packet);

// "2026-12-16T05:30:01.123Z".
std::string utcTimeText(std::chrono::system_clock::time_point time);
// `text` with '"', '\\' and control characters escaped for a JSON string (without quotes).
std::string jsonEscaped(const std::string& text);
// The PDU kind's name: "Trap", "SNMPv2-Trap", "InformRequest", ...
const char* pduTypeName(unsigned int type);

}  // namespace kestrune
