/*
 * Turns one accepted notification into output. writeNotification picks writeText or writeJson by
 * the format, and each builds the whole record in a std::string before handing it to `out` in a
 * single call. The text form is a header line of blank-separated words followed by the field
 * layout from PrintPacketFields, or, for SNMPv3, the message fields written here and then
 * PrintBindings. The JSON form is one object per line whose members are added by the two member
 * overloads. Peer-chosen strings go through escapedText or jsonEscaped before they reach either
 * form.
 */
#include "listen/notification_output.h"

#include <ctime>
#include <string>

#include "message/vb_pair.h"
#include "tool/packet_display.h"

namespace kestrune {

namespace {

// Any version other than 0 or 1 is shown as SNMPv3; the receiver sets 3 for SNMPv3 messages.
const char* versionName(int version) {
    switch (version) {
        case 0:
            return "SNMPv1";
        case 1:
            return "SNMPv2c";
        default:
            return "SNMPv3";
    }
}

// Replaces a null C string from the packet accessors with an empty one, so that neither
// std::string concatenation nor jsonEscaped ever receives null.
const char* orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Peer-chosen text (a user or context name) shown in a line: backslash, CR, LF and tab as
// \\, \r, \n and \t, other control characters as \xNN, so that nothing received can break
// the line or drive the terminal; in the header line also blanks, so that it stays a line of
// blank-separated words.
std::string escapedText(const std::string& text, bool blanks) {
    std::string escaped;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                // Only bytes below 0x20 and DEL are escaped here. Bytes from 0x80 up pass
                // unchanged, so UTF-8 names stay readable. Example: the user name "a b" becomes
                // a\x20b in the header, but stays "a b" in the UserName field.
                if (b < 0x20 || b == 0x7F || (blanks && b == ' ')) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\x%02x", b);
                    escaped += code;
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

// An empty name is written as the two characters "", so the header still has a word in that
// position and keeps its count of words.
std::string headerWord(const std::string& text) {
    return text.empty() ? "\"\"" : escapedText(text, true);
}

std::string fieldText(const std::string& text) {
    return escapedText(text, false);
}

std::string peerText(const PeerAddress& peer) {
    const bool v6 = peer.address.find(':') != std::string::npos;
    return (v6 ? "[" + peer.address + "]" : peer.address) + ":" + std::to_string(peer.port);
}

void writeText(std::FILE* out, const NotificationFacts& facts, const Packet& packet) {
    std::string line =
        utcTimeText(facts.time) + " " + peerText(facts.from) + " " + versionName(facts.version);
    // SNMPv3 has no community, so the header names the user and the level instead. The level is
    // not escaped because it comes from securityLevelName, not from the peer.
    if (facts.version == 3) {
        line += " user " + headerWord(facts.user) + " " + facts.level;
    } else {
        line += " community " + headerWord(orEmpty(packet.Community()));
    }
    line += std::string(" ") + pduTypeName(packet.Type());
    // 0xA4 is the SNMPv1 Trap PDU, which has no request-id, so the header leaves the word out.
    if (packet.Type() != 0xA4) line += " request-id " + std::to_string(packet.RequestId());
    line += '\n';
    std::fputs(line.c_str(), out);
    // Versions 0 and 1 are printed whole by PrintPacketFields, and the function returns before the
    // SNMPv3 fields.
    if (facts.version != 3) {
        PrintPacketFields(out, packet, ValueText::kEscaped);
        return;
    }
    // The message fields of SNMPv3 in place of version and community, then the bindings as
    // for the other versions.
    std::string fields =
        "Length: " + std::to_string(facts.length) +
        "\nVersion: SNMPv3\nMessageID: " + std::to_string(facts.msgId) +
        "\nSecurityLevel: " + facts.level + "\nAuthoritativeEngineID: " + facts.engineId +
        "\nEngineBoots: " + std::to_string(facts.engineBoots) +
        "\nEngineTime: " + std::to_string(facts.engineTime) +
        "\nUserName: " + fieldText(facts.user) + "\nContextEngineID: " + facts.contextEngineId +
        "\nContext: " + fieldText(facts.contextName) + "\n";
    // The engine IDs are already hex from hexText and need no escaping; the user and context names
    // are peer text and go through fieldText.
    std::fputs(fields.c_str(), out);
    PrintBindings(out, packet.VbList(), ValueText::kEscaped);
}

// Appends ,"name":"text" with the value JSON-escaped. The leading comma relies on writeJson having
// already opened the object with its time member.
void member(std::string& json, const char* name, const std::string& text) {
    json += ",\"";
    json += name;
    json += "\":\"";
    json += jsonEscaped(text);
    json += '"';
}

// Numeric values are written bare. Unsigned 32-bit fields such as the engine boots and time fit in
// long long, so none of them prints as negative.
void member(std::string& json, const char* name, long long number) {
    json += ",\"";
    json += name;
    json += "\":";
    json += std::to_string(number);
}

// Unlike the text header, the JSON keeps source and port as separate members, and the address is
// not bracketed.
void writeJson(std::FILE* out, const NotificationFacts& facts, const Packet& packet) {
    std::string json = "{\"time\":\"" + utcTimeText(facts.time) + "\"";
    member(json, "source", facts.from.address);
    member(json, "port", facts.from.port);
    member(json, "version", versionName(facts.version));
    if (facts.version == 3) {
        member(json, "msg_id", facts.msgId);
        member(json, "user", facts.user);
        member(json, "security_level", facts.level);
        member(json, "engine_id", facts.engineId);
        member(json, "engine_boots", facts.engineBoots);
        member(json, "engine_time", facts.engineTime);
        member(json, "context_engine_id", facts.contextEngineId);
        member(json, "context_name", facts.contextName);
    } else {
        member(json, "community", orEmpty(packet.Community()));
    }
    member(json, "pdu", pduTypeName(packet.Type()));
    // An SNMPv1 Trap carries the enterprise, agent address, generic and specific codes and a
    // timestamp in place of a request-id.
    if (packet.Type() == 0xA4) {
        member(json, "enterprise", orEmpty(packet.SenderOID()));
        member(json, "agent_address", orEmpty(packet.SenderIP()));
        member(json, "generic", packet.GenericTrapType());
        member(json, "specific", packet.SpecificTrapType());
        // The mask keeps only the low 32 bits of TimeTicks before widening, so the member lies
        // between 0 and 4294967295.
        member(json, "timestamp", static_cast<long long>(packet.TimeTicks() & 0xFFFFFFFFu));
    } else {
        member(json, "request_id", packet.RequestId());
    }
    json += ",\"bindings\":[";
    const VarbindList* list = packet.VbList();
    bool first = true;
    // A packet without a varbind list gives an empty array. The flag `first` decides whether a
    // binding needs a leading comma.
    for (const VbPair* pair = list != nullptr ? list->FirstVbPair() : nullptr; pair != nullptr;
         pair = pair->Next()) {
        const OidVarbind* name = pair->OIDVarbind();
        const Varbind* value = pair->VarBind();
        json += first ? "{" : ",{";
        first = false;
        json += "\"oid\":\"" + jsonEscaped(name != nullptr ? name->Printable() : "") + "\"";
        // A pair with no value is typed "NULL" and has an empty value; a pair with no name gives
        // an empty oid.
        member(json, "type", value != nullptr ? orEmpty(value->TypeString()) : "NULL");
        member(json, "value", value != nullptr ? value->Printable() : "");
        json += '}';
    }
    json += "]}\n";
    std::fwrite(json.data(), 1, json.size(), out);
}

}  // namespace

void writeNotification(std::FILE* out, OutputFormat format, const NotificationFacts& facts,
                       const Packet& packet) {
    if (format == OutputFormat::kJson) {
        writeJson(out, facts, packet);
    } else {
        writeText(out, facts, packet);
    }
}

// Each nibble indexes the digit table, so the byte 0x8a gives "8a". An empty span gives an empty
// string.
std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// Milliseconds since the epoch are split into whole seconds for gmtime_r and a remainder of three
// digits. Example: 1500 ms gives 1970-01-01T00:00:01.500Z.
std::string utcTimeText(std::chrono::system_clock::time_point time) {
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    // strftime returned the 19 characters of the date and time, and the fraction is appended right
    // after them.
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis % 1000));
    return text;
}

std::string jsonEscaped(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                if (b < 0x20 || b >= 0x7F) {
                    // Values reach here as printable text or hex; a stray byte is still kept
                    // valid JSON (and valid UTF-8) by its escape.
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u%04x", b);
                    escaped += code;
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

// Names the PDU tags 0xA0 to 0xA8; any other tag gives "?".
const char* pduTypeName(unsigned int type) {
    switch (type) {
        case 0xA0:
            return "GetRequest";
        case 0xA1:
            return "GetNextRequest";
        case 0xA2:
            return "Response";
        case 0xA3:
            return "SetRequest";
        case 0xA4:
            return "Trap";
        case 0xA5:
            return "GetBulkRequest";
        case 0xA6:
            return "InformRequest";
        case 0xA7:
            return "SNMPv2-Trap";
        case 0xA8:
            return "Report";
        default:
            return "?";
    }
}

}  // namespace kestrune
