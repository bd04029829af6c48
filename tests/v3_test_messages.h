#pragma once

// SNMPv3 traps for the interoperation tests: one trap per (user, level, protocols), with a
// binding whose text names the case so that a peer's log can be matched to what was sent.

#include <cstdint>
#include <string>
#include <vector>

#include "ber/tag_codes.h"
#include "message/v3_message.h"
#include "values/counter64_varbind.h"
#include "values/int_varbind.h"
#include "values/ipaddr_varbind.h"
#include "values/oid_varbind.h"
#include "values/string_varbind.h"

namespace v3_test {

using Bytes = std::vector<std::uint8_t>;

// 80 00 7e d9 04 "test\n": the RFC 3411 text form of the sending engine's ID.
inline const Bytes kEngine = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};
inline constexpr const char* kEngineHex = "80007ed904746573740a";
inline constexpr const char* kAuthPassphrase = "maplesyrup";
inline constexpr const char* kPrivPassphrase = "privacy-pass-77";

inline constexpr kestrune::AuthProtocol kAuths[] = {
    kestrune::AuthProtocol::kMd5,    kestrune::AuthProtocol::kSha1,
    kestrune::AuthProtocol::kSha224, kestrune::AuthProtocol::kSha256,
    kestrune::AuthProtocol::kSha384, kestrune::AuthProtocol::kSha512};
inline constexpr kestrune::PrivProtocol kPrivs[] = {
    kestrune::PrivProtocol::kNone, kestrune::PrivProtocol::kAes128,
    kestrune::PrivProtocol::kAes192, kestrune::PrivProtocol::kAes256};

// "sha-256-aes-192", "md5-none": a user name per protocol pair, lower case.
inline std::string userFor(kestrune::AuthProtocol auth, kestrune::PrivProtocol priv) {
    std::string name = std::string(kestrune::authProtocolName(auth)) + "-" +
                       kestrune::privProtocolName(priv);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.rfind("aes", name.size() - 3) == name.size() - 3) name += "-128";
    return name;
}

inline kestrune::LocalizedKeys keysFor(kestrune::AuthProtocol auth, kestrune::PrivProtocol priv) {
    kestrune::UsmUser user;
    if (kestrune::makeUsmUser(userFor(auth, priv), auth, kAuthPassphrase, priv, kPrivPassphrase,
                              user) != kestrune::KeyStatus::kOk) {
        return {};
    }
    return kestrune::localizeUser(user, kEngine);
}

// The bindings after the standard two, and how net-snmp and pysnmp show them.
inline void addBindings(kestrune::Packet& packet, const std::string& caseName) {
    using namespace kestrune;
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.2.1.1.5.0"), new StringVarbind(caseName.c_str())));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.32473.1.1"), new IntVarbind(-17)));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.32473.1.4"), new IpAddrVarbind("192.0.2.9")));
    packet.Add(new VbPair(new OidVarbind("1.3.6.1.4.1.32473.1.7"),
                          new Counter64Varbind(1234567890123LL)));
}

// An SNMPv2-Trap from the engine above, boots 1, the given time, user and keys.
inline Bytes trap(const std::string& user, kestrune::SecurityLevel level,
                  const kestrune::LocalizedKeys& keys, const std::string& caseName,
                  std::uint32_t time = 100) {
    using namespace kestrune;
    V3Message message;
    message.MsgId(1000);
    message.Level(level);
    message.Security().engineId = kEngine;
    message.Security().boots = 1;
    message.Security().time = time;
    message.Security().userName = user;
    message.ContextEngineId() = kEngine;
    message.packet(new Packet(tag::kV2Trap, 3));
    message.packet().RequestId(4242);
    message.packet().AddV2TrapVarbinds(307, "1.3.6.1.4.1.32473.9", 6, 42);
    addBindings(message.packet(), caseName);
    SaltSource salts;
    Bytes wire;
    if (message.Encode(&keys, salts, wire) != EncodeStatus::kOk) wire.clear();
    return wire;
}

}  // namespace v3_test
