#!/usr/bin/python3
"""Decodes one SNMPv1 or SNMPv2c message, given as hex bytes on standard input, with pysnmp's
decoder (an implementation independent of ours) and prints its fields. Exits 1 when the bytes
are not exactly one well-formed message."""
import sys

from pyasn1.codec.ber import decoder
from pysnmp.proto import api


def main():
    data = bytes.fromhex("".join(sys.stdin.read().split()))
    try:
        version = int(api.decodeMessageVersion(data))
        module = api.protoModules[version]
        message, rest = decoder.decode(data, asn1Spec=module.Message())
    except Exception as error:  # the decoder's refusals come as several exception types
        print(f"not a well-formed message: {error}", file=sys.stderr)
        return 1
    if rest:
        print(f"{len(rest)} bytes after the message", file=sys.stderr)
        return 1
    pdu = module.apiMessage.getPDU(message)
    print(f"version {version}, community {module.apiMessage.getCommunity(message).prettyPrint()}")
    print(pdu.prettyPrint())
    return 0


if __name__ == "__main__":
    sys.exit(main())
