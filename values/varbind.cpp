/*
 * Out-of-line parts of the Varbind base: unbounded length reading, whole-value encoding into a new
 * array, copying content bytes and caching the printable text.
 */
#include "values/varbind.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ber/ber_primitives.h"

namespace kestrune {

Varbind::Varbind(unsigned char*& cursor, unsigned short type, const char* typeString)
    : mType(type), mTypeString(typeString) {
    ReadLength(cursor);
}

void Varbind::ReadLength(unsigned char*& cursor) {
    long length = 0;
    decodeLength(cursor, &length);
    // Only the low 16 bits are kept: a length of 70000 becomes 4464.
    mDataLength = static_cast<std::uint16_t>(length);
}

unsigned char* Varbind::Data() const {
    // Sized by Length(), which must match what the subclass's Build writes.
    auto* data = new unsigned char[static_cast<std::size_t>(Length())];
    unsigned char* cursor = data;
    Build(cursor);
    return data;
}

void Varbind::TakeContents(unsigned char*& cursor, ByteString& contents) const {
    contents.assign(cursor, cursor + mDataLength);
    cursor += mDataLength;
}

const char* Varbind::KeepText(std::string text) const {
    // An existing string is reused rather than reallocated.
    if (mText) {
        *mText = std::move(text);
    } else {
        mText = std::make_unique<std::string>(std::move(text));
    }
    return mText->c_str();
}

}  // namespace kestrune
