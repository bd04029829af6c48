#include "security/engine_times.h"

namespace kestrune {

namespace {
constexpr std::uint32_t kMaxBoots = 2147483647u;
constexpr std::int64_t kTimeWindow = 150;
}  // namespace

bool EngineTimes::Accept(std::span<const std::uint8_t> engineId, std::uint32_t boots,
                         std::uint32_t time, std::int64_t now) {
    if (boots >= kMaxBoots) return false;
    std::string key(reinterpret_cast<const char*>(engineId.data()), engineId.size());
    const auto found = mRecords.find(key);
    if (found == mRecords.end()) {
        mRecords.emplace(std::move(key), Record{boots, time, now});
        return true;
    }
    Record& record = found->second;
    if (boots < record.boots) return false;
    const std::int64_t estimate = static_cast<std::int64_t>(record.time) + (now - record.acceptedAt);
    if (boots == record.boots && static_cast<std::int64_t>(time) < estimate - kTimeWindow) {
        return false;
    }
    // RFC 3414 3.2 step 7 (b): the record moves on when boots grows, or the time is later
    // than the latest received time.
    if (boots > record.boots || time > record.time) record = Record{boots, time, now};
    return true;
}

}  // namespace kestrune
