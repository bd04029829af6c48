#include "tool/v3_delivery.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "message/packet.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "security/usm_crypto.h"
#include "security/usm_keys.h"
#include "tool/delivery.h"
#include "tool/local_engine.h"
#include "tool/log_file.h"
#include "tool/packet_display.h"
#include "tool/send.h"
#include "tool/settings.h"
#include "tool/v3_settings.h"
#include "transport/udp_client.h"

using namespace kestrune;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kNotSent = -2;
constexpr unsigned char kGetRequest = 0xA0;
constexpr unsigned char kGetResponse = 0xA2;
constexpr unsigned char kReport = 0xA8;

void Log(const std::string& line) {
    if (gDoLogging) gOfile.Text(line);
}

// A mistake in the SNMPv3 settings; the text never holds a secret. It goes to the log in
// every mode and, as every input problem of strict mode does, to standard error in strict
// mode.
void LogProblem(const std::string& what) {
    const std::string line = "kestrune: SNMPv3: " + what;
    Log(line);
    if (gStrict) std::fprintf(stderr, "%s\n", line.c_str());
}

// msgIDs start at a random point, so that a reply to an earlier run (or a forged one) is
// unlikely to match, and count up within the run: every message sent gets its own.
class MsgIds {
  public:
    MsgIds() {
        std::uint32_t start = 0;
        if (::getrandom(&start, sizeof start, GRND_NONBLOCK) != sizeof start) {
            start = static_cast<std::uint32_t>(Clock::now().time_since_epoch().count());
        }
        mNext = start & 0x3FFFFFFF;  // room to count up without passing 2^31 - 1
    }
    std::int32_t Next() { return static_cast<std::int32_t>(mNext++); }

  private:
    std::uint32_t mNext;
};

std::string Hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (const std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

// The notification assembled in gPacket (PDU type, request-id, the standard bindings and the
// options' bindings) moves into a packet of its own, which the v3 message then holds.
std::unique_ptr<Packet> TakeNotification() {
    auto packet = std::make_unique<Packet>(gPacket.Type(), 3);
    packet->RequestId(gRequestId);
    packet->ErrorStatus(0);
    packet->ErrorIndex(0);
    if (VarbindList* list = gPacket.VbList()) packet->Add(list->AddFirst(nullptr));
    return packet;
}

// Fills the message's header for the plan and an authoritative engine.
void Address(V3Message& message, const V3Plan& plan, const Bytes& engineId, EngineClock clock) {
    message.Level(plan.level);
    UsmSecurityParameters& security = message.Security();
    security.engineId = engineId;
    security.boots = clock.boots;
    security.time = clock.time;
    security.userName = plan.user.name;
    message.ContextEngineId() = engineId;
    message.ContextName() = plan.context;
}

bool Encode(const V3Message& message, const LocalizedKeys& keys, SaltSource& salts,
            Bytes& wire) {
    const EncodeStatus status = message.Encode(&keys, salts, wire);
    if (status == EncodeStatus::kOk) return true;
    LogProblem(std::string("the message cannot be encoded: ") + encodeStatusText(status));
    return false;
}

void PrintHeader(std::FILE* out, const V3Message& message, const V3Plan& plan,
                 std::size_t length) {
    const UsmSecurityParameters& security = message.Security();
    std::fprintf(out, "Length: %zu\n", length);
    std::fputs("Version: SNMPv3\n", out);
    std::fprintf(out, "MessageID: %d\n", static_cast<int>(message.MsgId()));
    std::fprintf(out, "SecurityLevel: %s\n", securityLevelName(plan.level));
    std::fprintf(out, "Authentication: %s\n", authProtocolName(plan.user.auth));
    std::fprintf(out, "Privacy: %s\n", privProtocolName(plan.user.priv));
    if (gInform == 1) {
        // The manager is the authoritative engine of an inform: its ID, boots and time are
        // learnt when the inform is sent, so a display has none to show.
        std::fputs("AuthoritativeEngineID: (the manager's, learnt when sending)\n", out);
    } else {
        std::fprintf(out, "AuthoritativeEngineID: %s\n", Hex(security.engineId).c_str());
    }
    std::fprintf(out, "EngineBoots: %u\n", static_cast<unsigned>(security.boots));
    std::fprintf(out, "EngineTime: %u\n", static_cast<unsigned>(security.time));
    std::fprintf(out, "UserName: %s\n", security.userName.c_str());
    std::fprintf(out, "Context: %s\n", message.ContextName().c_str());
}

// The manager's Report reasons in plain words, with what the user can do about them.
const char* ReportReason(UsmStatsCounter counter) {
    switch (counter) {
        case UsmStatsCounter::kUnsupportedSecLevels:
            return "unsupported security level (the manager's user does not allow this level)";
        case UsmStatsCounter::kNotInTimeWindows:
            return "not in time window";
        case UsmStatsCounter::kUnknownUserNames:
            return "unknown user name";
        case UsmStatsCounter::kUnknownEngineIds:
            return "unknown engine ID";
        case UsmStatsCounter::kWrongDigests:
            return "wrong digest (wrong authentication passphrase or protocol)";
        case UsmStatsCounter::kDecryptionErrors:
            return "decryption error (wrong privacy passphrase or protocol)";
        case UsmStatsCounter::kNone:
            break;
    }
    return "a Report that names no known reason";
}

// What the manager's engine is known to be, from discovery or a notInTimeWindow report.
struct Authority {
    Bytes engineId;
    EngineClock clock{};
    Clock::time_point learntAt;
    // The manager's time now: its time when learnt plus the seconds passed since.
    EngineClock Now() const {
        const auto passed =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - learntAt).count();
        return {clock.boots, static_cast<std::uint32_t>(clock.time + passed)};
    }
};

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The inform's exchange with the manager, the authoritative engine: discovery, then the
// InformRequest itself, each through the one exchange with its retransmissions (a new msgID
// for each message sent, the request-id unchanged).
class InformExchange {
  public:
    InformExchange(const V3Plan& plan, std::unique_ptr<Packet> notification) : mPlan(plan) {
        mInform.packet(notification.release());
        mInform.Reportable(true);
    }

    int Run(UdpClient& client) {
        const int found = Exchange(
            client, [this](int) { return Probe(); },
            [this](const unsigned char* bytes, std::size_t length) {
                return JudgeProbeAnswer(bytes, length);
            },
            "SNMPv3 discovery probe");
        if (found != 0) return found;

        // Within -m in total: the inform's first wait is what the discovery left of it.
        const auto spent = Clock::now() - mLastProbeAt;
        const auto firstWait = std::max(AttemptWait() - spent, Clock::duration::zero());
        mKeys = localizeUser(mPlan.user, mAuthority.engineId);
        const int status = Exchange(
            client, [this](int) { return Inform(); },
            [this](const unsigned char* bytes, std::size_t length) {
                return JudgeInformAnswer(bytes, length);
            },
            "INFORM", firstWait);
        // A manager that cannot decrypt a message may drop it without a Report (net-snmp's
        // receiver does): the one hint there is, since the discovery was answered.
        if (status == 1 && !mRefused && mPlan.level == SecurityLevel::kAuthPriv) {
            Log("the manager answered the discovery but not the InformRequest: it may have "
                "failed to decrypt it (wrong privacy passphrase or protocol?)");
        }
        return status;
    }

  private:
    // RFC 3414 section 4: a reportable noAuthNoPriv GetRequest without bindings, from an
    // empty engine ID; the manager answers with a Report carrying its engine ID, boots and
    // time.
    std::optional<Bytes> Probe() {
        V3Message probe;
        probe.MsgId(mIds.Next());
        probe.Reportable(true);
        probe.packet().Type(kGetRequest);
        probe.packet().RequestId(probe.MsgId());
        SaltSource unusedSalts(0);
        Bytes wire;
        if (probe.Encode(nullptr, unusedSalts, wire) != EncodeStatus::kOk) return std::nullopt;
        mProbeIds.push_back(probe.MsgId());
        mLastProbeAt = Clock::now();
        return wire;
    }

    Verdict JudgeProbeAnswer(const unsigned char* bytes, std::size_t length) {
        if (bytes == nullptr) return Verdict::kIgnored;
        V3DecodeOptions options;
        options.lookup = [](std::span<const std::uint8_t>, std::string_view, LocalizedKeys&) {
            return KeyLookupStatus::kUnknownEngineId;
        };
        V3Received received;
        if (decodeV3Message({bytes, length}, options, received) != V3Outcome::kOk ||
            !Contains(mProbeIds, received.msgId) || received.packet == nullptr ||
            received.packet->Type() != kReport || received.security.engineId.empty()) {
            return Verdict::kIgnored;
        }
        mAuthority.engineId = received.security.engineId;
        mAuthority.clock = {received.security.boots, received.security.time};
        mAuthority.learntAt = Clock::now();
        return Verdict::kAcknowledged;
    }

    std::optional<Bytes> Inform() {
        mInform.MsgId(mIds.Next());
        Address(mInform, mPlan, mAuthority.engineId, mAuthority.Now());
        Bytes wire;
        if (!Encode(mInform, mKeys, mSalts, wire)) return std::nullopt;
        mInformIds.push_back(mInform.MsgId());
        return wire;
    }

    // An acknowledgement authenticates with the user's key, decrypts, answers one of the
    // msgIDs sent and carries the request-id. A datagram that fails authentication or
    // decryption is not from the user's manager, or was altered: it proves nothing and the
    // wait goes on.
    Verdict JudgeInformAnswer(const unsigned char* bytes, std::size_t length) {
        if (bytes == nullptr) return Verdict::kIgnored;
        V3DecodeOptions options;
        options.lookup = [this](std::span<const std::uint8_t> engineId, std::string_view user,
                                LocalizedKeys& found) {
            if (!std::equal(engineId.begin(), engineId.end(), mAuthority.engineId.begin(),
                            mAuthority.engineId.end())) {
                return KeyLookupStatus::kUnknownEngineId;
            }
            if (user != mPlan.user.name) return KeyLookupStatus::kUnknownUserName;
            found.auth = mKeys.auth;
            found.priv = mKeys.priv;
            found.authKey = mKeys.authKey.Clone();
            found.privKey = mKeys.privKey.Clone();
            return KeyLookupStatus::kFound;
        };
        V3Received received;
        if (decodeV3Message({bytes, length}, options, received) != V3Outcome::kOk ||
            !Contains(mInformIds, received.msgId) || received.packet == nullptr) {
            return Verdict::kIgnored;
        }
        if (received.packet->Type() == kReport) {
            // Only an authenticated report can carry the manager's time: an unauthenticated
            // one could move it anywhere.
            if (received.reportCounter == UsmStatsCounter::kNotInTimeWindows &&
                received.level != SecurityLevel::kNoAuthNoPriv && !mResent) {
                mResent = true;
                mAuthority.clock = {received.security.boots, received.security.time};
                mAuthority.learntAt = Clock::now();
                Log("the manager reported: not in time window; sending again with its boots "
                    "and time");
                return Verdict::kSendAgainNow;
            }
            Log(std::string("the manager reported: ") + ReportReason(received.reportCounter));
            mRefused = true;
            return Verdict::kRefused;
        }
        if (received.packet->Type() == kGetResponse && received.level == mPlan.level &&
            received.packet->RequestId() == gRequestId) {
            return Verdict::kAcknowledged;
        }
        return Verdict::kIgnored;
    }

    const V3Plan& mPlan;
    V3Message mInform;
    MsgIds mIds;
    std::vector<std::int32_t> mProbeIds;
    std::vector<std::int32_t> mInformIds;
    Clock::time_point mLastProbeAt;
    Authority mAuthority;
    LocalizedKeys mKeys;
    SaltSource mSalts;
    bool mResent = false;
    bool mRefused = false;
};

int SendTrap(const V3Plan& plan, std::unique_ptr<Packet> notification) {
    V3Message trap;
    trap.packet(notification.release());
    MsgIds ids;
    trap.MsgId(ids.Next());
    Address(trap, plan, plan.ownEngineId, EngineClockNow());
    const LocalizedKeys keys = localizeUser(plan.user, plan.ownEngineId);
    SaltSource salts;
    Bytes wire;
    if (!Encode(trap, keys, salts, wire)) return kNotSent;
    UdpClient client;
    if (!OpenClient(client)) return kNotSent;
    return Exchange(client, [&wire](int) { return std::optional<Bytes>(wire); }, nullptr);
}

int Display(const V3Plan& plan, std::unique_ptr<Packet> notification) {
    V3Message message;
    message.packet(notification.release());
    MsgIds ids;
    message.MsgId(ids.Next());
    message.Reportable(gInform == 1);
    // An inform's engine fields stay empty (see PrintHeader); its bytes then show the layout
    // of what is sent, encrypted and signed with keys for an empty engine ID.
    const Bytes engineId = gInform == 1 ? Bytes() : plan.ownEngineId;
    Address(message, plan, engineId, gInform == 1 ? EngineClock{0, 0} : EngineClockNow());
    const LocalizedKeys keys = localizeUser(plan.user, engineId);
    SaltSource salts;
    Bytes wire;
    if (!Encode(message, keys, salts, wire)) return kNotSent;
    if (gDump == 'a' || gDump == 'b') {
        PrintHeader(stdout, message, plan, wire.size());
        PrintBindings(stdout, message.packet().VbList());
    }
    if (gDump == 'h' || gDump == 'b') PrintHex(stdout, wire.data(), wire.size());
    return 1;
}

}  // namespace

int SendV3() {
    V3Plan plan;
    std::string problem;
    if (!PrepareV3(plan, problem)) {
        LogProblem(problem);
        return kNotSent;
    }
    std::unique_ptr<Packet> notification = TakeNotification();
    if (gDump != ' ') return Display(plan, std::move(notification));
    if (gInform == 1) {
        InformExchange exchange(plan, std::move(notification));
        UdpClient client;
        if (!OpenClient(client)) return kNotSent;
        return exchange.Run(client);
    }
    return SendTrap(plan, std::move(notification));
}
