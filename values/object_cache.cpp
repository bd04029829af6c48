#include "values/object_cache.h"

#include <new>

namespace kestrune {

namespace object_cache {
namespace {

// Frees the blocks a thread kept when the thread ends. It is reached only on the slow path,
// so a thread that never allocates a fresh block never registers it.
struct Reaper {
    ~Reaper() {
        tLists.closed = true;
        for (std::size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* block = tLists.heads[c]) {
                tLists.heads[c] = block->next;
                ::operator delete(block);
            }
            tLists.counts[c] = 0;
        }
    }
};

}  // namespace

void* allocateFresh(std::size_t blockSize) {
    if (kCaching) {
        thread_local Reaper reaper;
        (void)reaper;
    }
    return ::operator new(blockSize);
}

void releaseUncached(void* block) noexcept {
    ::operator delete(block);
}

}  // namespace object_cache

}  // namespace kestrune
