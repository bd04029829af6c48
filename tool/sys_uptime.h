#pragma once

#include <cstdint>

// Reads the time since the system started.
class LinuxSysUpTime {
  public:
    // Hundredths of a second since boot, from a file in the format of /proc/uptime ("S.F ...":
    // whole seconds, a point, hundredths), as S * 100 + F modulo 2^32. 0 when the file cannot
    // be read or does not start with two numbers around a point.
    std::uint32_t SysUpTime(const char* path = "/proc/uptime") const;
};
