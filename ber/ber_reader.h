#pragma once

#include <cstdint>
#include <span>

namespace kestrune {

// A strict, bounded view over received BER bytes, for the decoders that carry security
// decisions. It holds [cursor, end) and never looks outside it. Every read either succeeds,
// delivers the item and moves past it, or fails and leaves the reader as it was. Only the
// definite length form with at most four length bytes is accepted; every element must fit
// inside the reader; a constructed element is read through a sub-reader that covers exactly
// its contents, and the caller checks AtEnd() on it before trusting what it read.
class BerReader {
  public:
    BerReader() = default;
    explicit BerReader(std::span<const std::uint8_t> bytes)
        : mCursor(bytes.data()), mEnd(bytes.data() + bytes.size()) {}

    [[nodiscard]] bool AtEnd() const { return mCursor == mEnd; }
    // The bytes not yet read.
    std::span<const std::uint8_t> Rest() const {
        return {mCursor, static_cast<std::size_t>(mEnd - mCursor)};
    }
    // The tag of the next element, without reading it; false at the end.
    [[nodiscard]] bool PeekTag(std::uint8_t& tag) const;

    // Any one element: its tag, its contents (no copy), and the whole element (tag, length
    // field and contents) for a caller that must locate it in the message.
    [[nodiscard]] bool ReadElement(std::uint8_t& tag, std::span<const std::uint8_t>& contents,
                                   std::span<const std::uint8_t>* whole = nullptr);
    // An element with tag `expected` (false for any other tag).
    [[nodiscard]] bool ReadTagged(std::uint8_t expected, std::span<const std::uint8_t>& contents);
    // An INTEGER that fits in 64 bits, two's complement, 1..8 content bytes, minimal or not.
    [[nodiscard]] bool ReadInteger(std::int64_t& value);
    // An INTEGER within [low, high].
    [[nodiscard]] bool ReadInteger(std::int64_t low, std::int64_t high, std::int64_t& value);
    // An OCTET STRING's contents, no copy.
    [[nodiscard]] bool ReadOctets(std::span<const std::uint8_t>& contents);
    // A constructed element with tag `expected` (0x30 for SEQUENCE); `inner` covers exactly
    // its contents.
    [[nodiscard]] bool Enter(std::uint8_t expected, BerReader& inner);

  private:
    const std::uint8_t* mCursor = nullptr;
    const std::uint8_t* mEnd = nullptr;
};

}  // namespace kestrune
