#pragma once

#include <cstdio>

#include "message/packet.h"

// The decoded display of one message, shared by kestrune's -p a and the receiver's text
// output so that both lay a message out the same way.

// How value texts (community, binding data) are written. The sender shows texts its own user
// typed, as they are; a receiver shows texts a remote peer chose, where a line break could
// forge a field or a whole notification, so it writes backslash, CR, LF and tab as \\, \r,
// \n and \t.
enum class ValueText { kAsIs, kEscaped };

// The fields of `packet`, one per line (Length, Version, Community, and for SNMPv1 the trap
// fields), then its bindings and an empty line.
void PrintPacketFields(std::FILE* out, const kestrune::Packet& packet,
                       ValueText text = ValueText::kAsIs);
// Only the bindings of `packet` and the empty line after them, as PrintPacketFields ends.
void PrintPacketBindings(std::FILE* out, const kestrune::Packet& packet,
                         ValueText text = ValueText::kAsIs);
