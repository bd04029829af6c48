// Feeds arbitrary bytes to the tool as an options file (and, split at newlines, as command-line
// words), then assembles the message, encodes it, renders both displays and reads the source
// address. Every input starts from the default settings and an empty message; the first
// byte's low bit chooses strict mode.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/address_text.h"
#include "tool/options.h"
#include "tool/run.h"
#include "tool/send.h"
#include "tool/settings.h"
#include "tool/v3_settings.h"

using namespace kestrune;

namespace {

// The options file lives in memory; FileOpts opens it by path like any other file.
struct MemoryFile {
    MemoryFile() : fd(::memfd_create("kestrune-options", MFD_CLOEXEC)) {
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    void Fill(const std::uint8_t* data, std::size_t size) const {
        if (::ftruncate(fd, 0) != 0) __builtin_trap();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t written =
                ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (written <= 0) __builtin_trap();
            done += static_cast<std::size_t>(written);
        }
    }
    int fd;
    std::string path;
};

// The input's lines as command-line words (the text of each ends at a NUL, as for real words).
void ApplyAsWords(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words = {"kestrune"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            words.push_back(word.c_str());
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) words.push_back(word.c_str());
    std::vector<char*> argv;
    for (std::string& each : words) argv.push_back(each.data());
    argv.push_back(nullptr);
    CmdLineOpts(static_cast<int>(words.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const MemoryFile file;
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    if (file.fd < 0 || sink == nullptr) __builtin_trap();

    ResetSettings();
    // Half of the inputs run in strict mode, so that its checks see every input too; the
    // problems they find are only collected.
    gStrict = size > 0 && (data[0] & 1) != 0;
    file.Fill(data, size);
    FileOpts(file.path.c_str());
    ApplyAsWords(data, size);

    // The start-up steps that touch the system are replaced by fixed results: no uptime read,
    // no host-name lookup.
    if (!gTimeTicksGiven) gTimeTicks = 0;
    if (gSenderIP == nullptr && gVersion == 0) gSenderIP = "240.30.20.10";
    AssembleMessage();

    const unsigned int total = gPacket.TotalLength();
    std::vector<unsigned char> buffer(total);
    if (total > 0) {
        unsigned char* cursor = buffer.data();
        gPacket.Build(cursor);
        if (cursor != buffer.data() || buffer[0] != 0x30) __builtin_trap();
    }
    PrintDecodedFields(sink);
    PrintHexBytes(sink);

    // The SNMPv3 settings are checked only when sending or displaying; their checks (protocol
    // names, keys and engine IDs in hex, passphrase lengths) see every text here.
    if (gVersion == 3) {
        V3Plan plan;
        std::string problem;
        static_cast<void>(PrepareV3(plan, problem));
    }

    // The source address is read only when sending; its reader sees every text here. A
    // bracketed destination was read while the options were applied.
    if (gSourceAddress != nullptr) {
        SocketAddress source;
        static_cast<void>(ReadSourceAddress(gSourceAddress, source));
    }
    return 0;
}
