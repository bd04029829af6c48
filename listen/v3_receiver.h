#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/engine_times.h"
#include "security/usm_crypto.h"
#include "security/usm_keys.h"

namespace kestrune {

// What the receiver needs to take SNMPv3 notifications with the User-based Security Model.
struct UsmReceiverSettings {
    // Users with their master keys (Ku, computed once). Without any user, noAuthNoPriv
    // notifications of every user name are shown, as every community is without --community.
    std::vector<UsmUser> users;
    // The receiver's own engine ID: the authoritative engine of informs sent to it.
    std::vector<std::uint8_t> engineId;
    // Seconds since the Unix epoch, for the engine's boots and time; and a monotonic count of
    // seconds, for the timeliness of other engines. Null: the system clocks.
    std::function<std::int64_t()> realTime;
    std::function<std::int64_t()> monotonicTime;
};

// The judgement of one SNMPv3 datagram.
struct UsmHandled {
    // True when the datagram is a notification to show; `received` then holds it.
    bool accepted = false;
    // Why it was not accepted, for --verbose (never holds a secret).
    std::string refusal;
    V3Received received;
    // The datagram to send back: the Response of an acknowledged InformRequest, or the Report
    // RFC 3414 prescribes for a failure of a reportable message. Empty when none.
    std::vector<std::uint8_t> reply;
};

// The SNMPv3 side of the receiver: the notification receiver (non-authoritative) for traps
// from any engine, localizing each user's keys for every engine it meets and keeping its
// boots and time (RFC 3414 3.2 step 7 b); and the authoritative engine for informs, which
// answers discovery probes and failures with Reports and acknowledges authenticated informs.
//
// Policy beyond the RFC, so that a name alone opens no door: a user configured with
// authentication is shown only what arrives authenticated, and one configured with privacy
// only what arrives encrypted (a lower level is usmStatsUnsupportedSecLevels).
//
// Memory stays bounded whatever arrives: at most kMaxEngines engines are remembered (keys
// and times); past that the memory is emptied and learnt again, which costs a few hashes.
class UsmReceiver {
  public:
    static constexpr std::size_t kMaxEngines = 1024;

    explicit UsmReceiver(UsmReceiverSettings settings);

    void Handle(std::span<const std::uint8_t> datagram, UsmHandled& result);

    const std::vector<std::uint8_t>& EngineId() const { return mSettings.engineId; }

  private:
    const UsmUser* FindUser(std::string_view name) const;
    KeyLookupStatus Lookup(std::span<const std::uint8_t> engineId, std::string_view userName,
                           LocalizedKeys& keys);
    bool InTimeWindow(const UsmSecurityParameters& security);
    std::int64_t RealTime() const;
    std::int64_t MonotonicTime() const;
    // A Report naming `counter` for the message in `received` (its msgID and user), at
    // noAuthNoPriv, or at authNoPriv under `keys` when given.
    std::vector<std::uint8_t> Report(UsmStatsCounter counter, const V3Received& received,
                                     const LocalizedKeys* keys);
    // The Response of an accepted InformRequest, protected as it came.
    std::vector<std::uint8_t> Response(V3Received& received, const LocalizedKeys& keys);
    void Refuse(UsmHandled& result, std::string reason, UsmStatsCounter counter,
                const LocalizedKeys* keys = nullptr);

    UsmReceiverSettings mSettings;
    // Keys per (engine ID, user name), localized when first needed.
    std::map<std::string, LocalizedKeys> mKeys;
    EngineTimes mTimes;
    std::size_t mTimedEngines = 0;
    std::uint32_t mStats[7] = {};
    SaltSource mSalts;
};

}  // namespace kestrune
