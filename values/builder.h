#pragma once

#include <cstddef>

#include "values/object_cache.h"

namespace kestrune {

// Base of every encodable object: values, bindings, PDUs and the message.
class Builder {
  public:
    virtual ~Builder() = default;
    // Writes the object's complete BER encoding at `cursor` and leaves the cursor just past it.
    // REQUIRES: the buffer has room for the object's encoded size; nothing is checked.
    virtual void Build(unsigned char*& cursor) const = 0;

    // Objects of the message tree come from the object cache; the virtual destructor makes
    // the sized delete see each object's own size.
    static void* operator new(std::size_t size) { return object_cache::allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        object_cache::release(block, size);
    }
};

}  // namespace kestrune
