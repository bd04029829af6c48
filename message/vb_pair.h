#pragma once

#include <memory>

#include "ber/ber_primitives.h"
#include "values/builder.h"
#include "values/oid_varbind.h"
#include "values/varbind.h"

namespace kestrune {

class VarbindList;

// One variable binding: an object name and a value, each owned and each possibly absent.
// Encoded as SEQUENCE { name, value }; a missing name is left out and a missing value is
// written as NULL (05 00). A pair may be linked to a successor in the chain of a VarbindList;
// the pair never owns its successor, the list owns the whole chain.
class VbPair : public Builder {
  public:
    VbPair();
    // Takes over both (either may be null).
    VbPair(OidVarbind* name, Varbind* value);
    ~VbPair() override = default;

    VbPair(const VbPair&) = delete;
    VbPair& operator=(const VbPair&) = delete;

    // Takes over the name, deleting the one held.
    void OIDVarbind(OidVarbind* name);
    // Takes over the value, deleting the one held.
    void VarBind(Varbind* value);
    OidVarbind* OIDVarbind() const { return mName.get(); }
    Varbind* VarBind() const { return mValue.get(); }

    // Size of the binding's contents (name and value, or NULL for a missing value).
    unsigned int ContentLength() const {
        // A missing value is written as NULL: 05 00.
        return (mName ? static_cast<unsigned int>(mName->Length()) : 0u) +
               (mValue ? static_cast<unsigned int>(mValue->Length()) : 2u);
    }
    // Total encoded size.
    int Length() const {
        const unsigned int c = ContentLength();
        return static_cast<int>(1 + calculateTotalLengthLength(c) + c);
    }
    void Build(unsigned char*& cursor) const override;

    // The next pair of the chain this pair is in, or null at its end.
    VbPair* Next() const { return mNext; }

  private:
    friend class VarbindList;
    std::unique_ptr<kestrune::OidVarbind> mName;
    std::unique_ptr<Varbind> mValue;
    VbPair* mNext = nullptr;  // not owned
};

}  // namespace kestrune
