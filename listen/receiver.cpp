/*
 * Routes each datagram by its message version. Version 3 goes to the UsmReceiver through HandleV3;
 * anything else, including a datagram whose version cannot be peeked, goes to the community
 * decoder and then the community check. Both paths fill a NotificationFacts, write it with
 * writeNotification and leave in `reply` what to send back. Refusals are printed only under
 * verbose.
 */
#include "listen/receiver.h"

#include <utility>

#include "listen/community_decoder.h"
#include "message/v3_decoder.h"

namespace kestrune {

namespace {

// Compares in a time that depends on the lengths only, so that a sender cannot find an
// accepted community byte by byte from the answer times of its informs.
bool sameBytes(std::span<const std::uint8_t> a, const std::string& b) {
    // A length mismatch returns at once. For equal lengths every byte is XORed into `difference`,
    // so the loop runs the same number of times wherever the first mismatch is.
    if (a.size() != b.size()) return false;
    unsigned int difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= a[i] ^ static_cast<std::uint8_t>(b[i]);
    }
    return difference == 0;
}

}  // namespace

// mUsm is initialised after mSettings because of the order the members are declared in, so it
// takes the usm settings out of mSettings. After that, mSettings.usm is moved-from and must not be
// read.
Receiver::Receiver(ReceiverSettings settings)
    : mSettings(std::move(settings)), mUsm(std::move(mSettings.usm)) {}

bool Receiver::CommunityAccepted(std::span<const std::uint8_t> community) const {
    if (mSettings.communities.empty()) return true;
    bool accepted = false;
    // Using |= instead of returning at the first match compares every configured name, so the time
    // taken does not show which name matched.
    for (const std::string& name : mSettings.communities) accepted |= sameBytes(community, name);
    return accepted;
}

void Receiver::Refuse(std::FILE* err, const PeerAddress& from, const std::string& reason) const {
    if (!mSettings.verbose) return;
    const bool v6 = from.address.find(':') != std::string::npos;
    std::fprintf(err, "kestrune-listen: refused from %s%s%s:%u: %s\n", v6 ? "[" : "",
                 from.address.c_str(), v6 ? "]" : "", from.port, reason.c_str());
}

bool Receiver::Handle(std::span<const std::uint8_t> datagram, const PeerAddress& from,
                      std::FILE* out, std::FILE* err, std::vector<std::uint8_t>& reply) {
    reply.clear();
    std::int64_t version = 0;
    // A datagram whose version cannot be read falls through to the community decoder, which gives
    // the reason for refusing it.
    if (peekMessageVersion(datagram, version) && version == 3) {
        return HandleV3(datagram, from, out, err, reply);
    }
    CommunityNotification notification;
    const CommunityOutcome outcome = decodeCommunityNotification(datagram, notification);
    if (outcome != CommunityOutcome::kOk) {
        Refuse(err, from, communityOutcomeText(outcome));
        return false;
    }
    if (!CommunityAccepted(notification.community)) {
        Refuse(err, from, "unknown community");
        return false;
    }
    NotificationFacts facts;
    facts.time = std::chrono::system_clock::now();
    facts.from = from;
    facts.version = notification.version;
    writeNotification(out, mSettings.format, facts, *notification.packet);
    // 0xA6 is InformRequest. Traps get no reply, so `reply` stays empty from the clear above.
    if (notification.pduType == 0xA6) reply = informResponse(notification);
    return true;
}

bool Receiver::HandleV3(std::span<const std::uint8_t> datagram, const PeerAddress& from,
                        std::FILE* out, std::FILE* err, std::vector<std::uint8_t>& reply) {
    // A member is reused here rather than a local, and its `received` is reset on both exits, so
    // no decoded packet is kept past the call.
    UsmHandled& handled = mUsmHandled;
    mUsm.Handle(datagram, handled);
    // swap hands the Report or Response to the caller without a copy. It gives mUsm the caller's
    // previous buffer, which UsmReceiver::Handle clears on its next call.
    reply.swap(handled.reply);
    if (!handled.accepted) {
        Refuse(err, from, "SNMPv3 " + handled.refusal);
        handled.received = V3Received{};
        return false;
    }
    V3Received& received = handled.received;
    showBinaryStringsAsHex(*received.packet);
    NotificationFacts facts;
    facts.time = std::chrono::system_clock::now();
    facts.from = from;
    facts.version = 3;
    facts.length = datagram.size();
    facts.msgId = received.msgId;
    facts.user = received.security.userName;
    facts.level = securityLevelName(received.level);
    facts.engineId = hexText(received.security.engineId);
    facts.engineBoots = received.security.boots;
    facts.engineTime = received.security.time;
    facts.contextEngineId = hexText(received.contextEngineId);
    facts.contextName = received.contextName;
    writeNotification(out, mSettings.format, facts, *received.packet);
    // Dropping the decoded message once it is written keeps the receiver from holding the last
    // notification until the next datagram.
    handled.received = V3Received{};
    return true;
}

}  // namespace kestrune
