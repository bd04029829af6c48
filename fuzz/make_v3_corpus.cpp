// Writes the seed corpus of the SNMPv3 decoder's fuzz target (fuzz/corpus/v3_decoder/): plain
// and encrypted traps and informs of the users the target knows, a discovery request, reports
// of every usmStats counter and a response. Built by hand, not by the project:
//   g++ -std=c++20 -I. fuzz/make_v3_corpus.cpp build/default/libkestrune-snmp.a
//       /usr/lib/x86_64-linux-gnu/libnettle.a -o /tmp/make_v3_corpus   (one command line)
//   /tmp/make_v3_corpus fuzz/corpus/v3_decoder

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "message/v1_pdu.h"
#include "message/v3_decoder.h"
#include "message/v3_message.h"
#include "values/counter_varbind.h"
#include "values/int_varbind.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

using namespace kestrune;

namespace {

// The authoritative and context engine ID of every message here except the discovery request. main
// localizes each user's keys to it.
const std::vector<std::uint8_t> kEngine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};

// Encodes `message` with `keys` (null for noAuthNoPriv) and writes the bytes to dir/name. Any
// encoding failure ends the program with status 1. Each file gets its own SaltSource built from
// the same constant.
void write(const std::string& dir, const std::string& name, const V3Message& message,
           const LocalizedKeys* keys) {
    SaltSource salts(0x1122334455667788ULL);
    std::vector<std::uint8_t> wire;
    if (message.Encode(keys, salts, wire) != EncodeStatus::kOk) {
        std::cerr << name << ": not encoded\n";
        std::exit(1);
    }
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(wire.data()), static_cast<std::streamsize>(wire.size()));
}

// Gives `message` the header that all seeds share: msgId 321, engine boots 2 and time 777. It then
// sets a fresh packet with version 3 and request-id 55. Only informs and GetRequests are marked
// reportable.
void head(V3Message& message, SecurityLevel level, const std::string& user, unsigned int type) {
    message.MsgId(321);
    message.Level(level);
    message.Reportable(type == tag::kInformRequest || type == tag::kGetRequest);
    message.Security().engineId = kEngine;
    message.Security().boots = 2;
    message.Security().time = 777;
    message.Security().userName = user;
    message.ContextEngineId() = kEngine;
    auto* packet = new Packet();
    packet->Version(3);
    if (type == tag::kReport) {
        // A Report gets a ReportPdu set directly, as makePdu() does not create one for 0xA8.
        // Either way a PDU is in place before RequestId is set.
        packet->pdu(new ReportPdu());
    } else {
        packet->Type(type);
    }
    packet->RequestId(55);
    message.packet(packet);
}

// Adds the bindings AddV2TrapVarbinds makes from these arguments, then a string binding and a
// negative INTEGER, so the seeds carry a sign-extended value.
void notification(V3Message& message) {
    message.packet().AddV2TrapVarbinds(1234, "1.3.6.1.4.1.32473.2", 6, 3);
    message.packet().Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind("host7")));
    message.packet().Add(new VbPair(new OidVarbind("1.3.6.1.4.1.32473.1.1"), new IntVarbind(-17)));
}

}  // namespace

// Needs exactly one argument, an existing directory. It returns 2 on a wrong argument count and 1
// when a user's keys cannot be made.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    struct User {
        const char* name;
        AuthProtocol auth;
        PrivProtocol priv;
    };
    // Three users share the same two passphrases. A user without a privacy protocol gets
    // authNoPriv messages; the others get authPriv.
    for (const User& u : {User{"md5-none", AuthProtocol::kMd5, PrivProtocol::kNone},
                          User{"sha-aes-128", AuthProtocol::kSha1, PrivProtocol::kAes128},
                          User{"sha-256-aes-256", AuthProtocol::kSha256, PrivProtocol::kAes256}}) {
        UsmUser user;
        if (makeUsmUser(u.name, u.auth, "maplesyrup", u.priv, "privacy-pass-77", user) !=
            KeyStatus::kOk) {
            return 1;
        }
        const LocalizedKeys keys = localizeUser(user, kEngine);
        const SecurityLevel level =
            u.priv == PrivProtocol::kNone ? SecurityLevel::kAuthNoPriv : SecurityLevel::kAuthPriv;
        // Writes one trap file and one inform file per user, named trap-<user> and inform-<user>.
        for (const unsigned int type : {tag::kV2Trap, tag::kInformRequest}) {
            V3Message message;
            head(message, level, u.name, type);
            notification(message);
            write(dir, std::string(type == tag::kV2Trap ? "trap-" : "inform-") + u.name, message, &keys);
        }
        V3Message response;
        head(response, level, u.name, tag::kGetResponse);
        notification(response);
        write(dir, std::string("response-") + u.name, response, &keys);
        // The not-in-time-window report is always authNoPriv, even for users that have privacy,
        // and carries a counter value of 3.
        V3Message late;
        head(late, SecurityLevel::kAuthNoPriv, u.name, tag::kReport);
        late.packet().Add(new VbPair(new OidVarbind(usmStatsCounterOid(UsmStatsCounter::kNotInTimeWindows)),
                                     new CounterVarbind(3u)));
        write(dir, std::string("report-not-in-time-window-") + u.name, late, &keys);
    }
    // The discovery request is noAuthNoPriv, with an empty user, engine ID and context engine ID
    // and zero boots and time. It is reportable because it is a GetRequest, and it is written
    // without keys.
    V3Message discovery;
    head(discovery, SecurityLevel::kNoAuthNoPriv, "", tag::kGetRequest);
    discovery.Security().engineId.clear();
    discovery.Security().boots = 0;
    discovery.Security().time = 0;
    discovery.ContextEngineId().clear();
    write(dir, "discovery-request", discovery, nullptr);
    // Casts 1 through 6 to UsmStatsCounter. Each value gives one unauthenticated report holding a
    // counter value of 1, named by usmStatsCounterName.
    for (int n = 1; n <= 6; ++n) {
        const auto counter = static_cast<UsmStatsCounter>(n);
        V3Message report;
        head(report, SecurityLevel::kNoAuthNoPriv, "", tag::kReport);
        report.packet().Add(new VbPair(new OidVarbind(usmStatsCounterOid(counter)), new CounterVarbind(1u)));
        write(dir, std::string("report-") + usmStatsCounterName(counter), report, nullptr);
    }
    V3Message plainTrap;
    head(plainTrap, SecurityLevel::kNoAuthNoPriv, "anyone", tag::kV2Trap);
    notification(plainTrap);
    write(dir, "trap-noauth", plainTrap, nullptr);
    // Bare ScopedPDUs: the target also encrypts its input as the ScopedPDU of a message.
    for (V3Message* scoped : {&plainTrap, &discovery}) {
        std::vector<std::uint8_t> bytes(scoped->ScopedPduLength());
        unsigned char* cursor = bytes.data();
        scoped->BuildScopedPdu(cursor);
        std::ofstream(dir + (scoped == &plainTrap ? "/scoped-pdu-trap" : "/scoped-pdu-get"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
