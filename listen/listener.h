#pragma once

#include <cstdio>

#include "listen/listen_options.h"

namespace kestrune {

// Exit statuses of kestrune-listen.
inline constexpr int kListenDone = 0;        // --count reached, or interrupted after a notification
inline constexpr int kListenNothing = 1;     // --timeout passed first, or interrupted before
inline constexpr int kListenSetupError = 2;  // bad command line, or a socket could not be opened

// Reports the SNMPv3 engine ID and opens a socket for every --listen address, reporting each
// one's bound address on `err`, then receives until --count notifications were shown,
// --timeout passed, or SIGINT / SIGTERM came. Takes the receiver settings (and the users'
// keys) over. REQUIRES: prepareUsers succeeded. Returns the exit status.
int runListener(ListenOptions& options, std::FILE* out, std::FILE* err);

}  // namespace kestrune
