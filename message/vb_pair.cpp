/*
 * Writes one binding as SEQUENCE { name, value } and swaps the owned name or value, deleting the
 * replaced one.
 */
#include "message/vb_pair.h"

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"

namespace kestrune {

VbPair::VbPair() = default;

VbPair::VbPair(kestrune::OidVarbind* name, Varbind* value) : mName(name), mValue(value) {}

void VbPair::OIDVarbind(kestrune::OidVarbind* name) {
    mName.reset(name);
}

void VbPair::VarBind(Varbind* value) {
    mValue.reset(value);
}

void VbPair::Build(unsigned char*& cursor) const {
    *cursor++ = tag::kSequence;
    // The length is written before the contents, so ContentLength must count exactly the bytes
    // written below.
    encodeLength(cursor, ContentLength());
    if (mName) mName->Build(cursor);
    if (mValue) {
        mValue->Build(cursor);
    } else {
        *cursor++ = tag::kNull;
        *cursor++ = 0x00;
    }
}

}  // namespace kestrune
