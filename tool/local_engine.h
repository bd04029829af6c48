#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

// kestrune's own SNMP engine, the authoritative engine of the SNMPv3 traps it sends.

// The engine ID used when --engine-id is not given. It must stay the same for a host across
// runs and reboots, because a manager holds a trap sender's users localized to its engine ID
// and is configured with it once. RFC 3411 form: enterprise 32473 with the top bit set
// (80 00 7e d9), format 5 (octets), then 12 bytes of a keyed hash of the host's identity: the
// first readable of /etc/machine-id and /var/lib/dbus/machine-id, else the host name. The
// machine ID itself is never shown, as machine-id(5) asks: only a hash of it leaves the host.
std::vector<std::uint8_t> DefaultEngineId();
// The same derivation from a given host identity text.
std::vector<std::uint8_t> EngineIdFromIdentity(std::string_view identity);

// The boots and time of kestrune's engine.
struct EngineClock {
    std::uint32_t boots;
    std::uint32_t time;
};

// A process that sends one trap and ends has no boots to count and no uptime of its own, yet
// a strict receiver (RFC 3414 3.2 step 7b) drops a trap whose boots went down or whose time
// lies more than 150 s behind what it last saw plus the seconds elapsed since. So the engine
// time is read off the real-time clock: seconds since 2020-01-01 00:00:00 UTC, with boots 1.
// Every run, across reboots and any pause, then carries the time a receiver estimates, and
// nothing needs to be configured or stored. The time reaches 2^31 - 1 in 2088; from there
// boots counts up once per 2^31 - 1 seconds, which a receiver also accepts. A clock that goes
// back by more than 150 s between two runs is the one case a strict receiver refuses.
EngineClock EngineClockAt(std::int64_t unixSeconds);
// EngineClockAt for the real-time clock now.
EngineClock EngineClockNow();
