#include "values/varbind.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "ber/ber_primitives.h"

Varbind::Varbind() = default;

Varbind::Varbind(unsigned short type, const char* typeString)
    : mType(type), mTypeString(typeString) {}

Varbind::Varbind(unsigned char*& cursor, unsigned short type, const char* typeString)
    : mType(type), mTypeString(typeString) {
    long length = 0;
    decodeLength(cursor, &length);
    mDataLength = static_cast<std::uint16_t>(length);
}

Varbind::Varbind(const unsigned char*& cursor, const unsigned char* end, unsigned short type,
                 const char* typeString)
    : mType(type), mTypeString(typeString) {
    const unsigned char* in = cursor;
    long length = 0;
    // Contents are held with a 16-bit data length, so a longer element cannot be kept whole.
    if (!decodeLength(in, end, &length) || length > 0xFFFF ||
        static_cast<std::size_t>(end - in) < static_cast<std::size_t>(length)) {
        mMalformed = true;
        return;
    }
    mDataLength = static_cast<std::uint16_t>(length);
    cursor = in;
}

unsigned char* Varbind::Data() const {
    auto* data = new unsigned char[static_cast<std::size_t>(Length())];
    unsigned char* cursor = data;
    Build(cursor);
    return data;
}

void Varbind::BuildHeader(unsigned char*& cursor) const {
    *cursor++ = static_cast<unsigned char>(mType);
    encodeLength(cursor, mDataLength);
}

void Varbind::BuildBytes(unsigned char*& cursor, const ByteString& contents) const {
    BuildHeader(cursor);
    cursor = std::copy_n(contents.begin(), mDataLength, cursor);
}

void Varbind::TakeContents(const unsigned char*& cursor, ByteString& contents) const {
    if (mMalformed) return;
    contents.assign(cursor, cursor + mDataLength);
    cursor += mDataLength;
}

void Varbind::TakeContents(unsigned char*& cursor, ByteString& contents) const {
    contents.assign(cursor, cursor + mDataLength);
    cursor += mDataLength;
}

const char* Varbind::KeepText(std::string text) const {
    mText = std::move(text);
    mHasText = true;
    return mText.c_str();
}

void Varbind::ForgetText() {
    mHasText = false;
    mText.clear();
}
