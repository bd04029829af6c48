#!/usr/bin/python3
"""Sends one notification with pysnmp, for the receiver's interoperation tests.

Usage: pysnmp_notify.py HOST PORT KIND [USER AUTH AUTHPASS PRIV PRIVPASS]
  KIND: trap-v1 | trap-v2c | inform-v2c | trap-v3 | inform-v3
  AUTH: none, MD5, SHA, SHA-224, SHA-256, SHA-384, SHA-512; PRIV: none, AES, AES-192, AES-256
Exit status 0 when the trap was sent or the inform acknowledged, 1 otherwise.
"""
import sys

from pysnmp.hlapi import (CommunityData, ContextData, NotificationType, ObjectIdentity,
                          ObjectType, OctetString, SnmpEngine, UdpTransportTarget, UsmUserData,
                          sendNotification, usmAesCfb128Protocol, usmAesCfb192Protocol,
                          usmAesCfb256Protocol, usmHMAC128SHA224AuthProtocol,
                          usmHMAC192SHA256AuthProtocol, usmHMAC256SHA384AuthProtocol,
                          usmHMAC384SHA512AuthProtocol, usmHMACMD5AuthProtocol,
                          usmHMACSHAAuthProtocol, usmNoAuthProtocol, usmNoPrivProtocol)
from pysnmp.proto.rfc1902 import Integer32

AUTH = {"none": usmNoAuthProtocol, "MD5": usmHMACMD5AuthProtocol, "SHA": usmHMACSHAAuthProtocol,
        "SHA-224": usmHMAC128SHA224AuthProtocol, "SHA-256": usmHMAC192SHA256AuthProtocol,
        "SHA-384": usmHMAC256SHA384AuthProtocol, "SHA-512": usmHMAC384SHA512AuthProtocol}
PRIV = {"none": usmNoPrivProtocol, "AES": usmAesCfb128Protocol,
        "AES-192": usmAesCfb192Protocol, "AES-256": usmAesCfb256Protocol}


def main(argv):
    host, port, kind = argv[1], int(argv[2]), argv[3]
    if kind.endswith("v3"):
        user, auth, auth_pass, priv, priv_pass = argv[4:9]
        security = UsmUserData(user,
                               authKey=auth_pass if auth != "none" else None,
                               privKey=priv_pass if priv != "none" else None,
                               authProtocol=AUTH[auth], privProtocol=PRIV[priv])
    else:
        security = CommunityData("pysnmp-" + kind, mpModel=0 if kind == "trap-v1" else 1)
    notify = "inform" if kind.startswith("inform") else "trap"
    notification = NotificationType(ObjectIdentity("1.3.6.1.6.3.1.1.5.1")).addVarBinds(
        ObjectType(ObjectIdentity("1.3.6.1.2.1.1.5.0"), OctetString("from pysnmp")),
        ObjectType(ObjectIdentity("1.3.6.1.4.1.32473.1.1"), Integer32(-9)))
    error, status, _, _ = next(sendNotification(
        SnmpEngine(), security, UdpTransportTarget((host, port), timeout=3, retries=1),
        ContextData(), notify, notification))
    if error or status:
        print(error or status, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
