#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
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
    // SNMPv3 only: the datagram's size, msgID, user, security level name, the authoritative
    // engine (ID as lower-case hex, boots, time) and the context (engine ID as hex, name).
    std::size_t length = 0;
    std::int32_t msgId = 0;
    std::string user;
    std::string level;
    std::string engineId;
    std::uint32_t engineBoots = 0;
    std::uint32_t engineTime = 0;
    std::string contextEngineId;
    std::string contextName;
};

// Writes one notification in the chosen format.
void writeNotification(std::FILE* out, OutputFormat format, const NotificationFacts& facts,
                       const Packet& packet);

// Lower-case hex digits of the bytes, two a byte, nothing between them.
std::string hexText(std::span<const std::uint8_t> bytes);
// "2026-12-16T05:30:01.123Z".
std::string utcTimeText(std::chrono::system_clock::time_point time);
// `text` with '"', '\\' and control characters escaped for a JSON string (without quotes).
std::string jsonEscaped(const std::string& text);
// The PDU kind's name: "Trap", "SNMPv2-Trap", "InformRequest", ...
const char* pduTypeName(unsigned int type);

}  // namespace kestrune
