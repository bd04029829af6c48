#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ber/ber_primitives.h"
#include "values/builder.h"
#include "values/byte_string.h"

namespace kestrune {

// Base of every SNMP value: its tag (the type code), a display name for the type, the number
// of content bytes (the data length) and a text form made on demand and kept until the value
// changes.
//
// Invariants: DataLength() equals the content bytes Build writes; Length() equals all the
// bytes Build writes (tag, length field and contents).
class Varbind : public Builder {
  public:
    Varbind() = default;
    Varbind(unsigned short type, const char* typeString) : mType(type), mTypeString(typeString) {}
    // Decoding: the cursor stands on the value's length field (its tag was read by the
    // caller). Reads the length, keeps its low 16 bits as the data length and leaves the
    // cursor on the first content byte.
    Varbind(unsigned char*& cursor, unsigned short type, const char* typeString);
    // Bounded decoding, looking only at [cursor, end). On success as above, and the contents
    // are known to lie before `end`. On a truncated or unsupported length field, or contents
    // that run past `end` or exceed 65535 bytes, the value is Malformed(): it holds nothing
    // and the cursor is left on the length field.
    Varbind(const unsigned char*& cursor, const unsigned char* end, unsigned short type,
            const char* typeString)
        : mType(type), mTypeString(typeString) {
        mMalformed = !ReadLength(cursor, end);
    }
    ~Varbind() override = default;

    Varbind(const Varbind&) = delete;
    Varbind& operator=(const Varbind&) = delete;

    // A new array of Length() bytes holding the value's encoding; the caller frees it with
    // delete[].
    virtual unsigned char* Data() const;
    // The value's text, owned by the value and valid until the value changes or is destroyed.
    virtual const char* Printable() const = 0;

    // Total encoded size: tag byte, length field and contents.
    int Length() const {
        return static_cast<int>(1 + calculateLengthLength(mDataLength + 1u) + mDataLength);
    }
    unsigned short DataLength() const { return mDataLength; }
    unsigned short Type() const { return mType; }
    const char* TypeString() const { return mTypeString; }
    // True when a bounded decoding constructor met a truncated or unsupported element.
    bool Malformed() const { return mMalformed; }

  protected:
    void DataLength(unsigned short length) { mDataLength = length; }
    // Reads a received length field as the decoding constructors do, keeping its low 16 bits
    // as the data length, and leaves the cursor on the first content byte.
    void ReadLength(unsigned char*& cursor);
    // The bounded form: false, with the value and the cursor unchanged, on a truncated or
    // unsupported length field or contents that run past `end` or exceed 65535 bytes.
    bool ReadLength(const unsigned char*& cursor, const unsigned char* end) {
        const unsigned char* in = cursor;
        long length = 0;
        // Contents are held with a 16-bit data length, so a longer element cannot be kept whole.
        if (!decodeLength(in, end, &length) || length > 0xFFFF ||
            static_cast<std::size_t>(end - in) < static_cast<std::size_t>(length)) {
            return false;
        }
        mDataLength = static_cast<std::uint16_t>(length);
        cursor = in;
        return true;
    }
    void TypeString(const char* typeString) { mTypeString = typeString; }
    // Writes the tag byte and the length field for the data length.
    void BuildHeader(unsigned char*& cursor) const {
        *cursor++ = static_cast<unsigned char>(mType);
        encodeLength(cursor, mDataLength);
    }
    // Writes the tag byte, the length field and the DataLength() bytes of `contents`.
    void BuildBytes(unsigned char*& cursor, const ByteString& contents) const {
        BuildHeader(cursor);
        cursor = std::copy_n(contents.begin(), mDataLength, cursor);
    }
    // Copies DataLength() content bytes at the cursor and moves it past them; a Malformed()
    // value takes nothing.
    void TakeContents(unsigned char*& cursor, ByteString& contents) const;
    void TakeContents(const unsigned char*& cursor, ByteString& contents) const {
        if (mMalformed) return;
        contents.assign(cursor, cursor + mDataLength);
        cursor += mDataLength;
    }
    // Keeps `text` as the printable form and returns it.
    const char* KeepText(std::string text) const;
    bool HasText() const { return mText != nullptr; }
    const char* KeptText() const { return mText->c_str(); }
    // Discards the kept text so that the next Printable() renders the current contents.
    void ForgetText() { mText.reset(); }

  private:
    std::uint16_t mDataLength = 0;
    std::uint16_t mType = 0;
    const char* mTypeString = nullptr;
    bool mMalformed = false;
    // Made only when the value is shown, so that values that are only encoded or decoded
    // never pay for a text.
    mutable std::unique_ptr<std::string> mText;
};

}  // namespace kestrune
