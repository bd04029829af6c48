#pragma once

// Base of every encodable object: values, bindings, PDUs and the message.
class Builder {
  public:
    virtual ~Builder() = default;
    // Writes the object's complete BER encoding at `cursor` and leaves the cursor just past it.
    // REQUIRES: the buffer has room for the object's encoded size; nothing is checked.
    virtual void Build(unsigned char*& cursor) const = 0;
};
