#include "tool/send.h"

#include <cstdint>
#include <string>
#include <vector>

#include "message/vb_pair.h"
#include "tool/delivery.h"
#include "tool/settings.h"

using namespace kestrune;

namespace {

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Time stamp as days, hours, minutes and seconds. Values of 2^31 hundredths and more are
// broken down as the unsigned number they are (4294967295 is 497 days 02h:27m:52s).
void PrintTimeStamp(std::FILE* out, std::uint32_t ticks) {
    const std::uint32_t seconds = ticks / 100;
    const std::uint32_t days = seconds / 86400;
    const std::uint32_t rest = seconds - days * 86400;
    const std::uint32_t hours = rest / 3600;
    const std::uint32_t minutes = (rest - hours * 3600) / 60;
    const std::uint32_t secs = rest - hours * 3600 - minutes * 60;
    std::fprintf(out, "TimeStamp: %d days %02dh:%02dm:%02ds (%lu)\n", static_cast<int>(days),
                 static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(secs),
                 static_cast<unsigned long>(ticks));
}

}  // namespace

void PrintDecodedFields(std::FILE* out) {
    std::fprintf(out, "Length: %u\n", gPacket.TotalLength());
    const int version = gPacket.Version();
    std::fprintf(out, "Version: %s\n", version == 0 ? "SNMPv1" : version == 1 ? "SNMPv2" : "");
    std::fprintf(out, "Community: %s\n", OrEmpty(gPacket.Community()));
    if (version == 0) {
        std::fprintf(out, "Generic: %d\n", gPacket.GenericTrapType());
        std::fprintf(out, "Specific: %d\n", gPacket.SpecificTrapType());
        PrintTimeStamp(out, static_cast<std::uint32_t>(gPacket.TimeTicks()));
        std::fprintf(out, "SenderIP: %s\n", OrEmpty(gPacket.SenderIP()));
        std::fprintf(out, "SenderOID: %s\n", OrEmpty(gPacket.SenderOID()));
    }
    // One walk along the chain (indexed access would walk from the head for every binding);
    // a missing name or value shows as "NULL", as the indexed accessors answer.
    const VarbindList* list = gPacket.VbList();
    int number = 0;
    for (const VbPair* pair = list != nullptr ? list->FirstVbPair() : nullptr; pair != nullptr;
         pair = pair->Next()) {
        const OidVarbind* name = pair->OIDVarbind();
        const Varbind* value = pair->VarBind();
        const char* type = value != nullptr ? value->TypeString() : nullptr;
        std::fprintf(out, "Varbind Number %d \n\tOid: %s\n\tType: %s\n\tData: %s\n", ++number,
                     name != nullptr ? name->Printable() : "NULL", type != nullptr ? type : "NULL",
                     value != nullptr ? value->Printable() : "NULL");
    }
    std::fputs("\n", out);
}

void PrintHexBytes(std::FILE* out) {
    const unsigned int total = gPacket.TotalLength();
    std::vector<unsigned char> buffer(total);
    if (total > 0) {
        unsigned char* cursor = buffer.data();
        gPacket.Build(cursor);  // leaves the cursor on the first byte
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(static_cast<std::size_t>(total) * 3 + total / 10 + 1);
    for (unsigned int i = 0; i < total; ++i) {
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
    if (gDump == ' ') return Deliver();
    if (gDump == 'a' || gDump == 'b') PrintDecodedFields(stdout);
    if (gDump == 'h' || gDump == 'b') PrintHexBytes(stdout);
    // Every display run, and a display character that selects nothing, gives 1.
    return 1;
}
