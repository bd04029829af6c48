/*
 * A move-only byte buffer that keeps up to 32 bytes in an inline array and moves to one heap block
 * once more room is reserved; data() picks whichever is live by whether the heap pointer is set.
 * Every writer (assign, append, push_back) goes through reserve, which grows to at least double
 * the current capacity and carries the live bytes over. Once on the heap the buffer stays there:
 * clear and a smaller assign only reset the size. Moving hands over the heap block, or copies the
 * live inline bytes, and leaves the source empty with inline capacity.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrune {

// The contents of a value: at most 65535 bytes, held inline up to kInline bytes so that the
// common short identifiers and strings need no allocation of their own.
class ByteString {
  public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    static constexpr std::size_t kInline = 32;

    ByteString() = default;
    ByteString(const std::uint8_t* first, const std::uint8_t* last) { assign(first, last); }
    ByteString(ByteString&& other) noexcept { *this = std::move(other); }
    // The heap block changes owner; a block the target held is freed by the move even when the
    // source has none, and only an inline source needs its bytes copied.
    ByteString& operator=(ByteString&& other) noexcept {
        if (this != &other) {
            mHeap = std::move(other.mHeap);
            mCapacity = other.mCapacity;
            mSize = other.mSize;
            if (!mHeap) std::memcpy(mInline, other.mInline, mSize);
            other.mCapacity = kInline;
            other.mSize = 0;
        }
        return *this;
    }
    ByteString(const ByteString&) = delete;
    ByteString& operator=(const ByteString&) = delete;

    const std::uint8_t* data() const { return mHeap ? mHeap.get() : mInline; }
    std::uint8_t* data() { return mHeap ? mHeap.get() : mInline; }
    std::size_t size() const { return mSize; }
    std::size_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + mSize; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    std::uint8_t& operator[](std::size_t i) { return data()[i]; }

    void clear() { mSize = 0; }
    void assign(const std::uint8_t* first, const std::uint8_t* last) {
        const auto count = static_cast<std::size_t>(last - first);
        // The size is zeroed first so that reserve carries none of the old bytes into a new block.
        mSize = 0;
        reserve(count);
        if (count != 0) std::memcpy(data(), first, count);
        mSize = count;
    }
    void assign(std::size_t count, std::uint8_t value) {
        // As above: no old bytes are copied on growth.
        mSize = 0;
        reserve(count);
        std::fill_n(data(), count, value);
        mSize = count;
    }
    void append(const std::uint8_t* first, const std::uint8_t* last) {
        const auto count = static_cast<std::size_t>(last - first);
        reserve(mSize + count);
        if (count != 0) std::memcpy(data() + mSize, first, count);
        mSize += count;
    }
    // Takes `size` bytes already written into the reserved storage. REQUIRES: size <= capacity.
    void resize_within_capacity(std::size_t size) { mSize = size; }
    void push_back(std::uint8_t b) { append(&b, &b + 1); }
    void reserve(std::size_t capacity) {
        if (capacity <= mCapacity) return;
        // Example: inline capacity 32 and a request for 40 gives a 64-byte block; a request for
        // 100 gives 100.
        const std::size_t grown = std::max(capacity, 2 * mCapacity);
        auto heap = std::make_unique<std::uint8_t[]>(grown);
        if (mSize != 0) std::memcpy(heap.get(), data(), mSize);
        mHeap = std::move(heap);
        mCapacity = grown;
    }

    // Equal when the bytes are equal; capacity and storage place play no part.
    friend bool operator==(const ByteString& a, const ByteString& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const ByteString& a, const std::vector<std::uint8_t>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    std::unique_ptr<std::uint8_t[]> mHeap;
    std::size_t mCapacity = kInline;
    std::size_t mSize = 0;
    std::uint8_t mInline[kInline];  // only the first mSize bytes are ever read
};

}  // namespace kestrune
