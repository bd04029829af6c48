#pragma once

#include <memory>

#include "ber/ber_primitives.h"

namespace kestrune {

// One step of field parsing, for a PDU's fields and a message's version and community: read
// a tag; when it is the expected one, decode the field's value in place of the one held.
// Another tag leaves the field as it was, with only the tag byte passed.

// Trusts the bytes.
template <typename Value>
void parseField(unsigned char*& cursor, long expectedTag, std::unique_ptr<Value>& field) {
    long tag = 0;
    decodeTag(cursor, &tag);
    if (tag == expectedTag) field = std::make_unique<Value>(cursor);
}

// The same for a field held in place, which decodes itself over its old value.
template <typename Value>
void parseField(unsigned char*& cursor, long expectedTag, Value& field) {
    long tag = 0;
    decodeTag(cursor, &tag);
    if (tag == expectedTag) field.Decode(cursor);
}

// Looks only at [cursor, end); false when the tag or the value is truncated or malformed.
template <typename Value>
bool parseField(const unsigned char*& cursor, const unsigned char* end, long expectedTag,
                std::unique_ptr<Value>& field) {
    long tag = 0;
    if (!decodeTag(cursor, end, &tag)) return false;
    if (tag != expectedTag) return true;
    auto value = std::make_unique<Value>(cursor, end);
    if (value->Malformed()) return false;
    field = std::move(value);
    return true;
}

template <typename Value>
bool parseField(const unsigned char*& cursor, const unsigned char* end, long expectedTag,
                Value& field) {
    long tag = 0;
    if (!decodeTag(cursor, end, &tag)) return false;
    return tag != expectedTag || field.Decode(cursor, end);
}

}  // namespace kestrune
