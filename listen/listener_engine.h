#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrune {

// kestrune-listen's own SNMP engine: the authoritative engine of the SNMPv3 InformRequests
// sent to it.

// Its engine ID when --engine-id is not given. A sender localizes its keys to this ID after
// discovering it, so it stays the same for a host across runs: RFC 3411 form, enterprise
// 32473 with the top bit set (80 00 7e d9), format 5 (octets), then 12 bytes of a keyed hash
// of the host's identity (the first readable of /etc/machine-id and /var/lib/dbus/machine-id,
// else the host name), never the identity itself. The hash is keyed for the receiver, so the
// ID differs from the one the kestrune sender derives on the same host: the two are distinct
// engines, and a manager holding users for one must not mistake the other for it.
std::vector<std::uint8_t> listenerEngineId();
// The same derivation from a given host identity.
std::vector<std::uint8_t> listenerEngineIdFrom(std::string_view identity);

// The engine's boots and time (RFC 3414 2.2.2). The receiver keeps no state between runs, so
// both come from the real-time clock: boots 1 and the seconds since 2020-01-01 00:00:00 UTC
// (boots counting up each 2^31 - 1 seconds, from 2088 on). A sender that learnt them keeps
// an estimate that stays right across restarts of the receiver, so it is not sent a
// notInTimeWindow Report after each one.
struct EngineClock {
    std::uint32_t boots = 0;
    std::uint32_t time = 0;
};
EngineClock engineClockAt(std::int64_t unixSeconds);

}  // namespace kestrune
