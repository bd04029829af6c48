#!/usr/bin/python3
"""A second, independent SNMPv3 notification receiver for the interoperation tests.

Built on Debian's python3-pysnmp4. It listens on 127.0.0.1 at a port the kernel chooses and
prints that port as "PORT n" on its first line. Each user given with --user is configured
twice: localized to --trap-engine (the sender is authoritative for traps) and to the
receiver's own engine (the receiver is authoritative for informs, which it acknowledges).
Every notification it accepts is printed as one block:

    NOTIFICATION pdu=<PDU class> user=<name> level=<1|2|3> context=<name>
    <oid> = <value class>: <value>
    ...
    END

It ends by itself after --lifetime seconds, so a test that loses track of it leaves nothing
running for long.
"""

import argparse
import signal
import sys

from pysnmp.carrier.asyncore.dgram import udp
from pysnmp.entity import config, engine
from pysnmp.entity.rfc3413 import ntfrcv
from pysnmp.proto import rfc1902

AUTH = {
    "MD5": config.usmHMACMD5AuthProtocol,
    "SHA": config.usmHMACSHAAuthProtocol,
    "SHA-224": config.usmHMAC128SHA224AuthProtocol,
    "SHA-256": config.usmHMAC192SHA256AuthProtocol,
    "SHA-384": config.usmHMAC256SHA384AuthProtocol,
    "SHA-512": config.usmHMAC384SHA512AuthProtocol,
    "none": config.usmNoAuthProtocol,
}
# AES-192 and AES-256 with the key extension the other receiver (snmptrapd) speaks.
PRIV = {
    "AES": config.usmAesCfb128Protocol,
    "AES-192": config.usmAesBlumenthalCfb192Protocol,
    "AES-256": config.usmAesBlumenthalCfb256Protocol,
    "none": config.usmNoPrivProtocol,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trap-engine", required=True, help="hex engine ID of the trap sender")
    parser.add_argument("--user", nargs=5, action="append", default=[],
                        metavar=("NAME", "AUTH", "AUTHPASS", "PRIV", "PRIVPASS"))
    parser.add_argument("--lifetime", type=int, default=60)
    args = parser.parse_args()

    signal.signal(signal.SIGALRM, lambda *_: sys.exit(0))
    signal.alarm(args.lifetime)

    snmp_engine = engine.SnmpEngine()
    transport = udp.UdpTransport().openServerMode(("127.0.0.1", 0))
    config.addTransport(snmp_engine, udp.domainName, transport)
    trap_engine = rfc1902.OctetString(hexValue=args.trap_engine)
    for name, auth, auth_pass, priv, priv_pass in args.user:
        keys = dict(authProtocol=AUTH[auth], privProtocol=PRIV[priv])
        if auth != "none":
            keys["authKey"] = auth_pass
        if priv != "none":
            keys["privKey"] = priv_pass
        config.addV3User(snmp_engine, name, securityEngineId=trap_engine, **keys)
        config.addV3User(snmp_engine, name, **keys)

    # The security facts of the message being handled, caught as the engine receives it.
    seen = {}

    def observe(_engine, _point, variables, _ctx):
        seen.update(pdu=variables["pdu"].__class__.__name__,
                    user=variables["securityName"], level=variables["securityLevel"],
                    context=variables["contextName"])

    snmp_engine.observer.registerObserver(observe, "rfc3412.receiveMessage:request")

    def notified(_engine, _state, _context_engine, context_name, var_binds, _ctx):
        lines = ["NOTIFICATION pdu=%s user=%s level=%s context=%s" % (
            seen.get("pdu"), seen.get("user"), seen.get("level"), context_name)]
        for oid, value in var_binds:
            lines.append("%s = %s: %s" % (oid.prettyPrint(), value.__class__.__name__,
                                          value.prettyPrint()))
        lines.append("END")
        print("\n".join(lines), flush=True)

    ntfrcv.NotificationReceiver(snmp_engine, notified)
    print("PORT %d" % transport.socket.getsockname()[1], flush=True)
    snmp_engine.transportDispatcher.jobStarted(1)
    snmp_engine.transportDispatcher.runDispatcher()


if __name__ == "__main__":
    main()
