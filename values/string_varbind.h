#pragma once

#include <cstdint>

#include "values/byte_string.h"
#include "values/varbind.h"

namespace kestrune {

// The OCTET STRING value. It shows as text unless a byte other than a printable character,
// CR, LF or tab appears (a single NUL as the last byte still shows as text), or it was made
// from hex text: then as two lower-case hex digits per byte. Contents are cut at 65535 bytes.
class StringVarbind : public Varbind {
  public:
    StringVarbind();
    // The bytes of the text, without its NUL (null reads as empty). Type string "String".
    explicit StringVarbind(const char* text);
    // The bytes given by the hex digits after the first lower-case 'x' (none: empty); an odd
    // count gets a leading 0 digit; non-hex characters count 0. The int only selects this
    // form. Type string "OctetString", and the value shows as hex.
    StringVarbind(const char* hexText, int);
    explicit StringVarbind(unsigned char*& cursor);
    StringVarbind(const unsigned char*& cursor, const unsigned char* end);

    void Build(unsigned char*& cursor) const override;
    const char* Printable() const override;
    const char* Value() const { return Printable(); }
    // Replaces the value with the bytes of the text, as the text constructor makes it.
    void Value(const char* text);
    // Decodes a received element in place of the value held, as the bounded decoding
    // constructor does; false, with the value and the cursor as they were, when the element
    // is truncated or malformed.
    bool Decode(const unsigned char*& cursor, const unsigned char* end);
    const ByteString& Contents() const { return mContents; }

  private:
    // Makes the value a text-made one again before it takes new contents: type string
    // "String", no hex mark, no kept text.
    void BecomeText();
    mutable bool mHexMark = false;
    ByteString mContents;
};

}  // namespace kestrune
