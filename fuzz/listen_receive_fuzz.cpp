// The receiver's whole path for one datagram: strict decoding of SNMPv1, SNMPv2c and SNMPv3,
// the community and user policies, keys localized per engine, timeliness, the text and JSON
// outputs, and the Response or Report sent back. Any read or write outside a buffer is a
// sanitizer report; a broken invariant aborts. The seeds of fuzz/corpus/listen_receive hold
// SNMPv3 messages authenticated with the users below, localized to the engines they name, at
// the fixed clock below, so that the fuzzer starts inside every SNMPv3 path.
//
// Invariants checked:
// - an SNMPv1/v2c datagram the decoder accepts is shown in both formats; one it refuses is
//   never shown;
// - the Response made for an accepted InformRequest is a well-formed Response-PDU that the
//   library decodes with the inform's request-id, its community and as many bindings;
// - whatever the SNMPv3 side answers is itself a well-formed SNMPv3 message (a Response or a
//   Report) from the receiver's engine.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ber/snmp_parser.h"
#include "listen/community_decoder.h"
#include "listen/receiver.h"
#include "message/packet.h"
#include "message/v3_decoder.h"
#include "security/usm_keys.h"

using namespace kestrune;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const std::vector<std::uint8_t> kOwnEngine{0x80, 0x00, 0x7e, 0xd9, 0x05, 'f', 'u', 'z', 'z'};

ReceiverSettings Settings(OutputFormat format, std::vector<std::string> communities) {
    ReceiverSettings settings;
    settings.format = format;
    settings.communities = std::move(communities);
    settings.verbose = true;
    UsmUser sha;
    UsmUser md5;
    Check(makeUsmUser("fuzz-sha", AuthProtocol::kSha1, "fuzz pass 1", PrivProtocol::kAes128,
                      "fuzz pass 2", sha) == KeyStatus::kOk);
    Check(makeUsmUser("fuzz-md5", AuthProtocol::kMd5, "fuzz pass 3", PrivProtocol::kNone, "",
                      md5) == KeyStatus::kOk);
    settings.usm.users.push_back(std::move(sha));
    settings.usm.users.push_back(std::move(md5));
    settings.usm.engineId = kOwnEngine;
    // Engine time 1000000 of boots 1; the other engines' clock stands still.
    settings.usm.realTime = [] { return std::int64_t{1577836800 + 1000000}; };
    settings.usm.monotonicTime = [] { return std::int64_t{100}; };
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    static Receiver text(Settings(OutputFormat::kText, {}));
    static Receiver json(Settings(OutputFormat::kJson, {"public", "private"}));
    if (sink == nullptr) __builtin_trap();
    const std::span<const std::uint8_t> datagram(data, size);
    const PeerAddress from{"192.0.2.1", 162};

    std::int64_t version = 0;
    if (peekMessageVersion(datagram, version) && version == 3) {
        std::vector<std::uint8_t> reply;
        text.Handle(datagram, from, sink, sink, reply);
        if (!reply.empty()) {
            V3DecodeOptions options;  // no keys: a noAuthNoPriv answer decodes whole
            V3Received answer;
            const V3Outcome outcome = decodeV3Message(reply, options, answer);
            Check(outcome == V3Outcome::kOk || outcome == V3Outcome::kUnknownUserName);
            Check(answer.security.engineId == kOwnEngine);
            Check(!answer.Reportable());
            if (answer.packet) {
                Check(answer.packet->Type() == 0xA2 || answer.packet->Type() == 0xA8);
            }
        }
        std::vector<std::uint8_t> ignored;
        json.Handle(datagram, from, sink, sink, ignored);
        return 0;
    }

    CommunityNotification decoded;
    const bool accepted = decodeCommunityNotification(datagram, decoded) == CommunityOutcome::kOk;
    std::vector<std::uint8_t> reply;
    Check(text.Handle(datagram, from, sink, sink, reply) == accepted);
    Check(reply.empty() == !(accepted && decoded.pduType == 0xA6));
    const std::string community(decoded.community.begin(), decoded.community.end());
    const bool known = community == "public" || community == "private";
    std::vector<std::uint8_t> jsonReply;
    Check(json.Handle(datagram, from, sink, sink, jsonReply) == (accepted && known));

    if (!reply.empty()) {
        SnmpParser parser(reply.data(), static_cast<unsigned int>(reply.size()));
        const std::unique_ptr<Packet> response(parser.packet());
        Check(response != nullptr && response->Type() == 0xA2);
        Check(response->RequestId() == decoded.requestId);
        Check(response->ErrorStatus() == 0 && response->ErrorIndex() == 0);
        Check(response->VbListLength() == decoded.packet->VbListLength());
        Check(std::strcmp(response->Community(), decoded.packet->Community()) == 0);
        // The Response is itself one whole, well-formed message: strictly decoded, it is
        // refused only for not being a notification.
        CommunityNotification again;
        Check(decodeCommunityNotification(reply, again) == CommunityOutcome::kNotNotification);
    }
    return 0;
}
