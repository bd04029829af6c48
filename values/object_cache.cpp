#include "values/object_cache.h"

#include <new>

namespace object_cache {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCaching = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCaching = false;
#else
constexpr bool kCaching = true;
#endif
#else
constexpr bool kCaching = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kLargest / kGranule;
// At most this many free blocks are kept per size, so a burst of frees cannot pin memory.
constexpr unsigned int kKeep = 4096;

struct FreeBlock {
    FreeBlock* next;
};

struct Cache {
    FreeBlock* heads[kClasses] = {};
    unsigned int counts[kClasses] = {};
    ~Cache() {
        for (FreeBlock*& head : heads) {
            while (head != nullptr) {
                FreeBlock* block = head;
                head = head->next;
                ::operator delete(block);
            }
        }
    }
};

Cache& cache() {
    thread_local Cache instance;
    return instance;
}

std::size_t classOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule - 1;
}

}  // namespace

void* allocate(std::size_t size) {
    if (!kCaching || size == 0 || size > kLargest) return ::operator new(size);
    const std::size_t c = classOf(size);
    Cache& local = cache();
    if (FreeBlock* block = local.heads[c]) {
        local.heads[c] = block->next;
        --local.counts[c];
        return block;
    }
    // Every block of a class has the class's full size, so any object of the class fits.
    return ::operator new((c + 1) * kGranule);
}

void release(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (!kCaching || size == 0 || size > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(size);
    Cache& local = cache();
    if (local.counts[c] >= kKeep) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = local.heads[c];
    local.heads[c] = free;
    ++local.counts[c];
}

}  // namespace object_cache
