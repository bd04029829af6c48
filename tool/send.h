#pragma once

#include <cstddef>
#include <cstdio>

// The last step of a run: prints gPacket (gDump 'a', 'h' or 'b') or hands it to the delivery
// path (gDump a blank); an SNMPv3 run goes to SendV3 instead. Returns the run's exit status:
// -2 without a destination, 1 after every display (and for any other gDump, which prints and
// sends nothing), the delivery result otherwise.
int Send();

// The decoded fields of gPacket, laid out by PrintPacketFields.
void PrintDecodedFields(std::FILE* out);
// The encoding of gPacket as two-digit hex groups, ten to a line.
void PrintHexBytes(std::FILE* out);
// `total` bytes as two-digit hex groups, ten to a line.
void PrintHex(std::FILE* out, const unsigned char* bytes, std::size_t total);
