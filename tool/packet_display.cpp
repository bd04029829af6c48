#include "tool/packet_display.h"

#include <cstdint>
#include <string>

#include "message/vb_pair.h"

using namespace kestrune;

namespace {

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Writes `text` as the display asks: unchanged, or with its line-shaping characters escaped.
void PutText(std::FILE* out, const char* text, ValueText mode) {
    if (mode == ValueText::kAsIs) {
        std::fputs(text, out);
        return;
    }
    std::string escaped;
    for (const char* p = text; *p != '\0'; ++p) {
        switch (*p) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += *p;
        }
    }
    std::fputs(escaped.c_str(), out);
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

void PrintPacketFields(std::FILE* out, const Packet& packet, ValueText text) {
    std::fprintf(out, "Length: %u\n", packet.TotalLength());
    const int version = packet.Version();
    std::fprintf(out, "Version: %s\n", version == 0 ? "SNMPv1" : version == 1 ? "SNMPv2" : "");
    std::fputs("Community: ", out);
    PutText(out, OrEmpty(packet.Community()), text);
    std::fputc('\n', out);
    if (version == 0) {
        std::fprintf(out, "Generic: %d\n", packet.GenericTrapType());
        std::fprintf(out, "Specific: %d\n", packet.SpecificTrapType());
        PrintTimeStamp(out, static_cast<std::uint32_t>(packet.TimeTicks()));
        std::fprintf(out, "SenderIP: %s\n", OrEmpty(packet.SenderIP()));
        std::fprintf(out, "SenderOID: %s\n", OrEmpty(packet.SenderOID()));
    }
    PrintBindings(out, packet.VbList(), text);
}

void PrintBindings(std::FILE* out, const VarbindList* list, ValueText text) {
    // One walk along the chain (indexed access would walk from the head for every binding);
    // a missing name or value shows as "NULL", as the indexed accessors answer.
    int number = 0;
    for (const VbPair* pair = list != nullptr ? list->FirstVbPair() : nullptr; pair != nullptr;
         pair = pair->Next()) {
        const OidVarbind* name = pair->OIDVarbind();
        const Varbind* value = pair->VarBind();
        const char* type = value != nullptr ? value->TypeString() : nullptr;
        std::fprintf(out, "Varbind Number %d \n\tOid: %s\n\tType: %s\n\tData: ", ++number,
                     name != nullptr ? name->Printable() : "NULL", type != nullptr ? type : "NULL");
        PutText(out, value != nullptr ? value->Printable() : "NULL", text);
        std::fputc('\n', out);
    }
    std::fputs("\n", out);
}
