#pragma once

#include <cstddef>

// Allocation of the library's small objects (values, bindings, PDUs, messages). A message is
// a tree of many small heap objects; freed blocks are kept per size, per thread, and handed
// out again, so building and decoding messages in a loop stops paying the general-purpose
// allocator for every node. Blocks above kLargest bytes, and every block in sanitizer builds
// (so that use-after-free stays visible), go straight to the global operator new.
namespace object_cache {
inline constexpr std::size_t kLargest = 256;
void* allocate(std::size_t size);
void release(void* block, std::size_t size) noexcept;
}  // namespace object_cache
