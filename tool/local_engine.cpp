#include "tool/local_engine.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "security/secret_bytes.h"
#include "security/usm_crypto.h"

using namespace kestrune;

namespace {

constexpr std::int64_t kEpoch = 1577836800;  // 2020-01-01 00:00:00 UTC
constexpr std::int64_t kMaxTime = 2147483647;

// A fixed key for kestrune's engine ID, so the hash of the host identity is this
// application's own and tells nothing about the identity used elsewhere.
constexpr char kPurpose[] = "kestrune SNMP engine ID";

// The first line of a small file, without trailing blanks; empty when it cannot be read.
// Plain reads rather than a stream: the stream library's start-up would weigh on every run.
std::string FirstLine(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0) return {};
    std::string line(buffer, static_cast<std::size_t>(got));
    line.resize(std::min(line.find('\n'), line.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

std::vector<std::uint8_t> EngineIdFromIdentity(std::string_view identity) {
    // HMAC-SHA-256 keyed with the identity, as machine-id(5) recommends.
    const SecretBytes key(reinterpret_cast<const std::uint8_t*>(identity.data()), identity.size());
    std::array<std::uint8_t, 24> digest{};
    const std::span<const std::uint8_t> purpose(reinterpret_cast<const std::uint8_t*>(kPurpose),
                                                sizeof kPurpose - 1);
    computeDigest(AuthProtocol::kSha256, key, purpose, digest);
    std::vector<std::uint8_t> id(17);
    constexpr std::uint8_t kHead[] = {0x80, 0x00, 0x7e, 0xd9, 0x05};
    std::copy(std::begin(kHead), std::end(kHead), id.begin());
    std::copy(digest.begin(), digest.begin() + 12, id.begin() + 5);
    return id;
}

std::vector<std::uint8_t> DefaultEngineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const std::string id = FirstLine(path);
        if (!id.empty()) return EngineIdFromIdentity(id);
    }
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return EngineIdFromIdentity(name);
}

EngineClock EngineClockAt(std::int64_t unixSeconds) {
    const std::int64_t elapsed = unixSeconds > kEpoch ? unixSeconds - kEpoch : 0;
    return {static_cast<std::uint32_t>(1 + elapsed / kMaxTime),
            static_cast<std::uint32_t>(elapsed % kMaxTime)};
}

EngineClock EngineClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return EngineClockAt(now.tv_sec);
}
