/*
 * Ends a run by either printing the assembled gPacket or passing it on for delivery. Send rejects
 * a run without a destination, hands SNMPv3 to SendV3 and a blank gDump to Deliver, and otherwise
 * prints decoded fields and/or hex bytes. PrintHexBytes encodes gPacket into a buffer of its total
 * length and lets PrintHex format it.
 */
#include "tool/send.h"

#include <cstdint>
#include <string>
#include <vector>

#include "tool/delivery.h"
#include "tool/packet_display.h"
#include "tool/settings.h"
#include "tool/v3_delivery.h"

using namespace kestrune;

void PrintDecodedFields(std::FILE* out) {
    PrintPacketFields(out, gPacket);
}

void PrintHexBytes(std::FILE* out) {
    const unsigned int total = gPacket.TotalLength();
    std::vector<unsigned char> buffer(total);
    // An empty message skips Build, so PrintHex prints only the final newline.
    if (total > 0) {
        unsigned char* cursor = buffer.data();
        gPacket.Build(cursor);  // leaves the cursor on the first byte
    }
    PrintHex(out, buffer.data(), total);
}

void PrintHex(std::FILE* out, const unsigned char* buffer, std::size_t total) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    // Three characters per byte, a newline per ten bytes, and the last newline: 25 bytes reserve
    // 75 + 2 + 1 = 78.
    text.reserve(total * 3 + total / 10 + 1);
    for (std::size_t i = 0; i < total; ++i) {
        // A break before bytes 10, 20, … keeps ten groups to a line.
        if (i != 0 && i % 10 == 0) text.push_back('\n');
        text.push_back(kDigits[buffer[i] >> 4]);
        text.push_back(kDigits[buffer[i] & 0x0F]);
        text.push_back(' ');
    }
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), out);
}

int Send() {
    if (gIpAddress == nullptr) {
        std::fputs(
            "Must specify at least a -d \"destination IP Address\"\n"
            "e.g., kestrune -d 244.0.2.43\n",
            stdout);
        // Without a destination nothing can be done: a failure, in every mode.
        return -2;
    }
    // SNMPv3 goes first because SendV3 handles its own display modes.
    if (gVersion == 3) return SendV3();
    if (gDump == ' ') return Deliver();
    if (gDump == 'a' || gDump == 'b') PrintDecodedFields(stdout);
    if (gDump == 'h' || gDump == 'b') PrintHexBytes(stdout);
    // Every display run, and a display character that selects nothing, gives 1.
    return 1;
}
