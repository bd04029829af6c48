#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "message/packet.h"
#include "message/v3_message.h"
#include "security/usm_keys.h"

namespace kestrune {

// Strict decoding of a received SNMPv3 message with the User-based Security Model.
//
// It reads only inside the datagram; every length must match its container exactly, and a
// message that does not is refused. Processing follows RFC 3412 7.2 and RFC 3414 3.2:
//   1. the header and msgSecurityParameters are decoded (kMalformed, kUnsupportedVersion,
//      kUnsupportedSecurityModel; priv without auth in msgFlags is kMalformed);
//   2. for an authenticated message the keys are looked up for (engine ID, user name)
//      (kUnknownUserName, kUnknownEngineId, or kUnsupportedSecurityLevel when the user lacks
//      the protocol the flags ask for), and the digest is checked in constant time over the
//      whole datagram (kWrongDigest) BEFORE anything else in the message is trusted;
//   3. the optional timeliness check is asked (kNotInTimeWindow);
//   4. an encrypted ScopedPDU is decrypted (kDecryptionError when it does not then decode);
//   5. the ScopedPDU, the PDU and its bindings are decoded (kMalformed).
// A noAuthNoPriv message is decoded without any key lookup: the caller applies its own policy
// (for instance "this user needs authPriv" -> usmStatsUnsupportedSecLevels).
//
// On every outcome but kMalformed, kUnsupportedVersion and kUnsupportedSecurityModel the
// header and security parameters decoded so far are filled in, so a receiver can answer with
// a Report carrying the msgID and user name.

enum class V3Outcome {
    kOk,
    kMalformed,
    kUnsupportedVersion,        // msgVersion is not 3
    kUnsupportedSecurityModel,  // msgSecurityModel is not 3 (USM)
    kUnsupportedSecurityLevel,  // usmStatsUnsupportedSecLevels
    kNotInTimeWindow,           // usmStatsNotInTimeWindows
    kUnknownUserName,           // usmStatsUnknownUserNames
    kUnknownEngineId,           // usmStatsUnknownEngineIDs
    kWrongDigest,               // usmStatsWrongDigests
    kDecryptionError,           // usmStatsDecryptionErrors
};
// "ok", "malformed", "unsupported version", ... "decryption error".
const char* v3OutcomeName(V3Outcome outcome);

// The usmStats counters (1.3.6.1.6.3.15.1.1.N.0) a Report PDU names in its first binding.
enum class UsmStatsCounter {
    kNone = 0,  // not a Report, or its first binding names no usmStats counter
    kUnsupportedSecLevels = 1,
    kNotInTimeWindows = 2,
    kUnknownUserNames = 3,
    kUnknownEngineIds = 4,
    kWrongDigests = 5,
    kDecryptionErrors = 6,
};
// "usmStatsUnsupportedSecLevels", ... "usmStatsDecryptionErrors"; "" for kNone.
const char* usmStatsCounterName(UsmStatsCounter counter);
// The counter's OBJECT IDENTIFIER in dotted text, e.g. "1.3.6.1.6.3.15.1.1.4.0"; "" for kNone.
const char* usmStatsCounterOid(UsmStatsCounter counter);
// The usmStats counter that answers an outcome (kNone for kOk, kMalformed and the
// unsupported version / security model, which are dropped without a Report).
UsmStatsCounter reportCounterFor(V3Outcome outcome);

// What the key lookup answers for (authoritative engine ID, user name).
enum class KeyLookupStatus { kFound, kUnknownUserName, kUnknownEngineId };
using KeyLookup = std::function<KeyLookupStatus(std::span<const std::uint8_t> engineId,
                                                std::string_view userName,
                                                LocalizedKeys& keys)>;

struct V3DecodeOptions {
    // Called for authenticated messages only; fills `keys` on kFound.
    KeyLookup lookup;
    // Optional; called after the digest was verified, before decryption, with the message's
    // authoritative engine ID, boots and time (see EngineTimes); false gives kNotInTimeWindow.
    std::function<bool(const UsmSecurityParameters& security)> inTimeWindow;
};

struct V3Received {
    std::int32_t msgId = 0;
    std::int32_t maxSize = 0;
    std::uint8_t flags = 0;
    SecurityLevel level = SecurityLevel::kNoAuthNoPriv;
    bool Reportable() const { return (flags & kFlagReportable) != 0; }
    // As received; the engine's boots and time are security.boots and security.time.
    UsmSecurityParameters security;
    std::vector<std::uint8_t> contextEngineId;
    std::string contextName;
    // The PDU (0xA0..0xA3, 0xA6, 0xA7, or 0xA8 Report) and its bindings; version 3, no
    // community. Null unless the outcome is kOk.
    std::unique_ptr<Packet> packet;
    // For a Report: the counter its first binding names and that binding's value (a
    // Counter32), 0 otherwise.
    UsmStatsCounter reportCounter = UsmStatsCounter::kNone;
    std::uint32_t reportCount = 0;
};

[[nodiscard]] V3Outcome decodeV3Message(std::span<const std::uint8_t> datagram,
                                        const V3DecodeOptions& options, V3Received& received);

// The msgVersion of a datagram (0, 1 for v2c, 3...) read strictly from its first two
// elements, so a receiver can route it; false when they do not decode.
[[nodiscard]] bool peekMessageVersion(std::span<const std::uint8_t> datagram,
                                      std::int64_t& version);

}  // namespace kestrune
