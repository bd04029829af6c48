/*
 * Every path that drops secret bytes (destruction, move assignment, Truncate, Clear) goes through
 * wipeBytes before the memory is released. The move constructor hands the allocation over and
 * zeroes the source's size, so the source later wipes and frees nothing.
 */
#include "security/secret_bytes.h"

#include <string.h>  // explicit_bzero

#include <cstring>
#include <utility>

namespace kestrune {

void wipeBytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0) explicit_bzero(data, size);
}

SecretBytes::SecretBytes(std::size_t size)
    : mBytes(size ? std::make_unique<std::uint8_t[]>(size) : nullptr), mSize(size) {}

SecretBytes::SecretBytes(const std::uint8_t* data, std::size_t size) : SecretBytes(size) {
    if (size) std::memcpy(mBytes.get(), data, size);
}

SecretBytes SecretBytes::FromText(std::string_view text) {
    return SecretBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

SecretBytes::~SecretBytes() {
    Clear();
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : mBytes(std::move(other.mBytes)), mSize(std::exchange(other.mSize, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        // The old secret is wiped before the incoming allocation takes its place.
        Clear();
        mBytes = std::move(other.mBytes);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

SecretBytes SecretBytes::Clone() const {
    return SecretBytes(mBytes.get(), mSize);
}

void SecretBytes::Truncate(std::size_t size) {
    // A size at or past the current one leaves the buffer unchanged, so Truncate never grows it.
    if (size >= mSize) return;
    wipeBytes(mBytes.get() + size, mSize - size);
    mSize = size;
}

void SecretBytes::Clear() {
    // The capacity may exceed the size after Truncate; the bytes beyond were wiped then.
    wipeBytes(mBytes.get(), mSize);
    mBytes.reset();
    mSize = 0;
}

}  // namespace kestrune
