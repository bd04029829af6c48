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
// The bindings block alone: each binding of `list` (null: none) as "Varbind Number N", its
// name, type and data, then an empty line. An SNMPv3 display shows it after its own header.
void PrintBindings(std::FILE* out, const kestrune::VarbindList* list,
                   ValueText text = ValueText::kAsIs);
