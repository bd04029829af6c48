#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace kestrune {

// Timeliness of received authenticated messages at a non-authoritative receiver (a trap
// receiver), RFC 3414 section 3.2 step 7 (b): per authoritative engine ID it keeps the latest
// boots and time accepted and the local time they were accepted at.
class EngineTimes {
  public:
    // Checks a message from `engineId` carrying `boots` and `time`, `now` being the local
    // clock in seconds (any monotonic origin). Refused (false): boots 2147483647; boots lower
    // than the latest; same boots and time more than 150 s behind the estimate of the
    // engine's time (latest time + seconds elapsed since). Accepted (true): anything else, the
    // first message of an engine included; a message that moves boots or time forward
    // updates the record.
    [[nodiscard]] bool Accept(std::span<const std::uint8_t> engineId, std::uint32_t boots,
                              std::uint32_t time, std::int64_t now);

  private:
    struct Record {
        std::uint32_t boots;
        std::uint32_t time;
        std::int64_t acceptedAt;
    };
    // Keyed by the engine ID's bytes held in a string.
    std::map<std::string, Record> mRecords;
};

}  // namespace kestrune
