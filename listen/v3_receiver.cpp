/*
 * Judges each SNMPv3 datagram for the receiver. Handle gives decodeV3Message two callbacks:
 * Lookup, which localizes a user's keys for the engine named in the message and caches them in
 * mKeys, and InTimeWindow, which checks timeliness against this engine's clock or against the
 * boots and time learnt per foreign engine in mTimes. After decoding, Handle checks the engine,
 * the PDU type, the user and the level, in that order. Each failure goes through Refuse, which may
 * build a Report counted in mStats. An accepted InformRequest gets a Response.
 */
#include "listen/v3_receiver.h"

#include <time.h>

#include <algorithm>
#include <utility>

#include "ber/tag_codes.h"
#include "listen/listener_engine.h"
#include "message/v1_pdu.h"
#include "values/counter_varbind.h"
#include "values/oid_varbind.h"

namespace kestrune {

namespace {

// The drift in seconds accepted either way for messages to this engine. kMaxBoots is 2^31 - 1;
// once boots reaches it, no message to this engine is timely.
constexpr std::int64_t kTimeWindow = 150;
constexpr std::uint32_t kMaxBoots = 2147483647u;

// Example: a 5-byte engine ID and the user "ab" give the byte 5, then the five ID bytes, then
// "ab".
std::string keyOf(std::span<const std::uint8_t> engineId, std::string_view user) {
    // The engine ID's length first, so that no two pairs make the same text.
    std::string key(1, static_cast<char>(engineId.size()));
    key.append(reinterpret_cast<const char*>(engineId.data()), engineId.size());
    key.append(user);
    return key;
}

// Plain byte equality after a length check; an empty span matches only an empty vector.
bool sameBytes(std::span<const std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The PDUs that ask for an answer (RFC 3411 2.8, Confirmed Class).
bool confirmedClass(unsigned int type) {
    return type == tag::kGetRequest || type == tag::kGetNextRequest || type == tag::kSetRequest ||
           type == tag::kGetBulkRequest || type == tag::kInformRequest;
}

LocalizedKeys copyOf(const LocalizedKeys& keys) {
    LocalizedKeys copy;
    copy.auth = keys.auth;
    copy.priv = keys.priv;
    copy.authKey = keys.authKey.Clone();
    copy.privKey = keys.privKey.Clone();
    return copy;
}

// The level a user is configured for. No auth protocol means noAuthNoPriv whatever the priv
// protocol says; otherwise privacy decides between authNoPriv and authPriv.
SecurityLevel levelOf(const UsmUser& user) {
    if (user.auth == AuthProtocol::kNone) return SecurityLevel::kNoAuthNoPriv;
    return user.priv == PrivProtocol::kNone ? SecurityLevel::kAuthNoPriv : SecurityLevel::kAuthPriv;
}

}  // namespace

UsmReceiver::UsmReceiver(UsmReceiverSettings settings) : mSettings(std::move(settings)) {}

// A realTime function, when set, takes precedence over CLOCK_REALTIME.
std::int64_t UsmReceiver::RealTime() const {
    if (mSettings.realTime) return mSettings.realTime();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// CLOCK_MONOTONIC does not jump when the wall clock is set, so the times learnt per engine in
// mTimes are not disturbed by it.
std::int64_t UsmReceiver::MonotonicTime() const {
    if (mSettings.monotonicTime) return mSettings.monotonicTime();
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Linear search on the exact name; with duplicate names, the first configured user wins.
const UsmUser* UsmReceiver::FindUser(std::string_view name) const {
    for (const UsmUser& user : mSettings.users) {
        if (user.name == name) return &user;
    }
    return nullptr;
}

KeyLookupStatus UsmReceiver::Lookup(std::span<const std::uint8_t> engineId,
                                    std::string_view userName, LocalizedKeys& keys) {
    // The user is checked before the engine ID, so an unknown name is reported as unknown even
    // when no engine is named.
    const UsmUser* user = FindUser(userName);
    if (user == nullptr) return KeyLookupStatus::kUnknownUserName;
    // Keys cannot be localized to no engine: an authenticated message always names one.
    if (engineId.empty()) return KeyLookupStatus::kUnknownEngineId;
    const std::string key = keyOf(engineId, userName);
    auto found = mKeys.find(key);
    if (found == mKeys.end()) {
        // Emptying the whole cache at kMaxEngines bounds memory; keys are localized again on
        // demand.
        if (mKeys.size() >= kMaxEngines) mKeys.clear();
        found = mKeys.emplace(key, localizeUser(*user, engineId)).first;
    }
    // The caller gets its own copy rather than a reference into mKeys, which a later lookup may
    // clear.
    keys = copyOf(found->second);
    return KeyLookupStatus::kFound;
}

bool UsmReceiver::InTimeWindow(const UsmSecurityParameters& security) {
    if (sameBytes(security.engineId, mSettings.engineId)) {
        // This engine is authoritative (RFC 3414 3.2 step 7 a).
        const EngineClock clock = engineClockAt(RealTime());
        const std::int64_t drift =
            static_cast<std::int64_t>(security.time) - static_cast<std::int64_t>(clock.time);
        // Example: clock time 1000 and message time 1140 give a drift of 140, which is accepted;
        // 1151 gives 151, which is refused. Boots must match exactly.
        return clock.boots < kMaxBoots && security.boots == clock.boots && drift <= kTimeWindow &&
               drift >= -kTimeWindow;
    }
    if (mTimedEngines >= kMaxEngines) {
        // Replacing mTimes whole forgets the boots and time of every learnt engine at once.
        mTimes = EngineTimes();
        mTimedEngines = 0;
    }
    // Counted per check rather than per new engine: an over-estimate only empties sooner.
    ++mTimedEngines;
    return mTimes.Accept(security.engineId, security.boots, security.time, MonotonicTime());
}

std::vector<std::uint8_t> UsmReceiver::Report(UsmStatsCounter counter, const V3Received& received,
                                              const LocalizedKeys* keys) {
    const auto index = static_cast<std::size_t>(counter);
    // The counter is incremented before encoding, so it also counts Reports whose encoding fails.
    // The Report carries the new value.
    ++mStats[index];
    V3Message report;
    report.MsgId(received.msgId);
    report.Level(keys != nullptr ? SecurityLevel::kAuthNoPriv : SecurityLevel::kNoAuthNoPriv);
    // A Report is never itself reportable, so no Report is ever answered with another.
    report.Reportable(false);
    const EngineClock clock = engineClockAt(RealTime());
    report.Security().engineId = mSettings.engineId;
    report.Security().boots = clock.boots;
    report.Security().time = clock.time;
    report.Security().userName = received.security.userName;
    // The context engine ID is this engine's, not the received one, which may be empty or foreign
    // for a failed message.
    report.ContextEngineId() = mSettings.engineId;
    report.ContextName() = received.contextName;
    auto packet = std::make_unique<Packet>();
    packet->Version(3);
    packet->pdu(new ReportPdu());
    // A message that failed before its PDU was decoded has no packet, so the Report uses
    // request-id 0.
    packet->RequestId(received.packet ? received.packet->RequestId() : 0);
    packet->Add(new VbPair(new OidVarbind(usmStatsCounterOid(counter)),
                           new CounterVarbind(static_cast<unsigned long>(mStats[index]))));
    report.packet(packet.release());
    std::vector<std::uint8_t> wire;
    // A failed encoding gives an empty reply. Refuse then sends nothing and leaves out the Report
    // note.
    if (report.Encode(keys, mSalts, wire) != EncodeStatus::kOk) wire.clear();
    return wire;
}

std::vector<std::uint8_t> UsmReceiver::Response(V3Received& received, const LocalizedKeys& keys) {
    V3Message response;
    response.MsgId(received.msgId);
    // The Response uses the inform's own level; at noAuthNoPriv it is encoded without keys.
    response.Level(received.level);
    response.Reportable(false);
    response.Security().engineId = mSettings.engineId;
    const EngineClock clock = engineClockAt(RealTime());
    response.Security().boots = clock.boots;
    response.Security().time = clock.time;
    response.Security().userName = received.security.userName;
    response.ContextEngineId() = received.contextEngineId;
    response.ContextName() = received.contextName;
    auto packet = std::make_unique<Packet>(tag::kGetResponse, 1);
    packet->RequestId(received.packet->RequestId());
    // RFC 3416 4.2.7: the Response carries the inform's bindings. They are lent to it for the
    // encoding and given back to the received message, which is still to be shown.
    packet->Add(received.packet->VbList()->AddFirst(nullptr));
    response.packet(packet.release());
    std::vector<std::uint8_t> wire;
    const EncodeStatus status = response.Encode(
        received.level == SecurityLevel::kNoAuthNoPriv ? nullptr : &keys, mSalts, wire);
    // This runs whatever the encode status, so the received packet always gets its bindings back
    // before it is shown.
    received.packet->Add(response.packet().VbList()->AddFirst(nullptr));
    if (status != EncodeStatus::kOk) wire.clear();
    return wire;
}

void UsmReceiver::Refuse(UsmHandled& result, std::string reason, UsmStatsCounter counter,
                         const LocalizedKeys* keys) {
    result.accepted = false;
    result.refusal = std::move(reason);
    // RFC 3412 7.2 step 3: only a message with the reportable flag is answered with a Report.
    if (counter != UsmStatsCounter::kNone && result.received.Reportable()) {
        result.reply = Report(counter, result.received, keys);
        if (!result.reply.empty()) {
            result.refusal +=
                std::string(", answered with a ") + usmStatsCounterName(counter) + " Report";
        }
    }
}

void UsmReceiver::Handle(std::span<const std::uint8_t> datagram, UsmHandled& result) {
    // Every output field is reset first, because the caller reuses one UsmHandled across
    // datagrams.
    result.accepted = false;
    result.refusal.clear();
    result.reply.clear();
    LocalizedKeys keys;
    V3DecodeOptions options;
    options.lookup = [this, &keys](std::span<const std::uint8_t> engineId,
                                   std::string_view userName, LocalizedKeys& found) {
        const KeyLookupStatus status = Lookup(engineId, userName, found);
        // The last successful lookup is kept in `keys`, so that a notInTimeWindow Report or an
        // inform's Response is protected with the keys the digest was checked with.
        if (status == KeyLookupStatus::kFound) keys = copyOf(found);
        return status;
    };
    options.inTimeWindow = [this](const UsmSecurityParameters& security) {
        return InTimeWindow(security);
    };
    V3Received& received = result.received;
    const V3Outcome outcome = decodeV3Message(datagram, options, received);
    if (outcome != V3Outcome::kOk) {
        // A notInTimeWindow Report is authenticated, so that the sender can trust the boots
        // and time it carries (RFC 3414 3.2 step 7 a); the digest was proved with these keys.
        const bool authenticated = outcome == V3Outcome::kNotInTimeWindow;
        Refuse(result, v3OutcomeName(outcome), reportCounterFor(outcome),
               authenticated ? &keys : nullptr);
        return;
    }
    const unsigned int type = received.packet->Type();
    const bool ours = sameBytes(received.security.engineId, mSettings.engineId);
    // Only confirmed-class PDUs must name this engine; traps from any engine go on to the user
    // checks.
    if (confirmedClass(type) && !ours) {
        // A discovery probe, or a request localized to another engine: the Report carries
        // this engine's ID, boots and time (RFC 3414 4).
        Refuse(result, "unknown engine ID", UsmStatsCounter::kUnknownEngineIds);
        // An empty engine ID marks a discovery probe. The text changes only when a Report was
        // actually built.
        if (received.security.engineId.empty() && !result.reply.empty()) {
            result.refusal = "discovery probe, answered with this engine's ID";
        }
        return;
    }
    // Anything that passed the engine check but is neither an SNMPv2-Trap nor an InformRequest,
    // such as a Response or a Report, is refused without a Report.
    if (type != tag::kV2Trap && type != tag::kInformRequest) {
        Refuse(result, "not a notification", UsmStatsCounter::kNone);
        return;
    }
    const UsmUser* user = FindUser(received.security.userName);
    // An unauthenticated message from an unconfigured name is refused only when users are
    // configured; with no users, every name is shown at noAuthNoPriv.
    if (received.level == SecurityLevel::kNoAuthNoPriv && user == nullptr &&
        !mSettings.users.empty()) {
        Refuse(result, "unknown user name", UsmStatsCounter::kUnknownUserNames);
        return;
    }
    // Levels are compared by their enum order. Example: a user configured with auth and priv who
    // sends at authNoPriv is refused.
    if (user != nullptr && received.level < levelOf(*user)) {
        Refuse(result,
               std::string("security level below the user's ") + securityLevelName(levelOf(*user)),
               UsmStatsCounter::kUnsupportedSecLevels);
        return;
    }
    result.accepted = true;
    // Only an InformRequest gets a Response; an accepted trap leaves `reply` empty.
    if (type == tag::kInformRequest) result.reply = Response(received, keys);
}

}  // namespace kestrune
