#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace kestrune {

// A buffer for passphrases and keys. Its bytes are wiped (explicit_bzero) before the memory
// is released, when the buffer is destroyed, moved from or resized, so a secret is never left
// in freed memory. It cannot be copied by accident (only Clone() copies) and has no stream
// operator or text conversion, so it cannot reach a log or a display by mistake.
//
// A moved-from buffer is empty.
class SecretBytes {
  public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    // A copy of [data, data + size).
    SecretBytes(const std::uint8_t* data, std::size_t size);
    explicit SecretBytes(std::span<const std::uint8_t> bytes)
        : SecretBytes(bytes.data(), bytes.size()) {}
    // The bytes of a text (a passphrase), without a terminating zero. The caller still owns
    // and must wipe the text it passed.
    static SecretBytes FromText(std::string_view text);
    ~SecretBytes();

    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // An explicit copy, for the rare place that must keep the secret twice.
    SecretBytes Clone() const;

    const std::uint8_t* data() const { return mBytes.get(); }
    std::uint8_t* data() { return mBytes.get(); }
    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    std::span<const std::uint8_t> bytes() const { return {mBytes.get(), mSize}; }
    // The bytes seen as text (for a passphrase held here); never for display.
    std::string_view text() const {
        return {reinterpret_cast<const char*>(mBytes.get()), mSize};
    }
    // Keeps the first `size` bytes and wipes the rest. REQUIRES: size <= size().
    void Truncate(std::size_t size);
    // Wipes every byte and becomes empty.
    void Clear();

  private:
    std::unique_ptr<std::uint8_t[]> mBytes;
    std::size_t mSize = 0;
};

// Wipes [data, data + size) in a way the compiler cannot drop.
void wipeBytes(void* data, std::size_t size);

}  // namespace kestrune
