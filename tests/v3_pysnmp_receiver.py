#!/usr/bin/python3
"""An independent SNMPv3 notification receiver for the interoperation test, built on Debian's
python3-pysnmp4. It knows one user per authentication and privacy protocol, localized to the
sending engine, listens on a free loopback port and prints, for every notification it accepts:

    NOTIFICATION <user> <security level>
    <oid>|<value type>|<value>
    ...
    END

Usage: v3_pysnmp_receiver.py PORT_FILE COUNT
The chosen port is written to PORT_FILE once the receiver listens; it exits after COUNT
notifications, or after 60 seconds.
"""
import signal
import sys

from pysnmp.carrier.asyncore.dgram import udp
from pysnmp.entity import config, engine
from pysnmp.entity.rfc3413 import ntfrcv
from pysnmp.proto.api import v2c

ENGINE_ID = "80007ed904746573740a"
AUTH_PASS = "maplesyrup"
PRIV_PASS = "privacy-pass-77"
AUTH = [("md5", config.usmHMACMD5AuthProtocol), ("sha", config.usmHMACSHAAuthProtocol),
        ("sha-224", config.usmHMAC128SHA224AuthProtocol),
        ("sha-256", config.usmHMAC192SHA256AuthProtocol),
        ("sha-384", config.usmHMAC256SHA384AuthProtocol),
        ("sha-512", config.usmHMAC384SHA512AuthProtocol)]
PRIV = [("none", config.usmNoPrivProtocol), ("aes-128", config.usmAesCfb128Protocol),
        ("aes-192", config.usmAesBlumenthalCfb192Protocol),
        ("aes-256", config.usmAesBlumenthalCfb256Protocol)]

port_file, wanted = sys.argv[1], int(sys.argv[2])
signal.alarm(60)

snmp_engine = engine.SnmpEngine()
transport = udp.UdpTransport().openServerMode(("127.0.0.1", 0))
config.addTransport(snmp_engine, udp.domainName, transport)
for auth_name, auth in AUTH:
    for priv_name, priv in PRIV:
        user = auth_name + "-" + priv_name
        if priv_name == "none":
            config.addV3User(snmp_engine, user, auth, AUTH_PASS,
                             securityEngineId=v2c.OctetString(hexValue=ENGINE_ID))
        else:
            config.addV3User(snmp_engine, user, auth, AUTH_PASS, priv, PRIV_PASS,
                             securityEngineId=v2c.OctetString(hexValue=ENGINE_ID))

security = {}


def on_request(snmp_engine, exec_point, variables, cb_ctx):
    security["user"] = str(variables["securityName"])
    security["level"] = int(variables["securityLevel"])


snmp_engine.observer.registerObserver(on_request, "rfc3412.receiveMessage:request")
received = [0]


def on_notification(snmp_engine, state_reference, context_engine_id, context_name, var_binds,
                    cb_ctx):
    lines = ["NOTIFICATION %s %d" % (security.get("user"), security.get("level", 0))]
    for name, value in var_binds:
        lines.append("%s|%s|%s" % (name.prettyPrint(), value.__class__.__name__,
                                   value.prettyPrint()))
    lines.append("END")
    print("\n".join(lines), flush=True)
    received[0] += 1
    if received[0] >= wanted:
        snmp_engine.transportDispatcher.jobFinished(1)


ntfrcv.NotificationReceiver(snmp_engine, on_notification)
with open(port_file + ".tmp", "w") as out:
    out.write("%d\n" % transport.socket.getsockname()[1])
import os  # noqa: E402
os.rename(port_file + ".tmp", port_file)
snmp_engine.transportDispatcher.jobStarted(1)
try:
    snmp_engine.transportDispatcher.runDispatcher()
finally:
    snmp_engine.transportDispatcher.closeDispatcher()
