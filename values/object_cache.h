#pragma once

#include <cstddef>

namespace kestrune {

// Allocation of the library's small objects (values, bindings, PDUs, messages). A message is
// a tree of many small heap objects; freed blocks are kept per size class and per thread and
// handed out again, so building and decoding messages in a loop stops paying the general
// allocator for every node. Blocks above kLargest bytes, and every block in AddressSanitizer
// builds (so that a use after free stays visible), go straight to the global operator new.
// At most kKeep blocks are kept per class; a thread's kept blocks are freed when it ends.
namespace object_cache {

inline constexpr std::size_t kLargest = 256;
inline constexpr std::size_t kGranule = 16;
inline constexpr std::size_t kClasses = kLargest / kGranule;
inline constexpr unsigned int kKeep = 4096;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCaching = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCaching = false;
#else
inline constexpr bool kCaching = true;
#endif
#else
inline constexpr bool kCaching = true;
#endif

struct FreeBlock {
    FreeBlock* next;
};

// Trivially constructed and destroyed, so that reaching it costs no initialisation check.
struct Lists {
    FreeBlock* heads[kClasses];
    unsigned int counts[kClasses];
    bool closed;  // the thread is ending: blocks are no longer kept
};
inline thread_local constinit Lists tLists{};

// The slow paths: a fresh block, and a block that is not kept.
void* allocateFresh(std::size_t blockSize);
void releaseUncached(void* block) noexcept;

inline std::size_t classOf(std::size_t size) {
    return (size - 1) / kGranule;
}

inline void* allocate(std::size_t size) {
    if (kCaching && size != 0 && size <= kLargest) {
        const std::size_t c = classOf(size);
        if (FreeBlock* block = tLists.heads[c]) {
            tLists.heads[c] = block->next;
            --tLists.counts[c];
            return block;
        }
        // Every block of a class has the class's full size, so any object of it fits.
        return allocateFresh((c + 1) * kGranule);
    }
    return allocateFresh(size);
}

inline void release(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (kCaching && size != 0 && size <= kLargest) {
        const std::size_t c = classOf(size);
        if (tLists.counts[c] < kKeep && !tLists.closed) {
            auto* free = static_cast<FreeBlock*>(block);
            free->next = tLists.heads[c];
            tLists.heads[c] = free;
            ++tLists.counts[c];
            return;
        }
    }
    releaseUncached(block);
}

}  // namespace object_cache

}  // namespace kestrune
