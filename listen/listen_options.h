#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

#include "listen/receiver.h"

namespace kestrune {

// One --listen address, parsed: numeric IPv4 "a.b.c.d:port" or IPv6 "[addr]:port".
struct ListenAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
};

struct ListenOptions {
    std::vector<std::string> listen;  // as given; "0.0.0.0:162" when none was
    long count = 0;                   // stop after this many notifications; 0: no limit
    double timeout = 0;               // seconds; 0: no limit
    ReceiverSettings receiver;
    bool help = false;
    bool version = false;
};

// Reads the command line (GNU long options, "--name value" or "--name=value"). False, with a
// message in `error`, on an unknown option, a missing or invalid value or a stray word.
[[nodiscard]] bool parseListenOptions(int argc, char** argv, ListenOptions& options,
                                      std::string& error);

// Reads "ADDRESS:PORT" with a numeric address (no name is looked up); false when malformed.
[[nodiscard]] bool parseListenAddress(const std::string& text, ListenAddress& address);

// The usage text of --help.
const char* listenUsage();

}  // namespace kestrune
