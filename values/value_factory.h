#pragma once

#include <memory>

#include "values/varbind.h"

namespace kestrune {

// Decodes one binding value whose tag `type` was read, the cursor standing on its length
// field, looking only at [cursor, end). Every tag without a value class is kept as Opaque.
// The value reports Malformed() when its element does not decode.
std::unique_ptr<Varbind> decodeValue(long type, const unsigned char*& cursor,
                                     const unsigned char* end);

}  // namespace kestrune
