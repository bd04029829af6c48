#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

#include "listen/receiver.h"
#include "security/secret_bytes.h"

namespace kestrune {

// One --listen address, parsed: numeric IPv4 "a.b.c.d:port" or IPv6 "[addr]:port".
struct ListenAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// One SNMPv3 user as the options name it; the passphrases are turned into keys by
// prepareUsers.
struct UserOption {
    std::string name;
    std::string auth;  // protocol name as written; empty: none
    std::string priv;
    bool authPassGiven = false;
    bool privPassGiven = false;
    SecretBytes authPass;
    SecretBytes privPass;
};

struct ListenOptions {
    std::vector<std::string> listen;  // as given; "0.0.0.0:162" when none was
    long count = 0;                   // stop after this many notifications; 0: no limit
    double timeout = 0;               // seconds; 0: no limit
    ReceiverSettings receiver;
    std::vector<UserOption> users;  // from --user ... and --users FILE, in that order
    std::string engineIdHex;        // --engine-id; empty: derived from the host
    bool help = false;
    bool version = false;
};

// Reads the command line (GNU long options, "--name value" or "--name=value"). False, with a
// message in `error`, on an unknown option, a missing or invalid value or a stray word.
// The words of --auth-pass and --priv-pass are wiped in `argv` once read, so they must be
// writable.
[[nodiscard]] bool parseListenOptions(int argc, char** argv, ListenOptions& options,
                                      std::string& error);

// Turns the users into keys (passphrases from KESTRUNE_AUTH_PASS / KESTRUNE_PRIV_PASS where a
// protocol has none) and sets the engine ID, into options.receiver.usm. False, with a message
// that never holds a secret, on an unknown or refused protocol, a missing or short
// passphrase, privacy without authentication, a name over 32 bytes or given twice, or an
// engine ID that is not 5 to 32 bytes of hex.
[[nodiscard]] bool prepareUsers(ListenOptions& options, std::string& error);

// Reads "ADDRESS:PORT" with a numeric address (no name is looked up); false when malformed.
[[nodiscard]] bool parseListenAddress(const std::string& text, ListenAddress& address);

// The usage text of --help.
const char* listenUsage();

}  // namespace kestrune
