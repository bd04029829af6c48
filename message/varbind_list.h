#pragma once

#include "message/vb_pair.h"
#include "values/builder.h"

namespace kestrune {

// The variable-bindings SEQUENCE: an ordered, singly linked chain of pairs that the list owns.
// Appending does not walk the list: the list remembers its last pair.
class VarbindList : public Builder {
  public:
    VarbindList() = default;
    // Takes over the chain that starts at `first` (null allowed).
    explicit VarbindList(VbPair* first);
    ~VarbindList() override;

    VarbindList(const VarbindList&) = delete;
    VarbindList& operator=(const VarbindList&) = delete;

    // Appends the pair together with any chain it already leads, and takes it over.
    // A null pair changes nothing. REQUIRES: the pair is in no other chain.
    void Add(VbPair* pair);
    // Makes `pair` (with the chain it leads) the whole list and hands back the previous chain,
    // detached, which the caller now owns (null when the list was empty).
    VbPair* AddFirst(VbPair* pair);
    VbPair* FirstVbPair() const { return mHead; }

    // Size of the contents: the sum of the pairs' sizes.
    unsigned int ContentLength() const;
    // Total encoded size.
    int Length() const;
    void Build(unsigned char*& cursor) const override;
    // The same, for a caller that has measured the list. REQUIRES: contentLength equals
    // ContentLength().
    void Build(unsigned char*& cursor, unsigned int contentLength) const;

  private:
    static VbPair* LastOf(VbPair* pair);
    VbPair* mHead = nullptr;
    VbPair* mTail = nullptr;
};

}  // namespace kestrune
