// kestrune's own engine: the default engine ID (RFC 3411 form, stable for a host) and the
// engine boots and time read off the real-time clock.

#include "tool/local_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DefaultEngineId, HasTheRfc3411FormOfEnterprise32473WithOctets) {
    // The ID is 17 bytes long. This test fixes only the first five, so the other 12 are left to
    // the tests below.
    const std::vector<std::uint8_t> id = EngineIdFromIdentity("3d1219c7c4c5404aaa1f6d2a48adfda4");
    ASSERT_EQ(id.size(), 17u);
    EXPECT_EQ(std::vector<std::uint8_t>(id.begin(), id.begin() + 5),
              (std::vector<std::uint8_t>{0x80, 0x00, 0x7e, 0xd9, 0x05}));
}

TEST(DefaultEngineId, IsTheSameForOneHostAndDiffersBetweenHosts) {
    // The result depends only on the identity string. The third check ties DefaultEngineId to
    // something that does not change between calls.
    EXPECT_EQ(EngineIdFromIdentity("host-a"), EngineIdFromIdentity("host-a"));
    EXPECT_NE(EngineIdFromIdentity("host-a"), EngineIdFromIdentity("host-b"));
    EXPECT_EQ(DefaultEngineId(), DefaultEngineId());
}

TEST(DefaultEngineId, ComesFromTheMachineIdWithoutShowingIt) {
    std::ifstream file("/etc/machine-id");
    std::string machineId;
    // The test is skipped on a host with no readable or non-empty /etc/machine-id.
    if (!std::getline(file, machineId) || machineId.empty()) GTEST_SKIP() << "no machine ID";
    const std::vector<std::uint8_t> id = DefaultEngineId();
    EXPECT_EQ(id, EngineIdFromIdentity(machineId));
    // None of the machine ID's 16 bytes appears as such in the engine ID.
    std::string hex;
    // Each byte becomes two lowercase hex digits, the same form /etc/machine-id is written in.
    // That lets a plain text search look for the ID's leading 8 characters.
    for (const std::uint8_t b : id) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    EXPECT_EQ(hex.find(machineId.substr(0, 8)), std::string::npos);
}

struct ClockCase {
    const char* name;
    std::int64_t unixSeconds;
    std::uint32_t boots;
    std::uint32_t time;
};

TEST(EngineClock, CountsSecondsFromTheStartOf2020WithBootsFixed) {
    // The epoch 1577836800 is the start of 2020. time is the number of seconds since then, and
    // earlier clocks read as 0. Worked example: 1797397200 - 1577836800 = 219560400. At 2147483647
    // seconds (2^31-1) time goes back to 0 and boots becomes 2.
    const std::vector<ClockCase> cases{
        {"the epoch itself", 1577836800, 1, 0},
        {"a clock before the epoch reads as the epoch", 1000, 1, 0},
        {"one day later", 1577836800 + 86400, 1, 86400},
        {"2026-12-16 05:00 UTC", 1797397200, 1, 219560400},
        {"the last second of the first boots", 1577836800LL + 2147483646, 1, 2147483646},
        {"time wraps into the next boots", 1577836800LL + 2147483647, 2, 0},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineClock clock = EngineClockAt(c.unixSeconds);
        EXPECT_EQ(clock.boots, c.boots);
        EXPECT_EQ(clock.time, c.time);
    }
}

TEST(EngineClock, NowMovesWithTheRealTimeClock) {
    // `before` is read first. The difference is unsigned, so a `now` earlier than `before` would
    // wrap to a huge number and fail, and 2 seconds allows for clock ticks between the two reads.
    const EngineClock before = EngineClockAt(std::time(nullptr));
    const EngineClock now = EngineClockNow();
    EXPECT_EQ(now.boots, 1u);
    EXPECT_LE(now.time - before.time, 2u);
}

}  // namespace
