/*
 * Implements BerReader's reads over a bounded byte range. ReadElement is the only place that
 * parses a tag and a definite-form length. ReadTagged checks the tag with PeekTag before handing
 * over to ReadElement, and ReadInteger, ReadOctets and Enter are built on ReadTagged. A failing
 * read leaves the reader where it was: ReadElement assigns mCursor only once everything fits, and
 * ReadInteger restores a saved copy when the element parsed but its contents are refused.
 */
#include "ber/ber_reader.h"

#include "ber/tag_codes.h"

namespace kestrune {

bool BerReader::PeekTag(std::uint8_t& tag) const {
    if (mCursor == mEnd) return false;
    tag = *mCursor;
    return true;
}

// Parses through the local pointer `in`, so an early return leaves mCursor untouched.
bool BerReader::ReadElement(std::uint8_t& tag, std::span<const std::uint8_t>& contents,
                            std::span<const std::uint8_t>* whole) {
    const std::uint8_t* in = mCursor;
    if (in == mEnd) return false;
    const std::uint8_t t = *in++;
    // Multi-byte tags (low five bits all set) never occur in SNMP.
    if ((t & 0x1F) == 0x1F) return false;
    if (in == mEnd) return false;
    std::size_t length = 0;
    const std::uint8_t first = *in++;
    if (first < 0x80) {
        length = first;
    } else {
        const unsigned int k = first & 0x7F;
        // 0x80 is the indefinite form; more than four length bytes are never needed here.
        if (k == 0 || k > 4 || static_cast<std::size_t>(mEnd - in) < k) return false;
        // Big-endian accumulation of one to four bytes: the field 82 01 00 gives length 256.
        for (unsigned int i = 0; i < k; ++i) length = (length << 8) | *in++;
    }
    // The contents must fit in what is left of the reader, so a length larger than the remaining
    // bytes fails here.
    if (static_cast<std::size_t>(mEnd - in) < length) return false;
    tag = t;
    contents = {in, length};
    if (whole != nullptr) *whole = {mCursor, static_cast<std::size_t>(in + length - mCursor)};
    mCursor = in + length;
    return true;
}

bool BerReader::ReadTagged(std::uint8_t expected, std::span<const std::uint8_t>& contents) {
    std::uint8_t tag = 0;
    if (!PeekTag(tag) || tag != expected) return false;
    return ReadElement(tag, contents);
}

bool BerReader::ReadInteger(std::int64_t& value) {
    // The copy is needed because ReadTagged has already moved past the element by the time its
    // contents are refused.
    BerReader saved = *this;
    std::span<const std::uint8_t> contents;
    if (!ReadTagged(tag::kInteger, contents)) return false;
    if (contents.empty() || contents.size() > 8) {
        *this = saved;
        return false;
    }
    // Sign-extended from the first byte, then shifted in as unsigned to stay defined.
    std::uint64_t bits = (contents[0] & 0x80) ? ~std::uint64_t{0} : 0;
    // For contents FF 7F, bits starts as all ones, so the shifted-in bytes give ...FF7F, which is
    // -129. A single byte 80 gives -128.
    for (const std::uint8_t b : contents) bits = (bits << 8) | b;
    value = static_cast<std::int64_t>(bits);
    return true;
}

bool BerReader::ReadInteger(std::int64_t low, std::int64_t high, std::int64_t& value) {
    // The inner ReadInteger has already consumed the element when the range check fails, so the
    // saved copy undoes that.
    BerReader saved = *this;
    std::int64_t v = 0;
    if (!ReadInteger(v)) return false;
    if (v < low || v > high) {
        *this = saved;
        return false;
    }
    value = v;
    return true;
}

bool BerReader::ReadOctets(std::span<const std::uint8_t>& contents) {
    return ReadTagged(tag::kOctetString, contents);
}

bool BerReader::Enter(std::uint8_t expected, BerReader& inner) {
    std::span<const std::uint8_t> contents;
    if (!ReadTagged(expected, contents)) return false;
    // The outer reader is now past the whole element. Any bytes that `inner` leaves unread are
    // noticed only if the caller checks inner.AtEnd().
    inner = BerReader(contents);
    return true;
}

}  // namespace kestrune
