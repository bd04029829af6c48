/*
 * Runs the benchmark's trap-building and decoding workloads through the peer library, behind the
 * plain interface of peer_codec.h. One lazily built Library starts the library and holds a single
 * SNMPv2c session with community "public". Each of the three entry points fetches it before any
 * other work, so the first call also pays for start-up. Both build paths start from newTrap,
 * append their OCTET STRING bindings and hand the PDU to encodeAndFree. decode parses into a
 * freshly allocated PDU and counts the bindings it finds.
 */
#include "peer_codec.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace peer {
namespace {

struct Library {
    netsnmp_session session{};
    Library() {
        // No configuration files and no MIB files: only the codec is measured.
        setenv("MIBS", "", 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        // init_snmp runs after the two settings above, so that it starts without reading MIBs or
        // configuration files.
        init_snmp("kestrune-bench");
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_2c;
        session.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
        // 6 is the length of "public" without its terminating zero.
        session.community_len = 6;
    }
};

Library& library() {
    // A function-local static, so it is built once, on first use, and the language makes that
    // first construction thread-safe.
    static Library instance;
    return instance;
}

const oid kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const oid kTrapOid[] = {1, 3, 6, 1, 4, 1, 32473, 0, 1};
constexpr char kText[] = "interface eth0 went down";

// A trap PDU holding the two standard bindings.
netsnmp_pdu* newTrap() {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
    pdu->version = SNMP_VERSION_2c;
    pdu->reqid = 1234;
    const u_long ticks = 100;
    // The TIMETICKS value is passed by address together with its byte size; these two standard
    // bindings come before any binding the callers append.
    snmp_pdu_add_variable(pdu, kSysUpTime, OID_LENGTH(kSysUpTime), ASN_TIMETICKS, &ticks,
                          sizeof ticks);
    // For an object identifier value the length is the array's size in bytes, not its count of
    // sub-identifiers.
    snmp_pdu_add_variable(pdu, kSnmpTrapOid, OID_LENGTH(kSnmpTrapOid), ASN_OBJECT_ID, kTrapOid,
                          sizeof kTrapOid);
    return pdu;
}

// Encodes the message and frees the PDU; returns the encoded size.
std::size_t encodeAndFree(Library& lib, netsnmp_pdu* pdu) {
    // Static, so every call reuses the same 64 KiB without allocating.
    static u_char buffer[1 << 16];
    u_char* out = buffer;
    size_t size = sizeof buffer;
    size_t offset = 0;
    // snmp_build reports the number of bytes it wrote through offset, and that number is the size
    // returned to callers.
    snmp_build(&out, &size, &offset, &lib.session, pdu);
    snmp_free_pdu(pdu);
    return offset;
}

}  // namespace

// Never inlined (not even by link-time optimisation), so that codec_instructions.sh can count
// the instructions of exactly one call.
[[gnu::noinline]] std::size_t buildTrap(int bindings) {
    Library& lib = library();
    netsnmp_pdu* pdu = newTrap();
    for (int i = 0; i < bindings; ++i) {
        // Matches the benchmark's dotted names: binding i ends in i + 1, so i = 0 gives
        // ...32473.1.1.
        const oid name[] = {1, 3, 6, 1, 4, 1, 32473, 1, static_cast<oid>(i + 1)};
        // sizeof kText - 1 drops the terminating zero, so the value is the 24 characters of text.
        snmp_pdu_add_variable(pdu, name, OID_LENGTH(name), ASN_OCTET_STR, kText, sizeof kText - 1);
    }
    return encodeAndFree(lib, pdu);
}

[[gnu::noinline]] std::size_t buildTrapFromText(const std::vector<std::string>& names,
                                                int bindings) {
    Library& lib = library();
    netsnmp_pdu* pdu = newTrap();
    for (int i = 0; i < bindings; ++i) {
        oid name[MAX_OID_LEN];
        size_t length = MAX_OID_LEN;
        // read_objid fills name and sets length to the number of sub-identifiers it parsed; if
        // parsing fails, length is set to 0.
        if (!read_objid(names[static_cast<std::size_t>(i)].c_str(), name, &length)) length = 0;
        snmp_pdu_add_variable(pdu, name, length, ASN_OCTET_STR, kText, sizeof kText - 1);
    }
    return encodeAndFree(lib, pdu);
}

[[gnu::noinline]] int decode(std::vector<unsigned char>& datagram) {
    Library& lib = library();
    // calloc provides a zeroed PDU for snmp_parse to fill; snmp_free_pdu later releases it
    // together with whatever parsing attached to it.
    auto* pdu = static_cast<netsnmp_pdu*>(std::calloc(1, sizeof(netsnmp_pdu)));
    snmp_parse(nullptr, &lib.session, pdu, datagram.data(), datagram.size());
    int count = 0;
    // Counts the bindings by walking the linked list of variables.
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable) ++count;
    snmp_free_pdu(pdu);
    return count;
}

}  // namespace peer
