#include "tool/sys_uptime.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>


std::uint32_t LinuxSysUpTime::SysUpTime(const char* path) const {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[64];
    ssize_t got;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';

    // Two decimal numbers separated by a point, each read as "%ld" reads it (leading white
    // space and a sign allowed). Only the first line's first two numbers matter.
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end == text || *end != '.') return 0;
    char* const fractionStart = end + 1;
    const long fraction = std::strtol(fractionStart, &end, 10);
    if (end == fractionStart) return 0;
    return static_cast<std::uint32_t>(seconds) * 100u + static_cast<std::uint32_t>(fraction);
}
