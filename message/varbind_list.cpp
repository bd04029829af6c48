#include "message/varbind_list.h"

#include <memory>

#include "ber/ber_primitives.h"
#include "ber/tag_codes.h"

namespace kestrune {

VarbindList::VarbindList(VbPair* first) : mHead(first), mTail(LastOf(first)) {}

VarbindList::~VarbindList() {
    // A pair does not own its successor: read the link before the pair goes.
    for (VbPair* pair = mHead; pair != nullptr;) {
        std::unique_ptr<VbPair> doomed(pair);
        pair = pair->mNext;
    }
}

VbPair* VarbindList::LastOf(VbPair* pair) {
    if (pair == nullptr) return nullptr;
    while (pair->mNext != nullptr) pair = pair->mNext;
    return pair;
}

void VarbindList::Add(VbPair* pair) {
    if (pair == nullptr) return;
    if (mHead == nullptr) {
        mHead = pair;
    } else {
        mTail->mNext = pair;
    }
    // Only the appended chain is walked, so appending one pair costs the same at any length.
    mTail = LastOf(pair);
}

VbPair* VarbindList::AddFirst(VbPair* pair) {
    VbPair* previous = mHead;
    mHead = pair;
    mTail = LastOf(pair);
    return previous;
}

unsigned int VarbindList::ContentLength() const {
    unsigned int c = 0;
    for (const VbPair* pair = mHead; pair != nullptr; pair = pair->mNext) {
        c += static_cast<unsigned int>(pair->Length());
    }
    return c;
}

int VarbindList::Length() const {
    const unsigned int c = ContentLength();
    return static_cast<int>(1 + calculateTotalLengthLength(c) + c);
}

void VarbindList::Build(unsigned char*& cursor) const {
    Build(cursor, ContentLength());
}

void VarbindList::Build(unsigned char*& cursor, unsigned int contentLength) const {
    *cursor++ = tag::kSequence;
    encodeLength(cursor, contentLength);
    for (const VbPair* pair = mHead; pair != nullptr; pair = pair->mNext) pair->Build(cursor);
}

}  // namespace kestrune
