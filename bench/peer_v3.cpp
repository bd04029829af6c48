/*
 * Encodes an authPriv SNMPv3 trap through the peer library for the v3 benchmark. One lazily built
 * Library starts the library once and points its on-disk engine state at a fresh temporary folder.
 * It then fills one session with the user's security settings, both passphrase-derived keys and
 * the fixed engine identity, boots and time, and create_user_from_session registers that user.
 * buildTrap fetches this session, builds a PDU that owns its context fields and carries the two
 * standard bindings plus the requested OCTET STRING bindings, encodes it into a static buffer and
 * frees the PDU before returning the size.
 */
#include "peer_v3.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>

namespace peer_v3 {
namespace {

// Serves as both the security engine and the context engine; its length is taken with sizeof, so
// it carries no terminator. These arrays are not const because the session fields hold non-const
// pointers.
u_char kEngine[] = {0x80, 0x00, 0x7e, 0xd9, 0x04, 't', 'e', 's', 't', '\n'};
char kUser[] = "kestrel";
char kAuthPass[] = "maplesyrup";
char kPrivPass[] = "privacy-pass-77";

struct Library {
    netsnmp_session session{};
    Library() {
        // No configuration files and no MIB files: only the codec is measured. The library
        // keeps engine state on disk: in a fresh folder of its own, never the machine's.
        setenv("MIBS", "", 1);
        // mkdtemp rewrites the trailing X's in place, so the array must be writable, and it is
        // static so that the path outlives the constructor; if mkdtemp fails, SNMP_PERSISTENT_DIR
        // is not set.
        static char persistent[] = "/tmp/kestrune-bench-v3-XXXXXX";
        if (mkdtemp(persistent) != nullptr) setenv("SNMP_PERSISTENT_DIR", persistent, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        init_snmp("kestrune-bench-v3");
        snmp_sess_init(&session);
        session.version = SNMP_VERSION_3;
        session.securityModel = SNMP_SEC_MODEL_USM;
        session.securityName = kUser;
        session.securityNameLen = std::strlen(kUser);
        session.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
        session.securityAuthProto = usmHMAC192SHA256AuthProtocol;
        session.securityAuthProtoLen = OID_LENGTH(usmHMAC192SHA256AuthProtocol);
        // The key length starts at the buffer's capacity, and generate_Ku overwrites it with the
        // length it produced.
        session.securityAuthKeyLen = USM_AUTH_KU_LEN;
        generate_Ku(session.securityAuthProto, session.securityAuthProtoLen,
                    reinterpret_cast<u_char*>(kAuthPass), std::strlen(kAuthPass),
                    session.securityAuthKey, &session.securityAuthKeyLen);
        session.securityPrivProto = usmAESPrivProtocol;
        session.securityPrivProtoLen = OID_LENGTH(usmAESPrivProtocol);
        session.securityPrivKeyLen = USM_PRIV_KU_LEN;
        // The privacy key is also derived with the authentication protocol's hash rather than the
        // privacy protocol, which is how USM passphrase-to-key derivation works.
        generate_Ku(session.securityAuthProto, session.securityAuthProtoLen,
                    reinterpret_cast<u_char*>(kPrivPass), std::strlen(kPrivPass),
                    session.securityPrivKey, &session.securityPrivKeyLen);
        session.securityEngineID = kEngine;
        session.securityEngineIDLen = sizeof kEngine;
        session.contextEngineID = kEngine;
        session.contextEngineIDLen = sizeof kEngine;
        session.engineBoots = 1;
        // Boots and time are fixed here and match the values our own side puts in its message, so
        // the two messages carry the same security parameters.
        session.engineTime = 100;
        // Localizes the keys for the engine and records the user, once.
        create_user_from_session(&session);
    }
};

Library& library() {
    static Library instance;
    return instance;
}

const oid kSysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const oid kSnmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
const oid kTrapOid[] = {1, 3, 6, 1, 4, 1, 32473, 0, 1};
constexpr char kText[] = "interface eth0 went down";

}  // namespace

[[gnu::noinline]] std::size_t buildTrap(int bindings, std::vector<unsigned char>* out) {
    Library& lib = library();
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP2);
    pdu->version = SNMP_VERSION_3;
    pdu->reqid = 1234;
    pdu->msgid = 4321;
    // The PDU owns its context fields (freed with it).
    pdu->contextEngineID = static_cast<u_char*>(std::malloc(sizeof kEngine));
    std::memcpy(pdu->contextEngineID, kEngine, sizeof kEngine);
    pdu->contextEngineIDLen = sizeof kEngine;
    // Even the empty context name gets a zeroed one-byte allocation, so the PDU owns a valid empty
    // string that it can free.
    pdu->contextName = static_cast<char*>(std::calloc(1, 1));
    pdu->contextNameLen = 0;
    const u_long ticks = 100;
    snmp_pdu_add_variable(pdu, kSysUpTime, OID_LENGTH(kSysUpTime), ASN_TIMETICKS, &ticks,
                          sizeof ticks);
    snmp_pdu_add_variable(pdu, kSnmpTrapOid, OID_LENGTH(kSnmpTrapOid), ASN_OBJECT_ID, kTrapOid,
                          sizeof kTrapOid);
    for (int i = 0; i < bindings; ++i) {
        const oid name[] = {1, 3, 6, 1, 4, 1, 32473, 1, static_cast<oid>(i + 1)};
        snmp_pdu_add_variable(pdu, name, OID_LENGTH(name), ASN_OCTET_STR, kText, sizeof kText - 1);
    }
    // Static 64 KiB scratch space shared by every call; size stays at the buffer's full length
    // while offset counts the bytes written.
    static u_char buffer[1 << 16];
    u_char* packet = buffer;
    size_t size = sizeof buffer;
    size_t offset = 0;
    // The session's USM settings apply during this call, so authentication and encryption use the
    // user registered at construction.
    const int status = snmp_build(&packet, &size, &offset, &lib.session, pdu);
    snmp_free_pdu(pdu);
    // Failure returns 0 and leaves out untouched.
    if (status != 0) return 0;
    // The library encodes backwards: the message ends at the end of the buffer.
    if (out != nullptr) out->assign(packet + size - offset, packet + size);
    return offset;
}

}  // namespace peer_v3
