// kestrune-listen: receives SNMP notifications with no configuration and shows them.

#include <cstdio>
#include <string>

#include "listen/listen_options.h"
#include "listen/listener.h"

using namespace kestrune;

int main(int argc, char** argv) {
    ListenOptions options;
    std::string error;
    if (!parseListenOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestrune-listen: %s\nTry 'kestrune-listen --help'.\n", error.c_str());
        return kListenSetupError;
    }
    if (options.help) {
        std::fputs(listenUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrune-listen %s\n", KESTRUNE_VERSION);
        return 0;
    }
    if (!prepareUsers(options, error)) {
        std::fprintf(stderr, "kestrune-listen: %s\n", error.c_str());
        return kListenSetupError;
    }
    // Output goes out whole notifications at a time, flushed when the sockets are drained.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return runListener(options, stdout, stderr);
}
